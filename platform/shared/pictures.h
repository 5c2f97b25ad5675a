// Inside the platform layer: the table of decoded pictures that DrawImageRect
// draws from, by the handle LoadImageFile gave (pictures.cpp). Decoding a PNG
// into it is png_pictures.h's. The game never includes this.
#pragma once

#include <cstdint>
#include <vector>

namespace pictures {

// A decoded picture, 0xAARRGGBB. hasAlpha false: black pixels are skipped when drawn transparent.
struct Image {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;
  std::vector<std::uint32_t> pixels;
  // Set by Add from the pixels, so a draw picks its row loop once, not per pixel.
  bool allOpaque = false;   // every alpha is 255
  bool anyBlack = false;    // some pixel's colour is 0 (a transparent draw without alpha skips it)
  bool alphaOnOff = false;  // every alpha is 0 or 255
};
void Survey(Image& image);      // sets the three flags above; Add calls it
int Add(Image image);           // the new handle
const Image* Find(int handle);  // null for a bad handle
void ForgetAll();               // every handle given so far is bad from now on

}  // namespace pictures
