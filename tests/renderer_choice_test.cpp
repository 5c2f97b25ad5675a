// The SDL back end's renderer rule on made-up machines: none here has a GPU.
#include "platform/sdl/renderer_choice.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

struct RuleCase {
  const char* name;
  renderer_choice::Machine machine;
  bool software;
};

TEST(RendererChoice, SoftwareOnlyWhereOpenGLWouldBeASoftwareRasteriser) {
  const RuleCase cases[] = {
      {"AGpuRenderNodeKeepsTheAcceleratedRenderer", {nullptr, nullptr, nullptr, true}, false},
      {"NoRenderNodeMeansMesaInSoftware", {nullptr, nullptr, nullptr, false}, true},
      {"MesaToldToRenderInSoftware", {nullptr, "1", nullptr, true}, true},
      {"MesaToldSoInWords", {nullptr, "true", nullptr, true}, true},
      {"MesaToldNotTo", {nullptr, "0", nullptr, true}, false},
      {"AnEmptySwitchSaysNothing", {nullptr, "", nullptr, true}, false},
      {"GalliumOnLlvmpipe", {nullptr, nullptr, "llvmpipe", true}, true},
      {"GalliumOnSoftpipe", {nullptr, nullptr, "softpipe", true}, true},
      {"GalliumOnSwrast", {nullptr, nullptr, "swrast", true}, true},
      {"GalliumOnAGpuDriver", {nullptr, nullptr, "radeonsi", true}, false},
      {"ThePlayersRendererWinsOverNoRenderNode", {"opengl", nullptr, nullptr, false}, false},
      {"ThePlayersRendererWinsOverMesaInSoftware", {"opengles2", "1", "llvmpipe", false}, false},
      {"AnEmptyRendererChoiceIsNoChoice", {"", nullptr, nullptr, false}, true},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(renderer_choice::PresentsInSoftware(c.machine), c.software);
  }
}

#if defined(__linux__)
// What the rule is given comes from the environment the game was started in.
TEST(RendererChoice, LooksAtTheEnvironment) {
  setenv("SDL_RENDER_DRIVER", "opengl", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "yes", 1);
  setenv("GALLIUM_DRIVER", "softpipe", 1);
  const renderer_choice::Machine machine = renderer_choice::ThisMachine();
  unsetenv("SDL_RENDER_DRIVER");
  unsetenv("LIBGL_ALWAYS_SOFTWARE");
  unsetenv("GALLIUM_DRIVER");
  ASSERT_NE(machine.renderDriver, nullptr);
  ASSERT_NE(machine.libglAlwaysSoftware, nullptr);
  ASSERT_NE(machine.galliumDriver, nullptr);
  EXPECT_STREQ(machine.renderDriver, "opengl");
  EXPECT_STREQ(machine.libglAlwaysSoftware, "yes");
  EXPECT_STREQ(machine.galliumDriver, "softpipe");
}
#endif

}  // namespace
