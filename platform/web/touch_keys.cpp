#include "platform/web/touch_keys.h"

#include <emscripten/emscripten.h>

#include "platform/shared/tap_latch.h"

namespace {
bool g_held[256] = {};
}  // namespace

// Called by the page (page.js) for each control a finger comes onto or leaves.
// A press is marked in the tap latch as a key's is, so that a tap shorter
// than a frame still counts.
extern "C" EMSCRIPTEN_KEEPALIVE void vardomine_touch_key(int keyCode, int down) {
  if (keyCode <= 0 || keyCode > 255) return;
  if (down != 0 && !g_held[keyCode]) tap_latch::Mark(keyCode);
  g_held[keyCode] = down != 0;
}

void touch_keys::AddHeld(char keys[256]) {
  for (int code = 1; code < 256; ++code) {
    if (g_held[code]) keys[code] = 1;
  }
}

bool touch_keys::Holds(int keyCode) { return keyCode > 0 && keyCode < 256 && g_held[keyCode]; }
