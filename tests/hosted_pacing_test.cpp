// The browser's pacing: which display frame takes which game frame, at the
// display rates players have, with the game's frames run through the fake.
#include "platform/web/hosted_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/game_state.h"
#include "platform/platform.h"
#include "tests/test_support.h"

namespace {

void HoldEscape(int, char keys[256]) { keys[kKeyEscape] = 1; }

TEST(HostedPacing, LearnsThePeriodThroughJitterLateFramesAndAHiddenTab) {
  hosted_pacing::Pacer pacer;
  std::int64_t at = 1000000;
  hosted_pacing::NoteDisplayFrame(pacer, at);
  EXPECT_EQ(hosted_pacing::DisplayPeriod(pacer), 0);  // one stamp is no period yet
  // A 60 Hz display whose stamps wander by half a millisecond.
  for (int i = 0; i < 200; ++i) hosted_pacing::NoteDisplayFrame(pacer, at + i * 50000 / 3 + (i % 2 ? 500 : -500));
  EXPECT_NEAR(hosted_pacing::DisplayPeriod(pacer), 16667, 50);
  at += 200 * 50000 / 3;
  hosted_pacing::NoteDisplayFrame(pacer, at += 2500000);  // the tab was hidden
  hosted_pacing::NoteDisplayFrame(pacer, at += 33333);    // a dropped display frame
  EXPECT_NEAR(hosted_pacing::DisplayPeriod(pacer), 16667, 50);
}

// A steady 120 Hz display (8,333 us), the last game frame's due time
// `sinceDue` behind one of its frames: whether the next runs the next game frame.
struct Decision {
  const char* name;
  std::int64_t sinceDue;  // at the display frame before
  bool runs;
  std::int64_t sinceDueAfter;
};

TEST(HostedPacing, TheDisplayFrameNearestTheDueTimeRunsItAndTheNextIsDueAPeriodAfterTheDueTime) {
  const Decision cases[] = {
      {"OnTheDueTime", 16666 - 8333, true, 0},
      {"EarlyByLessThanHalfAPeriod", 16666 - 8333 - 3000, true, -3000},
      {"HalfwayToTheDisplayFrameBeforeRunsOnTheEarlier", 16666 - 8333 - 4166, true, -4166},
      {"EarlyByMoreThanHalfAPeriod", 16666 - 8333 - 4600, false, 16666 - 4600},
      {"LateByLessThanAPeriod", 16666 - 8333 + 8000, true, 8000},
      {"LateByAPeriodOrMoreStartsAgainFromItself", 16666 - 8333 + 8333, true, 0},
  };
  for (const Decision& c : cases) {
    SCOPED_TRACE(c.name);
    hosted_pacing::Pacer pacer;
    std::int64_t at = 0;
    for (; at <= 1000000; at += 8333) hosted_pacing::NoteDisplayFrame(pacer, at);
    ASSERT_EQ(hosted_pacing::DisplayPeriod(pacer), 8333);
    pacer.started = true;
    pacer.sinceDue = c.sinceDue * 256;
    hosted_pacing::NoteDisplayFrame(pacer, at);
    EXPECT_EQ(hosted_pacing::TakeFrame(pacer, kFramePeriodMicroseconds), c.runs);
    EXPECT_EQ(pacer.sinceDue, c.sinceDueAfter * 256);
  }
}

TEST(HostedPacing, TheFirstDisplayFrameRunsTheFirstGameFrameAndAStallStartsAgain) {
  hosted_pacing::Pacer pacer;
  hosted_pacing::NoteDisplayFrame(pacer, 5000000);
  EXPECT_TRUE(hosted_pacing::TakeFrame(pacer, kFramePeriodMicroseconds));
  for (int i = 1; i <= 10; ++i) {
    hosted_pacing::NoteDisplayFrame(pacer, 5000000 + i * 16667);
    EXPECT_TRUE(hosted_pacing::TakeFrame(pacer, kFramePeriodMicroseconds));
  }
  hosted_pacing::NoteDisplayFrame(pacer, 9000000);
  EXPECT_TRUE(hosted_pacing::TakeFrame(pacer, kFramePeriodMicroseconds));
  EXPECT_EQ(pacer.sinceDue, 0);
  // Not one frame made up: the next display frame runs one frame, the one after it another.
  hosted_pacing::NoteDisplayFrame(pacer, 9000000 + 16667);
  EXPECT_TRUE(hosted_pacing::TakeFrame(pacer, kFramePeriodMicroseconds));
  EXPECT_EQ(pacer.sinceDue, 256);
}

// A display of the given rate, each frame's stamp off its beat by up to half a
// millisecond either way, and from 4 s on no display frame for half a second
// (a hidden tab). Every display frame calls the main's rule; the game's frames
// run through the fake back end.
struct DisplayRate {
  double hertz;
  int seconds;
  int shortest;  // the fewest and most display frames between two game frames
  int longest;
  int shortGaps;  // how many gaps may be the shortest, when that is not the display's own pattern; -1: any
};

std::int64_t Jitter(int frame) {
  return static_cast<std::int64_t>((static_cast<std::uint32_t>(frame) * 2654435761u >> 7) % 1001) - 500;
}

struct DisplayRun {
  std::vector<int> frameAt;  // the display frame that ran each game frame
  std::vector<std::int64_t> timeAt;
  int mostInOneDisplayFrame = 0;
  int clockReadings = 0;
};

constexpr std::int64_t kStallFrom = 4000000;
constexpr std::int64_t kStallLength = 500000;

DisplayRun RunDisplay(const DisplayRate& rate) {
  GameState state = FreshGame();
  fake::SetRecording(false);
  fake::CloseAfterFrames(1 << 30);
  DisplayRun run;
  fake::SetClock([&]() {
    ++run.clockReadings;
    return std::int64_t{0};
  });
  int presents = 0;
  fake::SetPresentHook([&](int) { ++presents; });
  hosted_pacing::Pacer pacer;
  const double period = 1e6 / rate.hertz;
  const std::int64_t start = 1000000;
  for (int frame = 0;; ++frame) {
    const auto onBeat = static_cast<std::int64_t>(frame * period);
    if (onBeat > std::int64_t{rate.seconds} * 1000000) break;
    if (onBeat >= kStallFrom && onBeat < kStallFrom + kStallLength) continue;
    const std::int64_t at = start + onBeat + Jitter(frame);
    hosted_pacing::NoteDisplayFrame(pacer, at);
    const int before = presents;
    if (hosted_pacing::TakeFrame(pacer, kFramePeriodMicroseconds)) {
      EXPECT_TRUE(RunHostedFrame(state));
      run.frameAt.push_back(frame);
      run.timeAt.push_back(at - start);
    }
    run.mostInOneDisplayFrame = std::max(run.mostInOneDisplayFrame, presents - before);
  }
  return run;
}

TEST(HostedPacing, SixtyFramesASecondAtEveryDisplayRateAsEvenlyAsItAllowsAndAStallIsNotMadeUp) {
  const DisplayRate rates[] = {{60, 10, 1, 1, -1},
                               {75, 10, 1, 2, -1},
                               {90, 10, 1, 2, -1},
                               {100, 10, 1, 2, -1},
                               {120, 10, 2, 2, -1},
                               {144, 10, 2, 3, -1},
                               {165, 10, 2, 3, -1},
                               {240, 10, 4, 4, -1},
                               {59.94, 10, 1, 1, -1},
                               // Slightly faster than two display frames a game frame: now and then one
                               // game frame must come a display frame early, and the jitter must not
                               // make that happen again and again.
                               {119.88, 20, 1, 2, 3}};
  for (const DisplayRate& rate : rates) {
    SCOPED_TRACE(testing::Message() << rate.hertz << " Hz for " << rate.seconds << " s");
    const DisplayRun run = RunDisplay(rate);
    EXPECT_EQ(run.mostInOneDisplayFrame, 1);
    EXPECT_EQ(run.clockReadings, 0) << "the pacing waited";
    double slowest = 1e9;
    double fastest = 0;
    int shortest = 1 << 30;
    int longest = 0;
    int shortGaps = 0;
    const std::size_t frames = run.frameAt.size();
    std::size_t afterStall = 0;
    for (std::size_t i = 1; i < frames; ++i) {
      if (run.timeAt[i] - run.timeAt[i - 1] > kStallLength / 2) {
        afterStall = i;
        // The first display frame after the stall runs a frame: the game goes on at once.
        EXPECT_LE(run.timeAt[i], kStallFrom + kStallLength + 1e6 / rate.hertz + 500);
        continue;
      }
      const int gap = run.frameAt[i] - run.frameAt[i - 1];
      shortest = std::min(shortest, gap);
      longest = std::max(longest, gap);
      if (gap == rate.shortest) ++shortGaps;
    }
    // Every second's frames (every run of 60 gaps) that does not span the stall.
    for (std::size_t i = 0; i + 60 < frames; ++i) {
      if (i < afterStall && i + 60 >= afterStall) continue;
      const double perSecond = 60.0 * 1e6 / static_cast<double>(run.timeAt[i + 60] - run.timeAt[i]);
      slowest = std::min(slowest, perSecond);
      fastest = std::max(fastest, perSecond);
    }
    std::printf("%7.2f Hz, %3d s: %.2f to %.2f game frames a second, %d to %d display frames apart (%d the shortest)\n",
                rate.hertz, rate.seconds, slowest, fastest, shortest, longest, shortGaps);
    EXPECT_GE(slowest, 59.5);
    EXPECT_LE(fastest, 60.5);
    EXPECT_EQ(shortest, rate.shortest);
    EXPECT_EQ(longest, rate.longest);
    if (rate.shortGaps >= 0) {
      EXPECT_LE(shortGaps, rate.shortGaps);
    }
    // The half second of the stall is not made up: its frames are lost.
    ASSERT_GT(afterStall, 0u);
    const double seconds = rate.seconds - kStallLength / 1e6;
    EXPECT_NEAR(static_cast<double>(frames), seconds * 60.0, 2.0);
  }
}

// A display that changes its rate after 5 s (a phone between 60 and 120 Hz,
// a window moved to a 144 Hz monitor), every stamp off its beat by up to half
// a millisecond: the new rate is learned within a second, and from then on
// the game frames are as even as the new rate allows, 60 a second.
struct RateChange {
  double before;
  double after;
  int shortest;  // the fewest and most display frames between two game frames, once learned
  int longest;
  int shortGaps;  // how many gaps may be the shortest, when that is not the new rate's own pattern; -1: any
};

TEST(HostedPacing, ANewDisplayRateIsLearnedWithinASecondAndKeepsSixtyFramesASecond) {
  const RateChange changes[] = {{60, 120, 2, 2, -1},   {120, 60, 1, 1, -1}, {60, 144, 2, 3, -1},
                                {60, 119.88, 1, 2, 3}, {144, 60, 1, 1, -1}, {120, 90, 1, 2, -1}};
  constexpr std::int64_t kChangeAt = 5000000;
  constexpr std::int64_t kEnd = 12000000;
  for (const RateChange& change : changes) {
    SCOPED_TRACE(testing::Message() << change.before << " Hz, then " << change.after << " Hz");
    GameState state = FreshGame();
    fake::SetRecording(false);
    fake::CloseAfterFrames(1 << 30);
    hosted_pacing::Pacer pacer;
    std::vector<std::int64_t> frameTimes;  // the display frames' stamps that ran a game frame, from the change on
    std::vector<int> frameAt;              // and their numbers among the new rate's display frames
    std::int64_t learnedAt = -1;
    const double newPeriod = 1e6 / change.after;
    int frame = 0;
    for (double onBeat = 0; onBeat <= kChangeAt; onBeat += 1e6 / change.before, ++frame) {
      hosted_pacing::NoteDisplayFrame(pacer, 1000000 + static_cast<std::int64_t>(onBeat) + Jitter(frame));
      if (hosted_pacing::TakeFrame(pacer, kFramePeriodMicroseconds)) {
        EXPECT_TRUE(RunHostedFrame(state));
      }
    }
    for (int n = 1;; ++n, ++frame) {
      const auto since = static_cast<std::int64_t>(n * newPeriod);
      if (kChangeAt + since > kEnd) break;
      const std::int64_t at = 1000000 + kChangeAt + since + Jitter(frame);
      hosted_pacing::NoteDisplayFrame(pacer, at);
      const std::int64_t learned = hosted_pacing::DisplayPeriod(pacer);
      if (learnedAt < 0 && learned > newPeriod * 0.97 && learned < newPeriod * 1.03) learnedAt = since;
      if (hosted_pacing::TakeFrame(pacer, kFramePeriodMicroseconds)) {
        EXPECT_TRUE(RunHostedFrame(state));
        frameTimes.push_back(since);
        frameAt.push_back(n);
      }
    }
    ASSERT_GE(learnedAt, 0) << "the new rate was never learned";
    EXPECT_LE(learnedAt, 1000000) << "learned " << learnedAt << " us after the change";
    EXPECT_NEAR(static_cast<double>(hosted_pacing::DisplayPeriod(pacer)), newPeriod, newPeriod * 0.01);
    int shortest = 1 << 30;
    int longest = 0;
    int shortGaps = 0;
    double slowest = 1e9;
    double fastest = 0;
    for (std::size_t i = 1; i < frameAt.size(); ++i) {
      if (frameTimes[i - 1] < 1000000) continue;
      const int gap = frameAt[i] - frameAt[i - 1];
      shortest = std::min(shortest, gap);
      longest = std::max(longest, gap);
      if (gap == change.shortest) ++shortGaps;
      if (i + 60 < frameAt.size()) {
        const double perSecond = 60.0 * 1e6 / static_cast<double>(frameTimes[i + 60] - frameTimes[i]);
        slowest = std::min(slowest, perSecond);
        fastest = std::max(fastest, perSecond);
      }
    }
    std::printf("%6.2f -> %6.2f Hz: learned in %lld us, then %.2f to %.2f game frames a second, %d to %d apart\n",
                change.before, change.after, static_cast<long long>(learnedAt), slowest, fastest, shortest, longest);
    EXPECT_EQ(shortest, change.shortest);
    EXPECT_EQ(longest, change.longest);
    if (change.shortGaps >= 0) {
      EXPECT_LE(shortGaps, change.shortGaps);
    }
    EXPECT_GE(slowest, 59.5);
    EXPECT_LE(fastest, 60.5);
    // Not one second of the change lost or made up.
    EXPECT_NEAR(static_cast<double>(frameTimes.size()), (kEnd - kChangeAt) * 60.0 / 1e6, 2.0);
  }
}

TEST(HostedPacing, AHeldEscapeEndsTheGameAfterTheFrame) {
  GameState state = FreshGame();
  fake::SetKeys(HoldEscape);
  EXPECT_FALSE(RunHostedFrame(state));
  EXPECT_EQ(state.sceneFrames, 1u);
  EXPECT_EQ(fake::FramesPresented(), 1);
}

}  // namespace
