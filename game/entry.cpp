// Start-up, the frame loop and shutdown. Frames are paced by a busy wait on the
// microsecond clock: sleeping would give the period back to the scheduler's
// granularity, and 16,666 us must hold almost exactly.
#include "game/game_state.h"
#include "music/pxtone.h"
#include "platform/platform.h"

namespace {

constexpr std::int64_t kFramePeriodMicroseconds = 16666;

// Waits until a full period has passed since the previous stamp. Time lost in a
// slow frame is never made up: the next target counts from a fresh reading.
void WaitForFrameEnd(GameState& state) {
  const std::int64_t target = state.frameStamp + kFramePeriodMicroseconds;
  while (NowMicroseconds() < target) {
  }
  state.frameStamp = NowMicroseconds();
}

// Both are asked every time, Esc first.
bool KeepRunning() {
  const int escape = IsKeyDown(kKeyEscape);
  const int messages = PumpMessages();
  return escape == 0 && messages == 0;
}

}  // namespace

int GameMain() {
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

  // The state lives on the stack for the whole run; a failed load keeps its -1 handle.
  GameState state;
  state.backImage = LoadImageFile("./back.png");
  state.playerImage = LoadImageFile("./chara.png");
  state.walkerImage = LoadImageFile("./chara2.png");

  SetDrawTarget(-2);
  SetScaleFilter(1);

  bool running = KeepRunning();
  while (running) {
    DebugClear();
    ClearScreen();
    ReadKeyboard(state.keys);
    RunScene(state);
    PresentFrame();
    state.sceneFrames += 1;
    WaitForFrameEnd(state);
    running = KeepRunning();
  }

  EndLibrary();
  return 0;
}
