// The fake back end for tests: no window, scripted keys, clock and seed, and a
// record of every call. It keeps the real software screen, so tests can look
// at the pixels the game drew.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fake {

// Everything back to its start: no calls recorded, no keys, the default clock,
// seed 1, InitLibrary succeeds, the window closes after one frame.
void Reset();

// The keys held in frame f (0-based, counted in presented frames). ReadKeyboard
// samples them, and IsKeyDown answers from the last sample (frame 0 before any).
// A key the script gives kTapped went down and up again between frame f-1's
// sample and frame f's: as on the real keyboard, ReadKeyboard and IsKeyDown
// each count it as held once, on their next read of it.
using KeyScript = std::function<void(int frame, char keys[256])>;
constexpr char kTapped = 't';
void SetKeys(KeyScript script);

// Each NowMicroseconds call returns the clock's next reading. By default every
// reading is 100 us after the one before, starting at 0.
void SetClock(std::function<std::int64_t()> clock);
// A machine that sleeps: SleepMicroseconds hands it the length asked, and it
// moves the scripted clock as that machine would and says how long the sleep
// took. The fake then learns the wake margin from it as a real back end does
// (platform/shared/wake_margin.h). Without one a sleep is only written down and
// the margin stays at its first guess.
void SetSleeper(std::function<std::int64_t(std::int64_t asked)> sleeper);

void SetSeed(std::uint32_t seed);   // what InitLibrary seeds RandomUpTo with
void SetInitResult(int result);     // what InitLibrary returns
void CloseAfterFrames(int frames);  // PumpMessages gives -1 once this many frames were presented
// Called in PresentFrame once the debug text is drawn, with the 0-based frame.
void SetPresentHook(std::function<void(int frame)> hook);

void SetRecording(bool on);  // on by default; long runs turn it off
const std::vector<std::string>& Calls();
int FramesPresented();

// Written down with the platform's calls, for the fake music layer.
void Record(const std::string& call);

}  // namespace fake
