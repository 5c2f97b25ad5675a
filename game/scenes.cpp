// The four scenes and the moves between them. Title -> Play once, Play -> Clear
// or GameOver once; the end screens stay until the player quits with Esc.
#include "game/game_state.h"
#include "game/texts.h"
#include "music/pxtone.h"
#include "platform/platform.h"

namespace {

constexpr std::int32_t kGoalGazeFrames = 5400;  // 90 seconds at 60 frames a second

void DrawWhiteText(int x, int y, const char* text) { DrawTextAt(x, y, text, MakeColor(255, 255, 255)); }

// Seconds, then the frames (0..59) of the second under way: a count, not a fraction.
void PrintTimeLine(const GameState& state) { DebugPrint(kTimeFormat, state.gazeFrames / 60, state.gazeFrames % 60); }

void ChangeScene(GameState& state, Scene next) {
  state.sceneFrames = 0;
  state.scene = next;
}

void StartMusic() {
  pxtone_Tune_SetLoop(1);
  pxtone_Tune_Load(nullptr, nullptr, "bgm.ptcop");
  pxtone_Tune_Start(0, 0, 0.6f);
}

void RunTitle(GameState& state) {
  // Left Shift counts only when held in the very first frame of the run; Right
  // Shift in any title frame. Nothing switches score attack off again.
  if ((state.sceneFrames == 0 && state.keys[kKeyLeftShift] != 0) || state.keys[kKeyRightShift] != 0) {
    state.scoreAttack = 1;
  }
  DrawWhiteText(110, 40, kTitleName);
  DrawWhiteText(60, 80, kTitleJump);
  DrawWhiteText(60, 100, kTitleLookUp);
  DrawWhiteText(60, 120, kTitleLookUpOnly);
  if (state.scoreAttack == 0) {
    DrawWhiteText(60, 140, kTitleGoal);
  } else {
    DrawWhiteText(30, 140, kTitleScoreAttack);
  }
  DrawWhiteText(100, 180, kTitlePressSpace);

  // Space is asked of the keyboard directly; this frame still shows the title.
  if (IsKeyDown(kKeySpace) != 0) {
    ChangeScene(state, Play);
    StartMusic();
  }
}

void RunPlay(GameState& state) {
  DrawImageRect(0, 0, 0, 0, 320, 240, state.backImage, 1, 0);
  StepPlayer(state);
  StepWalkers(state);

  // A touch wins over the goal when both come in the same frame.
  if (state.caught) {
    ChangeScene(state, GameOver);
  } else if (state.scoreAttack == 0 && state.gazeFrames >= kGoalGazeFrames) {
    ChangeScene(state, Clear);
  } else {
    PrintTimeLine(state);
  }
}

void RunClear() {
  DrawWhiteText(120, 120, kClearTheEnd);
  DrawWhiteText(80, 60, kClearCongratulations);
  DrawWhiteText(80, 180, kPressEscToExit);
}

void RunGameOver(const GameState& state) {
  // In score attack the final count is the score, so it stays on screen.
  if (state.scoreAttack == 1) {
    PrintTimeLine(state);
  }
  DrawWhiteText(120, 120, kGameOver);
  DrawWhiteText(80, 180, kPressEscToExit);
}

}  // namespace

void RunScene(GameState& state) {
  switch (state.scene) {
    case Title: RunTitle(state); break;
    case Play: RunPlay(state); break;
    case Clear: RunClear(); break;
    case GameOver: RunGameOver(state); break;
  }
}
