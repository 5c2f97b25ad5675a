#include "platform/web/hosted_pacing.h"

namespace hosted_pacing {

namespace {
constexpr std::int64_t kFine = 256;  // the pacer's own time unit in a microsecond
constexpr int kLearned = 32;
}  // namespace

// The period is the mean of the gaps on the beat (within a quarter of it),
// then a running average of the last 32 or so; the beat follows the stamps
// an eighth of the way from where it expects each display frame. Any other
// gap (a frame the browser dropped, a hidden tab) puts the beat on the stamp.
void NoteDisplayFrame(Pacer& pacer, std::int64_t displayFrameMicroseconds) {
  const std::int64_t at = displayFrameMicroseconds * kFine;
  const std::int64_t gap = at - pacer.lastDisplayFrame;
  const std::int64_t before = pacer.onBeat;
  pacer.lastDisplayFrame = at;
  if (!pacer.sawDisplayFrame || gap <= 0) {
    pacer.sawDisplayFrame = true;
    pacer.onBeat = at;
    return;
  }
  const bool onBeat = pacer.period > 0 && 4 * gap >= 3 * pacer.period && 4 * gap <= 5 * pacer.period;
  if (pacer.period == 0 || onBeat) {
    pacer.beats = pacer.beats < kLearned ? pacer.beats + 1 : kLearned;
    pacer.period += (gap - pacer.period) / pacer.beats;
  }
  const std::int64_t expected = before + pacer.period;
  const std::int64_t off = at - expected;
  pacer.onBeat = onBeat && 4 * off < pacer.period && 4 * off > -pacer.period ? expected + off / 8 : at;
  pacer.sinceDue += pacer.onBeat - before;
}

std::int64_t DisplayPeriod(const Pacer& pacer) { return (pacer.period + kFine / 2) / kFine; }

bool TakeFrame(Pacer& pacer, std::int64_t framePeriodMicroseconds) {
  const std::int64_t period = pacer.period;
  const std::int64_t framePeriod = framePeriodMicroseconds * kFine;
  if (pacer.started) {
    // Nearest means within half a display period; a due time halfway
    // between two display frames goes to the earlier one. Where all due
    // times lie about halfway (a display of twice the game's rate that has
    // drifted half a period against it), each keeps to the side the last
    // one fell on, so that what jitter is left cannot switch sides frame
    // after frame.
    std::int64_t earliest = period / 2 + period / 24;
    if (pacer.lateness >= period * 2 / 5) earliest -= period / 4;
    if (pacer.sinceDue < framePeriod - earliest) return false;
    pacer.sinceDue -= framePeriod;
    pacer.lateness = pacer.sinceDue;
    if (pacer.sinceDue < period) return true;
  }
  pacer.started = true;
  pacer.sinceDue = 0;
  pacer.lateness = 0;
  return true;
}

}  // namespace hosted_pacing
