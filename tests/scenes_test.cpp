// The title rules, the scene changes, the TIME line and the end screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/texts.h"
#include "platform/platform.h"
#include "platform/shared/debug_layer.h"
#include "tests/test_support.h"

namespace {

// Drives the game's scenes through RunScene, RunFrame or GameMain against a fake platform that
// records each call as a string, then checks the recorded calls, the debug layer's text and the
// drawn pixels. TextCall builds the exact string the fake records for a DrawTextAt call, so a text
// can be counted at a given place. fake::SetKeys hands its callback the frame index and the keys
// array to fill, and the parameterised suites name each case by its name field.
std::string TextCall(int x, int y, const char* text) {
  return "DrawTextAt(" + std::to_string(x) + "," + std::to_string(y) + ",\"" + text + "\",0xFFFFFFFF)";
}

struct TitleCase {
  const char* name;
  // The scene's frame count on entry: 0 is the title's first frame.
  std::uint32_t sceneFrames;
  // Written straight into state.keys; any nonzero value counts as pressed.
  char leftShift;
  char rightShift;
  std::int32_t scoreAttackBefore;
  std::int32_t scoreAttackAfter;
};
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class TitleRule : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleRule, ScoreAttackAndTheLineAt140FollowTheShiftKeys) {
  const TitleCase& c = GetParam();
  GameState state = FreshGame();
  state.sceneFrames = c.sceneFrames;
  state.scoreAttack = c.scoreAttackBefore;
  state.keys[kKeyLeftShift] = c.leftShift;
  state.keys[kKeyRightShift] = c.rightShift;
  RunScene(state);
  EXPECT_EQ(state.scoreAttack, c.scoreAttackAfter);
  // The line at y 140 is the score-attack text at x 30 once it is on, else the goal text at x 60,
  // among six DrawTextAt calls per title frame.
  const std::string line140 = c.scoreAttackAfter ? TextCall(30, 140, kTitleScoreAttack) : TextCall(60, 140, kTitleGoal);
  EXPECT_EQ(CountCalls(line140), 1);
  EXPECT_EQ(CallsStartingWith("DrawTextAt").size(), 6u);
}

// Left shift turns score attack on only when sceneFrames is 0; right shift does at any count, even
// 250. Once on, it stays on with no shift held.
INSTANTIATE_TEST_SUITE_P(Title, TitleRule,
                         ::testing::Values(TitleCase{"NoShift", 0, 0, 0, 0, 0},
                                           TitleCase{"LeftShiftInTheFirstFrame", 0, 1, 0, 0, 1},
                                           TitleCase{"LeftShiftAnyNonzeroValue", 0, static_cast<char>(0x80), 0, 0, 1},
                                           TitleCase{"LeftShiftLater", 1, 1, 0, 0, 0},
                                           TitleCase{"RightShiftInTheFirstFrame", 0, 0, 1, 0, 1},
                                           TitleCase{"RightShiftLater", 250, 0, 1, 0, 1},
                                           TitleCase{"RightShiftAnyNonzeroValue", 7, 0, 2, 0, 1},
                                           TitleCase{"NothingSwitchesItOff", 9, 0, 0, 1, 1}),
                         [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

// Where each text goes is the title's screenshot's (tests/replays).
TEST(Title, StaysWithoutSpaceAndStartsNoMusic) {
  GameState state = FreshGame();
  for (int frame = 0; frame < 3; ++frame) RunScene(state);
  EXPECT_EQ(state.scene, Title);
  EXPECT_EQ(CountCalls("pxtone_"), 0);
}

TEST(Title, SpaceStartsPlayAndTheMusicInOrder) {
  GameState state = FreshGame();
  state.sceneFrames = 40;
  fake::SetKeys([](int, char keys[256]) { keys[kKeySpace] = 1; });
  RunScene(state);
  EXPECT_EQ(state.scene, Play);
  EXPECT_EQ(state.sceneFrames, 0u);
  // Space is queried first, then the tune's loop, load and start follow as the last four recorded
  // calls. Leaving the title resets sceneFrames to 0.
  const std::vector<std::string> expected = {
      "IsKeyDown(0x39)",
      "pxtone_Tune_SetLoop(1)",
      "pxtone_Tune_Load(null,null,\"bgm.ptcop\")",
      "pxtone_Tune_Start(0,0,0.6)",
  };
  const std::vector<std::string>& calls = fake::Calls();
  ASSERT_GE(calls.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()), expected);
}

TEST(Title, SpaceIsAskedOfTheKeyboardNotTheKeysArray) {
  GameState state = FreshGame();
  state.keys[kKeySpace] = 1;  // stale array entry, key not actually held
  // The title stays, so Space is asked through IsKeyDown, as the test above records, and not read
  // from state.keys.
  RunScene(state);
  EXPECT_EQ(state.scene, Title);
}

TEST(Title, SpaceHeldAtStartShowsTheTitleOnceThenPlay) {
  fake::Reset();
  // Two frames: the title with Space held, then play. So the title name is drawn once and the tune
  // is started once.
  fake::CloseAfterFrames(2);
  fake::SetKeys([](int, char keys[256]) { keys[kKeySpace] = 1; });
  GameMain();
  EXPECT_EQ(CountCalls(TextCall(110, 40, kTitleName)), 1);
  // The second frame is play: the background is drawn at the origin.
  EXPECT_EQ(CountCalls("DrawImageRect(0,0,0,0,320,240,"), 1);
  EXPECT_EQ(CountCalls("pxtone_Tune_Start"), 1);
}

TEST(Play, TheFirstPlayFrameSeesSceneFramesOne) {
  GameState state = FreshGame();
  fake::CloseAfterFrames(100);
  fake::SetKeys([](int frame, char keys[256]) {
    keys[kKeySpace] = frame == 0;
    keys[kKeyRight] = frame > 0;
  });
  // Space leaves the title and resets sceneFrames to 0; RunFrame then leaves it at 1.
  RunFrame(state);  // the title, left by Space
  ASSERT_EQ(state.scene, Play);
  EXPECT_EQ(state.sceneFrames, 1u);
  for (int frame = 1; frame <= 8; ++frame) RunFrame(state);
  // Play frame k sees sceneFrames k, so the player walking right from 144 shows
  // the first walk cell up to play frame 7 (at x 154.5) and the second, 32 * ((8 / 8) % 4),
  // in play frame 8 (at x 156).
  EXPECT_EQ(CountCalls("DrawImageRect(154,160,0,0,32,48,"), 1);
  EXPECT_EQ(CountCalls("DrawImageRect(156,160,32,0,32,48,"), 1);
  EXPECT_EQ(state.sceneFrames, 9u);
}

struct TimeCase {
  std::int32_t gazeFrames;
  const char* line;
};
void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.gazeFrames; }

class TimeLine : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeLine, PrintsSecondsAndTheFramesOfTheSecondUnderWay) {
  GameState state = FreshGame();
  state.scene = Play;
  state.scoreAttack = 1;
  state.gazeFrames = GetParam().gazeFrames;
  // Far away and still, so no touch ends the scene, and score attack 1 keeps the goal from ending
  // it, so the TIME line is printed.
  state.walkers[0].x = 400;  // far from the player
  state.walkers[0].speed = 0;
  RunScene(state);
  EXPECT_STREQ(debug_layer::Text(), GetParam().line);
}

// Whole seconds (gazeFrames / 60), a dot, then the leftover frames unpadded: 61 gives "1.1", 605
// gives 10 and 5, and 11000 gives 183 and 20.
INSTANTIATE_TEST_SUITE_P(Play, TimeLine,
                         ::testing::Values(TimeCase{0, "TIME : 0.0"}, TimeCase{59, "TIME : 0.59"},
                                           TimeCase{60, "TIME : 1.0"}, TimeCase{61, "TIME : 1.1"},
                                           TimeCase{605, "TIME : 10.5"}, TimeCase{5399, "TIME : 89.59"},
                                           TimeCase{11000, "TIME : 183.20"}));

struct OutcomeCase {
  const char* name;
  std::int32_t scoreAttack;
  std::int32_t gazeFrames;
  bool touch;
  Scene next;
  bool timeLine;
};
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class Outcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(Outcome, TouchWinsOverTheGoalAndScoreAttackHasNoGoal) {
  const OutcomeCase& c = GetParam();
  GameState state = FreshGame();
  state.scene = Play;
  state.sceneFrames = 77;
  state.scoreAttack = c.scoreAttack;
  state.gazeFrames = c.gazeFrames;
  state.walkerCount = 5;
  for (Walker& walker : state.walkers) walker = {400.0, 0.0};
  // For a touch, the first walker is moved to x 144, where the walk test's player starts.
  if (c.touch) state.walkers[0] = {144.0, 0.0};
  RunScene(state);
  EXPECT_EQ(state.scene, c.next);
  // Staying in play keeps sceneFrames at 77 and prints the TIME line; any change of scene resets
  // sceneFrames to 0 and prints nothing.
  EXPECT_EQ(state.sceneFrames, c.next == Play ? 77u : 0u);
  EXPECT_EQ(CountCalls("DebugPrint"), c.timeLine ? 1 : 0);
}

// Without score attack, play ends at 5400 gaze frames (89.59 is the last TIME shown), yet a touch
// at 5400 still means GameOver. In score attack, 5400 goes on.
INSTANTIATE_TEST_SUITE_P(Play, Outcome,
                         ::testing::Values(OutcomeCase{"BeforeTheGoal", 0, 5399, false, Play, true},
                                           OutcomeCase{"GoalReached", 0, 5400, false, Clear, false},
                                           OutcomeCase{"PastTheGoal", 0, 6000, false, Clear, false},
                                           OutcomeCase{"TouchAtTheGoal", 0, 5400, true, GameOver, false},
                                           OutcomeCase{"Touch", 0, 10, true, GameOver, false},
                                           OutcomeCase{"ScoreAttackPastTheGoal", 1, 5400, false, Play, true},
                                           OutcomeCase{"ScoreAttackTouch", 1, 9000, true, GameOver, false}),
                         [](const ::testing::TestParamInfo<OutcomeCase>& info) {
                           return std::string(info.param.name);
                         });

// The background lies under the player, and a walker crossing the player
// covers it, as the sprites' pixels show on the screen.
TEST(Play, TheWalkersCoverThePlayerAndBothTheBackground) {
  GameState state = FreshGame();
  constexpr std::uint32_t kSky = 0xFF0000FFu, kPlayer = 0xFF00FF00u, kWalker = 0xFFFF0000u;
  state.backImage = SolidImage(320, 240, kSky, false);
  state.playerImage = SolidImage(128, 96, kPlayer, false);
  state.walkerImage = SolidImage(128, 96, kWalker, false);
  state.scene = Play;
  state.playerX = 100;
  state.walkers[0].x = 110;  // still: crossing the player's right part
  state.walkers[0].speed = 0;
  RunScene(state);
  // Cells are 32 by 48, so the player spans x 100 to 131 and the walker 110 to 141. At this row
  // inside both, x 104 is player only, x 120 is the walker on top, and x 50 and 200 are sky.
  const int y = static_cast<int>(state.playerY) + 24;
  EXPECT_EQ(PixelAt(50, y), kSky);
  EXPECT_EQ(PixelAt(104, y), kPlayer) << "the player's left part, which no walker covers";
  EXPECT_EQ(PixelAt(120, y), kWalker) << "where the walker crosses the player";
  EXPECT_EQ(PixelAt(200, y), kSky);
}

// Its texts and where they go are the clear screen's screenshot's (tests/replays).
TEST(EndScreens, ClearStaysWithNoPictureAndNoTime) {
  GameState state = FreshGame();
  state.scene = Clear;
  state.scoreAttack = 0;
  state.gazeFrames = 5400;
  // Space held for three frames does not leave Clear.
  fake::SetKeys([](int, char keys[256]) { keys[kKeySpace] = 1; });
  for (int frame = 0; frame < 3; ++frame) RunScene(state);
  EXPECT_EQ(CountCalls("DrawImageRect"), 0);
  EXPECT_STREQ(debug_layer::Text(), "");
  EXPECT_EQ(state.scene, Clear) << "no way back from the end screen";
}

TEST(EndScreens, GameOverShowsTheFinalTimeInScoreAttackOnly) {
  for (std::int32_t scoreAttack : {0, 1}) {
    GameState state = FreshGame();
    state.scene = GameOver;
    state.scoreAttack = scoreAttack;
    // 187 × 60 = 11220, so 11234 frames show as 187 seconds and 14 frames, only when scoreAttack
    // is 1. Both modes draw the same two texts.
    state.gazeFrames = 11234;
    fake::SetKeys([](int, char keys[256]) { keys[kKeySpace] = 1; });
    RunScene(state);
    const std::vector<std::string> expected = {TextCall(120, 120, kGameOver), TextCall(80, 180, kPressEscToExit)};
    EXPECT_EQ(CallsStartingWith("DrawTextAt"), expected);
    EXPECT_STREQ(debug_layer::Text(), scoreAttack ? "TIME : 187.14" : "");
    EXPECT_EQ(state.scene, GameOver) << "no way back from the end screen";
  }
}

}  // namespace
