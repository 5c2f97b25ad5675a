// How the desktop's game ends, for its main (platform/sdl/sdl_main.cpp).
#pragma once

// The game's own exit code, or -1, a failed start's, once the window was left
// with no way to show the picture and the game ended for it.
int DesktopExitCode(int gameCode);
