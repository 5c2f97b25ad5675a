// The real vardomine program's window beyond its frames: what it shows while
// the game stands still, and the switch to fullscreen and back. Each copy runs
// in an empty directory, so it shows the title: white text on black.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// After gtest: Xlib's macros (None, Bool) would break its headers.
#include "x11/real_window.h"
#include "x11/x11_harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using realwin::kEffectMs;
using realwin::ShowsTitle;
using x11h::Image;

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kCoverColour = 0xFF00FF;

// The first pixel where the two differ, as text; "" when they are the same.
std::string FirstDifference(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) {
    std::ostringstream out;
    out << a.width << "x" << a.height << " against " << b.width << "x" << b.height;
    return out.str();
  }
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.At(x, y) != b.At(x, y)) {
        std::ostringstream out;
        out << "(" << x << "," << y << ") " << std::hex << a.At(x, y) << " against " << b.At(x, y);
        return out.str();
      }
    }
  }
  return "";
}

// A window of our own over the game's, on a connection of its own: raised,
// given the focus, and taken away again.
class Cover {
 public:
  bool Open(const std::string& displayName, const x11h::WindowGeometry& over) {
    display_ = XOpenDisplay(displayName.c_str());
    if (display_ == nullptr) return false;
    window_ =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), over.x, over.y, static_cast<unsigned>(over.width),
                            static_cast<unsigned>(over.height), 0, 0, kCoverColour);
    XMapRaised(display_, window_);
    XSync(display_, False);
    return true;
  }
  void TakeFocus() {
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
  }
  void Unmap() {
    XUnmapWindow(display_, window_);
    XSync(display_, False);
  }
  ~Cover() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }

 private:
  Display* display_ = nullptr;
  Window window_ = None;
};

class WindowRepaint : public realwin::RealWindowTest {};

// The root window of our display, to capture the whole screen.
Window RootOf(const std::string& displayName) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (display == nullptr) return None;
  const Window root = DefaultRootWindow(display);
  XCloseDisplay(display);
  return root;
}

// Without the focus the game stands still and presents nothing: the part a
// window leaves as it goes must show the last frame at once, not wait for the focus.
TEST_F(WindowRepaint, AnUncoveredWindowShowsTheLastFrameAgainWhileTheGameStandsStill) {
  x11h::TempDirectory dir;
  x11h::Process game;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(game, dir.Path(), "game.err", &window));
  const std::optional<Image> before = x_->WaitForCapture(window, ShowsTitle, kEffectMs);
  ASSERT_TRUE(before && ShowsTitle(*before));
  const std::optional<x11h::WindowGeometry> geometry = x_->Geometry(window);
  ASSERT_TRUE(geometry.has_value());

  Cover cover;
  ASSERT_TRUE(cover.Open(server_->DisplayName(), *geometry));
  cover.TakeFocus();
  // The screen, not the window: what a covered window holds is not defined.
  const Window root = RootOf(server_->DisplayName());
  const int middleX = geometry->x + 320, middleY = geometry->y + 240;
  const std::optional<Image> covered = x_->WaitForCapture(
      root, [&](const Image& image) { return image.At(middleX, middleY) == kCoverColour; }, kEffectMs);
  ASSERT_TRUE(covered && covered->At(middleX, middleY) == kCoverColour) << "the cover does not show over the game";
  // Time for the game to see the focus go and stop in its wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  cover.Unmap();
  const std::optional<Image> uncovered = x_->WaitForCapture(
      window, [&](const Image& image) { return FirstDifference(image, *before).empty(); }, kEffectMs);
  ASSERT_TRUE(uncovered.has_value());
  Keep(*uncovered, "uncovered");
  EXPECT_EQ(FirstDifference(*uncovered, *before), "") << "the uncovered window is not the last frame";
  EXPECT_TRUE(game.Running());

  EXPECT_EQ(QuitWithEsc(game, window), 0);
}

// Under openbox, which carries out SDL's requests: a bare Xvfb resizes,
// minimises and raises no window.
class Fullscreen : public realwin::RealWindowTest {
 protected:
  // Presses the keys together and lets them go, the last first.
  void Chord(std::initializer_list<KeySym> keys) {
    for (KeySym key : keys) EXPECT_TRUE(x_->KeyDown(key));
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) EXPECT_TRUE(x_->KeyUp(*key));
  }
};

// "" when the screen shows the windowed picture's 320x240 pixels each as a
// factor x factor block at (left, top), and black all around.
std::string ShowsScaled(const Image& screen, const Image& windowed, int factor, int left, int top) {
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      const bool inside = x >= left && x < left + 320 * factor && y >= top && y < top + 240 * factor;
      const std::uint32_t wanted = inside ? windowed.At((x - left) / factor * 2, (y - top) / factor * 2) : kBlack;
      if (screen.At(x, y) != wanted) {
        std::ostringstream out;
        out << "(" << x << "," << y << ") is " << std::hex << screen.At(x, y) << ", not " << wanted;
        return out.str();
      }
    }
  }
  return "";
}

TEST_F(Fullscreen, F11AndAltEnterEachSwitchToTheScreenAtTheLargestWholeFactorAndBack) {
  x11h::Process manager;
  ASSERT_NO_FATAL_FAILURE(StartWindowManager(manager));
  x11h::TempDirectory dir;
  x11h::Process game;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(game, dir.Path(), "game.err", &window));
  const std::optional<Image> windowed = x_->WaitForCapture(window, ShowsTitle, kEffectMs);
  ASSERT_TRUE(windowed && ShowsTitle(*windowed));
  ASSERT_TRUE(x_->Focus(window));

  auto sized = [&](int width, int height) {
    return realwin::PollUntil(
        [&] {
          const std::optional<x11h::WindowGeometry> geometry = x_->Geometry(window);
          return geometry && geometry->width == width && geometry->height == height;
        },
        kEffectMs);
  };

  struct Case {
    const char* name;
    std::initializer_list<KeySym> in;
    std::initializer_list<KeySym> out;
  };
  const Case cases[] = {
      {"F11_then_Alt_Enter", {XK_F11}, {XK_Alt_L, XK_Return}},
      {"Alt_Enter_then_F11", {XK_Alt_L, XK_Return}, {XK_F11}},
  };
  const Window root = RootOf(server_->DisplayName());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chord(c.in);
    ASSERT_TRUE(sized(1024, 768)) << "the window did not fill the 1024x768 screen";
    // 3x is the largest whole factor in 1024x768: 960x720, 32 and 24 pixels from the edges.
    const std::optional<Image> screen = x_->WaitForCapture(
        root, [&](const Image& image) { return ShowsScaled(image, *windowed, 3, 32, 24).empty(); }, kEffectMs);
    ASSERT_TRUE(screen.has_value());
    Keep(*screen, std::string(c.name) + "_fullscreen");
    EXPECT_EQ(ShowsScaled(*screen, *windowed, 3, 32, 24), "");

    Chord(c.out);
    ASSERT_TRUE(sized(640, 480)) << "the 640x480 window did not come back";
    const std::optional<Image> back = x_->WaitForCapture(
        window, [&](const Image& image) { return FirstDifference(image, *windowed).empty(); }, kEffectMs);
    ASSERT_TRUE(back.has_value());
    Keep(*back, std::string(c.name) + "_windowed");
    EXPECT_EQ(FirstDifference(*back, *windowed), "") << "the window is not the title at 2x again";
  }

  EXPECT_EQ(QuitWithEsc(game, window), 0);
}

// An X desktop's scale is its Xft.dpi resource, on the root window as xrdb
// and the desktops set it. Each case sets it before the game starts, and
// takes it away again.
class DesktopScale : public realwin::RealWindowTest {
 protected:
  void TearDown() override {
    SetResources(nullptr);
    RealWindowTest::TearDown();
  }
  // The root window's RESOURCE_MANAGER; none for null.
  void SetResources(const char* resources) {
    Display* display = XOpenDisplay(server_->DisplayName().c_str());
    ASSERT_NE(display, nullptr);
    const Atom property = XInternAtom(display, "RESOURCE_MANAGER", False);
    if (resources == nullptr) {
      XDeleteProperty(display, DefaultRootWindow(display), property);
    } else {
      XChangeProperty(display, DefaultRootWindow(display), property, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(resources), static_cast<int>(std::strlen(resources)));
    }
    XCloseDisplay(display);
  }
  // The window's picture once it shows the title at any whole factor.
  std::optional<Image> TitleAtItsFactor(x11h::Process& game, Window* window) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realwin::kStartMs);
    while (std::chrono::steady_clock::now() < end && game.Running()) {
      for (Window w : x_->WindowsTitled(realwin::kTitle, game.Pid())) {
        const std::optional<Image> shot = x_->Capture(w);
        const int factor = shot ? shot->width / 320 : 0;
        if (factor >= 2 && shot->width == 320 * factor && shot->height == 240 * factor) {
          bool white = false;
          for (int y = 40 * factor; y < 56 * factor && !white; ++y)
            for (int x = 110 * factor; x < (110 + 13 * 8) * factor && !white; ++x) white = shot->At(x, y) == 0xFFFFFF;
          if (white) {
            *window = w;
            return shot;
          }
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }
};

TEST_F(DesktopScale, TheWindowIsTheWholeFactorOfTheScreenItsXftDpiAsksForInSharpBlocks) {
  // The title at 100 %, each screen pixel a 2 x 2 block: the picture every case is held to.
  x11h::TempDirectory dir;
  x11h::Process plain;
  Window plainWindow = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(plain, dir.Path(), "plain.err", &plainWindow));
  const std::optional<Image> windowed = x_->WaitForCapture(plainWindow, ShowsTitle, kEffectMs);
  ASSERT_TRUE(windowed && ShowsTitle(*windowed));
  EXPECT_EQ(QuitWithEsc(plain, plainWindow), 0);

  struct ScaleCase {
    const char* name;
    const char* resources;
    int factor;
  };
  const ScaleCase cases[] = {
      {"At96Twice", "Xft.dpi:\t96\n", 2},
      {"At120ThreeTimesWhereItFits", "Xcursor.size:\t24\nXft.dpi:\t120\n", 3},
      {"At144ThreeTimes", "Xft.dpi: 144\nXft.antialias:\t1\n", 3},
      {"At192FourTimesWouldNotFitThe1024x768Screen", "Xft.dpi:\t192\n", 3},
      {"OtherResourcesOnlyTwice", "Xcursor.size:\t48\n", 2},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(SetResources(c.resources));
    x11h::Process game;
    ASSERT_NO_FATAL_FAILURE(StartGame(game, dir.Path(), "game.err"));
    Window window = None;
    const std::optional<Image> shot = TitleAtItsFactor(game, &window);
    ASSERT_TRUE(shot.has_value()) << "no window shows the title at a whole factor: " << Stderr("game.err");
    Keep(*shot, c.name);
    EXPECT_EQ(shot->width, 320 * c.factor);
    EXPECT_EQ(shot->height, 240 * c.factor);
    EXPECT_EQ(ShowsScaled(*shot, *windowed, c.factor, 0, 0), "");
    EXPECT_EQ(QuitWithEsc(game, window), 0);
  }
}

class SecondStart : public realwin::RealWindowTest {};

// The game minimised stands still in its wait; a second start must reach it there.
TEST_F(SecondStart, BringsTheMinimisedGameForwardAndEndsAtOnceWith255AndOneLine) {
  x11h::Process manager;
  ASSERT_NO_FATAL_FAILURE(StartWindowManager(manager));
  x11h::TempDirectory dir;
  x11h::Process first;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(first, dir.Path(), "first.err", &window));
  ASSERT_TRUE(WaitUntilForward(window, kEffectMs)) << "the new window is not the active one";
  ASSERT_TRUE(Minimise(window, kEffectMs)) << "openbox did not minimise the game";
  ASSERT_FALSE(WaitUntilForward(window, 500)) << "the game came back by itself";

  const auto started = std::chrono::steady_clock::now();
  const std::optional<int> status = RunAnotherCopy(dir.Path(), "second.err");
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  ASSERT_TRUE(status.has_value()) << "the second copy is still running; it says:\n" << Stderr("second.err");
  RecordProperty("second_copy_ms", static_cast<int>(took.count()));
  std::printf("the second copy ended %d ms after its start\n", static_cast<int>(took.count()));
  EXPECT_EQ(*status, 255);
  EXPECT_EQ(x11h::SplitLines(Stderr("second.err")),
            std::vector<std::string>{"VARDOMINE: cannot start: another copy of VARDOMINE is already running"});

  EXPECT_TRUE(WaitUntilForward(window, kEffectMs)) << "the first window is not mapped and active again";
  const std::optional<Image> shown = x_->WaitForCapture(window, ShowsTitle, kEffectMs);
  EXPECT_TRUE(shown && ShowsTitle(*shown)) << "the game does not show its title again";
  const std::optional<Image> screen = x_->Capture(RootOf(server_->DisplayName()));
  if (screen) Keep(*screen, "screen");
  EXPECT_EQ(x_->WindowsTitled(realwin::kTitle).size(), 1u) << "a second window, or a box";
  EXPECT_EQ(QuitWithEsc(first, window), 0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

}  // namespace
