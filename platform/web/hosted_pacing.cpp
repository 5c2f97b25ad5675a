#include "platform/web/hosted_pacing.h"

namespace hosted_pacing {

namespace {
constexpr std::int64_t kFine = 256;  // the pacer's own time unit in a microsecond
constexpr int kLearned = 32;
// Off-beat gaps like each other, in a row, that make a new rate: a sixth of a
// second at 60 Hz, far more than a dropped frame or a hidden tab gives.
constexpr int kRelearned = 10;

bool Near(std::int64_t gap, std::int64_t period) { return 4 * gap >= 3 * period && 4 * gap <= 5 * period; }
}  // namespace

// The period is the mean of the gaps on the beat (within a quarter of it),
// then a running average of the last 32 or so; the beat follows the stamps
// an eighth of the way from where it expects each display frame. Any other
// gap (a frame the browser dropped, a hidden tab) puts the beat on the stamp;
// a run of such gaps near each other is a new display rate, learned anew.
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
  const bool onBeat = pacer.period > 0 && Near(gap, pacer.period);
  if (pacer.period == 0 || onBeat) {
    pacer.beats = pacer.beats < kLearned ? pacer.beats + 1 : kLearned;
    pacer.period += (gap - pacer.period) / pacer.beats;
  }
  // A new rate near the old one gives gaps that now and then, with the
  // jitter, fall on the old beat too: they count for both.
  if (pacer.newBeats > 0 && Near(gap, pacer.newPeriod)) {
    pacer.newBeats += 1;
    pacer.newPeriod += (gap - pacer.newPeriod) / pacer.newBeats;
  } else {
    pacer.newPeriod = gap;
    pacer.newBeats = onBeat ? 0 : 1;
  }
  if (pacer.newBeats == kRelearned) {
    if (!Near(pacer.newPeriod, pacer.period)) {
      pacer.period = pacer.newPeriod;
      pacer.beats = pacer.newBeats;
    }
    pacer.newBeats = 0;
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
