// Gamepads for the SDL back end: each plays as the keys it stands for
// (platform/sdl/keymap.h), plugged in before the start or while the game runs.
#pragma once

#include <SDL_events.h>

namespace pads {

// Called by the back end's event watch on every event as SDL pumps it: a
// button pressed, or the stick leaning past its dead zone, marks its key in
// the tap latch, so a press between two reads still counts.
void WatchPress(const SDL_Event& event);
// Called for each event the back end handles: a pad plugged in opens, one
// pulled out closes.
void HandleDevice(const SDL_Event& event);
void CloseAll();  // called by EndLibrary

void AddHeldKeys(char keys[256]);  // sets the keys the open pads hold now; leaves the others
bool Holds(int keyCode);

}  // namespace pads
