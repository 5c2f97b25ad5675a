// The browser's display beat: the period learned from the display frames'
// time stamps, and how early a display frame may take the game frame.
#include "platform/web/display_beat.h"

#include <gtest/gtest.h>

#include "game/game_state.h"

namespace {

TEST(DisplayBeat, LearnsTheMedianPeriodThroughLateFramesAndAHiddenTab) {
  display_beat::Beat beat;
  EXPECT_EQ(display_beat::Period(beat), 0);
  double at = 1000.0;
  display_beat::Note(beat, at);
  EXPECT_EQ(display_beat::Period(beat), 0);  // one stamp is no period yet
  // A 60 Hz display with one late frame and its early follower.
  const double gaps[] = {16.667, 16.667, 21.0, 12.333, 16.667, 16.667, 16.667};
  for (const double gap : gaps) display_beat::Note(beat, at += gap);
  EXPECT_EQ(display_beat::Period(beat), 16667);
  display_beat::Note(beat, at += 2500.0);  // the tab was hidden
  EXPECT_EQ(display_beat::Period(beat), 16667);
  // A faster display takes over once it fills most of what is kept.
  for (int i = 0; i < 12; ++i) display_beat::Note(beat, at += 6.944);
  EXPECT_EQ(display_beat::Period(beat), 6944);
}

TEST(DisplayBeat, ToleranceIsTheJitterAtSixtyHertzAndHalfThePeriodAboveIt) {
  struct Case {
    const char* name;
    std::int64_t period;
    std::int64_t tolerance;
  };
  const std::int64_t jitter = display_beat::kJitterMicroseconds;
  const Case cases[] = {
      {"NotLearnedYet", 0, jitter},
      {"FiftyHertz", 20000, jitter},
      {"SixtyHertz", 16667, jitter},
      {"JustAboveSixtyHertz", 16600, jitter},
      {"JustBelowTheFastLine", kFramePeriodMicroseconds - jitter, jitter},
      {"SeventyFiveHertz", 13333, 6666},
      {"HundredTwentyHertz", 8333, 4166},
      {"HundredFortyFourHertz", 6944, 3472},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(display_beat::EarlyTolerance(c.period), c.tolerance);
  }
}

}  // namespace
