// RandomUpTo: a 32-bit Mersenne Twister scaled to 0..n by multiplication, which
// keeps every value as likely as the others' within one part in 2^32.
#include <random>

#include "platform/platform.h"
#include "platform/screen.h"

namespace {
std::mt19937 g_generator;
}

namespace screen {
void SeedRandom(std::uint32_t seed) { g_generator.seed(seed); }
}  // namespace screen

int RandomUpTo(int n) {
  if (n < 0) return -1;
  const std::uint64_t u = g_generator();
  return static_cast<int>((u * (static_cast<std::uint64_t>(n) + 1)) >> 32);
}
