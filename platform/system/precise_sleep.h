// A short sleep on the system's finest timer, for the SDL back end and the
// bare loop. Each system brings its own file (precise_sleep_linux.cpp, ...).
#pragma once

#include <cstdint>

// Sleeps about this many microseconds and returns; at once for 0 or less. It
// may wake a little late (the scheduler's slack, well under a millisecond on an
// idle machine) but never waits on a coarse tick.
void PreciseSleep(std::int64_t microseconds);
