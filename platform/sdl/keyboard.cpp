#include "platform/sdl/keyboard.h"

#include <SDL.h>

#include "platform/sdl/keymap.h"
#include "platform/sdl/pads.h"
#include "platform/shared/tap_latch.h"

namespace {

SDL_Scancode g_scancodeOfKey[256] = {};
int g_keyOfScancode[SDL_NUM_SCANCODES] = {};

// Sees every event as SDL pumps it, whoever polls: each press is marked in the
// tap latch, so one that is released before the next read still counts.
int SDLCALL WatchPresses(void*, SDL_Event* event) {
  // A repeat is a key still held; the state already says so.
  if (event->type == SDL_KEYDOWN && event->key.repeat == 0)
    tap_latch::Mark(g_keyOfScancode[event->key.keysym.scancode]);
  pads::WatchPress(*event);
  return 0;
}

}  // namespace

void keyboard::Start() {
  for (int i = 0; i < kKeyCodePairCount; ++i) {
    g_scancodeOfKey[kKeyCodePairs[i].keyCode] = kKeyCodePairs[i].scancode;
    g_keyOfScancode[kKeyCodePairs[i].scancode] = kKeyCodePairs[i].keyCode;
  }
  tap_latch::Forget();
  // The pads are read here, once a frame, not in every pump of SDL's events:
  // the exit test's pump comes between the frame's stamp and its present, and
  // reading the pads there too would spread the present's time by as much.
  // Their presses queue up between reads and reach the watch all the same.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  SDL_AddEventWatch(WatchPresses, nullptr);
}

void keyboard::Stop() { SDL_DelEventWatch(WatchPresses, nullptr); }

void keyboard::Read(char keys[256]) {
  SDL_PumpEvents();
  SDL_JoystickUpdate();
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  for (int code = 0; code < 256; ++code) keys[code] = 0;
  for (int i = 0; i < kKeyCodePairCount; ++i) keys[kKeyCodePairs[i].keyCode] = state[kKeyCodePairs[i].scancode] ? 1 : 0;
  pads::AddHeldKeys(keys);
  tap_latch::TakeForRead(keys);
}

bool keyboard::IsDown(int keyCode) {
  if (keyCode <= 0 || keyCode > 255) return false;
  if (tap_latch::TakeForAsk(keyCode) || pads::Holds(keyCode)) return true;
  if (g_scancodeOfKey[keyCode] == SDL_SCANCODE_UNKNOWN) return false;
  return SDL_GetKeyboardState(nullptr)[g_scancodeOfKey[keyCode]] != 0;
}
