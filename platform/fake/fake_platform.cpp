/*
 * A fake back end for tests that keeps every scripted setting and running count in one global,
 * g_fake, which the fake:: setters fill and the platform calls read. Each platform call writes a
 * trace line through call_trace, and Reset and SetRecording point call_trace at TraceLine so those
 * lines collect in calls. The presented-frame count drives the rest: PresentFrame advances it,
 * ReadKeyboard samples the key script for that frame, and PumpMessages reports a close once
 * closeAfterFrames is reached. InitLibrary opens the shared screen at the size last given to
 * SetScreenMode, so SetScreenMode has to come before it.
 */
#include "platform/fake/fake_platform.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/shared/call_trace.h"
#include "platform/shared/debug_layer.h"
#include "platform/shared/pictures.h"
#include "platform/shared/random.h"
#include "platform/shared/screen.h"
#include "platform/shared/tap_latch.h"
#include "platform/shared/wake_margin.h"

namespace {

// Reset destroys and rebuilds this in place, so each field's initializer is also its value after a
// reset.
struct FakeState {
  fake::KeyScript keyScript;
  std::function<std::int64_t()> clock;
  std::function<std::int64_t(std::int64_t)> sleeper;
  std::function<void(int)> presentHook;
  std::uint32_t seed = 1;
  int initResult = 0;
  int closeAfterFrames = 1;
  bool recording = true;
  std::vector<std::string> calls;
  int framesPresented = 0;
  char sampledKeys[256] = {};
  bool sampled = false;
  int tapsTakenFrame = -1;  // a frame's taps count once, however often it is sampled
  int screenWidth = 0;
  int screenHeight = 0;
  std::int64_t defaultClock = 0;
};

FakeState g_fake;

void TraceLine(const char* line) {
  if (g_fake.recording) g_fake.calls.emplace_back(line);
}

// Clears the sample, lets the script fill it in, then zeroes each kTapped entry and marks it in
// tap_latch instead. A tap is marked only when this frame differs from the last one sampled, so
// sampling frame 3 twice marks its taps once.
void Sample(int frame) {
  std::memset(g_fake.sampledKeys, 0, sizeof g_fake.sampledKeys);
  if (g_fake.keyScript) g_fake.keyScript(frame, g_fake.sampledKeys);
  for (int code = 0; code < 256; ++code) {
    if (g_fake.sampledKeys[code] != fake::kTapped) continue;
    g_fake.sampledKeys[code] = 0;
    if (frame != g_fake.tapsTakenFrame) tap_latch::Mark(code);
  }
  g_fake.tapsTakenFrame = frame;
  g_fake.sampled = true;
}

}  // namespace

namespace fake {

// The in-place destroy and rebuild restores every field without listing them. The sink is set back
// to TraceLine even if recording had been turned off.
void Reset() {
  g_fake.~FakeState();
  new (&g_fake) FakeState();
  screen::Close();
  pictures::ForgetAll();
  tap_latch::Forget();
  wake_margin::Forget();
  DebugClear();
  g_fake.calls.clear();
  call_trace::SetSink(TraceLine);
}

void SetKeys(KeyScript script) { g_fake.keyScript = std::move(script); }
void SetClock(std::function<std::int64_t()> clock) { g_fake.clock = std::move(clock); }
void SetSleeper(std::function<std::int64_t(std::int64_t)> sleeper) { g_fake.sleeper = std::move(sleeper); }
void SetSeed(std::uint32_t seed) { g_fake.seed = seed; }
void SetInitResult(int result) { g_fake.initResult = result; }
void CloseAfterFrames(int frames) { g_fake.closeAfterFrames = frames; }
void SetPresentHook(std::function<void(int)> hook) { g_fake.presentHook = std::move(hook); }
// With recording off the sink is removed, so traced calls are dropped, and Record drops its lines
// too.
void SetRecording(bool on) {
  g_fake.recording = on;
  call_trace::SetSink(on ? TraceLine : nullptr);
}
const std::vector<std::string>& Calls() { return g_fake.calls; }
int FramesPresented() { return g_fake.framesPresented; }
void Record(const std::string& call) {
  if (g_fake.recording) g_fake.calls.push_back(call);
}

}  // namespace fake

int SetLogOutput(int on) {
  call_trace::Write("SetLogOutput(%d)", on);
  return 0;
}

int SetScreenMode(int width, int height, int bits, int refreshRate) {
  call_trace::Write("SetScreenMode(%d,%d,%d,%d)", width, height, bits, refreshRate);
  g_fake.screenWidth = width;
  g_fake.screenHeight = height;
  return 0;
}

int ChangeWindowMode(int windowed) {
  call_trace::Write("ChangeWindowMode(%d)", windowed);
  return 0;
}

int SetWindowScale(double factorX, double factorY) {
  call_trace::Write("SetWindowScale(%.1f,%.1f)", factorX, factorY);
  return 0;
}

int SetWindowTitle(const char* title) {
  call_trace::Write("SetWindowTitle(\"%s\")", title != nullptr ? title : "");
  return 0;
}

int InitLibrary() {
  call_trace::Write("InitLibrary()");
  // -1 returns before the screen opens or the seed is applied; any other value opens both and is
  // returned unchanged.
  if (g_fake.initResult == -1) return -1;
  screen::Open(g_fake.screenWidth, g_fake.screenHeight);
  random_numbers::Seed(g_fake.seed);
  return g_fake.initResult;
}

void* GetWindowHandle() {
  call_trace::Write("GetWindowHandle()");
  // The state's own address serves only as a non-null handle.
  return &g_fake;
}

int TellFailedFiles() {
  call_trace::Write("TellFailedFiles()");
  return 0;
}

int EndLibrary() {
  call_trace::Write("EndLibrary()");
  return 0;
}

int SetDrawTarget(int target) {
  call_trace::Write("SetDrawTarget(%d)", target);
  // Only target -2 succeeds.
  return target == -2 ? 0 : -1;
}

int SetScaleFilter(int mode) {
  call_trace::Write("SetScaleFilter(%d)", mode);
  return 0;
}

int PresentFrame() {
  call_trace::Write("PresentFrame()");
  debug_layer::Draw();
  // The hook gets the 0-based index of the frame just shown, while framesPresented already counts
  // it.
  const int frame = g_fake.framesPresented;
  g_fake.framesPresented += 1;
  if (g_fake.presentHook) g_fake.presentHook(frame);
  return 0;
}

int PumpMessages() {
  call_trace::Write("PumpMessages()");
  // With the default of 1, a call before any frame gives 0 and a call after the first PresentFrame
  // gives -1.
  return g_fake.framesPresented >= g_fake.closeAfterFrames ? -1 : 0;
}

int ReadKeyboard(char keys[256]) {
  call_trace::Write("ReadKeyboard()");
  // Samples the frame about to be drawn, the one with index framesPresented.
  Sample(g_fake.framesPresented);
  std::memcpy(keys, g_fake.sampledKeys, sizeof g_fake.sampledKeys);
  tap_latch::TakeForRead(keys);
  return 0;
}

int IsKeyDown(int keyCode) {
  call_trace::Write("IsKeyDown(0x%02X)", keyCode);
  // Before any ReadKeyboard, frame 0 is sampled once, and later calls answer from the last sample.
  if (!g_fake.sampled) Sample(0);
  // Out-of-range codes are traced but take no latch and give 0.
  if (keyCode < 0 || keyCode > 255) return 0;
  const bool tapped = tap_latch::TakeForAsk(keyCode);
  return tapped || g_fake.sampledKeys[keyCode] != 0 ? 1 : 0;
}

// Written down; without a sleeper the scripted clock moves only as the game reads it.
int SleepMicroseconds(std::int64_t microseconds) {
  call_trace::Write("SleepMicroseconds(%lld)", static_cast<long long>(microseconds));
  // A zero or negative sleep, or one with no sleeper set, is only traced.
  if (g_fake.sleeper && microseconds > 0) wake_margin::Record(microseconds, g_fake.sleeper(microseconds));
  return 0;
}

std::int64_t WakeMarginMicroseconds() { return wake_margin::Current(); }

std::int64_t NowMicroseconds() {
  if (g_fake.clock) return g_fake.clock();
  // Without a scripted clock, the readings are 0, 100, 200 and so on.
  const std::int64_t now = g_fake.defaultClock;
  g_fake.defaultClock += 100;
  return now;
}
