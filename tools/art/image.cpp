/*
 * Turns "#rrggbb" text into opaque RGBA and writes images as 8-bit PNG through libpng's simplified
 * writer, packing pixels into a tight byte buffer first.
 */
#include "image.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

// The '#' is optional and exactly six hex digits must follow; for example, "ff8000" gives r=255,
// g=128, b=0, and alpha is always 255.
Rgba ParseColor(const std::string& text) {
  std::string hex = (!text.empty() && text[0] == '#') ? text.substr(1) : text;
  if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw std::runtime_error("bad colour '" + text + "'");
  unsigned long v = std::stoul(hex, nullptr, 16);
  return Rgba{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v), 255};
}

void WritePng(const std::string& path, const Image& image, bool withAlpha) {
  const int channels = withAlpha ? 4 : 3;
  std::vector<png_byte> buffer;
  buffer.reserve(image.pixels.size() * channels);
  // Bytes go R, G, B, then A only with alpha, so each row spans width × channels bytes, the stride
  // passed below.
  for (const Rgba& p : image.pixels) {
    buffer.push_back(p.r);
    buffer.push_back(p.g);
    buffer.push_back(p.b);
    if (withAlpha) buffer.push_back(p.a);
  }
  // The simplified writer keeps no clock and uses libpng's fixed defaults.
  png_image png;
  // The simplified API needs a zeroed struct with its version set before writing.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&png, path.c_str(), 0, buffer.data(), image.width * channels, nullptr)) {
    // The message is copied out before png_image_free runs.
    std::string why = png.message;
    png_image_free(&png);
    throw std::runtime_error("cannot write " + path + ": " + why);
  }
}
