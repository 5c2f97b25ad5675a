// On X11 the desktop's scale is its Xft.dpi resource (what GNOME, KDE and
// xrdb set, and what every Xft program reads); SDL reports the monitor's
// physical dots per inch instead, which says nothing of the chosen scale.
// libX11 is the one SDL has loaded already. Wayland's scale shows in the
// window's own pixels, and no change is watched here.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>

#include "platform/shared/window_fit.h"
#include "platform/system/display_scale.h"

namespace {

using GetDefault = char* (*)(Display*, const char*, const char*);

double XftDpi(Display* display) {
  void* x11 = SDL_LoadObject("libX11.so.6");
  if (x11 == nullptr) return 0;
  double dpi = 0;
  if (auto getDefault = reinterpret_cast<GetDefault>(SDL_LoadFunction(x11, "XGetDefault"))) {
    const char* value = getDefault(display, "Xft", "dpi");
    if (value != nullptr) dpi = std::strtod(value, nullptr);
  }
  SDL_UnloadObject(x11);
  return dpi;
}

}  // namespace

void PrepareForDisplayScale() {}

double DesktopScaleOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return window_fit::ScaleOfDpi(XftDpi(info.info.x11.display));
}

void WatchDesktopScale(SDL_Window*) {}
bool DesktopScaleChanged() { return false; }
