// Walking, jumping and looking up.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "game/game_state.h"
#include "tests/test_support.h"

namespace {

// The player's own draw call of the frame: the last DrawImageRect recorded.
std::string LastDraw() {
  // Returns an empty string when the frame recorded no draw, so a comparison fails cleanly instead
  // of reading past an empty list.
  const auto draws = CallsStartingWith("DrawImageRect");
  return draws.empty() ? "" : draws.back();
}

// In the tests below, the cell at (0,48) is standing, (32,48) is looking up, (n*32,0) is walking
// and (32,0) is in the air; x and y are truncated toward zero by the caller.
std::string PlayerDraw(int x, int y, int cellLeft, int cellTop, bool mirrored) {
  return "DrawImageRect(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(cellLeft) + "," +
         std::to_string(cellTop) + ",32,48,-1,1," + (mirrored ? "1" : "0") + ")";
}

// Clears every key first, so keys from an earlier Hold don't stay down; held keys are set to
// exactly 1, the only value that counts.
void Hold(GameState& state, std::initializer_list<int> held) {
  std::fill(std::begin(state.keys), std::end(state.keys), 0);
  for (int key : held) state.keys[key] = 1;
}

// Up wins over Z and both arrows: the frame counts as a gaze, with no step and no jump.
TEST(Player, LookingUpTakesTheWholeFrame) {
  GameState state = FreshGame();
  Hold(state, {kKeyUp, kKeyZ, kKeyRight, kKeyLeft});
  StepPlayer(state);
  EXPECT_EQ(state.gazeFrames, 1);
  EXPECT_EQ(state.playerX, 144.0);
  EXPECT_FALSE(state.airborne);
  EXPECT_EQ(LastDraw(), PlayerDraw(144, 160, 32, 48, false));
}

// The one left step takes x from 144 to 142.5, drawn at 142.
TEST(Player, LookingUpKeepsTheFacingOfTheLastWalk) {
  GameState state = FreshGame();
  Hold(state, {kKeyLeft});
  StepPlayer(state);
  Hold(state, {kKeyUp});
  StepPlayer(state);
  EXPECT_EQ(LastDraw(), PlayerDraw(142, 160, 32, 48, true));
}

// 0x80 and 2 are non-zero but not 1, so neither key acts and the standing cell shows.
TEST(Player, KeysCountOnlyWhenTheirEntryIsOne) {
  GameState state = FreshGame();
  state.keys[kKeyUp] = static_cast<char>(0x80);
  state.keys[kKeyRight] = 2;
  StepPlayer(state);
  EXPECT_EQ(state.gazeFrames, 0);
  EXPECT_EQ(state.playerX, 144.0);
  EXPECT_EQ(LastDraw(), PlayerDraw(144, 160, 0, 48, false));
}

// The cases fit cellLeft = (sceneFrames / 8) % 4 * 32: 23 gives 2 * 32 = 64, and 32 and 100 wrap
// to 0. The step to 145.5 is drawn at 145.
TEST(Player, WalkCellFollowsSceneFrames) {
  struct Case {
    std::uint32_t sceneFrames;
    int cellLeft;
  };
  for (const Case& c : {Case{0, 0}, Case{7, 0}, Case{8, 32}, Case{23, 64}, Case{31, 96}, Case{32, 0}, Case{100, 0}}) {
    GameState state = FreshGame();
    state.sceneFrames = c.sceneFrames;
    Hold(state, {kKeyRight});
    StepPlayer(state);
    EXPECT_EQ(LastDraw(), PlayerDraw(145, 160, c.cellLeft, 0, false)) << "sceneFrames " << c.sceneFrames;
  }
}

// At 1.5 per frame, the walk from 144 to 288 takes 96 frames and the walk back to 0 takes 192, so
// 200 and 400 frames are enough to reach each bound.
TEST(Player, WalksOnAGridAndStopsExactlyAtBothBounds) {
  GameState state = FreshGame();
  Hold(state, {kKeyRight});
  for (int i = 0; i < 200; ++i) StepPlayer(state);
  EXPECT_EQ(state.playerX, 288.0);
  Hold(state, {kKeyLeft});
  for (int i = 0; i < 400; ++i) StepPlayer(state);
  EXPECT_EQ(state.playerX, 0.0);
  // At 0 with Left held the player stands, still facing left.
  EXPECT_EQ(LastDraw(), PlayerDraw(0, 160, 0, 48, true));
  EXPECT_TRUE(state.facingLeft);
}

// With both keys held at 288, the position swings between 286.5 and 288 each frame, and the facing
// flips with it.
TEST(Player, RightAndLeftTogetherAtTheRightBoundAlternate) {
  GameState state = FreshGame();
  state.playerX = 288.0;
  Hold(state, {kKeyRight, kKeyLeft});
  const double expectedX[] = {286.5, 288.0, 286.5, 288.0};
  const bool expectedLeft[] = {true, false, true, false};
  for (int i = 0; i < 4; ++i) {
    StepPlayer(state);
    EXPECT_EQ(state.playerX, expectedX[i]) << "frame " << i;
    EXPECT_EQ(state.facingLeft, expectedLeft[i]) << "frame " << i;
  }
}

TEST(Player, TheJumpInNumbers) {
  GameState state = FreshGame();
  Hold(state, {kKeyZ});
  StepPlayer(state);
  // The take-off frame keeps its standing cell and does not move up yet.
  EXPECT_TRUE(state.airborne);
  EXPECT_EQ(state.playerY, 160.0);
  EXPECT_EQ(state.playerVY, -5.0);
  EXPECT_EQ(LastDraw(), PlayerDraw(144, 160, 0, 48, false));

  // The numbers fit y moving by the velocity before 0.2 is added to the velocity: after n frames y
  // = 160 - 5n + 0.1n(n-1), which gives 141.2 at frames 4 and 47, 95 at 25 and 26, and 160 at 51.
  Hold(state, {});
  double lowestY = 160.0;
  int landedIn = 0;
  for (int frame = 1; frame <= 60 && landedIn == 0; ++frame) {
    StepPlayer(state);
    // The landing frame is checked here too, and it still shows the air cell.
    EXPECT_EQ(LastDraw(), PlayerDraw(144, static_cast<int>(state.playerY), 32, 0, false))
        << "frame " << frame << " shows the cell in the air";
    lowestY = std::min(lowestY, state.playerY);
    if (frame == 4 || frame == 47) {
      EXPECT_NEAR(state.playerY, 141.2, 1e-9) << "frame " << frame;
    }
    if (frame >= 5 && frame <= 46) {
      EXPECT_LT(state.playerY, 140.0) << "frame " << frame;
    }
    if (frame == 25 || frame == 26) {
      EXPECT_NEAR(state.playerY, 95.0, 1e-9) << "frame " << frame;
    }
    if (!state.airborne) landedIn = frame;
  }
  EXPECT_EQ(landedIn, 51);
  EXPECT_EQ(state.playerY, 160.0);
  EXPECT_EQ(state.playerVY, 0.0);
  EXPECT_NEAR(lowestY, 95.0, 1e-9);
}

TEST(Player, HeldZJumpsAgainTheFrameAfterEachLanding) {
  GameState state = FreshGame();
  Hold(state, {kKeyZ});
  int takeOffs = 0;
  bool wasAirborne = false;
  // 104 frames include the second take-off at frame 52 but stop before a third, which would come
  // at frame 104.
  for (int frame = 0; frame < 104; ++frame) {
    StepPlayer(state);
    if (state.airborne && !wasAirborne) ++takeOffs;
    wasAirborne = state.airborne;
  }
  // Take-offs in frames 0 and 52: the landing frame 51 does not test Z.
  EXPECT_EQ(takeOffs, 2);
}

TEST(Player, UpInTheAirDoesNothingUntilTheFrameAfterLanding) {
  GameState state = FreshGame();
  Hold(state, {kKeyZ});
  StepPlayer(state);
  Hold(state, {kKeyUp, kKeyRight});
  for (int frame = 1; frame <= 51; ++frame) StepPlayer(state);
  EXPECT_EQ(state.gazeFrames, 0);
  EXPECT_FALSE(state.airborne);
  // 51 steps of 1.5 from 144 give 220.5, which is still short of the bound at 288.
  EXPECT_DOUBLE_EQ(state.playerX, 144.0 + 51 * 1.5) << "walks in the air at ground speed";
  StepPlayer(state);
  EXPECT_EQ(state.gazeFrames, 1);
}

}  // namespace
