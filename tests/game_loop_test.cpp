// Start-up, the frame loop, pacing and shutdown, through the fake back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "platform/platform.h"
#include "platform/shared/wake_margin.h"
#include "tests/test_support.h"

namespace {

// Where the first call beginning with prefix comes among the recorded calls;
// the number of calls when none does.
std::size_t FirstCall(const std::string& prefix) {
  const std::vector<std::string>& calls = fake::Calls();
  std::size_t at = 0;
  while (at < calls.size() && calls[at].compare(0, prefix.size(), prefix) != 0) ++at;
  return at;
}
std::size_t LastCall(const std::string& prefix) {
  const std::vector<std::string>& calls = fake::Calls();
  for (std::size_t at = calls.size(); at > 0; --at) {
    if (calls[at - 1].compare(0, prefix.size(), prefix) == 0) return at - 1;
  }
  return calls.size();
}

// One game of one frame, its calls recorded.
void PlayOneFrame() {
  fake::Reset();
  fake::CloseAfterFrames(1);
  ASSERT_EQ(GameMain(), 0);
}

// The library opens its window with what it was told: every setting of the
// window and the screen comes before the start, once.
TEST(StartUp, TheLibraryIsToldItsSettingsBeforeItStarts) {
  PlayOneFrame();
  const std::size_t start = FirstCall("InitLibrary(");
  ASSERT_LT(start, fake::Calls().size());
  for (const char* setting :
       {"SetLogOutput(", "SetScreenMode(", "ChangeWindowMode(", "SetWindowScale(", "SetWindowTitle("}) {
    SCOPED_TRACE(setting);
    EXPECT_EQ(CountCalls(setting), 1);
    EXPECT_LT(FirstCall(setting), start);
  }
}

// The pictures need the started library, and a picture that failed is told
// (in the desktop's box) once all three were tried, before the first frame.
TEST(StartUp, ThePicturesAreLoadedOnTheStartedLibraryAndTheirFailuresToldBeforeTheFirstFrame) {
  PlayOneFrame();
  const std::size_t told = FirstCall("TellFailedFiles(");
  EXPECT_EQ(CountCalls("TellFailedFiles("), 1);
  EXPECT_EQ(CountCalls("LoadImageFile("), 3);
  EXPECT_LT(FirstCall("InitLibrary("), FirstCall("LoadImageFile("));
  EXPECT_LT(LastCall("LoadImageFile("), told);
  EXPECT_LT(told, FirstCall("DebugClear("));
}

// The sound is readied on the started library's window, before the first
// frame, and the music ends before the library its device lives on.
TEST(StartUp, TheMusicIsReadiedOnTheWindowAndEndsBeforeTheLibrary) {
  PlayOneFrame();
  EXPECT_LT(FirstCall("InitLibrary("), FirstCall("pxtone_Ready("));
  EXPECT_EQ(CallsStartingWith("pxtone_Ready("), std::vector<std::string>{"pxtone_Ready(window,1,44100,16,0.1,1,null)"})
      << "one mono 16-bit device at 44,100 samples a second, on the game's window";
  EXPECT_LT(FirstCall("pxtone_Ready("), FirstCall("DebugClear("));
  ASSERT_EQ(CountCalls("EndMusic("), 1);
  EXPECT_EQ(FirstCall("EndMusic(") + 1, FirstCall("EndLibrary("));
  EXPECT_EQ(fake::Calls().back(), "EndLibrary()");
}

TEST(StartUp, LibraryFailureEndsAtOnceWithMinusOne) {
  fake::Reset();
  fake::SetInitResult(-1);
  EXPECT_EQ(GameMain(), -1);
  ASSERT_FALSE(fake::Calls().empty());
  EXPECT_EQ(fake::Calls().back(), "InitLibrary()");
}

TEST(StartUp, AnyResultOtherThanMinusOneCountsAsSuccess) {
  for (int result : {0, 1, -2}) {
    fake::Reset();
    fake::SetInitResult(result);
    EXPECT_EQ(GameMain(), 0) << "InitLibrary gave " << result;
    EXPECT_EQ(fake::FramesPresented(), 1);
  }
}

TEST(FrameLoop, RunsTheStepsOfAFrameInOrder) {
  fake::Reset();
  fake::CloseAfterFrames(1);
  EXPECT_EQ(GameMain(), 0);
  std::vector<std::string> frame;
  bool inFrame = false;
  for (const std::string& call : fake::Calls()) {
    if (call == "DebugClear()") inFrame = true;
    if (inFrame && call.rfind("DrawTextAt", 0) != 0) frame.push_back(call);
  }
  const std::vector<std::string> expected = {
      "DebugClear()",
      "ClearScreen()",
      "ReadKeyboard()",
      "IsKeyDown(0x39)",
      "PresentFrame()",
      // The default clock reads 0 here: sleep to 1,000 us before the 16,666 target.
      "SleepMicroseconds(15666)",
      "IsKeyDown(0x01)",
      "PumpMessages()",
      "EndMusic()",
      "EndLibrary()",
  };
  EXPECT_EQ(frame, expected);
}

TEST(FrameLoop, ACloseDuringAFrameLetsTheFrameFinish) {
  fake::Reset();
  fake::CloseAfterFrames(3);
  EXPECT_EQ(GameMain(), 0);
  EXPECT_EQ(fake::FramesPresented(), 3);
  EXPECT_EQ(CountCalls("EndLibrary"), 1);
}

// Left Shift counts on the title only while sceneFrames is 0, and the title
// tells which by its line at y 140 (score attack at x 30, the goal at x 60);
// nothing switches score attack off again.
struct FirstFrameCase {
  const char* name;
  int leftShiftFrom;  // the first frame with Left Shift held; held from then on
  int scoreAttackLines;
  int goalLines;
};

TEST(FrameLoop, SceneFramesIsZeroInTheVeryFirstFrameOnly) {
  const FirstFrameCase cases[] = {
      {"HeldFromTheFirstFrameCountsAtOnce", 0, 3, 0},
      {"HeldFromTheSecondFrameNeverCounts", 1, 0, 3},
      {"HeldFromTheThirdFrameNeverCounts", 2, 0, 3},
  };
  for (const FirstFrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Reset();
    fake::CloseAfterFrames(3);
    const int from = c.leftShiftFrom;
    fake::SetKeys([from](int frame, char keys[256]) { keys[kKeyLeftShift] = frame >= from; });
    GameMain();
    EXPECT_EQ(CountCalls("DrawTextAt(30,140"), c.scoreAttackLines);
    EXPECT_EQ(CountCalls("DrawTextAt(60,140"), c.goalLines);
  }
}

TEST(FrameLoop, EachFrameCountsOneAfterItsScene) {
  GameState state = FreshGame();
  fake::CloseAfterFrames(10);
  for (std::uint32_t frame = 1; frame <= 3; ++frame) {
    RunFrame(state);
    EXPECT_EQ(state.sceneFrames, frame);
  }
}

// The pacing wait: reads the clock until a full period has passed since the
// previous stamp, then stamps a fresh reading.
TEST(Pacing, WaitsFromAFreshStampAndNeverMakesUpLostTime) {
  fake::Reset();
  fake::CloseAfterFrames(3);
  const std::vector<std::int64_t> readings = {
      5000,  16665, 16666,  // frame 0: the first target is 16,666 since the stamp starts at 0
      16670,                // the fresh stamp
      40000,                // frame 1 was slow: already past 33,336, no wait
      40010,                // stamp
      56675, 56676,         // frame 2: target 40,010 + 16,666
      56680,                // stamp
  };
  std::size_t next = 0;
  fake::SetClock(
      [&]() { return next < readings.size() ? readings[next++] : 1000000 + static_cast<std::int64_t>(next++); });
  std::vector<std::size_t> readsAtPresent;
  fake::SetPresentHook([&](int) { readsAtPresent.push_back(next); });
  EXPECT_EQ(GameMain(), 0);
  EXPECT_EQ(readsAtPresent, (std::vector<std::size_t>{0, 4, 6}));
  EXPECT_EQ(next, readings.size());
}

TEST(Pacing, ReadsTheClockBackToBackUntilTheTarget) {
  // A clock that moves 1 us a reading: a 16,666 us period takes 16,666 readings.
  fake::Reset();
  fake::CloseAfterFrames(2);
  std::int64_t now = 0;
  fake::SetClock([&]() { return now++; });
  GameMain();
  // Frame 0 reads 0..16666 then stamps 16667; frame 1 reads up to 33333 and stamps 33334.
  EXPECT_EQ(now, 33335);
}

// How the wait passes: one frame from a given stamp, on a clock that reads the
// listed values in turn. A sleep moves no fake clock, so each reading after one
// says where the sleep "woke".
struct SleepCase {
  const char* name;
  std::int64_t stamp;
  std::vector<std::int64_t> readings;  // the last one is the fresh stamp
  std::vector<std::int64_t> sleeps;    // the lengths asked for, in order
};

TEST(Pacing, SleepsOnlyWhileMoreThanTheMarginRemainsAndSpinsTheRest) {
  const std::int64_t margin = wake_margin::kFirstGuess;  // no sleeper: nothing learned
  const SleepCase cases[] = {
      {"FarOffSleepsToTheMargin", 0, {5000, 15666, 16000, 16666, 16670}, {16666 - margin - 5000}},
      {"AnEarlyWakeSpinsWhatIsLeft", 100000, {100000, 105000, 116666, 116700}, {16666 - margin}},
      {"ALateWakeOnlyReadsTheStamp", 0, {2000, 17000, 17010}, {16666 - margin - 2000}},
      {"ExactlyTheMarginLeftOnlySpins", 0, {16666 - margin, 16666, 16667}, {}},
      {"AFrameAlreadyLateDoesNotSleep", 50000, {70000, 70001}, {}},
      {"AFrameEndingOnItsTargetDoesNotSleep", 50000, {66666, 66670}, {}},
  };
  for (const SleepCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameState state = FreshGame();
    fake::CloseAfterFrames(10);
    state.frameStamp = c.stamp;
    std::size_t next = 0;
    const std::vector<std::int64_t>& readings = c.readings;
    // Each reading goes into the call record, so every sleep stands after the reading it started from.
    fake::SetClock([&]() {
      const std::int64_t now = next < readings.size() ? readings[next] : readings.back() + 1000000;
      ++next;
      fake::Record("Now " + std::to_string(now));
      return now;
    });
    RunFrame(state);
    EXPECT_EQ(next, readings.size());
    EXPECT_EQ(state.frameStamp, readings.back());

    const std::int64_t target = c.stamp + kFramePeriodMicroseconds;
    std::int64_t lastReading = -1;
    std::vector<std::int64_t> sleeps;
    for (const std::string& call : fake::Calls()) {
      if (call.rfind("Now ", 0) == 0) lastReading = std::stoll(call.substr(4));
      if (call.rfind("SleepMicroseconds(", 0) == 0) {
        const std::int64_t length = std::stoll(call.substr(18));
        sleeps.push_back(length);
        EXPECT_LE(lastReading + length, target - margin) << "a sleep of " << length << " from " << lastReading;
      }
    }
    EXPECT_EQ(sleeps, c.sleeps);
  }
}

// A machine that wakes late: each clock reading costs 1 us, the frame's work
// 3,000 us, and each sleep wakes as late as the case says for that frame.
struct LateMachine {
  const char* name;
  std::int64_t (*lateness)(int frame);
};

std::int64_t Steady200(int) { return 200; }
std::int64_t Steady200OneOutlier(int frame) { return frame == 300 ? 5000 : 200; }
// 80..280 us, spread by a fixed sequence.
std::int64_t Jittery(int frame) { return 80 + (static_cast<std::uint32_t>(frame) * 2654435761u >> 8) % 201; }

TEST(Pacing, LearnsHowLateTheMachineWakesAndStillEndsEachFrameOnItsTarget) {
  const LateMachine machines[] = {
      {"Steady200", Steady200}, {"Steady200OneOutlier", Steady200OneOutlier}, {"Jittery", Jittery}};
  constexpr int kFrames = 600;
  for (const LateMachine& machine : machines) {
    SCOPED_TRACE(machine.name);
    GameState state = FreshGame();
    fake::SetRecording(false);
    fake::CloseAfterFrames(kFrames + 1);
    std::int64_t clock = 0;
    int frame = 0;
    std::int64_t wokeLate = 0;
    int readings = 0;
    fake::SetClock([&]() {
      ++readings;
      return clock++;
    });
    fake::SetPresentHook([&](int) { clock += 3000; });
    fake::SetSleeper([&](std::int64_t asked) {
      wokeLate = machine.lateness(frame);
      clock += asked + wokeLate;
      return asked + wokeLate;
    });
    std::int64_t longestSettledMargin = 0;
    for (frame = 0; frame < kFrames; ++frame) {
      const std::int64_t stamp = state.frameStamp;
      const std::int64_t margin = WakeMarginMicroseconds();
      wokeLate = 0;
      readings = 0;
      RunFrame(state);
      const std::int64_t period = state.frameStamp - stamp;
      // Never early; and, whenever the sleep woke within the margin, on the target
      // to the clock's own step (the last spin reading, then the fresh stamp).
      ASSERT_GE(period, kFramePeriodMicroseconds) << "frame " << frame;
      // The clock is read back to back only for what is left of the margin.
      if (wokeLate <= margin) {
        ASSERT_LE(period, kFramePeriodMicroseconds + 2) << "frame " << frame;
        ASSERT_LE(readings, margin - wokeLate + 4) << "frame " << frame;
      }
      if (frame >= wake_margin::kRemembered) longestSettledMargin = std::max(longestSettledMargin, margin);
    }
    // Settled just above the lateness seen, far below the first guess.
    EXPECT_GE(longestSettledMargin, machine.lateness == Jittery ? 280 : 200);
    EXPECT_LE(longestSettledMargin, 200 + 2 * wake_margin::kSpare + 80);
  }
}

}  // namespace
