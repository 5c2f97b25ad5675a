// The browser back end: SDL2 drawing into the page's canvas, its key and
// focus events, the pads through the browser, and the page's clock. The page
// (platform/web/page) fetches the data files into the working directory
// before the game starts, says what the game writes on stderr, keeps a second
// tab from starting a second game, and does fullscreen; the frames come from
// the page's display beat (platform/web/web_main.cpp), so nothing here blocks.
#include <SDL.h>
#include <emscripten/emscripten.h>

#include <string>

#include "music/pxtone.h"
#include "platform/platform.h"
#include "platform/sdl/keyboard.h"
#include "platform/sdl/pads.h"
#include "platform/shared/screen.h"
#include "platform/web/touch_keys.h"
#include "platform/web/web_backend.h"

namespace {

int g_screenWidth = 640;
int g_screenHeight = 480;
std::string g_title = "VARDOMINE";
int g_scaleFilter = 0;

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;

// The page counts as active from the start until it loses focus or is hidden.
bool g_focused = true;
bool g_hidden = false;
bool g_quitRequested = false;

// F11 and Alt+Enter are the page's: fullscreen needs the key's own event.
void HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    g_quitRequested = true;
  } else if (event.type == SDL_WINDOWEVENT) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_FOCUS_LOST: g_focused = false; break;
      case SDL_WINDOWEVENT_FOCUS_GAINED: g_focused = true; break;
      case SDL_WINDOWEVENT_HIDDEN: g_hidden = true; break;
      case SDL_WINDOWEVENT_SHOWN: g_hidden = false; break;
      default: break;
    }
  } else {
    pads::HandleDevice(event);
  }
}

void ApplyScaleFilter() {
  if (g_texture != nullptr) {
    SDL_SetTextureScaleMode(g_texture, g_scaleFilter == 1 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  }
}

void ReleaseWindow() {
  if (g_texture != nullptr) SDL_DestroyTexture(g_texture);
  if (g_renderer != nullptr) SDL_DestroyRenderer(g_renderer);
  if (g_window != nullptr) SDL_DestroyWindow(g_window);
  g_texture = nullptr;
  g_renderer = nullptr;
  g_window = nullptr;
}

int FailToStart(const char* what) {
  std::fprintf(stderr, "VARDOMINE cannot start: %s: %s\n", what, SDL_GetError());
  ReleaseWindow();
  SDL_Quit();
  return -1;
}

}  // namespace

int SetLogOutput(int) { return 0; }

int SetScreenMode(int width, int height, int bits, int) {
  if (width <= 0 || height <= 0 || (bits != 8 && bits != 16 && bits != 32)) return -1;
  g_screenWidth = width;
  g_screenHeight = height;
  return 0;
}

int ChangeWindowMode(int) { return 0; }  // the page is the window

// The page shows the canvas enlarged in sharp pixels, so the canvas itself
// stays at the screen's size: every enlargement is then one whole step of
// the browser's own.
int SetWindowScale(double factorX, double) { return factorX > 0 ? 0 : -1; }

int SetWindowTitle(const char* title) {
  if (title == nullptr) return -1;
  g_title = title;
  if (g_window != nullptr) SDL_SetWindowTitle(g_window, title);
  return 0;
}

int InitLibrary() {
  if (g_window != nullptr) return 0;
  // Drawn into the canvas's 2D context: the same pixels as the desktop, and
  // no WebGL to start for a 320x240 picture.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return FailToStart("no canvas");
  g_window = SDL_CreateWindow(g_title.c_str(), 0, 0, g_screenWidth, g_screenHeight, 0);
  if (g_window == nullptr) return FailToStart("no canvas");
  g_renderer = SDL_CreateRenderer(g_window, -1, 0);
  if (g_renderer == nullptr) return FailToStart("no renderer");
  g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, g_screenWidth,
                                g_screenHeight);
  if (g_texture == nullptr) return FailToStart("no screen texture");
  ApplyScaleFilter();

  keyboard::Start();
  // Without pads the keyboard still plays: no reason to stop.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

  screen::Open(g_screenWidth, g_screenHeight);
  screen::SeedRandom(static_cast<std::uint32_t>(emscripten_get_now()));
  g_focused = true;
  g_hidden = false;
  g_quitRequested = false;
  return 0;
}

void* GetWindowHandle() { return g_window; }

int EndLibrary() {
  pads::CloseAll();
  keyboard::Stop();
  ReleaseWindow();
  screen::Close();
  music::EndMusic();
  SDL_Quit();
  return 0;
}

int SetDrawTarget(int target) { return target == -2 ? 0 : -1; }

int SetScaleFilter(int mode) {
  if (mode != 0 && mode != 1) return -1;
  g_scaleFilter = mode;
  ApplyScaleFilter();
  return 0;
}

// The canvas takes the frame; the browser shows it at its next display frame.
int PresentFrame() {
  if (g_renderer == nullptr) return -1;
  screen::DrawDebugLayer();
  SDL_UpdateTexture(g_texture, nullptr, screen::Pixels(), screen::Width() * 4);
  SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
  SDL_RenderPresent(g_renderer);
  return 0;
}

int PumpMessages() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  return g_quitRequested ? -1 : 0;
}

int ReadKeyboard(char keys[256]) {
  if (keys == nullptr) return -1;
  keyboard::Read(keys);
  touch_keys::AddHeld(keys);
  return 0;
}

int IsKeyDown(int keyCode) { return keyboard::IsDown(keyCode) || touch_keys::Holds(keyCode) ? 1 : 0; }

// performance.now(), as fine as the browser allows.
std::int64_t NowMicroseconds() { return static_cast<std::int64_t>(emscripten_get_now() * 1000.0); }

// The page's frames are its host's: nothing sleeps, and the frame's wait is
// the host's beat (RunFrameWhenDue), not a sleep.
int SleepMicroseconds(std::int64_t) { return 0; }
std::int64_t WakeMarginMicroseconds() { return 0; }

bool web::PageActive() { return g_focused && !g_hidden; }
