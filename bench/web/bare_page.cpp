// The least a page can do that shows what the game's page shows: a 320x240
// buffer through SDL's window framebuffer into the canvas on every display
// frame, as the game's page draws it, nothing else.
// The browser build's CPU figure is the game's page against this one.
#include <SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
SDL_Window* g_window = nullptr;
std::uint32_t g_frame = 0;

EM_BOOL OnDisplayFrame(double, void*) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
  SDL_Surface* surface = SDL_GetWindowSurface(g_window);
  if (surface == nullptr) return EM_FALSE;
  // A moving stripe, so each frame's buffer is new.
  auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
  const int pitch = surface->pitch / 4;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) pixels[y * pitch + x] = ((x + g_frame) & 32) ? 0xFF402820u : 0xFF281810u;
  }
  ++g_frame;
  SDL_UpdateWindowSurface(g_window);
  return EM_TRUE;
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  g_window = SDL_CreateWindow("bare page", 0, 0, kWidth, kHeight, 0);
  if (g_window == nullptr || SDL_GetWindowSurface(g_window) == nullptr) return 1;
  emscripten_request_animation_frame_loop(OnDisplayFrame, nullptr);
  return 0;
}
