// Start-up, the frame loop and shutdown. Frames are paced on the microsecond
// clock: 16,666 us must hold almost exactly, so the wait sleeps only while the
// frame's end is far off and reads the clock back to back for the last stretch.
#include "game/game_state.h"
#include "music/pxtone.h"
#include "platform/platform.h"

namespace {

// Waits until a full period has passed since the previous stamp. Time lost in a
// slow frame is never made up: the next target counts from a fresh reading.
void WaitForFrameEnd(GameState& state) {
  const std::int64_t target = state.frameStamp + kFramePeriodMicroseconds;
  const std::int64_t margin = WakeMarginMicroseconds();
  std::int64_t now = NowMicroseconds();
  // One sleep, short of the target by as late as this machine wakes.
  if (target - now > margin) SleepMicroseconds(target - now - margin);
  while (now < target) {
    now = NowMicroseconds();
  }
  state.frameStamp = NowMicroseconds();
}

}  // namespace

int StartGame(GameState& state) {
  SetLogOutput(0);
  SetScreenMode(320, 240, 32, 60);
  ChangeWindowMode(1);
  SetWindowScale(2.0, -1.0);
  SetWindowTitle("VARDOMINE");
  if (InitLibrary() == -1) {
    return -1;
  }
  pxtone_Ready(GetWindowHandle(), 1, 44100, 16, 0.1f, 1, nullptr);
  pxtone_Tune_SetVolume(0.6f);

  // A failed load keeps its -1 handle; drawing with it does nothing.
  state = GameState{};
  state.backImage = LoadImageFile("./back.png");
  state.playerImage = LoadImageFile("./chara.png");
  state.walkerImage = LoadImageFile("./chara2.png");
  TellFailedFiles();

  SetDrawTarget(-2);
  SetScaleFilter(1);
  return 0;
}

// Both are asked every time, Esc first.
bool KeepRunning() {
  const int escape = IsKeyDown(kKeyEscape);
  const int messages = PumpMessages();
  return escape == 0 && messages == 0;
}

namespace {

void DrawAndShowFrame(GameState& state) {
  DebugClear();
  ClearScreen();
  ReadKeyboard(state.keys);
  RunScene(state);
  PresentFrame();
  state.sceneFrames += 1;
}

}  // namespace

bool RunFrame(GameState& state) {
  DrawAndShowFrame(state);
  WaitForFrameEnd(state);
  return KeepRunning();
}

// The host's beat paces the frame (platform/web/hosted_pacing.h): nothing waits.
bool RunHostedFrame(GameState& state) {
  DrawAndShowFrame(state);
  return KeepRunning();
}

// The music started here, so it ends here, before the library that its
// device lives on.
void EndGame() {
  music::EndMusic();
  EndLibrary();
}

int GameMain() {
  // The state lives on the stack for the whole run.
  GameState state;
  if (StartGame(state) == -1) {
    return -1;
  }
  // The exit test runs once before the first frame: Esc held at the start quits at once.
  bool running = KeepRunning();
  while (running) {
    running = RunFrame(state);
  }
  EndGame();
  return 0;
}
