// What the browser back end tells its main beyond the platform header.
#pragma once

namespace web {
// Whether the page has focus and is shown; the game stands still otherwise.
bool PageActive();
// Whether a present failed: the canvas cannot show the screen, so the game ends.
bool ScreenLost();
}  // namespace web
