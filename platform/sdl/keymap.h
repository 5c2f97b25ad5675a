// SDL scancodes to DirectInput key codes, for the whole keyboard, and the
// pad's buttons and left stick to the keys they stand for.
#pragma once

#include <SDL_gamecontroller.h>
#include <SDL_scancode.h>

struct KeyCodePair {
  SDL_Scancode scancode;
  int keyCode;  // DirectInput numbering, 0x01..0xFF
};

extern const KeyCodePair kKeyCodePairs[];
extern const int kKeyCodePairCount;

// A pad plays without the keyboard: each of these buttons holds its key.
struct PadButtonKey {
  SDL_GameControllerButton button;
  int keyCode;
};

extern const PadButtonKey kPadButtonKeys[];
extern const int kPadButtonKeyCount;

// The left stick holds the arrow key it leans towards (sign -1: the axis's
// low end, left or up), once it is past kStickDeadZone.
struct PadStickKey {
  SDL_GameControllerAxis axis;
  int sign;
  int keyCode;
};

extern const PadStickKey kPadStickKeys[];
constexpr int kPadStickKeyCount = 4;
// Half way: a worn stick resting off centre, or a thumb rolling along an
// axis, never walks the player.
constexpr int kStickDeadZone = 16384;
