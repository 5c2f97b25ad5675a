// The page's display beat: how often the browser calls for a display frame,
// learned from the calls' own time stamps, and how early such a call may come
// and still take the game frame that is due. Plain arithmetic, no browser.
#pragma once

#include <cstdint>

namespace display_beat {

// How far a display frame's call wanders from the display's own beat.
constexpr std::int64_t kJitterMicroseconds = 2000;

struct Beat {
  static constexpr int kKept = 15;
  double lastMilliseconds = -1.0;
  std::int64_t periods[kKept] = {};
  int count = 0;
  int next = 0;
};

// Called with each display frame's time stamp (milliseconds, as the browser
// gives it). The median keeps one long gap (a tab hidden a while) from counting.
void Note(Beat& beat, double milliseconds);
// The median of the recent periods in microseconds; 0 before the first.
std::int64_t Period(const Beat& beat);
// A display about as slow as the game's 60 frames a second, or slower: a call
// may come the display's jitter early. A faster one: up to half its period,
// so that the game frame falls on the display frame nearest its due time.
std::int64_t EarlyTolerance(std::int64_t periodMicroseconds);

}  // namespace display_beat
