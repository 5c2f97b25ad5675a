// Inside the platform layer: the software screen, the picture table and the
// debug text layer that every back end shares. It calls no back end, so it is
// built once (vardomine_shared) and links alone. The game never includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace screen {

void Open(int width, int height);  // a black screen of that size; called by a back end's InitLibrary
void Close();
int Width();
int Height();
std::uint32_t* Pixels();  // 0xAARRGGBB, row by row
void DrawDebugLayer();    // the debug text over the frame, called by a back end's PresentFrame
const char* DebugText();  // what the debug layer holds now

// A decoded picture, 0xAARRGGBB. hasAlpha false: black pixels are skipped when drawn transparent.
struct Image {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;
  std::vector<std::uint32_t> pixels;
  // Set by AddImage from the pixels, so a draw picks its row loop once, not per pixel.
  bool allOpaque = false;   // every alpha is 255
  bool anyBlack = false;    // some pixel's colour is 0 (a transparent draw without alpha skips it)
  bool alphaOnOff = false;  // every alpha is 0 or 255
};
void SurveyImage(Image& image);      // sets the three flags above; AddImage calls it
int AddImage(Image image);           // the new handle
const Image* FindImage(int handle);  // null for a bad handle
void ForgetImages();
// The decoder behind LoadImageFile, on a PNG in memory; name stands for the
// file in the stderr line. Handle >= 0, or -1 with one stderr line.
int LoadImageBytes(const void* bytes, std::size_t size, const char* name);

// A back end may want every call written down (the fake does); null turns it off.
using TraceFunction = void (*)(const char* line);
void SetTrace(TraceFunction trace);
void Trace(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

void SeedRandom(std::uint32_t seed);

}  // namespace screen
