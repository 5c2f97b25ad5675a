// The desktop window sized by a whole factor of the screen at its display's
// scale (platform/shared/window_fit.h holds the rule; this asks SDL and the
// system for the scale, the work area and the frame, and resizes).
#pragma once

#include <SDL.h>

#include "platform/shared/window_fit.h"

namespace window_fitting {

// Resizes the window to the whole factor its display's scale asks for, within
// the display's work area less the window's frame; at 100 % it stays as asked.
// A new window (centre) is centred on its display; a refitted one keeps its
// centre, inside the work area. Nothing happens when it has the size already.
void Fit(SDL_Window* window, window_fit::Size screen, window_fit::Size asked, bool centre);

// True when the window's pixels per window unit are no longer what they were
// at the last fit: on Wayland, the window has entered an output of another scale.
bool PixelsPerUnitChanged(SDL_Window* window);

// A new window: nothing fitted yet.
void Forget();

}  // namespace window_fitting
