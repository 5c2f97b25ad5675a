// One play frame of the game's own work against the fake back end: what the
// frame benchmark times and what the callgrind count divides by.
#pragma once

#include "game/game_state.h"

// Opens the fake's 320x240 screen with the call record off and loads the
// pictures: the real ones from assetDir when they decode there, otherwise
// fixtures of the same sizes. Returns a GameState in the Play scene with
// `walkers` walkers spread over the ground and the player walking (above the
// ground line, so that no touch ends play).
GameState OpenPlayFrame(int walkers, const char* assetDir);

// Tells whether OpenPlayFrame found the real pictures.
bool PlayFrameUsesRealAssets();

// One frame as the loop runs it, minus the clock and the window: the debug
// layer emptied, the screen cleared, the keys set, RunScene, the debug layer
// drawn over the frame. A touch or an end scene is undone so play goes on.
void RunPlayFrame(GameState& state);
