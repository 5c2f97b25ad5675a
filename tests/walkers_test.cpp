// Walker movement, wrapping, speeds, growth of the crowd and the hit test.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "game/game_state.h"
#include "tests/test_support.h"

namespace {

// Player out of reach in the air unless a test puts it elsewhere.
GameState QuietGame(std::uint32_t seed = 1) {
  GameState state = FreshGame(seed);
  state.playerY = 100.0;
  return state;
}

// The speeds RandomUpTo(3) gives for a seed, computed the way the game must.
double ExpectedSpeed(std::mt19937& generator) {
  // Widened to 64 bits so u * 4 cannot overflow: u = 0x80000000 gives (2^33 >> 32) + 1 = 3, and 3
  // / 1.8 = 1.666…; the four results run from 1/1.8 to 4/1.8.
  const std::uint64_t u = generator();
  return static_cast<double>(((u * 4) >> 32) + 1) / 1.8;
}

// Slot 0 adds its speed and slot 1 subtracts it; both draws use y 160 and the same 32x48 cell, and
// differ only in the last argument, 0 for slot 0 and 1 for slot 1.
TEST(Walkers, EvenSlotsWalkRightAndOddSlotsLeftMirrored) {
  GameState state = QuietGame();
  state.walkerCount = 2;
  state.walkers[0] = {100.0, 1.5};
  state.walkers[1] = {200.0, 0.5};
  state.walkerImage = 7;
  state.sceneFrames = 17;  // cell 32 * ((17 / 8) % 4) = 64
  StepWalkers(state);
  EXPECT_EQ(state.walkers[0].x, 101.5);
  EXPECT_EQ(state.walkers[1].x, 199.5);
  EXPECT_EQ(CallsStartingWith("DrawImageRect"), (std::vector<std::string>{"DrawImageRect(101,160,64,0,32,48,7,1,0)",
                                                                          "DrawImageRect(199,160,64,0,32,48,7,1,1)"}));
}

TEST(Walkers, PositionsTruncateTowardZeroWhenDrawn) {
  GameState state = QuietGame();
  state.walkers[0] = {-1.5, 0.25};  // moves to -1.25, drawn at -1, not -2
  StepWalkers(state);
  // No walkerImage is set here, so the call carries -1, and sceneFrames 0 picks cell 0.
  EXPECT_EQ(CallsStartingWith("DrawImageRect").at(0), "DrawImageRect(-1,160,0,0,32,48,-1,1,0)");
}

// One walker's x before and after a single step; wraps says whether that step must also give it a
// new speed.
struct WrapCase {
  const char* name;
  int slot;
  double xBefore;
  double speed;
  bool wraps;
  double xAfter;
};
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class Wrapping : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrapping, OnlyBeyondMinus60And332) {
  const WrapCase& c = GetParam();
  GameState state = QuietGame(5);
  state.walkerCount = c.slot + 1;
  // The lower slots stand still at 100, so they neither wrap nor take random numbers, and the
  // seeded generator's first value goes to the walker under test.
  for (int slot = 0; slot < c.slot; ++slot) state.walkers[slot] = {100.0, 0.0};
  state.walkers[c.slot] = {c.xBefore, c.speed};
  StepWalkers(state);
  EXPECT_EQ(state.walkers[c.slot].x, c.xAfter);
  // Seeded like the game, so its first value is the one the wrap took.
  std::mt19937 generator(5);
  EXPECT_EQ(state.walkers[c.slot].speed, c.wraps ? ExpectedSpeed(generator) : c.speed);
  // A walker that has just wrapped is drawn at its new place.
  const std::string drawn = CallsStartingWith("DrawImageRect").back();
  // "DrawImageRect(" is 14 characters, so cutting at the next comma keeps only the x field, for
  // example "DrawImageRect(320".
  EXPECT_EQ(drawn.substr(0, drawn.find(',', 14)), "DrawImageRect(" + std::to_string(static_cast<int>(c.xAfter)));
}

// Odd slots go left and even slots go right: -59 - 1 lands exactly on -60 and stays, while -60 - 1
// = -61 wraps; 331 + 1 = 332 stays, while 332 + 0.5 wraps.
INSTANTIATE_TEST_SUITE_P(Walkers, Wrapping,
                         ::testing::Values(WrapCase{"LeftExactlyAtMinus60Stays", 1, -59.0, 1.0, false, -60.0},
                                           WrapCase{"LeftBeyondMinus60EntersAt320", 1, -60.0, 1.0, true, 320.0},
                                           WrapCase{"RightExactlyAt332Stays", 0, 331.0, 1.0, false, 332.0},
                                           WrapCase{"RightBeyond332EntersAtMinus32", 0, 332.0, 0.5, true, -32.0},
                                           // both rules are tested after every move, whichever way the walker goes
                                           WrapCase{"RightGoingBeyondMinus60", 2, -100.0, 1.0, true, 320.0},
                                           WrapCase{"LeftGoingBeyond332", 3, 400.0, 1.0, true, -32.0}),
                         [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST(Walkers, NewSpeedsAreTheFourValuesFromRandomUpTo) {
  GameState state = QuietGame(42);
  std::mt19937 generator(42);
  state.walkers[0] = {332.0, 1.0};
  int seen[4] = {};
  for (int wrap = 0; wrap < 200; ++wrap) {
    // Put back past the edge on each pass, so every step wraps and draws a fresh speed, whatever
    // the last speed was.
    state.walkers[0].x = 332.5;
    StepWalkers(state);
    const double expected = ExpectedSpeed(generator);
    ASSERT_EQ(state.walkers[0].speed, expected) << "wrap " << wrap;
    // k / 1.8 for k = 1..4, as the doubles the division yields; they are compared exactly.
    const double values[] = {0.5555555555555556, 1.1111111111111112, 1.6666666666666665, 2.2222222222222223};
    int index = 0;
    while (index < 4 && values[index] != expected) ++index;
    ASSERT_LT(index, 4) << expected;
    ++seen[index];
  }
  // Over 200 draws about 50 are expected on each value; more than 20 on each shows that none is
  // skipped.
  for (int count : seen) EXPECT_GT(count, 20);
}

TEST(Walkers, AnOddSlotSpends29FramesOffScreenBeforeEnteringFromTheRight) {
  GameState state = QuietGame();
  state.walkerCount = 2;
  state.walkers[0] = {100.0, 0.0};
  // Slot 1 starts at -32 going left at speed 1: 28 steps bring it to -60, which is not yet beyond,
  // and the 29th step to -61 wraps it. Slot 0 is held still.
  for (int frame = 1; frame <= 28; ++frame) StepWalkers(state);
  EXPECT_EQ(state.walkers[1].x, -60.0);
  StepWalkers(state);
  EXPECT_EQ(state.walkers[1].x, 320.0);
}

TEST(Walkers, AnEvenSlotWrapsFirstAfter365Frames) {
  GameState state = QuietGame();
  // Slot 0 goes from -32 at speed 1 and reaches 332 after 364 steps, still inside; step 365 takes
  // it to 333 and wraps it to -32.
  for (int frame = 1; frame <= 364; ++frame) StepWalkers(state);
  EXPECT_EQ(state.walkers[0].x, 332.0);
  StepWalkers(state);
  EXPECT_EQ(state.walkers[0].x, -32.0);
}

// gazeFrames going into one step, with the walker count before and after it.
struct GrowthCase {
  std::int32_t gazeFrames;
  std::int32_t countBefore;
  std::int32_t countAfter;
};
void PrintTo(const GrowthCase& c, std::ostream* os) { *os << "gaze " << c.gazeFrames << ", count " << c.countBefore; }

class Growth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(Growth, TheCrowdFollowsTheGazeTable) {
  const GrowthCase& c = GetParam();
  GameState state = QuietGame();
  state.gazeFrames = c.gazeFrames;
  state.walkerCount = c.countBefore;
  StepWalkers(state);
  EXPECT_EQ(state.walkerCount, c.countAfter);
  // Every slot active by the end of the frame was moved and drawn in it.
  EXPECT_EQ(CountCalls("DrawImageRect"), c.countAfter);
}

// Each bound is tried one past it: 300 keeps one walker and 301 adds a second; 1000 and 11000 add
// nothing; 5399 shows nothing is added between 5001 and 7001; 99999 stays at eight.
INSTANTIATE_TEST_SUITE_P(
    Walkers, Growth,
    ::testing::Values(GrowthCase{300, 1, 1}, GrowthCase{301, 1, 2}, GrowthCase{1000, 2, 2}, GrowthCase{1001, 2, 3},
                      GrowthCase{3001, 3, 4}, GrowthCase{5001, 4, 5}, GrowthCase{5399, 5, 5}, GrowthCase{7001, 5, 6},
                      GrowthCase{9001, 6, 7}, GrowthCase{11000, 7, 7}, GrowthCase{11001, 7, 8}, GrowthCase{99999, 8, 8},
                      // one step a pass, but the bound is read anew, so a long gaze fills the slots in one frame
                      GrowthCase{12000, 1, 8}));

TEST(Walkers, ANewSlotStartsAtMinus32WithSpeedOne) {
  GameState state = QuietGame();
  state.gazeFrames = 301;
  StepWalkers(state);
  // The added odd slot moves in the frame it is added, so -32 becomes -33.
  EXPECT_EQ(state.walkers[1].x, -33.0);
  EXPECT_EQ(state.walkers[1].speed, 1.0);
  EXPECT_EQ(state.walkers[2].x, -32.0) << "inactive slots are not touched";
}

// walkerXAfterMove is where slot 0 stands when the hit test runs, one step after it is placed.
struct HitCase {
  const char* name;
  double playerX;
  double playerY;
  double walkerXAfterMove;
  bool caught;
};
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class HitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitTest, ATouchIsCloserThan20PixelsBetweenCorners) {
  const HitCase& c = GetParam();
  GameState state = FreshGame();
  state.playerX = c.playerX;
  state.playerY = c.playerY;
  // Placed one to the left at speed 1; slot 0 walks right, so the hit test sees the moved
  // position.
  state.walkers[0] = {c.walkerXAfterMove - 1.0, 1.0};
  StepWalkers(state);
  EXPECT_EQ(state.caught, c.caught);
}

// Walkers stand at y 160. Twenty across is no touch, and so is 12 across with 16 down, since
// sqrt(144 + 256) = 20. A player at y 140 is 20 above and never touched; at 141.2 the gap is only
// 18.8.
INSTANTIATE_TEST_SUITE_P(Walkers, HitTest,
                         ::testing::Values(HitCase{"Exactly20AcrossIsNoTouch", 100.0, 160.0, 120.0, false},
                                           HitCase{"JustUnder20Across", 100.0, 160.0, 119.9, true},
                                           HitCase{"Exactly20DiagonalIsNoTouch", 100.0, 144.0, 112.0, false},
                                           HitCase{"JustInsideDiagonal", 100.0, 144.0, 111.9, true},
                                           HitCase{"SamePlace", 50.0, 160.0, 50.0, true},
                                           HitCase{"HighInTheAirNeverTouched", 100.0, 140.0, 100.0, false},
                                           HitCase{"LowInTheAirStillTouched", 100.0, 141.2, 100.0, true}),
                         [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

TEST(Walkers, AfterATouchTheRestOfTheFrameStillRuns) {
  GameState state = FreshGame();
  state.walkerCount = 3;
  state.walkers[0] = {143.0, 1.0};  // touches
  state.walkers[1] = {300.0, 1.0};
  state.walkers[2] = {10.0, 2.0};
  // caught is set, yet the other walkers still move and all three are drawn: slot 1 goes left from
  // 300 to 299, and slot 2 goes right by 2.
  StepWalkers(state);
  EXPECT_TRUE(state.caught);
  EXPECT_EQ(state.walkers[1].x, 299.0);
  EXPECT_EQ(state.walkers[2].x, 12.0);
  EXPECT_EQ(CountCalls("DrawImageRect"), 3);
  // Moved far off; the second step must leave caught set.
  state.walkers[0].x = 0.0;
  StepWalkers(state);
  EXPECT_TRUE(state.caught) << "a touch is never taken back";
}

}  // namespace
