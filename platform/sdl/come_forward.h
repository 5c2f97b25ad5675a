// A second start brings the running game forward, for the SDL back end.
#pragma once

#include <SDL.h>

// A copy started while this one runs asked for it (single_instance.h): the
// window is restored if minimised, raised, and given the focus as far as the
// window manager allows. Called by PumpMessages, also while the game stands still.
void ComeForward(SDL_Window* window);
