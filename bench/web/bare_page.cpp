// The least a page can do that shows what the game's page shows: a 320x240
// buffer through SDL into the canvas on every display frame, nothing else.
// The browser build's CPU figure is the game's page against this one.
#include <SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
std::uint32_t g_pixels[kWidth * kHeight];
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
std::uint32_t g_frame = 0;

EM_BOOL OnDisplayFrame(double, void*) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
  // A moving stripe, so each frame's buffer is new.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) g_pixels[y * kWidth + x] = ((x + g_frame) & 32) ? 0xFF202840u : 0xFF101828u;
  }
  ++g_frame;
  SDL_UpdateTexture(g_texture, nullptr, g_pixels, kWidth * 4);
  SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
  SDL_RenderPresent(g_renderer);
  return EM_TRUE;
}

}  // namespace

int main() {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare page", 0, 0, kWidth, kHeight, 0);
  g_renderer = SDL_CreateRenderer(window, -1, 0);
  g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  if (g_texture == nullptr) return 1;
  emscripten_request_animation_frame_loop(OnDisplayFrame, nullptr);
  return 0;
}
