// One play frame of the game's own work against the fake back end: what the
// frame benchmark times and what the callgrind count divides by.
#pragma once

#include "game/game_state.h"

// StartGame on the fake back end, with the call record off and a clock that
// never makes the pacing wait: the real pictures when they decode in
// assetDir, otherwise fixtures of the same sizes. Returns a GameState in the
// Play scene with `walkers` walkers spread over the ground and the player
// walking (above the ground line, so that no touch ends play).
GameState OpenPlayFrame(int walkers, const char* assetDir);

// Tells whether OpenPlayFrame found the real pictures.
bool PlayFrameUsesRealAssets();

// The game's own RunFrame: the debug layer emptied, the screen cleared, the
// keys read (the player walks from one bound to the other), RunScene, the
// debug layer drawn over the frame as the fake presents it, the count, a
// pacing wait that ends at once, the exit test. A touch or an end scene is
// undone so play goes on.
void RunPlayFrame(GameState& state);

// EndGame: the fake library closes.
void ClosePlayFrame();
