// The 320x240 screen kept in memory and the drawing on it, from the picture
// table (pictures.h): every pixel is exact and testable without a display,
// and a back end only has to show the buffer.
#include "platform/shared/screen.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/shared/call_trace.h"
#include "platform/shared/pictures.h"

namespace {

int g_width = 0;
int g_height = 0;
std::vector<std::uint32_t> g_pixels;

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

// One row of a picture onto the screen, reading from `from` forwards or
// backwards (mirrored). Every choice is made before the pixel loop. The loop
// runs in blocks of a fixed 8 pixels, which GCC vectorises at -O2 (a loop of
// unknown length it leaves scalar there), then pixel by pixel for the rest.
// Indices are pointer-sized: clipped, they fit, and on WebAssembly's 32-bit
// addresses 64-bit ones would cost a conversion for every pixel.
constexpr std::ptrdiff_t kBlock = 8;

template <typename Put>
void CopyRow(std::uint32_t* __restrict target, const std::uint32_t* __restrict from, bool backwards,
             std::ptrdiff_t count, Put put) {
  std::ptrdiff_t i = 0;
  if (!backwards) {
    for (; i + kBlock <= count; i += kBlock)
      for (std::ptrdiff_t k = 0; k < kBlock; ++k) target[i + k] = put(from[i + k], target[i + k]);
    for (; i < count; ++i) target[i] = put(from[i], target[i]);
  } else {
    for (; i + kBlock <= count; i += kBlock)
      for (std::ptrdiff_t k = 0; k < kBlock; ++k) target[i + k] = put(from[-(i + k)], target[i + k]);
    for (; i < count; ++i) target[i] = put(from[-i], target[i]);
  }
}

// Function objects rather than functions, so each row loop gets its pixel work inlined.
struct PutOpaque {
  std::uint32_t operator()(std::uint32_t pixel, std::uint32_t) const { return pixel | 0xFF000000u; }
};

// A pixel is drawn when any bit of the mask is set in it, else the screen keeps
// its own: the colour bits key out black in a picture without alpha, the alpha
// bits key out the clear pixels of one whose alpha is only 0 or 255.
struct PutKeyed {
  std::uint32_t mask;
  std::uint32_t operator()(std::uint32_t pixel, std::uint32_t under) const {
    return (pixel & mask) != 0 ? pixel | 0xFF000000u : under;
  }
};

struct PutBlended {
  std::uint32_t operator()(std::uint32_t pixel, std::uint32_t under) const {
    const std::uint32_t alpha = pixel >> 24;
    if (alpha == 255) return pixel;
    if (alpha == 0) return under;
    return Blend(pixel, under);
  }
};

// The rows of one clipped draw: the first source pixel of the first row, the
// source's row length, the first target pixel and how many rows and columns.
struct Rows {
  const std::uint32_t* from;
  std::ptrdiff_t fromStride;
  std::uint32_t* target;
  std::ptrdiff_t rows;
  std::ptrdiff_t count;
  bool backwards;
};

template <typename Put>
void CopyRows(const Rows& r, Put put) {
  for (std::ptrdiff_t row = 0; row < r.rows; ++row)
    CopyRow(r.target + row * g_width, r.from + row * r.fromStride, r.backwards, r.count, put);
}

}  // namespace

namespace screen {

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

}  // namespace screen

int ClearScreen() {
  call_trace::Write("ClearScreen()");
  // One row filled, the others copied from it: memcpy is vectorised, a fill loop at -O2 is not.
  std::uint32_t* pixels = g_pixels.data();
  const std::size_t rowBytes = static_cast<std::size_t>(g_width) * sizeof *pixels;
  for (int x = 0; x < g_width; ++x) pixels[x] = 0xFF000000u;
  for (int y = 1; y < g_height; ++y) std::memcpy(pixels + static_cast<std::size_t>(y) * g_width, pixels, rowBytes);
  return 0;
}

int DrawImageRect(int x, int y, int srcX, int srcY, int w, int h, int image, int transparent, int mirror) {
  call_trace::Write("DrawImageRect(%d,%d,%d,%d,%d,%d,%d,%d,%d)", x, y, srcX, srcY, w, h, image, transparent, mirror);
  const pictures::Image* picture = pictures::Find(image);
  if (picture == nullptr || w <= 0 || h <= 0) return -1;

  // Work in 64 bits: a far-off position must clip, not overflow.
  const std::int64_t x64 = x, y64 = y, w64 = w, h64 = h, sx = srcX, sy = srcY;
  const std::int64_t imageW = picture->width, imageH = picture->height;

  // Destination rows whose source row lies inside the picture and the screen.
  const std::int64_t rowBegin = std::max<std::int64_t>({0, y64, y64 - sy});
  const std::int64_t rowEnd = std::min<std::int64_t>({g_height, y64 + h64, y64 + imageH - sy});
  // Destination columns likewise; mirrored, column x + i takes source column sx + w - 1 - i.
  std::int64_t colBegin, colEnd;
  if (mirror) {
    colBegin = std::max<std::int64_t>({0, x64, x64 + sx + w64 - imageW});
    colEnd = std::min<std::int64_t>({g_width, x64 + w64, x64 + sx + w64});
  } else {
    colBegin = std::max<std::int64_t>({0, x64, x64 - sx});
    colEnd = std::min<std::int64_t>({g_width, x64 + w64, x64 + imageW - sx});
  }

  const std::int64_t count = colEnd - colBegin;
  if (count <= 0 || rowEnd <= rowBegin) return 0;
  // Mirrored, column x + i takes source column sx + w - 1 - i, so the row is read right to left.
  const std::int64_t firstColumn = mirror ? sx + w64 - 1 - (colBegin - x64) : sx + (colBegin - x64);
  const Rows rows{picture->pixels.data() + (rowBegin - y64 + sy) * imageW + firstColumn,
                  static_cast<std::ptrdiff_t>(imageW),
                  g_pixels.data() + rowBegin * g_width + colBegin,
                  static_cast<std::ptrdiff_t>(rowEnd - rowBegin),
                  static_cast<std::ptrdiff_t>(count),
                  mirror != 0};

  // What each pixel rule comes to for this picture, chosen once. A picture whose
  // every pixel lands as it is (the background: opaque, nothing black) is copied.
  const bool asIs = picture->allOpaque && (!transparent || picture->hasAlpha || !picture->anyBlack);
  if (asIs && !mirror) {
    for (std::ptrdiff_t row = 0; row < rows.rows; ++row)
      std::memcpy(rows.target + row * g_width, rows.from + row * rows.fromStride,
                  static_cast<std::size_t>(count) * sizeof *rows.target);
  } else if (asIs || !transparent) {
    CopyRows(rows, PutOpaque{});
  } else if (!picture->hasAlpha) {
    CopyRows(rows, PutKeyed{0x00FFFFFFu});
  } else if (picture->alphaOnOff) {
    CopyRows(rows, PutKeyed{0xFF000000u});
  } else {
    CopyRows(rows, PutBlended{});
  }
  return 0;
}

std::uint32_t MakeColor(int red, int green, int blue) {
  return 0xFF000000u + static_cast<std::uint32_t>(red) * 65536u + static_cast<std::uint32_t>(green) * 256u +
         static_cast<std::uint32_t>(blue);
}
