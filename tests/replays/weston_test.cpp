// The real program on Wayland: Debian's weston nested in the suite's Xvfb
// (its x11 back end; its headless one has no seat, and SDL 2.26 crashes in
// SDL_Init without one), the game on SDL's Wayland driver. The window shows the
// same title as under Xvfb, pixel for pixel (the replay runner's frame 0,
// each pixel a 2x2 block), Space starts play, Esc ends with 0, and nothing
// is said on stderr: no present failed on the way.
#include <SDL.h>
#include <SDL_image.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/replay/golden.h"
#include "x11/real_window.h"
#include "x11/x11_harness.h"

#if !defined(VARDOMINE_REPLAY) || !defined(VARDOMINE_ASSETS)
#error "the replay runner and the assets folder must be named"
#endif

namespace {

constexpr const char* kSocket = "vardomine-test";
constexpr const char* kWestonWindow = "Weston Compositor - screen0";
constexpr int kWestonWidth = 800;
constexpr int kWestonHeight = 600;

struct Place {
  int x;
  int y;
};

// Whether the rows [top, bottom) of the screen stand in the capture at place,
// each screen pixel a 2x2 block.
bool ShowsRows(const x11h::Image& capture, const Place& place, const x11h::Image& screen, int top, int bottom) {
  if (place.x < 0 || place.y < 0 || place.x + 2 * screen.width > capture.width ||
      place.y + 2 * screen.height > capture.height)
    return false;
  for (int y = 2 * top; y < 2 * bottom; ++y)
    for (int x = 0; x < 2 * screen.width; ++x)
      if (capture.At(place.x + x, place.y + y) != screen.pixels[(y / 2) * screen.width + x / 2]) return false;
  return true;
}

// Where in the compositor's output the whole screen stands, doubled: the
// places that put the screen's first white pixel on a white one are tried.
std::optional<Place> FindScreen(const x11h::Image& capture, const x11h::Image& screen) {
  int first = 0;
  while (first < static_cast<int>(screen.pixels.size()) && screen.pixels[first] != 0xFFFFFF) ++first;
  if (first == static_cast<int>(screen.pixels.size())) return std::nullopt;
  const int firstX = 2 * (first % screen.width);
  const int firstY = 2 * (first / screen.width);
  for (int y = firstY; y < capture.height; ++y)
    for (int x = firstX; x < capture.width; ++x) {
      if (capture.At(x, y) != 0xFFFFFF) continue;
      const Place place{x - firstX, y - firstY};
      if (ShowsRows(capture, place, screen, 0, screen.height)) return place;
    }
  return std::nullopt;
}

x11h::Image Crop(const x11h::Image& capture, const Place& place, int width, int height) {
  x11h::Image image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.pixels.push_back(capture.At(place.x + x, place.y + y));
  return image;
}

class UnderWeston : public realwin::RealWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealWindowTest::SetUp());
    x11h::ProcessOptions options;
    options.program = "weston";
    options.arguments = {"--backend=x11-backend.so",
                         "--use-pixman",
                         "--no-config",
                         "--idle-time=0",
                         std::string("--socket=") + kSocket,
                         "--width=" + std::to_string(kWestonWidth),
                         "--height=" + std::to_string(kWestonHeight)};
    options.setEnvironment = {{"DISPLAY", server_->DisplayName()}, {"XDG_RUNTIME_DIR", runtime_.Path()}};
    options.unsetEnvironment = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"};
    options.stderrPath = logs_.File("weston.err");
    std::string error;
    ASSERT_TRUE(weston_.Start(options, &error)) << error;
    // Up once its socket is there and its output window is mapped.
    const bool up = realwin::PollUntil(
        [&] {
          if (!std::filesystem::exists(runtime_.File(kSocket))) return false;
          const std::vector<Window> windows = x_->WindowsTitled(kWestonWindow);
          if (windows.empty() || !x_->Viewable(windows[0])) return false;
          output_ = windows[0];
          return true;
        },
        realwin::kStartMs);
    ASSERT_TRUE(up) << "weston did not start: " << x11h::ReadFile(logs_.File("weston.err"));
  }

  void TearDown() override {
    weston_.Signal(SIGTERM);
    weston_.WaitForExit(realwin::kEffectMs);
    RealWindowTest::TearDown();
  }

  // The game on SDL's Wayland driver in weston, with no X display to fall back on.
  x11h::ProcessOptions WaylandOptions(const std::string& dir, const std::string& stderrName) {
    x11h::ProcessOptions options = realwin::GameOptions(dir, logs_.File(stderrName));
    realwin::SetEnvironment(options, "SDL_VIDEODRIVER", "wayland");
    realwin::SetEnvironment(options, "WAYLAND_DISPLAY", kSocket);
    realwin::SetEnvironment(options, "XDG_RUNTIME_DIR", runtime_.Path());
    // A machine with no GPU, as this one may have: the game must not take
    // the framebuffer path that only X11 has.
    realwin::SetEnvironment(options, "LIBGL_ALWAYS_SOFTWARE", "1");
#if VARDOMINE_PROGRAM_SANITIZED
    // Under Wayland every way SDL presents goes through OpenGL (Mesa's EGL),
    // so the sanitized game cannot be kept off Mesa as under X11, and Mesa's
    // blocks, unloaded before the leak check, can be neither named nor
    // suppressed: the leak check is off for this one run, the other checks on.
    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& entry : options.setEnvironment)
      if (entry.first != "SDL_RENDER_DRIVER" && entry.first != "SDL_FRAMEBUFFER_ACCELERATION") kept.push_back(entry);
    options.setEnvironment = kept;
    for (auto& entry : options.setEnvironment)
      if (entry.first == "LSAN_OPTIONS") entry.second += ":detect_leaks=0";
#endif
    return options;
  }

  // weston draws its pointer into its output, at (100, 100) until the X
  // pointer moves over the output: it is kept in the output's bottom-left
  // corner, away from the game's window, moved by a pixel before every look
  // so that weston, whenever it starts to listen, sees it move there.
  void ParkPointer() {
    const std::optional<x11h::WindowGeometry> geometry = x_->Geometry(output_);
    if (!geometry.has_value()) return;
    parkedAside_ = !parkedAside_;
    x_->MovePointer(geometry->x + (parkedAside_ ? 2 : 1), geometry->y + geometry->height - 2);
  }

  // The compositor's output once done() sees what it looks for, or the last
  // capture when the time is up.
  x11h::Image WaitForOutput(const std::function<bool(const x11h::Image&)>& done) {
    const auto look = [&](const x11h::Image& image) {
      ParkPointer();
      return done(image);
    };
    return x_->WaitForCapture(output_, look, realwin::kStartMs).value_or(x11h::Image{});
  }

  x11h::TempDirectory runtime_;  // XDG_RUNTIME_DIR of weston and the game
  x11h::Process weston_;
  Window output_ = None;
  bool parkedAside_ = false;
};

TEST_F(UnderWeston, TheTitleIsTheSameAsUnderXvfbSpaceStartsPlayAndEscEndsWithZero) {
  x11h::TempDirectory dir;
  ASSERT_NO_FATAL_FAILURE(ShootTitleWithReplayRunner(VARDOMINE_REPLAY, VARDOMINE_ASSETS, dir));
  const std::optional<x11h::Image> title = x11h::LoadPng(dir.File("title.png"));
  ASSERT_TRUE(title.has_value()) << IMG_GetError();
  const std::optional<x11h::Image> back = x11h::LoadPng(std::string(VARDOMINE_ASSETS) + "/back.png");
  ASSERT_TRUE(back.has_value()) << IMG_GetError();

  x11h::Process game;
  ASSERT_NO_FATAL_FAILURE(StartGame(game, WaylandOptions(VARDOMINE_ASSETS, "game.err")));
  std::optional<Place> place;
  const x11h::Image shown = WaitForOutput([&](const x11h::Image& image) {
    place = FindScreen(image, *title);
    return place.has_value();
  });
  Keep(shown, "output_title");
  ASSERT_TRUE(place.has_value()) << "weston's output never shows the title; the game says:\n"
                                 << Stderr("game.err") << "weston says:\n"
                                 << x11h::ReadFile(logs_.File("weston.err"));
  std::string report;
  EXPECT_EQ(golden::ComparePictures(golden::Picture{title->width, title->height, title->pixels},
                                    golden::Picture{640, 480, Crop(shown, *place, 640, 480).pixels}, 2, report),
            golden::kSame)
      << report;

  // Play draws the background; its sky (screen rows 20 to 150) holds nothing else.
  // weston does not always hand a newly mapped window the keyboard; a player's
  // click does, so the game's window is clicked first (the game ignores the mouse).
  EXPECT_TRUE(x_->Focus(output_));
  const std::optional<x11h::WindowGeometry> geometry = x_->Geometry(output_);
  ASSERT_TRUE(geometry.has_value());
  EXPECT_TRUE(x_->Click(geometry->x + place->x + 320, geometry->y + place->y + 400));
  EXPECT_TRUE(x_->KeyDown(XK_space));
  const x11h::Image play =
      WaitForOutput([&](const x11h::Image& image) { return ShowsRows(image, *place, *back, 20, 150); });
  EXPECT_TRUE(x_->KeyUp(XK_space));
  Keep(play, "output_play");
  EXPECT_TRUE(ShowsRows(play, *place, *back, 20, 150)) << "no play scene after Space";

  EXPECT_EQ(QuitWithEsc(game, output_), 0);
  EXPECT_EQ(Stderr("game.err"), "");
}

}  // namespace
