// On Windows each monitor has its scale, which a per-monitor aware program
// reads as the monitor's dots per inch (96 at 100 %). Windows tells the
// window when it changes with WM_DPICHANGED, a message sent to the window
// itself, so the window's procedure is wrapped to hear it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/shared/window_fit.h"
#include "platform/system/display_scale.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace {

HWND g_watched = nullptr;
WNDPROC g_sdlProcedure = nullptr;
bool g_changed = false;

LRESULT CALLBACK HearScaleChanges(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DPICHANGED) g_changed = true;
  return CallWindowProcW(g_sdlProcedure, window, message, wParam, lParam);
}

}  // namespace

// The manifest declares it before any code runs; the hint keeps SDL of the
// same mind (it would otherwise leave the awareness to whatever set it).
void PrepareForDisplayScale() { SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2"); }

double DesktopScaleOf(SDL_Window* window) {
  float dpi = 0;
  const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
  if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) != 0) return 0;
  return window_fit::ScaleOfDpi(dpi);
}

void WatchDesktopScale(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return;
  HWND handle = info.info.win.window;
  if (handle == g_watched) return;
  g_watched = handle;
  g_changed = false;
  g_sdlProcedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(handle, GWLP_WNDPROC));
  SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HearScaleChanges));
}

bool DesktopScaleChanged() {
  const bool changed = g_changed;
  g_changed = false;
  return changed;
}
