// Keys pressed and released between two frames' reads, through the fake back
// end: each reader counts such a tap as held once, and the game acts on it.
#include <gtest/gtest.h>

#include <string>

#include "game/game_state.h"
#include "platform/platform.h"
#include "tests/test_support.h"

namespace {

// Z tapped between frame 0 and frame 1 and never held.
void TapZBeforeFrameOne(int frame, char keys[256]) {
  if (frame == 1) keys[kKeyZ] = fake::kTapped;
}

int ReadZ() {
  char keys[256] = {};
  ReadKeyboard(keys);
  return keys[kKeyZ];
}

// The game's own order: ReadKeyboard samples the frame, then IsKeyDown asks.
TEST(KeyTaps, ATapCountsAsHeldOnceForReadKeyboardAndOnceForIsKeyDown) {
  FreshGame();
  fake::SetKeys(TapZBeforeFrameOne);
  EXPECT_EQ(ReadZ(), 0) << "frame 0";
  EXPECT_EQ(IsKeyDown(kKeyZ), 0) << "frame 0";
  PresentFrame();
  EXPECT_EQ(ReadZ(), 1) << "frame 1";
  EXPECT_EQ(IsKeyDown(kKeyZ), 1) << "frame 1, after the read";
  EXPECT_EQ(IsKeyDown(kKeyZ), 0) << "asked again in frame 1";
  EXPECT_EQ(ReadZ(), 0) << "read again in frame 1";
  PresentFrame();
  EXPECT_EQ(ReadZ(), 0) << "frame 2";
  EXPECT_EQ(IsKeyDown(kKeyZ), 0) << "frame 2";
}

// Asked first, as the exit test before the first frame asks: the read still has its own.
TEST(KeyTaps, AFrameSampledTwiceCountsItsTapOnce) {
  FreshGame();
  fake::SetKeys([](int frame, char keys[256]) { keys[kKeyEscape] = frame == 0 ? fake::kTapped : 0; });
  // The exit test before the first frame samples frame 0; its ReadKeyboard samples it again.
  EXPECT_EQ(IsKeyDown(kKeyEscape), 1);
  char keys[256] = {};
  ReadKeyboard(keys);
  EXPECT_EQ(keys[kKeyEscape], 1);
  EXPECT_EQ(IsKeyDown(kKeyEscape), 0);
}

TEST(KeyTaps, AKeyHeldOverFramesIsHeldWhileScriptedAndNoLonger) {
  FreshGame();
  fake::SetKeys([](int frame, char keys[256]) { keys[kKeyZ] = frame < 2; });
  const int expected[] = {1, 1, 0, 0};
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    EXPECT_EQ(ReadZ(), expected[frame]);
    EXPECT_EQ(IsKeyDown(kKeyZ), expected[frame]);
    PresentFrame();
  }
}

// ---- The game on taps --------------------------------------------------------

TEST(KeyTaps, ASpaceTapOnTheTitleStartsPlayInTheFrameAfterIt) {
  GameState state = FreshGame();
  fake::CloseAfterFrames(100);
  fake::SetKeys([](int frame, char keys[256]) { keys[kKeySpace] = frame == 5 ? fake::kTapped : 0; });
  for (int frame = 0; frame < 5; ++frame) RunFrame(state);
  EXPECT_EQ(state.scene, Title) << "after frame 4";
  RunFrame(state);
  EXPECT_EQ(state.scene, Play) << "after frame 5";
}

TEST(KeyTaps, AZTapInPlayMakesThePlayerJump) {
  GameState state = FreshGame();
  state.scene = Play;
  fake::CloseAfterFrames(100);
  fake::SetKeys([](int frame, char keys[256]) { keys[kKeyZ] = frame == 3 ? fake::kTapped : 0; });
  for (int frame = 0; frame < 3; ++frame) RunFrame(state);
  EXPECT_FALSE(state.airborne);
  RunFrame(state);
  EXPECT_TRUE(state.airborne) << "frame 3 took the jump";
  RunFrame(state);
  EXPECT_LT(state.playerY, kGroundY) << "frame 4 shows it";
}

TEST(KeyTaps, AnEscTapEndsTheGameAtTheEndOfTheFrameAfterIt) {
  fake::Reset();
  fake::CloseAfterFrames(100);
  fake::SetKeys([](int frame, char keys[256]) { keys[kKeyEscape] = frame == 3 ? fake::kTapped : 0; });
  EXPECT_EQ(GameMain(), 0);
  // Frames 0..2 end with Esc up; frame 3 samples the tap, and its exit test ends the game.
  EXPECT_EQ(fake::FramesPresented(), 4);
}

}  // namespace
