// The browser build's main: starts the game, then hands it to the page's
// display beat. A display frame runs a game frame when the pacing says it
// is due, or only handles the page's events while the game stands still;
// main itself returns at once and the page keeps the program alive.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "game/game_state.h"
#include "platform/platform.h"
#include "platform/web/hosted_pacing.h"
#include "platform/web/web_backend.h"

namespace {

// The page's own calls, if it has them: it says what became of the game.
EM_JS(void, TellPage, (const char* what), {
  if (Module.vardomine && Module.vardomine.gameSays) Module.vardomine.gameSays(UTF8ToString(what));
});

// Lives as long as the page: main returns before the first frame.
GameState g_state;
hosted_pacing::Pacer g_pacer;
Scene g_toldScene = GameOver;

// The page shows the touch controls of the scene on the screen.
void TellScene() {
  if (g_state.scene == g_toldScene) return;
  g_toldScene = g_state.scene;
  TellPage(g_state.scene == Title ? "title" : g_state.scene == Play ? "play" : "end");
}

void End() {
  EndGame();
  TellPage("ended");
}

EM_BOOL OnDisplayFrame(double milliseconds, void*) {
  const auto began = static_cast<std::int64_t>(milliseconds * 1000.0 + 0.5);
  hosted_pacing::NoteDisplayFrame(g_pacer, began);
  bool running = true;
  if (!web::PageActive()) {
    running = PumpMessages() == 0;
  } else if (hosted_pacing::TakeFrame(g_pacer, kFramePeriodMicroseconds)) {
    running = RunHostedFrame(g_state);
    TellScene();
  }
  if (web::ScreenLost()) {
    // Ends as a failed start does: the page says so and lets another tab play.
    EndGame();
    TellPage("cannot-show");
    return EM_FALSE;
  }
  if (!running) End();
  return running ? EM_TRUE : EM_FALSE;
}

}  // namespace

int main() {
  if (StartGame(g_state) == -1) {
    TellPage("cannot-start");
    return 1;
  }
  // Esc held at the start quits at once, as on the desktop.
  if (!KeepRunning()) {
    End();
    return 0;
  }
  TellPage("playing");
  TellScene();
  emscripten_request_animation_frame_loop(OnDisplayFrame, nullptr);
  return 0;
}
