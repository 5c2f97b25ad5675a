// The picture loader on small PNGs made in memory: what counts as alpha, what
// becomes opaque, and which files are refused before a pixel is decoded.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/shared/data_file.h"
#include "platform/shared/pictures.h"
#include "platform/shared/png_pictures.h"

namespace {

// A PNG of the given pixels in libpng's simplified format.
std::vector<std::uint8_t> EncodePng(int width, int height, std::uint32_t format,
                                    const std::vector<std::uint8_t>& pixels,
                                    const std::vector<std::uint8_t>& colormap = {}) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = format;
  png.colormap_entries = static_cast<png_uint_32>(colormap.size() / 4);
  png_alloc_size_t size = 0;
  const void* map = colormap.empty() ? nullptr : colormap.data();
  EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, map));
  std::vector<std::uint8_t> bytes(size);
  EXPECT_TRUE(png_image_write_to_memory(&png, bytes.data(), &size, 0, pixels.data(), 0, map));
  bytes.resize(size);
  return bytes;
}

// What the loader said on stderr for one load, and the handle it gave.
struct Load {
  int handle;
  std::string said;
};
Load LoadBytes(const std::vector<std::uint8_t>& bytes) {
  testing::internal::CaptureStderr();
  const int handle = pictures::LoadPngBytes(bytes.data(), bytes.size(), "test.png");
  return {handle, testing::internal::GetCapturedStderr()};
}

class PictureLoader : public testing::Test {
 protected:
  void TearDown() override { pictures::ForgetAll(); }
};

TEST_F(PictureLoader, RgbaKeepsItsAlphaAndColoursAsAarrggbb) {
  const Load load = LoadBytes(EncodePng(2, 1, PNG_FORMAT_RGBA, {0x10, 0x20, 0x30, 0x80, 0xFF, 0x00, 0x00, 0x00}));
  ASSERT_GE(load.handle, 0) << load.said;
  const pictures::Image* image = pictures::Find(load.handle);
  EXPECT_TRUE(image->hasAlpha);
  EXPECT_EQ(image->pixels[0], 0x80102030u);
  EXPECT_EQ(image->pixels[1], 0x00FF0000u);
  EXPECT_EQ(load.said, "");
}

TEST_F(PictureLoader, RgbWithoutAlphaIsOpaque) {
  const Load load = LoadBytes(EncodePng(2, 1, PNG_FORMAT_RGB, {0x00, 0x00, 0x00, 0x01, 0x02, 0x03}));
  ASSERT_GE(load.handle, 0) << load.said;
  const pictures::Image* image = pictures::Find(load.handle);
  EXPECT_FALSE(image->hasAlpha);
  EXPECT_EQ(image->pixels[0], 0xFF000000u);
  EXPECT_EQ(image->pixels[1], 0xFF010203u);
}

// A palette with a transparent entry is written with a tRNS chunk: it counts as alpha.
TEST_F(PictureLoader, APaletteWithATransparentEntryCountsAsAlpha) {
  const std::vector<std::uint8_t> palette = {0, 0, 0, 0, 0xC0, 0xB0, 0xA0, 0xFF};
  const Load load = LoadBytes(EncodePng(2, 1, PNG_FORMAT_RGBA_COLORMAP, {0, 1}, palette));
  ASSERT_GE(load.handle, 0) << load.said;
  const pictures::Image* image = pictures::Find(load.handle);
  EXPECT_TRUE(image->hasAlpha);
  EXPECT_EQ(image->pixels[0] >> 24, 0u);
  EXPECT_EQ(image->pixels[1], 0xFFC0B0A0u);
}

// The largest the game takes: 4096 pixels a side, and 16 MiB of pixels
// decoded. A picture at the limit loads, whole.
TEST_F(PictureLoader, APictureAtTheLimitLoads) {
  const int sizes[][2] = {{4096, 1}, {1, 4096}, {4096, 1024}, {1024, 4096}, {2048, 2048}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    const std::vector<std::uint8_t> white(static_cast<std::size_t>(size[0]) * size[1] * 3, 0xFF);
    const Load load = LoadBytes(EncodePng(size[0], size[1], PNG_FORMAT_RGB, white));
    ASSERT_GE(load.handle, 0) << load.said;
    const pictures::Image* image = pictures::Find(load.handle);
    EXPECT_EQ(image->width, size[0]);
    EXPECT_EQ(image->height, size[1]);
    EXPECT_EQ(image->pixels.back(), 0xFFFFFFFFu);
    EXPECT_EQ(load.said, "");
  }
}

// A PNG whose header claims a size, patched after encoding, and its CRC made right again.
std::vector<std::uint8_t> WithClaimedSize(std::vector<std::uint8_t> bytes, std::uint32_t width, std::uint32_t height) {
  auto put = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  };
  put(16, width);
  put(20, height);
  put(29, static_cast<std::uint32_t>(crc32(0, bytes.data() + 12, 17)));  // over "IHDR" and its 13 bytes
  return bytes;
}

struct Refusal {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::string reason;
};
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class PictureRefusal : public PictureLoader, public testing::WithParamInterface<Refusal> {};

// The file is kept too, with the same reason, for a player who cannot see stderr.
TEST_P(PictureRefusal, GivesMinusOneAndOneLineNamingTheFileAndTheReasonAndKeepsIt) {
  data_file::TakeFailures(nullptr);
  const Load load = LoadBytes(GetParam().bytes);
  EXPECT_EQ(load.handle, -1);
  const std::string named = "VARDOMINE: cannot load picture test.png: ";
  const std::string expected = named + GetParam().reason;
  EXPECT_EQ(load.said.substr(0, expected.size()), expected) << load.said;
  EXPECT_EQ(load.said.find('\n'), load.said.size() - 1) << "one line: " << load.said;
  int untold = -1;
  const std::vector<data_file::Failure> kept = data_file::TakeFailures(&untold);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].path, "test.png");
  EXPECT_EQ(named + kept[0].reason + "\n", load.said);
  EXPECT_EQ(untold, 0);
  EXPECT_TRUE(data_file::TakeFailures(nullptr).empty()) << "kept after it was taken";
}

std::vector<std::uint8_t> SmallPng() { return EncodePng(1, 1, PNG_FORMAT_RGB, {1, 2, 3}); }
std::vector<std::uint8_t> CutShort() {
  std::vector<std::uint8_t> bytes = SmallPng();
  bytes.resize(bytes.size() - 20);
  return bytes;
}
std::vector<std::uint8_t> Bmp() {
  std::vector<std::uint8_t> bytes = {'B', 'M'};
  bytes.resize(64);
  return bytes;
}

// The small PNG with a chunk put in at byte `at` whose length claims far more
// than the file holds, followed by a few bytes of data and the rest.
constexpr std::uint32_t kClaimed = 1711331497;  // what a fuzzed sCAL chunk once claimed
constexpr std::size_t kAfterIhdr = 33;
std::vector<std::uint8_t> WithChunkClaimingTooMuch(const char* name, std::size_t at) {
  std::vector<std::uint8_t> bytes = SmallPng();
  std::vector<std::uint8_t> chunk = {kClaimed >> 24, (kClaimed >> 16) & 0xFF, (kClaimed >> 8) & 0xFF, kClaimed & 0xFF};
  chunk.insert(chunk.end(), name, name + 4);
  chunk.insert(chunk.end(), {'1', ' ', 'm', 0, '1', 0, 0, 0});
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
  return bytes;
}
Refusal ClaimingTooMuch(const char* test, const char* name, std::size_t at) {
  std::vector<std::uint8_t> bytes = WithChunkClaimingTooMuch(name, at);
  std::string reason = "truncated (its " + std::string(name) + " chunk at byte " + std::to_string(at) + " claims " +
                       std::to_string(kClaimed) + " bytes; " + std::to_string(bytes.size() - at - 12) + " are left)";
  return Refusal{test, std::move(bytes), std::move(reason)};
}
// Where IEND begins in the small PNG: a chunk put in there comes after the pixels.
std::size_t BeforeIend() { return SmallPng().size() - 12; }

INSTANTIATE_TEST_SUITE_P(
    ChunksClaimingMoreThanTheFile, PictureRefusal,
    testing::Values(ClaimingTooMuch("Scal", "sCAL", kAfterIhdr), ClaimingTooMuch("Iccp", "iCCP", kAfterIhdr),
                    ClaimingTooMuch("Text", "tEXt", kAfterIhdr), ClaimingTooMuch("Ztxt", "zTXt", kAfterIhdr),
                    ClaimingTooMuch("Itxt", "iTXt", kAfterIhdr), ClaimingTooMuch("Exif", "eXIf", kAfterIhdr),
                    ClaimingTooMuch("Splt", "sPLT", kAfterIhdr), ClaimingTooMuch("Unknown", "vpAg", kAfterIhdr),
                    ClaimingTooMuch("Idat", "IDAT", kAfterIhdr),
                    ClaimingTooMuch("TextAfterThePixels", "tEXt", BeforeIend())),
    [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// A FIFO or a device given as a picture is refused before it is opened: a
// FIFO's open would wait for a writer, and /dev/zero never ends.
TEST_F(PictureLoader, AFifoOrADeviceIsRefusedAsNotARegularFile) {
  const std::string fifo = testing::TempDir() + "picture_fifo_" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    testing::internal::CaptureStderr();
    const int handle = LoadImageFile(path.c_str());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(said, "VARDOMINE: cannot load picture " + path + ": not a regular file\n");
  }
  unlink(fifo.c_str());
  data_file::TakeFailures(nullptr);
}

// Every picture that once crashed, hung or exhausted the loader (the fuzz
// targets run them too, under their memory limit) is refused with one line.
TEST_F(PictureLoader, EveryPictureRegressionIsRefused) {
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VARDOMINE_PICTURE_REGRESSIONS)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const Load load = LoadBytes(bytes);
    EXPECT_EQ(load.handle, -1);
    EXPECT_EQ(load.said.find('\n'), load.said.size() - 1) << "one line: " << load.said;
    ++seen;
  }
  EXPECT_GT(seen, 0) << "no regressions in " << VARDOMINE_PICTURE_REGRESSIONS;
  data_file::TakeFailures(nullptr);
}

// The fuzzed picture whose sCAL chunk claims 1.7 GB is refused before libpng
// reads a chunk of it, with the reason a player can act on.
TEST_F(PictureLoader, TheFuzzedSCalClaimingGigabytesIsRefusedBeforeLibpngReadsIt) {
  std::ifstream in(std::string(VARDOMINE_PICTURE_REGRESSIONS) + "/png_chunk_claims_1.7GB", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(bytes.size(), 581u);
  const Load load = LoadBytes(bytes);
  EXPECT_EQ(load.handle, -1);
  EXPECT_EQ(load.said,
            "VARDOMINE: cannot load picture test.png: truncated (its sCAL chunk at byte 94 claims 1711331497 bytes; "
            "475 are left)\n");
  data_file::TakeFailures(nullptr);
}

const std::string kLimit = " (at most 4096 a side and 16 MiB decoded)";

INSTANTIATE_TEST_SUITE_P(Pictures, PictureRefusal,
                         testing::Values(Refusal{"Bmp", Bmp(), "not a PNG picture (the game reads PNG only)"},
                                         Refusal{"CutShort", CutShort(), "truncated"},
                                         Refusal{"WiderThanTheLimit", WithClaimedSize(SmallPng(), 4097, 1),
                                                 "4097x1 pixels, larger than the game can use" + kLimit},
                                         Refusal{"TallerThanTheLimit", WithClaimedSize(SmallPng(), 1, 4097),
                                                 "1x4097 pixels, larger than the game can use" + kLimit},
                                         // Each side within the limit, but more than 16 MiB of pixels.
                                         Refusal{"MorePixelsThanTheLimit", WithClaimedSize(SmallPng(), 4096, 1025),
                                                 "4096x1025 pixels, larger than the game can use" + kLimit},
                                         // What a 65 KB file of one colour can claim: 256 MiB of pixels.
                                         Refusal{"AQuarterGigabyte", WithClaimedSize(SmallPng(), 8192, 8192),
                                                 "8192x8192 pixels, larger than the game can use" + kLimit},
                                         Refusal{"HugeBothWays", WithClaimedSize(SmallPng(), 100000, 100000),
                                                 "100000x100000 pixels, larger than the game can use" + kLimit}),
                         [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

}  // namespace
