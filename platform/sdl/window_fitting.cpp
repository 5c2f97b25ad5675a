#include "platform/sdl/window_fitting.h"

#include <algorithm>
#include <cmath>

#include "platform/system/display_scale.h"

namespace {

double g_fittedPixelsPerUnit = 0;

// 1 but where SDL measures windows in the desktop's own units (Wayland at a
// scale): there a window unit is that many pixels.
double PixelsPerUnit(SDL_Window* window) {
  int width = 0, height = 0, pixelsWide = 0, pixelsHigh = 0;
  SDL_GetWindowSize(window, &width, &height);
  SDL_GetWindowSizeInPixels(window, &pixelsWide, &pixelsHigh);
  return width > 0 && pixelsWide > 0 ? static_cast<double>(pixelsWide) / width : 1.0;
}

}  // namespace

namespace window_fitting {

void Fit(SDL_Window* window, window_fit::Size screen, window_fit::Size asked, bool centre) {
  if (window == nullptr) return;
  const double perUnit = PixelsPerUnit(window);
  g_fittedPixelsPerUnit = perUnit;
  // The desktop's own word, or else what its pixels per unit say (Wayland).
  double scale = DesktopScaleOf(window);
  if (scale <= 0) scale = perUnit;

  const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
  SDL_Rect work{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(display, &work) != 0) SDL_GetDisplayBounds(display, &work);
  // The frame, where the window has one already and its size is known; none otherwise.
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  const window_fit::Size room{static_cast<int>((work.w - left - right) * perUnit),
                              static_cast<int>((work.h - top - bottom) * perUnit)};
  const window_fit::Size area = window_fit::ClientArea(screen, asked, scale, room);
  const int width = static_cast<int>(std::lround(area.width / perUnit));
  const int height = static_cast<int>(std::lround(area.height / perUnit));

  int oldWidth = 0, oldHeight = 0, x = 0, y = 0;
  SDL_GetWindowSize(window, &oldWidth, &oldHeight);
  if (oldWidth == width && oldHeight == height) return;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_SetWindowSize(window, width, height);
  if (centre) {
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    return;
  }
  x = std::max(work.x + left, std::min(x + (oldWidth - width) / 2, work.x + work.w - right - width));
  y = std::max(work.y + top, std::min(y + (oldHeight - height) / 2, work.y + work.h - bottom - height));
  SDL_SetWindowPosition(window, x, y);
}

bool PixelsPerUnitChanged(SDL_Window* window) {
  return window != nullptr && PixelsPerUnit(window) != g_fittedPixelsPerUnit;
}

void Forget() { g_fittedPixelsPerUnit = 0; }

}  // namespace window_fitting
