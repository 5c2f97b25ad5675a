// The screen shown in the window's own framebuffer (X11 shared memory, or the
// browser's canvas), with no renderer: where OpenGL would be a software
// rasteriser, a renderer's texture upload, clear and scaled copy cost two to
// three times as much as writing the enlarged screen straight into the
// window's pixels; in the browser SDL's renderer is not even built in.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace surface_present {

// Whether this window's framebuffer holds 32-bit RGB pixels: laid out as the
// screen's (0x..RRGGBB), which go in as they are, or red and blue swapped
// (0x..BBGGRR, the browser's canvas), swapped back on the way in. Asked
// before the framebuffer is made: a window that does not fit gets a renderer.
bool Fits(SDL_Window* window);

// The screen on the window, at the largest whole factor, centred on black:
// sharp, or for bilinear through SDL's linear stretch (where the layouts
// match). Only the bands of rows that changed since the last show (up to four) are written
// and sent; a show with nothing changed sends the whole area again (the
// window was uncovered). False when the window has no framebuffer (SDL says
// why).
bool Show(SDL_Window* window, const std::uint32_t* pixels, int width, int height, bool bilinear);

// The window is gone: its framebuffer is not the next window's.
void Forget();

}  // namespace surface_present
