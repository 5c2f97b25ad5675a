// Inside the platform layer: the software screen every back end draws the
// game on and shows, 0xAARRGGBB pixels kept in memory (screen.cpp, with the
// drawing operations of platform/platform.h). It calls no back end, so it is
// built once (vardomine_shared) and links alone. The game never includes this.
#pragma once

#include <cstdint>

namespace screen {

void Open(int width, int height);  // a black screen of that size; called by a back end's InitLibrary
void Close();                      // called by a back end's EndLibrary
int Width();
int Height();
std::uint32_t* Pixels();  // 0xAARRGGBB, row by row; what a back end's PresentFrame shows

}  // namespace screen
