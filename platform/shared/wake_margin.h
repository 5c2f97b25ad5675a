// How late this machine wakes from a sleep, learned as it goes. The pacing
// sleeps short of a frame's end by this margin and reads the clock for the
// rest, so the margin should cover nearly every wake-up and little more: each
// microsecond of it is a microsecond of reading the clock.
//
// The margin is a high percentile of the lateness of the last few hundred
// sleeps (the third latest of 256: their 99th), plus a little, within fixed
// bounds. One or two late wake-ups (a preemption) are left out and do not move it; a machine that
// grows slower moves it within a few hundred frames, and back again.
// Shared by the back ends that sleep: the desktop's SDL back end records each
// sleep here, and so does the fake, for the pacing's tests; the browser's
// host paces the frames and sleeps none.
#pragma once

#include <cstdint>

namespace wake_margin {

// The guess before enough sleeps are seen (the margin the pacing had before it
// learned), and the bounds: never less than the spare, never more than kMost.
constexpr std::int64_t kFirstGuess = 1000;
constexpr std::int64_t kSpare = 50;  // on top of the percentile, for the wake-ups just past it
constexpr std::int64_t kMost = 2000;
constexpr int kRemembered = 256;  // sleeps, about four seconds of frames
constexpr int kNeeded = 32;       // sleeps seen before the guess gives way

void Forget();  // back to the first guess; called as the library starts
// One sleep: asked for this long, and the clock saw it take that long.
void Record(std::int64_t askedMicroseconds, std::int64_t tookMicroseconds);
std::int64_t Current();  // the margin, in microseconds

}  // namespace wake_margin
