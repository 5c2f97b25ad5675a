// When a host that calls on every display frame (a browser) runs a game frame.
// Plain arithmetic on the host's time stamps: it reads no clock and waits for
// nothing.
//
// A game frame is due one frame period after the previous one's. The display
// frame nearest that due time runs it, and the next frame is due a period
// after the due time, not after the display frame, so that the choice, early
// or late, never adds up: at any display rate the game keeps its own rate on
// average, as evenly as the display allows. Time is counted on the display's
// beat as learned from the stamps rather than by each stamp itself, whose
// jitter would otherwise decide between two display frames about as near. A display
// frame later than a whole display period after the due time (a hidden tab, a
// long pause of the page) runs the frame and starts the count again from
// itself, so lost time is never made up. A display that changes its rate (a
// phone saving power between 60 and 120 Hz, a window moved to another
// monitor) keeps giving gaps off the old beat but like each other: after a
// few of those in a row the new rate is the beat.
#pragma once

#include <cstdint>

namespace hosted_pacing {

struct Pacer {
  // The display's beat. Times are in 1/256 microseconds, so that the beat
  // can be followed closely.
  bool sawDisplayFrame = false;
  std::int64_t lastDisplayFrame = 0;
  std::int64_t onBeat = 0;     // where the last display frame would have been without the jitter
  std::int64_t period = 0;     // 0 until the second display frame
  int beats = 0;               // gaps on the beat so far, up to the learning's length
  std::int64_t newPeriod = 0;  // the mean of the latest gaps off the beat but like each other
  int newBeats = 0;            // how many of those in a row
  // The game's frames.
  bool started = false;
  std::int64_t sinceDue = 0;  // time on the beat since the last game frame's due time
  std::int64_t lateness = 0;  // how long after its due time the last game frame ran
};

// Called with every display frame's time stamp (microseconds, on the host's
// clock), while the game runs or stands still.
void NoteDisplayFrame(Pacer& pacer, std::int64_t displayFrameMicroseconds);
// The display's period as learned, microseconds; 0 before the second display frame.
std::int64_t DisplayPeriod(const Pacer& pacer);

// Whether the display frame last noted runs the game frame that is due,
// game frames being framePeriodMicroseconds apart. At most one game frame
// for each display frame noted.
bool TakeFrame(Pacer& pacer, std::int64_t framePeriodMicroseconds);

}  // namespace hosted_pacing
