// A present that fails says so in one line on stderr and the picture goes on
// through SDL's renderer, and so does the game; where no renderer can be made
// either, the game says so and ends as a failed start does; a renderer's
// device reset makes the screen's texture again. The real game code on the tools' build of
// the SDL back end (platform/sdl/tool_hooks.h), in the suite's private Xvfb.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "platform/platform.h"
#include "platform/sdl/desktop_exit.h"
#include "platform/sdl/tool_hooks.h"
#include "x11/real_window.h"
#include "x11/x11_harness.h"

#if !defined(VARDOMINE_ASSETS)
#error "the assets folder must be named"
#endif

namespace {

// The game in this process, on a display of the suite's Xvfb, with the
// variable set that puts its window on one way of presenting.
class InProcessGame : public realwin::RealWindowTest {
 protected:
  void Prepare(const char* variable, const char* value) {
    ASSERT_EQ(chdir(VARDOMINE_ASSETS), 0);
    setenv("DISPLAY", server_->DisplayName().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const char* name : {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "SDL_RENDER_DRIVER", "LIBGL_ALWAYS_SOFTWARE",
                             "GALLIUM_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION"})
      unsetenv(name);
    variable_ = variable;
    setenv(variable, value, 1);
#if VARDOMINE_PROGRAM_SANITIZED
    // Mesa's GL driver, unloaded before the leak check, leaves blocks the
    // checker can neither name nor suppress: under the checker no renderer
    // draws through a GL texture behind the window's surface.
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
#endif
    claim_ = "present fallback test " + std::to_string(getpid());
    sdl::ClaimUnder(claim_.c_str());
  }
  void TearDown() override {
    sdl::FailPresentsUntilFallback(false);
    sdl::FailFallbackRenderers(false);
    sdl::FailTextures(false);
    if (!variable_.empty()) unsetenv(variable_.c_str());
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    unsetenv("SDL_RENDER_DRIVER");
    RealWindowTest::TearDown();
  }
  // Runs frames while the game goes on; whether it still does.
  static bool RunFrames(GameState& state, int frames) {
    bool running = true;
    for (int frame = 0; running && frame < frames; ++frame) running = RunFrame(state);
    return running;
  }
  Window WindowShowingTitle() {
    return x_->FindWindowShowing(realwin::kTitle, getpid(), realwin::ShowsTitle, realwin::kEffectMs);
  }
  // Whether the window's renderer presents at the vertical blank; false with none.
  static bool RendererWaitsForTheVerticalBlank() {
    SDL_Renderer* renderer = SDL_GetRenderer(static_cast<SDL_Window*>(GetWindowHandle()));
    SDL_RendererInfo info{};
    return renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 &&
           (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }

 private:
  std::string variable_;
  std::string claim_;
};

struct FallbackCase {
  const char* name;
  // What puts the window on the way of presenting that is to fail.
  const char* variable;
  const char* value;
  const char* line;  // the one line on stderr
};
void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.name; }

class PresentFallback : public InProcessGame, public testing::WithParamInterface<FallbackCase> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InProcessGame::SetUp());
    ASSERT_NO_FATAL_FAILURE(Prepare(GetParam().variable, GetParam().value));
  }
};

// Every present fails from the first, as a framebuffer or a renderer that a
// display refuses would, until the back end has fallen back.
TEST_P(PresentFallback, SaysSoOnceThenShowsTheTitleThroughSdlsRendererAndPlaysOn) {
  sdl::FailPresentsUntilFallback(true);
  GameState state;
  testing::internal::CaptureStderr();
  ASSERT_EQ(::StartGame(state), 0);
#if VARDOMINE_PROGRAM_SANITIZED
  // And the renderer fallen back to is SDL's software one, which SDL takes
  // from the environment once its hint is reset: no Mesa under the checker.
  setenv("SDL_RENDER_DRIVER", "software", 1);
#endif
  bool running = KeepRunning() && RunFrames(state, 30);
  const Window window = WindowShowingTitle();
  // The game chose the vertical blank, whichever way it began presenting.
  const bool vsync = RendererWaitsForTheVerticalBlank();
  // And on: more frames, and nothing more said.
  running = running && RunFrames(state, 30);
  EndGame();
  const std::string said = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(running) << "the game stopped";
  EXPECT_NE(window, None) << "no window shows the title after the fallback";
  EXPECT_TRUE(vsync) << "the renderer fallen back to does not wait for the vertical blank";
  EXPECT_EQ(x11h::SplitLines(said), std::vector<std::string>{GetParam().line});
  EXPECT_EQ(DesktopExitCode(0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PresentFallback,
    testing::Values(
        // No GPU, as Mesa is told: the window's own framebuffer.
        FallbackCase{"Framebuffer", "LIBGL_ALWAYS_SOFTWARE", "1",
                     "VARDOMINE: the window's framebuffer could not show the picture (a present made to fail by a "
                     "tool); showing it through SDL's renderer from now on"},
        // The player's choice of renderer.
        FallbackCase{"Renderer", "SDL_RENDER_DRIVER", "software",
                     "VARDOMINE: the renderer could not show the picture (a present made to fail by a tool); "
                     "showing it through SDL's software renderer from now on"}),
    [](const testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

// The same ways onto the screen, each with the line said once none is left.
class FallbackThatFails : public PresentFallback {};

// Every present fails, and so does every renderer a fallback would make: the
// line names both failures, once, nothing claims the picture goes on, and
// the game ends at the first frame's exit test with a failed start's code.
TEST_P(FallbackThatFails, SaysOnceThatTheGameCannotGoOnAndEndsAsAFailedStartDoes) {
  sdl::FailPresentsUntilFallback(true);
  sdl::FailFallbackRenderers(true);
  GameState state;
  testing::internal::CaptureStderr();
  ASSERT_EQ(::StartGame(state), 0);
  const bool ranOn = KeepRunning() && RunFrame(state);
  EndGame();
  const std::string said = testing::internal::GetCapturedStderr();

  EXPECT_FALSE(ranOn) << "the game played on past the first frame with no picture";
  EXPECT_EQ(x11h::SplitLines(said), std::vector<std::string>{GetParam().line});
  EXPECT_EQ(DesktopExitCode(0), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FallbackThatFails,
    testing::Values(
        // The framebuffer tries SDL's own choice and then its software renderer.
        FallbackCase{"Framebuffer", "LIBGL_ALWAYS_SOFTWARE", "1",
                     "VARDOMINE: cannot go on: the window's framebuffer could not show the picture (a present made to "
                     "fail by a tool), and no renderer of SDL's could be made in its place (a renderer made to fail by "
                     "a tool)"},
        FallbackCase{"Renderer", "SDL_RENDER_DRIVER", "software",
                     "VARDOMINE: cannot go on: the renderer could not show the picture (a present made to fail by a "
                     "tool), and no renderer of SDL's could be made in its place (a renderer made to fail by a tool)"}),
    [](const testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

class RenderDeviceReset : public InProcessGame {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InProcessGame::SetUp());
    ASSERT_NO_FATAL_FAILURE(Prepare("SDL_RENDER_DRIVER", "software"));
  }
};

// The texture lost, as a GPU reset loses it: made again, the title shows on,
// and no present fails.
TEST_F(RenderDeviceReset, MakesTheTextureAgainAndTheTitleShowsOnWithNothingSaid) {
  GameState state;
  testing::internal::CaptureStderr();
  ASSERT_EQ(::StartGame(state), 0);
  bool running = KeepRunning() && RunFrames(state, 10);
  sdl::ResetRenderDeviceAtNextPresent();
  running = running && RunFrames(state, 10);
  const Window window = WindowShowingTitle();
  EndGame();
  const std::string said = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(running) << "the game stopped";
  EXPECT_NE(window, None) << "no window shows the title after the reset";
  EXPECT_EQ(said, "");
}

// The texture cannot be made again after the reset, and no renderer in its
// place either: said once, naming both, and the game ends as a failed start does.
TEST_F(RenderDeviceReset, WhereNeitherTheTextureNorAFallbackCanBeMadeTheGameSaysSoAndEnds) {
  GameState state;
  testing::internal::CaptureStderr();
  ASSERT_EQ(::StartGame(state), 0);
  bool running = KeepRunning() && RunFrames(state, 10);
  const bool ranBefore = running;
  sdl::FailTextures(true);
  sdl::FailFallbackRenderers(true);
  sdl::ResetRenderDeviceAtNextPresent();
  running = running && RunFrames(state, 10);
  EndGame();
  const std::string said = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(ranBefore) << "the game stopped before the reset";
  EXPECT_FALSE(running) << "the game played on with no picture";
  EXPECT_EQ(x11h::SplitLines(said),
            std::vector<std::string>{"VARDOMINE: cannot go on: the renderer after its device was reset could not show "
                                     "the picture (a texture made to fail by a tool), and no renderer of SDL's could "
                                     "be made in its place (a renderer made to fail by a tool)"});
  EXPECT_EQ(DesktopExitCode(0), -1);
}

}  // namespace
