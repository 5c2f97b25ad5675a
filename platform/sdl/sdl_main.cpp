// The desktop's main: the SDL back end may block, so the game's own loop
// (GameMain) runs the whole game.
#include "game/game_state.h"
#include "platform/sdl/desktop_exit.h"

int main() { return DesktopExitCode(GameMain()); }
