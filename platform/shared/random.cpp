// RandomUpTo: a 32-bit Mersenne Twister scaled to 0..n by multiplication, which
// keeps every value as likely as the others' within one part in 2^32.
#include "platform/shared/random.h"

#include <random>

#include "platform/platform.h"

namespace {
std::mt19937 g_generator;
}

namespace random_numbers {
void Seed(std::uint32_t seed) { g_generator.seed(seed); }
State Save() { return g_generator; }
void Restore(const State& state) { g_generator = state; }
}  // namespace random_numbers

int RandomUpTo(int n) {
  if (n < 0) return -1;
  const std::uint64_t u = g_generator();
  return static_cast<int>((u * (static_cast<std::uint64_t>(n) + 1)) >> 32);
}
