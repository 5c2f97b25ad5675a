// Whether the screen is shown without OpenGL. Where OpenGL is a software
// rasteriser (Mesa's llvmpipe, softpipe or swrast: virtual machines, remote
// desktops, machines without a GPU driver), SDL's OpenGL renderer costs several
// times the memory, start-up and present of writing the screen straight into
// the window's own framebuffer (surface_present.h), for the same pixels. Asking
// OpenGL what it is would start Mesa, the very cost to avoid, so the choice is
// made from what the machine shows without it.
#pragma once

namespace renderer_choice {

// What the rule looks at.
struct Machine {
  const char* renderDriver;         // SDL_RENDER_DRIVER; null when unset
  const char* libglAlwaysSoftware;  // LIBGL_ALWAYS_SOFTWARE; null when unset
  const char* galliumDriver;        // GALLIUM_DRIVER; null when unset
  bool gpuRenderNode;               // a /dev/dri/renderD* exists
};

// Present in software unless the player chose a renderer, when Mesa is told to
// render in software or no GPU render node exists.
bool PresentsInSoftware(const Machine& machine);

// This machine as the rule sees it: the environment and /dev/dri. Linux only.
Machine ThisMachine();

// Called by InitLibrary before the renderer is made. On Linux under X11, where
// the rule says so, keeps SDL off OpenGL: the window's framebuffer is X11 shared memory
// (which the back end then writes into itself), and a renderer, where one is
// still needed, is SDL's software one. Elsewhere (Direct3D on Windows) leaves
// SDL's choice alone. Whether it asked.
bool ChooseBeforeRenderer();

}  // namespace renderer_choice
