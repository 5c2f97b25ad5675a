#include "platform/sdl/renderer_choice.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#if defined(__linux__)
#include <dirent.h>
#endif

namespace {

bool Names(const char* value, const char* name) { return value != nullptr && SDL_strcasecmp(value, name) == 0; }

// As Mesa reads its own switch: 1, true, yes or y.
bool SaysYes(const char* value) {
  return Names(value, "1") || Names(value, "true") || Names(value, "yes") || Names(value, "y");
}

bool IsSoftwareGallium(const char* driver) {
  return Names(driver, "llvmpipe") || Names(driver, "softpipe") || Names(driver, "swrast");
}

#if defined(__linux__)
// A GPU that renders shows up as a render node; a machine without one has only
// Mesa's software rasterisers. One directory read, no driver loaded.
bool HasRenderNode() {
  DIR* dri = opendir("/dev/dri");
  if (dri == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(dri)) {
    if (std::strncmp(entry->d_name, "renderD", 7) == 0) {
      found = true;
      break;
    }
  }
  closedir(dri);
  return found;
}
#endif

}  // namespace

namespace renderer_choice {

bool PresentsInSoftware(const Machine& machine) {
  if (machine.renderDriver != nullptr && machine.renderDriver[0] != '\0') return false;
  return SaysYes(machine.libglAlwaysSoftware) || IsSoftwareGallium(machine.galliumDriver) || !machine.gpuRenderNode;
}

Machine ThisMachine() {
  Machine machine{};
  machine.renderDriver = SDL_getenv("SDL_RENDER_DRIVER");
  machine.libglAlwaysSoftware = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
  machine.galliumDriver = SDL_getenv("GALLIUM_DRIVER");
#if defined(__linux__)
  machine.gpuRenderNode = HasRenderNode();
#else
  machine.gpuRenderNode = true;
#endif
  return machine;
}

bool ChooseBeforeRenderer() {
#if defined(__linux__)
  // Only X11 gives a window a framebuffer of its own: under Wayland SDL has
  // none without an OpenGL renderer behind it, so its own choice stands.
  if (!Names(SDL_GetCurrentVideoDriver(), "x11")) return false;
  if (!PresentsInSoftware(ThisMachine())) return false;
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  // The window's own framebuffer (X11 shared memory), not a texture of an
  // accelerated renderer behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return true;
#else
  return false;
#endif
}

}  // namespace renderer_choice
