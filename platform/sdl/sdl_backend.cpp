// The desktop's back end: the SDL2 window (platform/sdl/window.h, shared with
// the browser's) opened and shown the software screen enlarged, its events,
// the keyboard and the clock. The pads have a file of their own.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/come_forward.h"
#include "platform/sdl/desktop_exit.h"
#include "platform/sdl/failed_files_box.h"
#include "platform/sdl/keyboard.h"
#include "platform/sdl/pads.h"
#include "platform/sdl/renderer_choice.h"
#include "platform/sdl/window.h"
#include "platform/sdl/window_fitting.h"
#include "platform/shared/debug_layer.h"
#include "platform/shared/random.h"
#include "platform/shared/screen.h"
#include "platform/shared/wake_margin.h"
#include "platform/system/box_ends_when_asked.h"
#include "platform/system/display_scale.h"
#include "platform/system/precise_sleep.h"
#include "platform/system/single_instance.h"
#include "platform/system/start_failure.h"
#include "platform/system/stderr_reader.h"
#if defined(VARDOMINE_TOOL_HOOKS)
#include "platform/sdl/tool_hooks.h"
#endif

namespace {

// The window counts as active from its creation until it first loses focus.
bool g_focused = true;
bool g_minimized = false;
bool g_quitRequested = false;
// The game starts in the window, whatever it was last time.
bool g_fullscreen = false;
bool g_framePresented = false;  // until then the texture holds nothing to show
// No way onto the screen is left: the game ends, as a failed start does.
bool g_nothingShows = false;

// ---- What the tools' build adds (platform/sdl/tool_hooks.h) -----------------
//
// The game's own build has none of it: each use below comes to nothing there.

#if defined(VARDOMINE_TOOL_HOOKS)
struct ToolHooks {
  const char* heldKeys = nullptr;  // held on top of the real keyboard
  sdl::PresentWatch presentEntered = nullptr;
  sdl::PresentWatch presentLeft = nullptr;
  bool spinInsteadOfSleeping = false;
  const char* claimName = nullptr;  // the claim under this name rather than the title
  bool failPresentsUntilFallback = false;
  bool resetDeviceAtNextPresent = false;
};
ToolHooks g_hooks;

void ToolsPresentEntered() {
  if (g_hooks.presentEntered != nullptr) g_hooks.presentEntered();
}
void ToolsPresentLeft() {
  if (g_hooks.presentLeft != nullptr) g_hooks.presentLeft();
}
bool ToolsSpin() { return g_hooks.spinInsteadOfSleeping; }
bool ToolsFailPresent() {
  return g_hooks.failPresentsUntilFallback && SDL_SetError("a present made to fail by a tool") != 0;
}
void ToolsFellBack() { g_hooks.failPresentsUntilFallback = false; }
void ToolsResetDevice() {
  if (!g_hooks.resetDeviceAtNextPresent) return;
  g_hooks.resetDeviceAtNextPresent = false;
  sdl_window::LoseTextureAsAResetDoes();
}
bool ToolsHold(int keyCode) { return g_hooks.heldKeys != nullptr && g_hooks.heldKeys[keyCode] != 0; }
const char* ClaimName() { return g_hooks.claimName != nullptr ? g_hooks.claimName : sdl_window::Title(); }
#else
void ToolsPresentEntered() {}
void ToolsPresentLeft() {}
bool ToolsSpin() { return false; }
bool ToolsFailPresent() { return false; }
void ToolsFellBack() {}
void ToolsResetDevice() {}
bool ToolsHold(int) { return false; }
const char* ClaimName() { return sdl_window::Title(); }
#endif

// ---- The window's size on a desktop that scales ----------------------------

// Whether a fit is owed for when fullscreen ends.
bool g_fitOwed = false;

// The window a whole factor of the screen at its display's scale; fullscreen
// is left alone and fitted when it ends.
void FitWindow(bool centre) {
  if (g_fullscreen) {
    g_fitOwed = true;
    return;
  }
  g_fitOwed = false;
  const window_fit::Size screen{sdl_window::ScreenWidth(), sdl_window::ScreenHeight()};
  const window_fit::Size asked{static_cast<int>(sdl_window::ScreenWidth() * sdl_window::ScaleX()),
                               static_cast<int>(sdl_window::ScreenHeight() * sdl_window::ScaleY())};
  window_fitting::Fit(sdl_window::Window(), screen, asked, centre);
}

// ---- The window's picture and mode ------------------------------------------

#include "assets/icons/window_icon.inc"

// The icon is compiled in, so a game started from any folder has it. A
// window without one is still a window: failure here is not a reason to stop.
void SetIconOfWindow() {
  // SDL only reads the pixels, and copies them before this returns.
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned int*>(kWindowIconPixels), kWindowIconWidth,
                                         kWindowIconHeight, 32, kWindowIconWidth * 4, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(sdl_window::Window(), icon);
  SDL_FreeSurface(icon);
}

// The whole window again: black, and the last frame on it, enlarged from the
// screen into the framebuffer or through the texture. Presents may come
// between frames too, so each one draws everything, taken from the screen
// again: events are handled only between a present and the next frame's
// clear, so the screen still holds what was shown, and a framebuffer or a
// texture made anew has nothing of it.
bool PutLastFrame() {
  if (ToolsFailPresent()) return false;
  return sdl_window::PutScreen();
}

void ShowNothingShowsBox(void* reason) {
  const std::string text = "VARDOMINE cannot go on:\n" + *static_cast<const std::string*>(reason);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "VARDOMINE", text.c_str(), nullptr);
}

// A game nobody can see must not play on: said once, on stderr and, for a
// player who cannot read that, in a box as a failed start's reason is; the
// game then ends with a failed start's exit code.
void GiveUpShowing() {
  g_nothingShows = true;
  g_quitRequested = true;
  std::string reason = SDL_GetError();
  std::fprintf(stderr, "VARDOMINE: cannot go on: %s\n", reason.c_str());
  if (!StderrIsRead()) ShowBoxEndingWhenAsked(ShowNothingShowsBox, &reason);
}

// Before the first frame there is nothing to show, and the first frame
// follows within a period: the window's first expose then costs no present of
// its own (with a software OpenGL the first presents are the slowest part of
// the start). A present that fails says why, once, and the picture goes on
// through SDL's renderer: a framebuffer may be refused, and a renderer's
// device can go away. Where no renderer can be made either, the game ends.
bool ShowLastFrame() {
  if (g_nothingShows) return false;
  if (!g_framePresented) return true;
  // A device reset whose fallback found no renderer either (SDL's error says both).
  if (!sdl_window::CanShow()) {
    GiveUpShowing();
    return false;
  }
  if (PutLastFrame()) return true;
  if (!sdl_window::FallBack(sdl_window::ShownThrough())) {
    GiveUpShowing();
    return false;
  }
  ToolsFellBack();
  SetIconOfWindow();  // a renderer may have made the window anew
  return PutLastFrame();
}

// F11 and Alt+Enter switch; a held key's repeats do not.
bool SwitchesFullscreen(const SDL_KeyboardEvent& key) {
  if (key.repeat != 0) return false;
  return key.keysym.sym == SDLK_F11 || (key.keysym.sym == SDLK_RETURN && (key.keysym.mod & KMOD_ALT) != 0);
}

// Fullscreen covers the window's display at its own resolution; the logical
// size set in InitLibrary enlarges the screen by whole factors there.
void SwitchFullscreen() {
  SDL_Window* window = sdl_window::Window();
  if (window == nullptr) return;
  const bool wanted = !g_fullscreen;
  if (SDL_SetWindowFullscreen(window, wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) g_fullscreen = wanted;
  if (!g_fullscreen && g_fitOwed) FitWindow(false);
}

// ---- Keys --------------------------------------------------------------------

void HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    g_quitRequested = true;
  } else if (event.type == SDL_KEYDOWN) {
    if (SwitchesFullscreen(event.key)) SwitchFullscreen();
  } else if (sdl_window::HandleRenderReset(event)) {
    ShowLastFrame();
  } else if (event.type == SDL_WINDOWEVENT) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_CLOSE: g_quitRequested = true; break;
      case SDL_WINDOWEVENT_FOCUS_LOST: g_focused = false; break;
      case SDL_WINDOWEVENT_FOCUS_GAINED: g_focused = true; break;
      case SDL_WINDOWEVENT_MINIMIZED: g_minimized = true; break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED: g_minimized = false; break;
      case SDL_WINDOWEVENT_DISPLAY_CHANGED: FitWindow(false); break;
      // While the game stands still nothing else would draw what was uncovered.
      case SDL_WINDOWEVENT_EXPOSED: ShowLastFrame(); break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Its pixels per unit change as it enters an output of another scale (Wayland).
        if (window_fitting::PixelsPerUnitChanged(sdl_window::Window())) FitWindow(false);
        ShowLastFrame();
        break;
      default: break;
    }
  } else {
    pads::HandleDevice(event);
  }
}

int FailToStart(const char* what) {
  SayCannotStart((std::string(what) + ": " + SDL_GetError()).c_str());
  sdl_window::Release();
  SDL_Quit();
  ReleaseSingleInstance();
  return -1;
}

// With no display SDL falls back to a driver that shows nothing; a game
// nobody can see must not keep running, unless such a driver was asked for.
bool ShowsAWindow() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  const bool invisible = SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
  return !invisible || SDL_getenv("SDL_VIDEODRIVER") != nullptr;
}

// The window at the screen's size times the window's scale, truncated, then
// fitted to its display's scale, and hidden until InitLibrary shows it. With
// SDL_WINDOW_ALLOW_HIGHDPI a Wayland window has its output's pixels.
bool OpenWindow() {
  const int width = static_cast<int>(sdl_window::ScreenWidth() * sdl_window::ScaleX());
  const int height = static_cast<int>(sdl_window::ScreenHeight() * sdl_window::ScaleY());
  if (!sdl_window::Create(width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI)) return false;
  g_fullscreen = false;
  window_fitting::Forget();
  FitWindow(true);
  return true;
}

// A copy started while this one runs asked for it, then ended. The copy does
// not wait for the answer, so it is asked for only now and then, and where it
// costs the frame nothing: while the frame waits for its end (every 100 ms)
// and while the window is inactive. The exit test asks only when no wait has
// for 250 ms, as frames too slow to wait never sleep.
constexpr Uint64 kCopiesAskedWhileWaiting = 100;  // milliseconds
constexpr Uint64 kCopiesAskedByTheExitTest = 250;
Uint64 g_copiesLastAsked = 0;

void AnswerLaterCopies(Uint64 everyMilliseconds) {
  const Uint64 now = SDL_GetTicks64();
  if (g_copiesLastAsked != 0 && now - g_copiesLastAsked < everyMilliseconds) return;
  g_copiesLastAsked = now;
  if (LaterCopyAsked()) ComeForward(sdl_window::Window());
}

// The game stands still while the window is inactive or minimised: this is the
// one place it waits, at the end of each frame's exit test, so every frame
// runs whole on an active window. Events are handled about every 25 ms.
void WaitUntilActive() {
  while ((!g_focused || g_minimized) && !g_quitRequested && sdl_window::Window() != nullptr) {
    AnswerLaterCopies(0);
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 25)) HandleEvent(event);
  }
}

}  // namespace

int InitLibrary() {
  if (sdl_window::Window() != nullptr) return 0;
  if (!ClaimSingleInstance(ClaimName())) {
    SayAlreadyRunning(sdl_window::Title());
    return -1;
  }
#if defined(__linux__)
  // Without a Wayland session only X11 can show us; asking for it alone keeps
  // the Wayland client from printing its own complaint beside ours.
  if (SDL_getenv("SDL_VIDEODRIVER") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
#endif
  PrepareForDisplayScale();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return FailToStart("no display");
  if (!ShowsAWindow()) {
    SDL_SetError("no display to show the window on (video driver %s)", SDL_GetCurrentVideoDriver());
    return FailToStart("no display");
  }

  if (!OpenWindow()) return FailToStart("no window");
  // A framebuffer whose pixels are not 32-bit RGB gets SDL's software
  // renderer, which converts them.
  const bool onFramebuffer = renderer_choice::ChooseBeforeRenderer() && sdl_window::ShowOnFramebuffer();
  if (!onFramebuffer && !sdl_window::CreateRenderer(true)) return FailToStart("no renderer");
  SetIconOfWindow();  // on the window the renderer kept
  WatchDesktopScale(sdl_window::Window());
  // Shown only now: a renderer may remake the window, and it should appear once.
  SDL_ShowWindow(sdl_window::Window());

  SDL_StopTextInput();  // plain key states; no input method in the way
  keyboard::Start();
  wake_margin::Forget();
  // Without pads the keyboard still plays: no reason to stop.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

  screen::Open(sdl_window::ScreenWidth(), sdl_window::ScreenHeight());
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  random_numbers::Seed(static_cast<std::uint32_t>(milliseconds.count()));
  g_focused = true;
  g_minimized = false;
  g_quitRequested = false;
  g_fullscreen = false;
  g_framePresented = false;
  g_nothingShows = false;
  g_copiesLastAsked = 0;
  return 0;
}

int EndLibrary() {
  sdl_window::EndAll();
  ReleaseSingleInstance();
  return 0;
}

int PresentFrame() {
  ToolsPresentEntered();
  if (sdl_window::Window() == nullptr) return -1;
  debug_layer::Draw();
  g_framePresented = true;
  const bool shown = ShowLastFrame();
  ToolsResetDevice();
  ToolsPresentLeft();
  return shown ? 0 : -1;
}

int TellFailedFiles() {
  // The box comes before the first frame, while the new window may still be
  // placed: owned by no window it is centred on the screen and seen whole.
  TellFailedDataFiles(nullptr);
  return 0;
}

int PumpMessages() {
  AnswerLaterCopies(kCopiesAskedByTheExitTest);
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  if (DesktopScaleChanged()) FitWindow(false);
  WaitUntilActive();
  return g_quitRequested ? -1 : 0;
}

int ReadKeyboard(char keys[256]) {
  if (keys == nullptr) return -1;
  keyboard::Read(keys);
  for (int code = 0; code < 256; ++code) {
    if (ToolsHold(code)) keys[code] = 1;
  }
  return 0;
}

int IsKeyDown(int keyCode) {
  if (keyCode <= 0 || keyCode > 255) return 0;
  return keyboard::IsDown(keyCode) || ToolsHold(keyCode) ? 1 : 0;
}

std::int64_t NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Each sleep is timed on the game's own clock, so the margin is learned from
// exactly the lateness the pacing would see.
int SleepMicroseconds(std::int64_t microseconds) {
  if (ToolsSpin() || microseconds <= 0) return 0;
  const std::int64_t asked = NowMicroseconds();
  AnswerLaterCopies(kCopiesAskedWhileWaiting);
  const std::int64_t began = NowMicroseconds();
  // The time the answer took comes off the sleep, so the wake-up stays where it was asked for.
  const std::int64_t left = microseconds - (began - asked);
  if (left <= 0) return 0;
  PreciseSleep(left);
  wake_margin::Record(left, NowMicroseconds() - began);
  return 0;
}

std::int64_t WakeMarginMicroseconds() { return wake_margin::Current(); }

int DesktopExitCode(int gameCode) { return g_nothingShows ? -1 : gameCode; }

#if defined(VARDOMINE_TOOL_HOOKS)
void sdl::HoldKeys(const char* keys) { g_hooks.heldKeys = keys; }
void sdl::SpinInsteadOfSleeping(bool on) { g_hooks.spinInsteadOfSleeping = on; }
void sdl::SetPresentWatch(PresentWatch entered, PresentWatch left) {
  g_hooks.presentEntered = entered;
  g_hooks.presentLeft = left;
}
void sdl::ClaimUnder(const char* name) { g_hooks.claimName = name; }
void sdl::FailPresentsUntilFallback(bool on) { g_hooks.failPresentsUntilFallback = on; }
void sdl::ResetRenderDeviceAtNextPresent() { g_hooks.resetDeviceAtNextPresent = true; }
#endif
