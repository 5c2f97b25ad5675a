// The screen shown in a window's own pixels: enlarged by the largest whole
// factor that fits (at least 1), centred, sharp. A back end that writes
// straight into the window uses this instead of a renderer's scaled copy,
// which costs two to three times as much for the same pixels. It calls no
// back end.
// The SDL back ends' alone: the window's framebuffer (platform/sdl/surface_present.h)
// on a desktop without a GPU and in the browser. It lives here, apart from
// SDL, so that every pixel of it is tested without a window (tests/enlarge_test.cpp).
#pragma once

#include <cstdint>

namespace enlarge {

// Where the enlarged screen lies in a target; parts of it may lie outside a
// target smaller than the screen (x or y below 0), and are cut off.
struct Place {
  int factor;
  int x;
  int y;
};
Place PlaceIn(int screenWidth, int screenHeight, int targetWidth, int targetHeight);

// 32-bit pixels, row by row; pitch in pixels.
struct Pixels {
  std::uint32_t* rows;
  int width;
  int height;
  int pitch;
};

// How the target keeps a pixel's colours: as the screen does (0xAARRGGBB),
// or with red and blue trading places (0xAABBGGRR, the browser's canvas,
// whose bytes in memory are red, green, blue).
enum class Order { AsScreen, RedBlueSwapped };

// The screen into the target at its place. Only the screen's own area is
// written: the border stays as it was, so it is painted once, by ClearBorder,
// when the target is new.
void Enlarge(const std::uint32_t* screen, int screenWidth, int screenHeight, const Pixels& target,
             Order order = Order::AsScreen);
// The same for the screen's rows [firstRow, endRow) alone: the target's other
// rows stay as they were, so a frame that changed a band of rows writes only it.
void EnlargeRows(const std::uint32_t* screen, int screenWidth, int screenHeight, const Pixels& target, Order order,
                 int firstRow, int endRow);

// A rectangle of the target's pixels.
struct Area {
  int x;
  int y;
  int width;
  int height;
};
// Where the screen's rows [firstRow, endRow) lie in the target, cut to it: what
// EnlargeRows writes. All zero when none of it lies in the target.
Area RowsArea(int screenWidth, int screenHeight, const Pixels& target, int firstRow, int endRow);
void ClearBorder(int screenWidth, int screenHeight, const Pixels& target, std::uint32_t colour);

}  // namespace enlarge
