// The wake margin on its own: what it settles at for runs of sleeps of a given lateness.
#include "platform/shared/wake_margin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Sleeps {
  int sleeps;
  std::int64_t late;  // microseconds past the time asked; negative: early
};

struct MarginCase {
  const char* name;
  std::vector<Sleeps> runs;
  std::int64_t least;  // the margin after them lies in [least, most]
  std::int64_t most;
};

TEST(WakeMargin, SettlesNearTheLatenessOfTheLastSleepsWithinItsBounds) {
  using namespace wake_margin;
  const MarginCase cases[] = {
      {"TheFirstGuessUntilEnoughSleepsAreSeen", {{kNeeded - 1, 200}}, kFirstGuess, kFirstGuess},
      {"SteadyLatenessSettlesJustAboveIt", {{300, 200}}, 200, 200 + kSpare},
      {"OneOutlierDoesNotMoveIt", {{300, 200}, {1, 5000}, {10, 200}}, 200, 200 + kSpare},
      {"OneOutlierEarlyOnDoesNotMoveItEither", {{kNeeded, 200}, {1, 5000}, {kNeeded, 200}}, 200, 200 + kSpare},
      {"ASlowerMachineRaisesIt", {{300, 200}, {10, 900}}, 900, 900 + kSpare},
      {"ManyOutliersPassOutOfMemory", {{300, 200}, {20, 5000}, {kRemembered, 200}}, 200, 200 + kSpare},
      {"WakingOnTimeLeavesOnlyTheSpare", {{300, 0}}, kSpare, kSpare},
      {"AnEarlyWakeCountsAsOnTime", {{300, -400}}, kSpare, kSpare},
      {"NeverAboveTheMost", {{300, 50000}}, kMost, kMost},
  };
  for (const MarginCase& c : cases) {
    SCOPED_TRACE(c.name);
    Forget();
    for (const Sleeps& run : c.runs) {
      for (int i = 0; i < run.sleeps; ++i) Record(15000, 15000 + run.late);
    }
    EXPECT_GE(Current(), c.least);
    EXPECT_LE(Current(), c.most);
  }
}

TEST(WakeMargin, ForgetGoesBackToTheFirstGuess) {
  using namespace wake_margin;
  for (int i = 0; i < 300; ++i) Record(15000, 15200);
  Forget();
  EXPECT_EQ(Current(), kFirstGuess);
}

}  // namespace
