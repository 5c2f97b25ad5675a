// The browser build's main: starts the game, then hands it to the page's
// display beat. Each display frame runs the game frame once it is due, or
// only handles the page's events while the game stands still; main itself
// returns at once and the page keeps the program alive.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "game/game_state.h"
#include "platform/platform.h"
#include "platform/web/display_beat.h"
#include "platform/web/web_backend.h"

namespace {

// The page's own calls, if it has them: it says what became of the game.
EM_JS(void, TellPage, (const char* what), {
  if (Module.vardomine && Module.vardomine.gameSays) Module.vardomine.gameSays(UTF8ToString(what));
});

// Lives as long as the page: main returns before the first frame.
GameState g_state;
display_beat::Beat g_beat;

void End() {
  EndGame();
  TellPage("ended");
}

EM_BOOL OnDisplayFrame(double milliseconds, void*) {
  display_beat::Note(g_beat, milliseconds);
  bool running;
  if (web::PageActive()) {
    const auto began = static_cast<std::int64_t>(milliseconds * 1000.0);
    running = RunFrameWhenDue(g_state, began, display_beat::EarlyTolerance(display_beat::Period(g_beat)));
  } else {
    running = PumpMessages() == 0;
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
  emscripten_request_animation_frame_loop(OnDisplayFrame, nullptr);
  return 0;
}
