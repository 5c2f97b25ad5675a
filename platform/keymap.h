// SDL scancodes to DirectInput key codes, for the whole keyboard.
#pragma once

#include <SDL_scancode.h>

struct KeyCodePair {
  SDL_Scancode scancode;
  int keyCode;  // DirectInput numbering, 0x01..0xFF
};

extern const KeyCodePair kKeyCodePairs[];
extern const int kKeyCodePairCount;
