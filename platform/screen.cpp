// The 320x240 screen kept in memory: every pixel is exact and testable without
// a display, and a back end only has to show the buffer.
#include "platform/screen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"

namespace {

// Set by screen::Open, never negative; g_pixels holds g_width * g_height ARGB words, row after
// row, and stays opaque.
int g_width = 0;
int g_height = 0;
std::vector<std::uint32_t> g_pixels;
// Null until SetTrace gives one; while null, Trace formats nothing.
screen::TraceFunction g_trace = nullptr;

// Rounds to nearest: src 255 over dst 0 at alpha 128 gives (32640 + 127) / 255 = 128.
std::uint32_t BlendChannel(std::uint32_t src, std::uint32_t dst, std::uint32_t alpha) {
  return (src * alpha + dst * (255 - alpha) + 127) / 255;
}

// Straight alpha over an opaque screen.
std::uint32_t Blend(std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t alpha = src >> 24;
  const std::uint32_t r = BlendChannel((src >> 16) & 0xFF, (dst >> 16) & 0xFF, alpha);
  const std::uint32_t g = BlendChannel((src >> 8) & 0xFF, (dst >> 8) & 0xFF, alpha);
  const std::uint32_t b = BlendChannel(src & 0xFF, dst & 0xFF, alpha);
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace

namespace screen {

// Negative sizes become 0, an empty buffer; every pixel starts opaque black, as ClearScreen leaves
// it.
void Open(int width, int height) {
  g_width = std::max(width, 0);
  g_height = std::max(height, 0);
  g_pixels.assign(static_cast<std::size_t>(g_width) * static_cast<std::size_t>(g_height), 0xFF000000u);
}

void Close() {
  g_pixels.clear();
  g_pixels.shrink_to_fit();
  g_width = 0;
  g_height = 0;
}

int Width() { return g_width; }
int Height() { return g_height; }
std::uint32_t* Pixels() { return g_pixels.data(); }

void SetTrace(TraceFunction trace) { g_trace = trace; }
bool Tracing() { return g_trace != nullptr; }

// The formatted line is cut at 511 characters before it reaches the trace function.
void Trace(const char* format, ...) {
  if (g_trace == nullptr) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_trace(line);
}

}  // namespace screen

int ClearScreen() {
  WaitWhileInactive();
  screen::Trace("ClearScreen()");
  std::fill(g_pixels.begin(), g_pixels.end(), 0xFF000000u);
  return 0;
}

int DrawImageRect(int x, int y, int srcX, int srcY, int w, int h, int image, int transparent, int mirror) {
  WaitWhileInactive();
  screen::Trace("DrawImageRect(%d,%d,%d,%d,%d,%d,%d,%d,%d)", x, y, srcX, srcY, w, h, image, transparent, mirror);
  const screen::Image* picture = screen::FindImage(image);
  if (picture == nullptr || w <= 0 || h <= 0) return -1;

  // Work in 64 bits: a far-off position must clip, not overflow.
  const std::int64_t x64 = x, y64 = y, w64 = w, h64 = h, sx = srcX, sy = srcY;
  const std::int64_t imageW = picture->width, imageH = picture->height;

  // Destination rows whose source row lies inside the picture and the screen.
  const std::int64_t rowBegin = std::max<std::int64_t>({0, y64, y64 - sy});
  // Example: y 10, srcY 5, h 20, a 16-row picture: rows max(0, 10, 5) = 10 up to min(240, 30, 21)
  // = 21, so 11 rows taking source rows 5..15; an empty range draws nothing yet still returns 0.
  const std::int64_t rowEnd = std::min<std::int64_t>({g_height, y64 + h64, y64 + imageH - sy});
  // Destination columns likewise; mirrored, column x + i takes source column sx + w - 1 - i.
  std::int64_t colBegin, colEnd;
  if (mirror) {
    // Example: x 0, srcX 0, w 8, a 4-column picture: columns 4..7, which take source columns 3, 2,
    // 1, 0; columns 0..3 would need source columns 7..4, past its right edge.
    colBegin = std::max<std::int64_t>({0, x64, x64 + sx + w64 - imageW});
    colEnd = std::min<std::int64_t>({g_width, x64 + w64, x64 + sx + w64});
  } else {
    colBegin = std::max<std::int64_t>({0, x64, x64 - sx});
    colEnd = std::min<std::int64_t>({g_width, x64 + w64, x64 + imageW - sx});
  }

  for (std::int64_t row = rowBegin; row < rowEnd; ++row) {
    const std::uint32_t* source = picture->pixels.data() + (row - y64 + sy) * imageW;
    std::uint32_t* target = g_pixels.data() + row * g_width;
    for (std::int64_t col = colBegin; col < colEnd; ++col) {
      const std::int64_t sourceCol = mirror ? sx + w64 - 1 - (col - x64) : sx + (col - x64);
      const std::uint32_t pixel = source[sourceCol];
      if (!transparent) {
        // An opaque copy forces alpha to 255, so the screen's alpha byte never carries a
        // picture's.
        target[col] = pixel | 0xFF000000u;
      } else if (picture->hasAlpha) {
        const std::uint32_t alpha = pixel >> 24;
        // Fully opaque pixels are copied, fully clear ones leave the screen as it was, and only
        // the ones between pay for a blend.
        if (alpha == 255) {
          target[col] = pixel;
        } else if (alpha != 0) {
          target[col] = Blend(pixel, target[col]);
        }
      } else if ((pixel & 0x00FFFFFFu) != 0) {
        target[col] = pixel | 0xFF000000u;
      }
    }
  }
  return 0;
}

// Example: MakeColor(255, 128, 0) is 0xFFFF8000; each channel keeps to its own byte only within
// 0..255.
std::uint32_t MakeColor(int red, int green, int blue) {
  return 0xFF000000u + static_cast<std::uint32_t>(red) * 65536u + static_cast<std::uint32_t>(green) * 256u +
         static_cast<std::uint32_t>(blue);
}
