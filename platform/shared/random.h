// The generator behind RandomUpTo, whole, for tools and tests that try moves
// on copies of the game: they save it first and put it back after, so the
// game goes on to draw the very numbers it would have drawn.
#pragma once

#include <random>

namespace screen {

using RandomState = std::mt19937;
RandomState SaveRandom();                      // a copy of the generator as it stands
void RestoreRandom(const RandomState& state);  // the next draws are those that followed the save

}  // namespace screen
