// What a tool may ask of the SDL2 back end beyond the platform header. The
// frame timer (bench/frame_timer.cpp) runs the real game under a stopwatch and
// steers its play with these. They exist only in the tools' build of the back
// end (vardomine_sdl_tools, bench/bench.cmake); the game's own has none.
#pragma once

#if !defined(VARDOMINE_TOOL_HOOKS)
#error "platform/sdl/tool_hooks.h belongs to the tools' build of the SDL back end: link vardomine_sdl_tools"
#endif

namespace sdl {

// Keys held on top of the real keyboard, by DirectInput key code, for
// ReadKeyboard and IsKeyDown; null for the real keyboard alone. The array is
// read in place, so it must outlive its use.
void HoldKeys(const char* keys);

// Called as PresentFrame is entered and as it returns; null for none.
using PresentWatch = void (*)();
void SetPresentWatch(PresentWatch entered, PresentWatch left);

// true: SleepMicroseconds returns at once, so the pacing reads the clock for
// the whole wait, as it did before it slept (to measure what sleeping saves).
void SpinInsteadOfSleeping(bool on);

// true: every present fails, as on a display that refuses the way the window
// presents (its framebuffer or its renderer), until the back end has fallen
// back to another way; then they work again.
void FailPresentsUntilFallback(bool on);

// true: every renderer a failed present falls back to fails to be made, as
// on a display that refuses the GPU's and SDL's software renderers alike.
void FailFallbackRenderers(bool on);

// true: the screen's texture cannot be made, as on a renderer whose device
// was reset and did not come back.
void FailTextures(bool on);

// As a GPU reset in a present does: at the end of the next PresentFrame the
// screen's texture is lost, and SDL says so with SDL_RENDER_DEVICE_RESET.
// Only where the window has a renderer.
void ResetRenderDeviceAtNextPresent();

// InitLibrary claims the single instance under this name instead of the
// window's title, so a game running elsewhere neither stops the tool nor is
// stopped by it. Set before InitLibrary; the name must outlive the run.
void ClaimUnder(const char* name);

}  // namespace sdl
