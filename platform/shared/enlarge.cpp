#include "platform/shared/enlarge.h"

#include <algorithm>
#include <cstring>

namespace {

// The target's columns [left, right) and rows [top, bottom) the screen covers, cut to the target.
struct Covered {
  int left;
  int right;
  int top;
  int bottom;
};

// The same for the screen's rows [firstRow, endRow) alone.
Covered CoveredByRows(const enlarge::Place& place, int screenWidth, int firstRow, int endRow,
                      const enlarge::Pixels& target) {
  return Covered{std::max(0, place.x), std::min(target.width, place.x + screenWidth * place.factor),
                 std::max(0, place.y + firstRow * place.factor),
                 std::min(target.height, place.y + endRow * place.factor)};
}

Covered CoveredBy(const enlarge::Place& place, int screenWidth, int screenHeight, const enlarge::Pixels& target) {
  return CoveredByRows(place, screenWidth, 0, screenHeight, target);
}

std::uint32_t AsScreen(std::uint32_t pixel) { return pixel; }
std::uint32_t RedBlueSwapped(std::uint32_t pixel) {
  return (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
}

// The window's usual case, each pixel twice side by side. Four pixels at a
// time, read before any is written: a block of known size, which GCC's -O2
// makes wide (two shuffles and two 16-byte stores) where a loop of unknown
// length stays one pixel at a time: 234 k instructions a frame at 640x480
// instead of 542 k.
template <std::uint32_t (*Convert)(std::uint32_t)>
void DoubleRow(const std::uint32_t* source, int screenWidth, std::uint32_t* row) {
  constexpr int kBlock = 4;
  int x = 0;
  for (; x + kBlock <= screenWidth; x += kBlock) {
    std::uint32_t block[kBlock];
    for (int i = 0; i < kBlock; ++i) block[i] = Convert(source[x + i]);
    for (int i = 0; i < kBlock; ++i) {
      row[2 * (x + i)] = block[i];
      row[2 * (x + i) + 1] = block[i];
    }
  }
  for (; x < screenWidth; ++x) {
    row[2 * x] = Convert(source[x]);
    row[2 * x + 1] = Convert(source[x]);
  }
}

// One loop for each order, so the usual one does no work per pixel.
template <std::uint32_t (*Convert)(std::uint32_t)>
void EnlargeAs(const std::uint32_t* screen, int screenWidth, int screenHeight, const enlarge::Pixels& target,
               int firstRow, int endRow) {
  const enlarge::Place place = enlarge::PlaceIn(screenWidth, screenHeight, target.width, target.height);
  const int factor = place.factor;
  const auto [left, right, top, bottom] = CoveredByRows(place, screenWidth, firstRow, endRow, target);
  if (left >= right || top >= bottom) return;
  const std::size_t rowBytes = static_cast<std::size_t>(right - left) * sizeof(std::uint32_t);
  for (int y = top; y < bottom;) {
    const int sourceY = (y - place.y) / factor;
    const std::uint32_t* source = screen + static_cast<std::ptrdiff_t>(sourceY) * screenWidth;
    std::uint32_t* row = target.rows + static_cast<std::ptrdiff_t>(y) * target.pitch;
    if (factor == 2 && place.x >= 0 && right - left == screenWidth * 2) {
      DoubleRow<Convert>(source, screenWidth, row + left);
    } else if (factor == 1) {
      // The page's canvas, the screen's own size: no division per pixel, which
      // in WebAssembly was most of the present (0.6 ms a frame).
      for (int x = left; x < right; ++x) row[x] = Convert(source[x - place.x]);
    } else {
      for (int x = left; x < right; ++x) row[x] = Convert(source[(x - place.x) / factor]);
    }
    // The other rows of the same source row are copies of the first.
    const int repeatEnd = std::min(bottom, place.y + (sourceY + 1) * factor);
    for (int copy = y + 1; copy < repeatEnd; ++copy) {
      std::memcpy(target.rows + static_cast<std::ptrdiff_t>(copy) * target.pitch + left, row + left, rowBytes);
    }
    y = repeatEnd;
  }
}

}  // namespace

namespace enlarge {

Place PlaceIn(int screenWidth, int screenHeight, int targetWidth, int targetHeight) {
  const int factor = std::max(1, std::min(targetWidth / screenWidth, targetHeight / screenHeight));
  return Place{factor, (targetWidth - screenWidth * factor) / 2, (targetHeight - screenHeight * factor) / 2};
}

void Enlarge(const std::uint32_t* screen, int screenWidth, int screenHeight, const Pixels& target, Order order) {
  EnlargeRows(screen, screenWidth, screenHeight, target, order, 0, screenHeight);
}

void EnlargeRows(const std::uint32_t* screen, int screenWidth, int screenHeight, const Pixels& target, Order order,
                 int firstRow, int endRow) {
  firstRow = std::max(0, firstRow);
  endRow = std::min(screenHeight, endRow);
  if (order == Order::RedBlueSwapped) {
    EnlargeAs<RedBlueSwapped>(screen, screenWidth, screenHeight, target, firstRow, endRow);
  } else {
    EnlargeAs<AsScreen>(screen, screenWidth, screenHeight, target, firstRow, endRow);
  }
}

Area RowsArea(int screenWidth, int screenHeight, const Pixels& target, int firstRow, int endRow) {
  const Place place = PlaceIn(screenWidth, screenHeight, target.width, target.height);
  const auto [left, right, top, bottom] =
      CoveredByRows(place, screenWidth, std::max(0, firstRow), std::min(screenHeight, endRow), target);
  if (left >= right || top >= bottom) return Area{0, 0, 0, 0};
  return Area{left, top, right - left, bottom - top};
}

void ClearBorder(int screenWidth, int screenHeight, const Pixels& target, std::uint32_t colour) {
  const Place place = PlaceIn(screenWidth, screenHeight, target.width, target.height);
  const auto [left, right, top, bottom] = CoveredBy(place, screenWidth, screenHeight, target);
  for (int y = 0; y < target.height; ++y) {
    std::uint32_t* row = target.rows + static_cast<std::ptrdiff_t>(y) * target.pitch;
    if (y < top || y >= bottom) {
      std::fill(row, row + target.width, colour);
    } else {
      std::fill(row, row + left, colour);
      std::fill(row + right, row + target.width, colour);
    }
  }
}

}  // namespace enlarge
