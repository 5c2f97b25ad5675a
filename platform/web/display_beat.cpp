/*
 * Keeps a ring of the last 15 stamp gaps in whole microseconds; Period takes their median, and
 * EarlyTolerance turns that period into how early a display call may take a due frame.
 */
#include "platform/web/display_beat.h"

#include <algorithm>

#include "game/game_state.h"

namespace display_beat {

void Note(Beat& beat, double milliseconds) {
  const double gap = milliseconds - beat.lastMilliseconds;
  // The first stamp only sets the start, and a zero or backward gap is dropped; a 16.6667 ms gap
  // is stored as 16667.
  if (beat.lastMilliseconds >= 0.0 && gap > 0.0) {
    beat.periods[beat.next] = static_cast<std::int64_t>(gap * 1000.0 + 0.5);
    beat.next = (beat.next + 1) % Beat::kKept;
    beat.count = std::min(beat.count + 1, Beat::kKept);
  }
  beat.lastMilliseconds = milliseconds;
}

std::int64_t Period(const Beat& beat) {
  if (beat.count == 0) return 0;
  std::int64_t sorted[Beat::kKept];
  std::copy(beat.periods, beat.periods + beat.count, sorted);
  // With an even count this takes the upper median: 4 periods give index 2.
  std::nth_element(sorted, sorted + beat.count / 2, sorted + beat.count);
  return sorted[beat.count / 2];
}

std::int64_t EarlyTolerance(std::int64_t periodMicroseconds) {
  // A 120 Hz period of 8333 gives 4166.
  if (periodMicroseconds > 0 && periodMicroseconds < kFramePeriodMicroseconds - kJitterMicroseconds)
    return periodMicroseconds / 2;
  return kJitterMicroseconds;
}

}  // namespace display_beat
