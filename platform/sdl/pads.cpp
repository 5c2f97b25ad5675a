/*
 * Turns up to eight game controllers into the DirectInput keys of keymap.h, all kept in one shared
 * table of slots. HandleDevice fills a slot when a pad is plugged in and empties it when one is
 * pulled out. WatchPress runs on each pumped event and marks a tap in the tap latch for a button
 * press, or for a stick crossing into its dead-zone limit, so a press shorter than a frame still
 * counts. AddHeldKeys and Holds poll every open pad's present state instead.
 */
#include "platform/sdl/pads.h"

#include <SDL.h>

#include "platform/sdl/keymap.h"
#include "platform/shared/tap_latch.h"

namespace {

// Open pads, by joystick instance; a free slot has no controller. leaning
// follows kPadStickKeys, so a lean is marked only as it crosses the dead zone
// and not on every motion past it.
struct Pad {
  SDL_GameController* controller = nullptr;
  // -1 while the slot is free; PadOf looks only at slots that have a controller.
  SDL_JoystickID id = -1;
  bool leaning[kPadStickKeyCount] = {};
};
constexpr int kPadSlots = 8;
Pad g_pads[kPadSlots];

Pad* PadOf(SDL_JoystickID id) {
  for (Pad& pad : g_pads) {
    if (pad.controller != nullptr && pad.id == id) return &pad;
  }
  return nullptr;
}

// The bound counts as leaning: -16384 leans for sign -1, while 16383 does not for +1.
bool Leans(Sint16 value, int sign) { return sign < 0 ? value <= -kStickDeadZone : value >= kStickDeadZone; }

// SDL announces every pad present at the start, and each one plugged in later.
void Open(int deviceIndex) {
  // A pad announced twice stays in its one slot; with all eight slots taken a new pad is not
  // opened.
  if (PadOf(SDL_JoystickGetDeviceInstanceID(deviceIndex)) != nullptr) return;
  for (Pad& pad : g_pads) {
    if (pad.controller != nullptr) continue;
    pad = Pad{};
    // If the open fails, the slot stays free and no other slot is tried.
    pad.controller = SDL_GameControllerOpen(deviceIndex);
    if (pad.controller != nullptr) pad.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad.controller));
    return;
  }
}

void Close(SDL_JoystickID id) {
  Pad* pad = PadOf(id);
  if (pad == nullptr) return;
  SDL_GameControllerClose(pad->controller);
  *pad = Pad{};
}

}  // namespace

namespace pads {

void WatchPress(const SDL_Event& event) {
  if (event.type == SDL_CONTROLLERBUTTONDOWN) {
    for (int i = 0; i < kPadButtonKeyCount; ++i) {
      // Every key tied to the button is marked, whichever pad sent it.
      if (kPadButtonKeys[i].button == event.cbutton.button) tap_latch::Mark(kPadButtonKeys[i].keyCode);
    }
  } else if (event.type == SDL_CONTROLLERAXISMOTION) {
    Pad* pad = PadOf(event.caxis.which);
    for (int i = 0; pad != nullptr && i < kPadStickKeyCount; ++i) {
      if (kPadStickKeys[i].axis != event.caxis.axis) continue;
      const bool leans = Leans(event.caxis.value, kPadStickKeys[i].sign);
      if (leans && !pad->leaning[i]) tap_latch::Mark(kPadStickKeys[i].keyCode);
      // Returning inside the dead zone clears the lean, so the next crossing marks again.
      pad->leaning[i] = leans;
    }
  }
}

void HandleDevice(const SDL_Event& event) {
  if (event.type == SDL_CONTROLLERDEVICEADDED) {
    Open(event.cdevice.which);  // a device index
  } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
    Close(event.cdevice.which);  // an instance
  }
}

void CloseAll() {
  for (Pad& pad : g_pads) {
    if (pad.controller != nullptr) SDL_GameControllerClose(pad.controller);
    pad = Pad{};
  }
}

void AddHeldKeys(char keys[256]) {
  for (const Pad& pad : g_pads) {
    if (pad.controller == nullptr) continue;
    for (int i = 0; i < kPadButtonKeyCount; ++i) {
      if (SDL_GameControllerGetButton(pad.controller, kPadButtonKeys[i].button) != 0) {
        // Only sets keys, so a key the keyboard holds is never cleared by a pad.
        keys[kPadButtonKeys[i].keyCode] = 1;
      }
    }
    for (int i = 0; i < kPadStickKeyCount; ++i) {
      if (Leans(SDL_GameControllerGetAxis(pad.controller, kPadStickKeys[i].axis), kPadStickKeys[i].sign)) {
        keys[kPadStickKeys[i].keyCode] = 1;
      }
    }
  }
}

// keyCode must lie in 0..255; keyboard::IsDown checks 1..255 before asking.
bool Holds(int keyCode) {
  char keys[256] = {};
  AddHeldKeys(keys);
  return keys[keyCode] != 0;
}

}  // namespace pads
