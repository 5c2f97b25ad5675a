/*
 * Keeps one mark per key code for each of two readers: Mark sets both, and TakeForRead and
 * TakeForAsk each spend only their own.
 */
#include "platform/shared/tap_latch.h"

namespace {
bool g_markedForRead[256] = {};
bool g_markedForAsk[256] = {};
}  // namespace

namespace tap_latch {

void Forget() {
  for (int code = 0; code < 256; ++code) g_markedForRead[code] = g_markedForAsk[code] = false;
}

void Mark(int keyCode) {
  if (keyCode <= 0 || keyCode > 255) return;
  g_markedForRead[keyCode] = true;
  g_markedForAsk[keyCode] = true;
}

void TakeForRead(char keys[256]) {
  for (int code = 0; code < 256; ++code) {
    // Only raises entries; a key the caller already read as down stays 1.
    if (g_markedForRead[code]) keys[code] = 1;
    g_markedForRead[code] = false;
  }
}

bool TakeForAsk(int keyCode) {
  if (keyCode <= 0 || keyCode > 255) return false;
  const bool marked = g_markedForAsk[keyCode];
  g_markedForAsk[keyCode] = false;
  return marked;
}

}  // namespace tap_latch
