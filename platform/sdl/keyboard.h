// The keyboard as the game reads it, for each back end on SDL: key states by
// DirectInput code, the pads' held keys, and presses too short for a frame.
#pragma once

namespace keyboard {

// From Start on, every press is marked as SDL pumps it; Stop ends the watch.
void Start();
void Stop();

// Every key's state, 1 held or 0 not, by DirectInput code. SDL's events are
// pumped and the pads read first.
void Read(char keys[256]);

// A key (1..255) held now, or pressed since it was last asked for.
bool IsDown(int keyCode);

}  // namespace keyboard
