#include "platform/shared/wake_margin.h"

#include <algorithm>
#include <cstdint>

namespace {

struct Learned {
  std::int32_t lateness[wake_margin::kRemembered] = {};
  int next = 0;  // where the next sleep's lateness goes, round the ring
  int seen = 0;  // up to kRemembered
  std::int64_t margin = wake_margin::kFirstGuess;
};

Learned g_learned;

// The third latest of the sleeps remembered: over 256 of them, the 99th
// percentile. The two latest are left out however few were seen, so a
// preemption or two never moves the margin.
std::int64_t HighPercentile() {
  std::int32_t sorted[wake_margin::kRemembered];
  std::copy(g_learned.lateness, g_learned.lateness + g_learned.seen, sorted);
  const int rank = g_learned.seen - 3;
  std::nth_element(sorted, sorted + rank, sorted + g_learned.seen);
  return sorted[rank];
}

}  // namespace

namespace wake_margin {

void Forget() { g_learned = Learned{}; }

void Record(std::int64_t askedMicroseconds, std::int64_t tookMicroseconds) {
  // An early wake costs only reading the clock; it says nothing of lateness.
  const std::int64_t late = std::clamp<std::int64_t>(tookMicroseconds - askedMicroseconds, 0, kMost);
  g_learned.lateness[g_learned.next] = static_cast<std::int32_t>(late);
  g_learned.next = (g_learned.next + 1) % kRemembered;
  if (g_learned.seen < kRemembered) g_learned.seen += 1;
  if (g_learned.seen < kNeeded) return;
  g_learned.margin = std::min(HighPercentile() + kSpare, kMost);
}

std::int64_t Current() { return g_learned.margin; }

}  // namespace wake_margin
