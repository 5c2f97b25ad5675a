/*
 * Picks a whole multiple of the screen for the window from the desktop's scale.
 */
#include "platform/shared/window_fit.h"

#include <algorithm>
#include <cmath>

namespace window_fit {

double ScaleOfDpi(double dpi) { return dpi > 0 ? dpi / 96.0 : 0.0; }

Size ClientArea(Size screen, Size asked, double scale, Size room) {
  if (scale <= 0 || scale == 1.0 || screen.width <= 0 || screen.height <= 0) return asked;
  const double wanted = scale * asked.width / screen.width;
  // With a 320-wide screen asked at 640 and scale 1.5, wanted is 3.0, so factor 3 gives 960.
  int factor = std::max(1, static_cast<int>(std::floor(wanted + 0.5)));
  while (factor > 1 && (screen.width * factor > room.width || screen.height * factor > room.height)) --factor;
  return Size{screen.width * factor, screen.height * factor};
}

}  // namespace window_fit
