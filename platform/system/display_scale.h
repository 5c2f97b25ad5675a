// How much the desktop enlarges what it shows where the game's window is: 1.0
// at 100 %, 1.5 at 150 %. The SDL back end sizes the window by a whole factor
// of it (platform/shared/window_fit.h). Each system brings its own file
// (display_scale_linux.cpp, ...).
#pragma once

struct SDL_Window;

// Before SDL's video starts: what the system must know first (on Windows, that
// the game is aware of each monitor's scale, as its manifest says too).
void PrepareForDisplayScale();

// The desktop's own word for the window's display; 0 where it gives none (on
// Wayland the window's pixels say it instead, once it is shown).
double DesktopScaleOf(SDL_Window* window);

// Notes from now on when the desktop changes the window's scale: a move to a
// monitor of another scale, or a new setting.
void WatchDesktopScale(SDL_Window* window);
// True once after each such change.
bool DesktopScaleChanged();
