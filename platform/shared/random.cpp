// RandomUpTo: a 32-bit Mersenne Twister scaled to 0..n by multiplication, which
// keeps every value as likely as the others' within one part in 2^32.
#include "platform/shared/random.h"

#include <random>

#include "platform/platform.h"
#include "platform/shared/screen.h"

namespace {
std::mt19937 g_generator;
}

namespace screen {
void SeedRandom(std::uint32_t seed) { g_generator.seed(seed); }
RandomState SaveRandom() { return g_generator; }
void RestoreRandom(const RandomState& state) { g_generator = state; }
}  // namespace screen

int RandomUpTo(int n) {
  if (n < 0) return -1;
  const std::uint64_t u = g_generator();
  return static_cast<int>((u * (static_cast<std::uint64_t>(n) + 1)) >> 32);
}
