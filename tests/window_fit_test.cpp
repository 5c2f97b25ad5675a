// The window on a scaling desktop: a whole factor of the screen near the size
// asked at 100 %, as large as the work area (less the window's frame) allows.
#include "platform/shared/window_fit.h"

#include <gtest/gtest.h>

namespace {

// The game's screen; every expected area is a whole multiple of it.
constexpr window_fit::Size kScreen{320, 240};
constexpr window_fit::Size kAsked{640, 480};

struct FitCase {
  const char* name;
  double scale;
  window_fit::Size asked;
  // room is the space the window may take, and area is the client area the case expects.
  window_fit::Size room;
  window_fit::Size area;
};

TEST(WindowFit, TheClientAreaIsAWholeFactorOfTheScreenThatFitsTheRoom) {
  // The cases require asked times scale over the screen, rounded to the nearest factor with halves
  // up, then lowered until it fits the room, and never below 1. At 1.25: 640 × 1.25 / 320 = 2.5 →
  // 3, which gives 960x720, but 720 > 697 on the laptop, so it drops to 2. At 1.1: 2.2 → 2. At
  // 0.2: 0.4 → 1. At scale 1 or 0 the asked size stands even where it does not fit.
  const FitCase cases[] = {
      {"At100PercentAsAsked", 1.0, kAsked, {1920, 1000}, {640, 480}},
      {"AnUnknownScaleAsAsked", 0.0, kAsked, {1920, 1000}, {640, 480}},
      {"At100PercentEvenWhereItWouldNotFit", 1.0, kAsked, {600, 400}, {640, 480}},
      {"At125PercentThreeTimesWhereItFits", 1.25, kAsked, {1920, 1000}, {960, 720}},
      {"At125PercentOnA768LineLaptopTwice", 1.25, kAsked, {1366, 697}, {640, 480}},
      {"At150PercentThreeTimes", 1.5, kAsked, {1920, 1000}, {960, 720}},
      {"At150PercentExactlyTheRoom", 1.5, kAsked, {960, 720}, {960, 720}},
      {"At150PercentOneLineShortTwice", 1.5, kAsked, {960, 719}, {640, 480}},
      {"At175PercentFourTimesWhereItFits", 1.75, kAsked, {2560, 1380}, {1280, 960}},
      {"At175PercentOnA1080LineScreenThreeTimes", 1.75, kAsked, {1920, 930}, {960, 720}},
      {"At200PercentFourTimes", 2.0, kAsked, {3840, 2100}, {1280, 960}},
      {"At300PercentSixTimes", 3.0, kAsked, {3840, 2100}, {1920, 1440}},
      {"ANarrowRoomLowersItByWidth", 2.0, kAsked, {1000, 2000}, {960, 720}},
      {"NoRoomAtAllStillOnce", 1.5, kAsked, {200, 100}, {320, 240}},
      {"AskedOnceAt150PercentTwice", 1.5, {320, 240}, {1920, 1000}, {640, 480}},
      {"At110PercentStillTwice", 1.1, kAsked, {1920, 1000}, {640, 480}},
      {"AtATinyScaleStillOnce", 0.2, kAsked, {1920, 1000}, {320, 240}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const window_fit::Size area = window_fit::ClientArea(kScreen, c.asked, c.scale, c.room);
    EXPECT_EQ(area.width, c.area.width);
    EXPECT_EQ(area.height, c.area.height);
  }
}

// ScaleOfDpi is dpi / 96, so 120 / 96 = 1.25. A dpi of 0 gives 0, which ClientArea treats like 100
// %, as AnUnknownScaleAsAsked shows.
TEST(WindowFit, TheScaleOfADpiIsItsShareOf96) {
  EXPECT_DOUBLE_EQ(window_fit::ScaleOfDpi(96), 1.0);
  EXPECT_DOUBLE_EQ(window_fit::ScaleOfDpi(120), 1.25);
  EXPECT_DOUBLE_EQ(window_fit::ScaleOfDpi(144), 1.5);
  EXPECT_DOUBLE_EQ(window_fit::ScaleOfDpi(168), 1.75);
  EXPECT_DOUBLE_EQ(window_fit::ScaleOfDpi(0), 0.0);
}

}  // namespace
