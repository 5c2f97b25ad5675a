// Inside the platform layer: the generator behind RandomUpTo (random.cpp). A
// back end's InitLibrary seeds it; tools and tests that try moves on copies of
// the game save it first and put it back after, so the game goes on to draw
// the very numbers it would have drawn.
#pragma once

#include <cstdint>
#include <random>

namespace random_numbers {

void Seed(std::uint32_t seed);  // called by a back end's InitLibrary
using State = std::mt19937;
State Save();                      // a copy of the generator as it stands
void Restore(const State& state);  // the next draws are those that followed the save

}  // namespace random_numbers
