// The window's client area on a desktop that scales what it shows (125 %,
// 150 %, ...): a whole factor of the screen, so every screen pixel stays a
// sharp square block of the display's own pixels, as near the size the game
// asked for at 100 % as the work area allows. It calls no back end.
// The desktop's alone: the SDL back end fits its window by it
// (platform/sdl/window_fitting.h) with each system's display scale
// (platform/system/display_scale.h). It lives here, apart from SDL, so that
// the rule is tested without a window (tests/window_fit_test.cpp).
#pragma once

namespace window_fit {

struct Size {
  int width;
  int height;
};

// A desktop's scale from its dots per inch (96 at 100 %); 0 for none given.
double ScaleOfDpi(double dpi);

// In the display's own pixels. At 100 % (or a scale of 0, unknown) it is the
// asked size itself. Otherwise the screen times the whole factor nearest to
// asked x scale (halves up: 2.5 gives 3), lowered while it does not fit the
// room, and never below 1.
Size ClientArea(Size screen, Size asked, double scale, Size room);

}  // namespace window_fit
