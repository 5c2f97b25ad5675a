// What the browser back end tells its main beyond the platform header.
#pragma once

namespace web {
// Whether the page has focus and is shown; the game stands still otherwise.
bool PageActive();
}  // namespace web
