// The page's touch controls as keys: the page says when a control goes down
// and up, and the back end reads the controls held beside the keyboard's.
#pragma once

namespace touch_keys {

void AddHeld(char keys[256]);  // every key a control holds becomes 1
bool Holds(int keyCode);

}  // namespace touch_keys
