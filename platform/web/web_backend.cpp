// The browser back end: SDL2 drawing into the page's canvas (the window of
// platform/sdl/window.h), its key and focus events, the pads through the
// browser, and the page's clock. The page (platform/web/page) fetches the data
// files into the working directory before the game starts, says what the game
// writes on stderr, keeps a second tab from starting a second game, and does
// fullscreen; the frames come from the page's display beat
// (platform/web/web_main.cpp), so nothing here blocks.
#include <SDL.h>
#include <emscripten/emscripten.h>

#include <cstdio>

#include "platform/platform.h"
#include "platform/sdl/keyboard.h"
#include "platform/sdl/pads.h"
#include "platform/sdl/window.h"
#include "platform/shared/debug_layer.h"
#include "platform/shared/random.h"
#include "platform/shared/screen.h"
#include "platform/web/touch_keys.h"
#include "platform/web/web_backend.h"

namespace {

// The page counts as active from the start until it loses focus or is hidden.
bool g_focused = true;
bool g_hidden = false;
bool g_quitRequested = false;
bool g_screenLost = false;  // a present failed: the page's SDL has no other way to show the screen

// F11 and Alt+Enter are the page's: fullscreen needs the key's own event.
void HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    g_quitRequested = true;
  } else if (sdl_window::HandleRenderReset(event)) {
    // The next display frame draws into the new texture.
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

// The sound's context, made before the music opens SDL's audio on it (SDL
// takes one that is there). Asked for playback rather than the interactive
// default, the browser feeds it in larger blocks, so its audio threads wake
// less often for the same samples; a tune that loops behind the game needs
// no 10 ms reply. Like SDL's own, it resumes on the first key, click or touch;
// when that key is Esc the game closes it before the resume is answered, and
// the refusal that follows is expected.
EM_JS(void, PrepareSoundContext, (), {
  var SDL2 = Module['SDL2'] = Module['SDL2'] || {};
  var Context = window['AudioContext'] || window['webkitAudioContext'];
  if (SDL2.audioContext || !Context) return;
  try {
    SDL2.audioContext = new Context({latencyHint : 'playback'});
  } catch (error) {
    return;  // SDL then makes its own
  }
  var context = SDL2.audioContext;
  var wake = function() {
    [ 'keydown', 'mousedown', 'touchstart' ].forEach(function(type) { window.removeEventListener(type, wake, true); });
    if (context.state == 'suspended') context.resume().catch(function(){});
  };
  [ 'keydown', 'mousedown', 'touchstart' ].forEach(function(type) { window.addEventListener(type, wake, true); });
});

// As many seeds as the desktop's clock gives, from the browser's own random
// source: performance.now() counts from the page's load, so two players who
// start as fast would see the same walkers.
EM_JS(unsigned, RandomSeed, (), {
  var seed = new Uint32Array(1);
  try {
    crypto.getRandomValues(seed);
  } catch (error) {
    seed[0] = Date.now() ^ (performance.now() * 1000);
  }
  return seed[0];
});

// The canvas takes the screen inside a guard: where the browser refuses the
// canvas's pixels (no 2D context to be had), the present fails and says why,
// as SDL's own failures do, instead of stopping the page's frame.
EM_JS(int, GuardedPresent, (), {
  try {
    return Module['_vardomine_put_screen']();
  } catch (error) {
    err('VARDOMINE: the canvas refused the picture: ' + error.message);
    return 0;
  }
});

int FailToStart(const char* what) {
  std::fprintf(stderr, "VARDOMINE cannot start: %s: %s\n", what, SDL_GetError());
  sdl_window::Release();
  SDL_Quit();
  return -1;
}

}  // namespace

// Called by GuardedPresent: 1 once the canvas has the frame.
extern "C" EMSCRIPTEN_KEEPALIVE int vardomine_put_screen() {
  if (sdl_window::PutScreen()) return 1;
  std::fprintf(stderr, "VARDOMINE: the screen could not be shown (%s)\n", SDL_GetError());
  return 0;
}

// Called by the page at the first gamepadconnected: until then nothing of
// the game asks the browser for its pads.
extern "C" EMSCRIPTEN_KEEPALIVE void vardomine_pads_connected() {
  if (sdl_window::Window() != nullptr) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

int InitLibrary() {
  if (sdl_window::Window() != nullptr) return 0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return FailToStart("no canvas");
  // The page shows the canvas enlarged in sharp pixels, so the canvas itself
  // stays at the screen's size, whatever the window's scale: every
  // enlargement is then one whole step of the browser's own.
  if (!sdl_window::Create(sdl_window::ScreenWidth(), sdl_window::ScreenHeight(), 0)) return FailToStart("no canvas");
  // The screen goes into the canvas's 2D context through the window's
  // framebuffer, red and blue swapped on the way: the same pixels as the
  // desktop, no WebGL to start for a 320x240 picture, and no renderer in
  // SDL (scripts/web-deps.sh builds it without one, for the download).
  if (!sdl_window::ShowOnFramebuffer()) {
    SDL_SetError("the canvas's pixels are not 32-bit RGB");
    return FailToStart("no canvas");
  }

  keyboard::Start();
  // The pads wait for the page's word that one is there (vardomine_pads_connected):
  // the browser's polling of them costs a page a few per cent of a core.

  screen::Open(sdl_window::ScreenWidth(), sdl_window::ScreenHeight());
  random_numbers::Seed(RandomSeed());
  PrepareSoundContext();
  g_focused = true;
  g_hidden = false;
  g_quitRequested = false;
  g_screenLost = false;
  return 0;
}

int EndLibrary() {
  sdl_window::EndAll();
  return 0;
}

// The page names a broken picture from its stderr line.
int TellFailedFiles() { return 0; }

// The canvas takes the frame; the browser shows it at its next display frame.
// The page's SDL has no renderer to fall back on, so a present that fails
// (said once on stderr, which the page shows) ends the game as a failed
// start does: a still canvas would tell the player nothing.
int PresentFrame() {
  if (g_screenLost || !sdl_window::CanShow()) return -1;
  debug_layer::Draw();
  if (GuardedPresent() != 0) return 0;
  g_screenLost = true;
  return -1;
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
bool web::ScreenLost() { return g_screenLost; }
