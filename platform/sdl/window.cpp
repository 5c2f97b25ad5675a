#include "platform/sdl/window.h"

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/keyboard.h"
#include "platform/sdl/pads.h"
#include "platform/sdl/surface_present.h"
#include "platform/shared/screen.h"
#if defined(VARDOMINE_TOOL_HOOKS)
#include "platform/sdl/tool_hooks.h"
#endif

namespace {

struct Settings {
  int screenWidth = 640;
  int screenHeight = 480;
  double scaleX = 1.0;
  double scaleY = 1.0;
  std::string title = "VARDOMINE";
  int scaleFilter = 0;
};

Settings g_settings;
SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
// The screen goes straight into the window's framebuffer, with no renderer or texture at all.
bool g_onFramebuffer = false;
// The game presents at the vertical blank wherever it makes a renderer, so a
// window that began on its framebuffer falls back to a renderer that does too.
bool g_vsync = true;
// How far failed presents have taken the window: SDL's own choice of
// renderer first, then its software renderer, and after that nothing.
enum class Fallback { None, SdlsChoice, Software };
Fallback g_fallback = Fallback::None;

void ApplyScaleFilter() {
  if (g_texture != nullptr) {
    SDL_SetTextureScaleMode(g_texture, g_settings.scaleFilter == 1 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  }
}

bool ToolsFailTexture();

bool CreateTexture() {
  if (ToolsFailTexture()) return false;
  g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                g_settings.screenWidth, g_settings.screenHeight);
  if (g_texture == nullptr) return false;
  ApplyScaleFilter();
  return true;
}

void LeaveFramebuffer() {
  g_onFramebuffer = false;
  surface_present::Forget();
}

void ReleaseRenderer() {
  if (g_texture != nullptr) SDL_DestroyTexture(g_texture);
  if (g_renderer != nullptr) SDL_DestroyRenderer(g_renderer);
  g_texture = nullptr;
  g_renderer = nullptr;
}

bool UpdateTexture() {
  if (g_texture == nullptr) return SDL_SetError("no screen texture") == 0;
  return SDL_UpdateTexture(g_texture, nullptr, screen::Pixels(), screen::Width() * 4) == 0;
}

// SDL 2's present itself says nothing; the clear and the copy do.
bool ShowTexture() {
  if (g_renderer == nullptr) return SDL_SetError("no renderer") == 0;
  if (SDL_RenderClear(g_renderer) != 0 || SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr) != 0) return false;
  SDL_RenderPresent(g_renderer);
  return true;
}

#if defined(VARDOMINE_TOOL_HOOKS)
bool g_failFallbackRenderers = false;
bool g_failTextures = false;
bool ToolsFailFallbackRenderer() {
  return g_failFallbackRenderers && SDL_SetError("a renderer made to fail by a tool") != 0;
}
bool ToolsFailTexture() { return g_failTextures && SDL_SetError("a texture made to fail by a tool") != 0; }
#else
bool ToolsFailFallbackRenderer() { return false; }
bool ToolsFailTexture() { return false; }
#endif

// The renderer a fallback goes on through: SDL's own choice with the
// framebuffer's hints undone, or its software renderer, which needs no GPU.
bool MakeFallbackRenderer(Fallback to) {
  SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  if (to == Fallback::Software) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  } else {
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  }
  if (ToolsFailFallbackRenderer()) return false;
  return sdl_window::CreateRenderer(g_vsync);
}

}  // namespace

namespace sdl_window {

int ScreenWidth() { return g_settings.screenWidth; }
int ScreenHeight() { return g_settings.screenHeight; }
double ScaleX() { return g_settings.scaleX; }
double ScaleY() { return g_settings.scaleY; }
const char* Title() { return g_settings.title.c_str(); }
bool Bilinear() { return g_settings.scaleFilter == 0; }

bool Create(int width, int height, Uint32 flags) {
  g_window = SDL_CreateWindow(g_settings.title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(0), width, height, flags);
  g_fallback = Fallback::None;
  g_vsync = true;
  return g_window != nullptr;
}

SDL_Window* Window() { return g_window; }

bool CreateRenderer(bool vsync) {
  g_vsync = vsync;
  if (vsync) g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (g_renderer == nullptr) g_renderer = SDL_CreateRenderer(g_window, -1, 0);
  if (g_renderer == nullptr) return false;
  // The screen at the largest whole factor that fits, centred on black: 2x
  // in the desktop's window, more in fullscreen, 1x in the page's canvas.
  SDL_RenderSetLogicalSize(g_renderer, g_settings.screenWidth, g_settings.screenHeight);
  SDL_RenderSetIntegerScale(g_renderer, SDL_TRUE);
  return CreateTexture();
}

bool ShowOnFramebuffer() {
  g_onFramebuffer = surface_present::Fits(g_window);
  return g_onFramebuffer;
}

bool CanShow() { return g_onFramebuffer || g_renderer != nullptr; }

bool PutScreen() {
  if (g_onFramebuffer) {
    return surface_present::Show(g_window, screen::Pixels(), screen::Width(), screen::Height(), Bilinear());
  }
  return UpdateTexture() && ShowTexture();
}

const char* ShownThrough() { return g_onFramebuffer ? "the window's framebuffer" : "the renderer"; }

bool FallBack(const char* what) {
  const std::string failure = SDL_GetError();  // before anything undone can set another
  const bool onRenderer = g_renderer != nullptr;
  LeaveFramebuffer();
  if (g_window == nullptr) return false;
  ReleaseRenderer();
  // The renderer itself failed, or SDL's own choice did: its software
  // renderer next. Otherwise (the window's framebuffer) SDL's own choice
  // first. Said only once a renderer is made and the picture can go on.
  bool tried = false;
  while (g_fallback != Fallback::Software) {
    const bool software = onRenderer || g_fallback == Fallback::SdlsChoice;
    g_fallback = software ? Fallback::Software : Fallback::SdlsChoice;
    tried = true;
    if (MakeFallbackRenderer(g_fallback)) {
      std::fprintf(stderr, "VARDOMINE: %s could not show the picture (%s); showing it through SDL's %s from now on\n",
                   what, failure.c_str(), software ? "software renderer" : "renderer");
      return true;
    }
    ReleaseRenderer();
  }
  if (tried) {
    const std::string made = SDL_GetError();
    SDL_SetError("%s could not show the picture (%s), and no renderer of SDL's could be made in its place (%s)", what,
                 failure.c_str(), made.c_str());
  } else {
    SDL_SetError("%s could not show the picture (%s), and no other way is left to show it", what, failure.c_str());
  }
  return false;
}

bool HandleRenderReset(const SDL_Event& event) {
  if (event.type != SDL_RENDER_TARGETS_RESET && event.type != SDL_RENDER_DEVICE_RESET) return false;
  if (g_renderer == nullptr) return false;
  if (g_texture != nullptr) SDL_DestroyTexture(g_texture);
  g_texture = nullptr;
  if (!CreateTexture()) FallBack("the renderer after its device was reset");
  return true;
}

void Release() {
  LeaveFramebuffer();
  ReleaseRenderer();
  if (g_window != nullptr) SDL_DestroyWindow(g_window);
  g_window = nullptr;
}

void EndAll() {
  pads::CloseAll();
  keyboard::Stop();
  Release();
  screen::Close();
  SDL_Quit();
}

}  // namespace sdl_window

// ---- The platform operations that keep or apply the window's settings --------

int SetLogOutput(int) { return 0; }

int SetScreenMode(int width, int height, int bits, int) {
  if (width <= 0 || height <= 0 || (bits != 8 && bits != 16 && bits != 32)) return -1;
  g_settings.screenWidth = width;
  g_settings.screenHeight = height;
  return 0;
}

int ChangeWindowMode(int) { return 0; }  // always windowed; fullscreen is the player's key

int SetWindowScale(double factorX, double factorY) {
  if (factorX <= 0) return -1;
  g_settings.scaleX = factorX;
  g_settings.scaleY = factorY <= 0 ? factorX : factorY;
  return 0;
}

int SetWindowTitle(const char* title) {
  if (title == nullptr) return -1;
  g_settings.title = title;
  if (g_window != nullptr) SDL_SetWindowTitle(g_window, title);
  return 0;
}

void* GetWindowHandle() { return g_window; }

int SetDrawTarget(int target) { return target == -2 ? 0 : -1; }

int SetScaleFilter(int mode) {
  if (mode != 0 && mode != 1) return -1;
  g_settings.scaleFilter = mode;
  ApplyScaleFilter();
  return 0;
}

#if defined(VARDOMINE_TOOL_HOOKS)
void sdl_window::LoseTextureAsAResetDoes() {
  if (g_texture != nullptr) SDL_DestroyTexture(g_texture);
  g_texture = nullptr;
  SDL_Event event{};
  event.type = SDL_RENDER_DEVICE_RESET;
  SDL_PushEvent(&event);
}

void sdl::FailFallbackRenderers(bool on) { g_failFallbackRenderers = on; }
void sdl::FailTextures(bool on) { g_failTextures = on; }
#endif
