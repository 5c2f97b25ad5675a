// Key presses that come and go between two reads. The keys are read as states,
// once a frame, so a key that goes down and up between two reads would never
// show. A back end marks each press as it sees it; each of the two readers,
// ReadKeyboard for the whole keyboard and IsKeyDown key by key, then counts a
// marked key as held on its next read of that key, once. Each reader has its
// own mark because the title asks IsKeyDown(Space) right after ReadKeyboard in
// the same frame: a mark they shared would be spent by the first.
#pragma once

namespace tap_latch {

void Forget();                     // no key marked; called as the library starts
void Mark(int keyCode);            // a press seen; a code outside 1..255 is no key
void TakeForRead(char keys[256]);  // marked keys become 1 in keys; ReadKeyboard's marks are spent
bool TakeForAsk(int keyCode);      // whether IsKeyDown's mark was set for the key; it is spent

}  // namespace tap_latch
