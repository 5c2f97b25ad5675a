// The window both SDL back ends show the screen in (the desktop's and the
// browser's): the settings StartGame gives, the window, the way the screen
// goes onto it (the window's own framebuffer, or a renderer and the screen's
// texture), and the platform operations that only keep or apply
// those (set-up, SetDrawTarget, SetScaleFilter, GetWindowHandle).
#pragma once

#include <SDL.h>

#include <cstdint>

namespace sdl_window {

// What the set-up asked for: the screen's size, the window's scale and title.
int ScreenWidth();
int ScreenHeight();
double ScaleX();
double ScaleY();
const char* Title();
bool Bilinear();  // SetScaleFilter(0)

// The window, titled, centred on the first display; false with SDL's error.
bool Create(int width, int height, Uint32 flags);
SDL_Window* Window();  // null before Create and after Release

// A renderer (with the display's vertical blank first if asked, then
// without) and the screen's texture, enlarged by the largest whole factor
// that fits, centred on black. False with SDL's error.
bool CreateRenderer(bool vsync);

// Instead of a renderer, the screen straight into the window's framebuffer
// (surface_present.h); false when its pixels are not 32-bit RGB, and the
// window then needs a renderer.
bool ShowOnFramebuffer();

// Whether the window has a way to show the screen: its framebuffer or a renderer.
bool CanShow();

// The whole window again, the screen's last pixels on black, whichever way
// it goes. False with SDL's error.
bool PutScreen();
// That way, named for the fallback's line: the framebuffer or the renderer.
const char* ShownThrough();

// A present failed (what: the part that failed, SDL's error set): leaves
// the framebuffer and makes a renderer anew, with the vertical blank the game
// chose (kept from a framebuffer too): SDL's own choice first after the
// window's framebuffer, and its software renderer after a renderer failed or
// SDL's choice could not be made. Once one is made it says so in one stderr
// line and returns true. False, with nothing said and SDL's error naming both
// failures, when nothing is left to try or no renderer can be made (the
// browser's SDL has none at all): the window can no longer show the picture.
bool FallBack(const char* what);

// A renderer whose device or targets were reset (a GPU reset, a driver
// update) has lost its textures: the screen's texture is made again. Whether
// the event was such a reset; the caller then shows the last frame again.
bool HandleRenderReset(const SDL_Event& event);

// Everything Create and CreateRenderer made, gone.
void Release();

#if defined(VARDOMINE_TOOL_HOOKS)
// For platform/sdl/tool_hooks.h: the texture gone and the reset event sent.
void LoseTextureAsAResetDoes();
#endif

// The end both back ends share: pads, keyboard, window, screen, then SDL.
void EndAll();

}  // namespace sdl_window
