// The real SDL2 program and the replay runner show the same title screen,
// pixel for pixel: the runner's screenshot of frame 0, each pixel a 2x2 block,
// is what the real window shows under Xvfb. Both run in the assets folder.
#include <SDL.h>
#include <SDL_image.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "tools/replay/golden.h"
#include "x11/x11_harness.h"

#if !defined(VARDOMINE_PROGRAM) || !defined(VARDOMINE_REPLAY) || !defined(VARDOMINE_ASSETS) || \
    !defined(VARDOMINE_LSAN_SUPPRESSIONS)
#error "the program, the runner, the assets folder and the leak suppressions must be named"
#endif

namespace {

constexpr int kStartMs = 10000;  // generous: a sanitized build starts slowly
constexpr int kShowMs = 5000;

golden::Picture FromCapture(const x11h::Image& image) { return {image.width, image.height, image.pixels}; }

std::optional<golden::Picture> LoadPng(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (loaded == nullptr) return std::nullopt;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (argb == nullptr) return std::nullopt;
  golden::Picture picture{argb->w, argb->h, {}};
  for (int y = 0; y < argb->h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                              static_cast<std::ptrdiff_t>(y) * argb->pitch);
    for (int x = 0; x < argb->w; ++x) picture.rgb.push_back(row[x] & 0xFFFFFFu);
  }
  SDL_FreeSurface(argb);
  return picture;
}

// The sanitizers' leak check keeps quiet about the system libraries' own leaks.
std::pair<std::string, std::string> LeakSuppressions() {
  const char* lsan = std::getenv("LSAN_OPTIONS");
  const std::string before = lsan != nullptr && *lsan != '\0' ? std::string(lsan) + ":" : "";
  return {"LSAN_OPTIONS", before + "suppressions=" VARDOMINE_LSAN_SUPPRESSIONS ":print_suppressions=0"};
}

TEST(RealWindowAndReplay, ShowTheSameTitleScreenPixelForPixel) {
  x11h::TempDirectory dir;
  {
    std::ofstream script(dir.File("title.keys"));
    script << "1  # the first frame: the title\n";
  }
  x11h::Process replay;
  std::string error;
  ASSERT_TRUE(replay.Start({VARDOMINE_REPLAY,
                            {"--screenshot", "0:" + dir.File("title.png"), dir.File("title.keys")},
                            VARDOMINE_ASSETS,
                            {LeakSuppressions()},
                            {},
                            dir.File("replay.err"),
                            dir.File("replay.jsonl")},
                           &error))
      << error;
  ASSERT_EQ(replay.WaitForExit(kStartMs), std::optional<int>(0)) << x11h::ReadFile(dir.File("replay.err"));
  const std::optional<golden::Picture> expected = LoadPng(dir.File("title.png"));
  ASSERT_TRUE(expected.has_value()) << IMG_GetError();
  ASSERT_EQ(expected->width, 320);
  ASSERT_EQ(expected->height, 240);

  x11h::XvfbServer server;
  ASSERT_TRUE(server.Start(&error)) << error;
  x11h::XSession x;
  ASSERT_TRUE(x.Open(server.DisplayName()));
  x11h::Process game;
  ASSERT_TRUE(game.Start({VARDOMINE_PROGRAM,
                          {},
                          VARDOMINE_ASSETS,
                          {{"DISPLAY", server.DisplayName()}, {"SDL_AUDIODRIVER", "dummy"}, LeakSuppressions()},
                          {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"},
                          dir.File("game.err"),
                          ""},
                         &error))
      << error;
  const Window window = x.FindWindowByTitle("VARDOMINE", kStartMs, game.Pid());
  ASSERT_NE(window, None) << x11h::ReadFile(dir.File("game.err"));

  // The window may show a black frame or two before the title; wait for the match.
  std::string report;
  const std::optional<x11h::Image> shot = x.WaitForCapture(
      window,
      [&](const x11h::Image& image) {
        return golden::ComparePictures(*expected, FromCapture(image), 2, report) == golden::kSame;
      },
      kShowMs);
  ASSERT_TRUE(shot.has_value()) << "the window could not be captured";
  const int same = golden::ComparePictures(*expected, FromCapture(*shot), 2, report);
  if (same != golden::kSame) {
    const char* base = std::getenv("TMPDIR");
    const std::string kept = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/same_title_window.png";
    if (x11h::SavePng(*shot, kept)) std::fprintf(stderr, "capture kept: %s\n", kept.c_str());
  }
  EXPECT_EQ(same, golden::kSame) << "the window against the runner's frame 0 doubled: " << report;

  EXPECT_TRUE(x.Focus(window));
  EXPECT_TRUE(x.KeyDown(XK_Escape));
  EXPECT_EQ(game.WaitForExit(kShowMs), std::optional<int>(0));
  EXPECT_TRUE(x.KeyUp(XK_Escape));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string error;
  // The game's single-instance claim must not meet a copy run elsewhere on the machine.
  if (!x11h::IsolateAbstractSockets(&error)) {
    std::fprintf(stderr, "note: no network namespace of our own (%s); a copy of the game running elsewhere "
                         "on this machine will make this test fail\n", error.c_str());
  }
  return RUN_ALL_TESTS();
}
