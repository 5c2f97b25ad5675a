// A plain RGBA picture and the few operations the art tools share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;  // row by row, top row first

  Image() = default;
  Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  Rgba& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Rgba& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// "#rrggbb" or "rrggbb"; throws std::runtime_error on anything else.
Rgba ParseColor(const std::string& text);

// Writes 8-bit RGBA (withAlpha) or RGB with fixed zlib settings and no time
// chunk, so the same picture always gives the same bytes.
void WritePng(const std::string& path, const Image& image, bool withAlpha);
