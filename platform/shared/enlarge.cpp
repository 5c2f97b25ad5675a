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

Covered CoveredBy(const enlarge::Place& place, int screenWidth, int screenHeight, const enlarge::Pixels& target) {
  return Covered{std::max(0, place.x), std::min(target.width, place.x + screenWidth * place.factor),
                 std::max(0, place.y), std::min(target.height, place.y + screenHeight * place.factor)};
}

std::uint32_t AsScreen(std::uint32_t pixel) { return pixel; }
std::uint32_t RedBlueSwapped(std::uint32_t pixel) {
  return (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
}

// One loop for each order, so the usual one does no work per pixel.
template <std::uint32_t (*Convert)(std::uint32_t)>
void EnlargeAs(const std::uint32_t* screen, int screenWidth, int screenHeight, const enlarge::Pixels& target) {
  const enlarge::Place place = enlarge::PlaceIn(screenWidth, screenHeight, target.width, target.height);
  const int factor = place.factor;
  const auto [left, right, top, bottom] = CoveredBy(place, screenWidth, screenHeight, target);
  if (left >= right || top >= bottom) return;
  const std::size_t rowBytes = static_cast<std::size_t>(right - left) * sizeof(std::uint32_t);
  for (int y = top; y < bottom;) {
    const int sourceY = (y - place.y) / factor;
    const std::uint32_t* source = screen + static_cast<std::ptrdiff_t>(sourceY) * screenWidth;
    std::uint32_t* row = target.rows + static_cast<std::ptrdiff_t>(y) * target.pitch;
    if (factor == 2 && place.x >= 0 && right - left == screenWidth * 2) {
      // The window's usual case, kept to a loop the compiler makes wide.
      for (int x = 0; x < screenWidth; ++x) {
        row[left + 2 * x] = Convert(source[x]);
        row[left + 2 * x + 1] = Convert(source[x]);
      }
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
  if (order == Order::RedBlueSwapped) {
    EnlargeAs<RedBlueSwapped>(screen, screenWidth, screenHeight, target);
  } else {
    EnlargeAs<AsScreen>(screen, screenWidth, screenHeight, target);
  }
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
