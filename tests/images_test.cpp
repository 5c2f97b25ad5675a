// The picture loader on small PNGs made in memory: what counts as alpha, what
// becomes opaque, and which files are refused before a pixel is decoded.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/data_file.h"
#include "platform/shared/screen.h"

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
  const int handle = screen::LoadImageBytes(bytes.data(), bytes.size(), "test.png");
  return {handle, testing::internal::GetCapturedStderr()};
}

class PictureLoader : public testing::Test {
 protected:
  void TearDown() override { screen::ForgetImages(); }
};

TEST_F(PictureLoader, RgbaKeepsItsAlphaAndColoursAsAarrggbb) {
  const Load load = LoadBytes(EncodePng(2, 1, PNG_FORMAT_RGBA, {0x10, 0x20, 0x30, 0x80, 0xFF, 0x00, 0x00, 0x00}));
  ASSERT_GE(load.handle, 0) << load.said;
  const screen::Image* image = screen::FindImage(load.handle);
  EXPECT_TRUE(image->hasAlpha);
  EXPECT_EQ(image->pixels[0], 0x80102030u);
  EXPECT_EQ(image->pixels[1], 0x00FF0000u);
  EXPECT_EQ(load.said, "");
}

TEST_F(PictureLoader, RgbWithoutAlphaIsOpaque) {
  const Load load = LoadBytes(EncodePng(2, 1, PNG_FORMAT_RGB, {0x00, 0x00, 0x00, 0x01, 0x02, 0x03}));
  ASSERT_GE(load.handle, 0) << load.said;
  const screen::Image* image = screen::FindImage(load.handle);
  EXPECT_FALSE(image->hasAlpha);
  EXPECT_EQ(image->pixels[0], 0xFF000000u);
  EXPECT_EQ(image->pixels[1], 0xFF010203u);
}

// A palette with a transparent entry is written with a tRNS chunk: it counts as alpha.
TEST_F(PictureLoader, APaletteWithATransparentEntryCountsAsAlpha) {
  const std::vector<std::uint8_t> palette = {0, 0, 0, 0, 0xC0, 0xB0, 0xA0, 0xFF};
  const Load load = LoadBytes(EncodePng(2, 1, PNG_FORMAT_RGBA_COLORMAP, {0, 1}, palette));
  ASSERT_GE(load.handle, 0) << load.said;
  const screen::Image* image = screen::FindImage(load.handle);
  EXPECT_TRUE(image->hasAlpha);
  EXPECT_EQ(image->pixels[0] >> 24, 0u);
  EXPECT_EQ(image->pixels[1], 0xFFC0B0A0u);
}

// The limit is a side of 8192 pixels: a picture that long loads, whole.
TEST_F(PictureLoader, APictureOfTheLimitsLengthLoads) {
  const int sizes[][2] = {{8192, 1}, {1, 8192}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    const std::vector<std::uint8_t> white(static_cast<std::size_t>(size[0]) * size[1] * 3, 0xFF);
    const Load load = LoadBytes(EncodePng(size[0], size[1], PNG_FORMAT_RGB, white));
    ASSERT_GE(load.handle, 0) << load.said;
    const screen::Image* image = screen::FindImage(load.handle);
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
  const char* reason;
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

INSTANTIATE_TEST_SUITE_P(Pictures, PictureRefusal,
                         testing::Values(Refusal{"Bmp", Bmp(), "not a PNG picture (the game reads PNG only)"},
                                         Refusal{"CutShort", CutShort(), "truncated"},
                                         Refusal{"WiderThanTheLimit", WithClaimedSize(SmallPng(), 8193, 1),
                                                 "8193x1 pixels, larger than the limit of 8192x8192"},
                                         Refusal{"TallerThanTheLimit", WithClaimedSize(SmallPng(), 1, 8193),
                                                 "1x8193 pixels, larger than the limit of 8192x8192"},
                                         Refusal{"HugeBothWays", WithClaimedSize(SmallPng(), 100000, 100000),
                                                 "100000x100000 pixels, larger than the limit of 8192x8192"}),
                         [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

}  // namespace
