// Pictures: PNG only, decoded by libpng's simplified reader straight into
// 0xAARRGGBB pixels and added to the picture table (pictures.h). libpng keeps its
// own error text per picture, so nothing here reaches outside the one decode;
// the sizes it would allocate for (chunks, pixels) are checked first.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/shared/call_trace.h"
#include "platform/shared/data_file.h"
#include "platform/shared/pictures.h"
#include "platform/shared/png_pictures.h"

namespace {

void ReportLoadFailure(const char* path, const std::string& reason) { data_file::TellFailure("picture", path, reason); }

// A header may claim any size; a picture larger than the game can use is
// refused from its header, before libpng is given the file. The game's own
// are a few hundred pixels a side; a phone's tab is the first to die of a
// small file that asks for hundreds of megabytes of pixels.
constexpr std::uint32_t kMaxPictureSide = 4096;
constexpr std::uint64_t kMaxPictureDecodedBytes = 16u << 20;  // at 4 bytes a pixel
// A PNG of the largest picture stays well below this, even uncompressed at 16 bits a channel.
constexpr std::uintmax_t kMaxPictureBytes = 64u << 20;

std::string SizeText(png_uint_32 width, png_uint_32 height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// libpng's own text for what stopped it, with the common cases put plainly.
std::string DecodeFailure(const png_image& png) {
  const std::string said = png.message;
  if (said == "read beyond end of data") return "truncated (libpng: " + said + ")";
  return "not a readable PNG (libpng: " + said + ")";
}

std::uint32_t Be32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
         static_cast<std::uint32_t>(b[2]) << 8 | static_cast<std::uint32_t>(b[3]);
}

// libpng reads many chunks whole, allocating what a chunk's length claims
// before it finds the file too short for it: a few hundred bytes could make
// it ask for gigabytes. So every chunk up to IEND must fit within the file
// before libpng sees it. Empty when they all do.
std::string ChunkPastTheEnd(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::size_t kFraming = 12;  // length, name and CRC
  std::size_t at = 8;
  while (size - at >= kFraming) {
    const std::uint32_t length = Be32(bytes + at);
    const std::uint8_t* name = bytes + at + 4;
    const std::size_t left = size - at - kFraming;
    if (length > left) {
      const bool letters =
          std::all_of(name, name + 4, [](std::uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
      const std::string which = letters ? "its " + std::string(name, name + 4) + " chunk" : "a chunk";
      return "truncated (" + which + " at byte " + std::to_string(at) + " claims " + std::to_string(length) +
             " bytes; " + std::to_string(left) + " are left)";
    }
    if (std::memcmp(name, "IEND", 4) == 0) break;
    at += kFraming + length;
  }
  // A file cut off between two chunks, or inside a chunk's framing, is
  // libpng's to find: it allocates nothing for what is missing.
  return "";
}

// The size the IHDR chunk claims, which PNG puts first, against what the game
// can use. Empty when the picture is within it, or when there is no IHDR
// first (libpng refuses that file itself, before any pixel).
std::string LargerThanTheGameCanUse(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::size_t kIhdrEnd = 8 + 8 + 13;
  if (size < kIhdrEnd || Be32(bytes + 8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return "";
  const std::uint32_t width = Be32(bytes + 16);
  const std::uint32_t height = Be32(bytes + 20);
  const std::uint64_t decoded = std::uint64_t{width} * height * 4;
  if (width <= kMaxPictureSide && height <= kMaxPictureSide && decoded <= kMaxPictureDecodedBytes) return "";
  return SizeText(width, height) + " pixels, larger than the game can use (at most " + std::to_string(kMaxPictureSide) +
         " a side and " + std::to_string(kMaxPictureDecodedBytes >> 20) + " MiB decoded)";
}

// Decodes the bytes and adds the picture; -1 with one stderr line on failure.
int DecodeImage(const void* bytes, std::size_t size, const char* name) {
  // Only what the game ships its pictures in is read: a picture of another
  // format is refused before any decoder sees it.
  if (size < 8 || png_sig_cmp(static_cast<png_const_bytep>(bytes), 0, 8) != 0) {
    ReportLoadFailure(name, "not a PNG picture (the game reads PNG only)");
    return -1;
  }
  const auto* data = static_cast<const std::uint8_t*>(bytes);
  const std::string pastTheEnd = ChunkPastTheEnd(data, size);
  if (!pastTheEnd.empty()) {
    ReportLoadFailure(name, pastTheEnd);
    return -1;
  }
  const std::string tooLarge = LargerThanTheGameCanUse(data, size);
  if (!tooLarge.empty()) {
    ReportLoadFailure(name, tooLarge);
    return -1;
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes, size)) {
    ReportLoadFailure(name, DecodeFailure(png));
    png_image_free(&png);
    return -1;
  }
  // A palette's or a colour's tRNS transparency counts as alpha too.
  const bool hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // A 16-bit picture without gamma information means the same as its 8-bit
  // form; libpng would otherwise take it as linear light and brighten it.
  png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  // Bytes B, G, R, A: on a little-endian machine each pixel reads as 0xAARRGGBB.
  // libpng makes a picture without alpha fully opaque.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "BGRA bytes are 0xAARRGGBB only on a little-endian machine");
  png.format = PNG_FORMAT_BGRA;

  pictures::Image image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.hasAlpha = hasAlpha;
  image.pixels.resize(static_cast<std::size_t>(png.width) * png.height);
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    ReportLoadFailure(name, DecodeFailure(png));
    png_image_free(&png);
    return -1;
  }
  return pictures::Add(std::move(image));
}

}  // namespace

namespace pictures {

int LoadPngBytes(const void* bytes, std::size_t size, const char* name) {
  if (bytes == nullptr || size == 0) {
    ReportLoadFailure(name, "no picture in an empty buffer");
    return -1;
  }
  return DecodeImage(bytes, size, name);
}

}  // namespace pictures

int LoadImageFile(const char* path) {
  if (path == nullptr) return -1;
  call_trace::Write("LoadImageFile(\"%s\")", path);
  std::vector<std::uint8_t> bytes;
  std::string wrong;
  if (!data_file::Read(path, kMaxPictureBytes, &bytes, &wrong)) {
    ReportLoadFailure(path, wrong);
    return -1;
  }
  if (bytes.empty()) {
    ReportLoadFailure(path, "the file is empty");
    return -1;
  }
  return DecodeImage(bytes.data(), bytes.size(), path);
}
