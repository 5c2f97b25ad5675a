// The real SDL2 program and the replay runner show the same title screen,
// pixel for pixel: the runner's screenshot of frame 0, each pixel a 2x2 block,
// is what the real window shows under Xvfb. Both run in the assets folder.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tools/replay/golden.h"
#include "x11/real_window.h"
#include "x11/x11_harness.h"

#if !defined(VARDOMINE_REPLAY) || !defined(VARDOMINE_ASSETS)
#error "the replay runner and the assets folder must be named"
#endif

namespace {

golden::Picture FromCapture(const x11h::Image& image) { return {image.width, image.height, image.pixels}; }

using RealWindowAndReplay = realwin::RealWindowTest;

TEST_F(RealWindowAndReplay, ShowTheSameTitleScreenPixelForPixel) {
  x11h::TempDirectory dir;
  ASSERT_NO_FATAL_FAILURE(ShootTitleWithReplayRunner(VARDOMINE_REPLAY, VARDOMINE_ASSETS, dir));
  const std::optional<x11h::Image> title = x11h::LoadPng(dir.File("title.png"));
  ASSERT_TRUE(title.has_value()) << IMG_GetError();
  const golden::Picture expected = FromCapture(*title);
  ASSERT_EQ(expected.width, 320);
  ASSERT_EQ(expected.height, 240);

  x11h::Process game;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(game, VARDOMINE_ASSETS, "game.err", &window));

  // The window may show a frame or two before the whole title; wait for the match.
  std::string report;
  const std::optional<x11h::Image> shot = x_->WaitForCapture(
      window,
      [&](const x11h::Image& image) {
        return golden::ComparePictures(expected, FromCapture(image), 2, report) == golden::kSame;
      },
      realwin::kEffectMs);
  ASSERT_TRUE(shot.has_value()) << "the window could not be captured";
  Keep(*shot, "window");
  EXPECT_EQ(golden::ComparePictures(expected, FromCapture(*shot), 2, report), golden::kSame)
      << "the window against the runner's frame 0 doubled: " << report;

  EXPECT_EQ(QuitWithEsc(game, window), 0);
}

}  // namespace
