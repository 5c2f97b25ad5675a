// What a tool may ask of the SDL2 back end beyond the platform header. The
// frame timer (bench/frame_timer.cpp) runs the real game under a stopwatch and
// steers its play with these; the game never includes this.
#pragma once

namespace sdl {

// Keys held on top of the real keyboard, by DirectInput key code, for
// ReadKeyboard and IsKeyDown; null for the real keyboard alone. The array is
// read in place, so it must outlive its use.
void HoldKeys(const char* keys);

// Called as PresentFrame is entered and as it returns; null for none.
using PresentWatch = void (*)();
void SetPresentWatch(PresentWatch entered, PresentWatch left);

// true: SleepMicroseconds returns at once, so the pacing reads the clock for
// the whole wait, as it did before it slept (to measure what sleeping saves).
void SpinInsteadOfSleeping(bool on);

}  // namespace sdl
