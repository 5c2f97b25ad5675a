// A second start shows the game that is already there. Under X11, SDL restores
// a minimised window by mapping it again, and raises it with _NET_ACTIVE_WINDOW,
// which a window manager takes as a request for the focus too.
#include "platform/sdl/come_forward.h"

void ComeForward(SDL_Window* window) {
  if (window == nullptr) return;
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) SDL_RestoreWindow(window);
  SDL_RaiseWindow(window);
}
