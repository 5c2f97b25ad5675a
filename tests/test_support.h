// Shared helpers for the tests that drive the game through the fake back end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "platform/fake/fake_platform.h"
#include "platform/shared/screen.h"

// A GameState as the entry function leaves it right before the first frame,
// with the fake's screen open and a fresh seed.
GameState FreshGame(std::uint32_t seed = 1);

// A picture of w x h filled with one 0xAARRGGBB colour, registered with the screen.
int SolidImage(int w, int h, std::uint32_t color, bool hasAlpha);

// How many of the recorded calls begin with the prefix.
int CountCalls(const std::string& prefix);
std::vector<std::string> CallsStartingWith(const std::string& prefix);

std::uint32_t PixelAt(int x, int y);
