// The game as the .deb installs it: started as `vardomine` from a folder that
// holds none of its files, it must find its pictures and tune through the
// launcher, show the title, play on Space and end cleanly on Esc. The package
// is built and installed by the fixture before this runs, and removed after.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

#include "x11/real_window.h"

namespace {

using realwin::kEffectMs;
using x11h::Image;

constexpr const char* kLauncher = "/usr/games/vardomine";

// The middle of the scene's moon, at screen (236, 60): it is lit only once
// play draws the background; the title is text on black.
constexpr int kMoonX = 2 * 236, kMoonY = 2 * 60;
constexpr std::uint32_t kMoonLight = 0xF7F2DC;

bool ShowsBackground(const Image& image) { return realwin::Is640x480(image) && image.At(kMoonX, kMoonY) == kMoonLight; }

// The width and height at the start of the window's _NET_WM_ICON, or 0 x 0.
std::pair<long, long> IconSize(const std::string& displayName, Window window) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (display == nullptr) return {0, 0};
  Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::pair<long, long> size{0, 0};
  if (XGetWindowProperty(display, window, icon, 0, 2, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr && format == 32 && count == 2) {
    const long* words = reinterpret_cast<const long*>(data);
    size = {words[0], words[1]};
  }
  if (data != nullptr) XFree(data);
  XCloseDisplay(display);
  return size;
}

class InstalledGameTest : public realwin::RealWindowTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "skipped: the package is installed only when the tests run as root";
    if (access(kLauncher, X_OK) != 0) GTEST_SKIP() << "skipped: " << kLauncher << " is not installed";
    RealWindowTest::SetUp();
  }
};

TEST_F(InstalledGameTest, StartsFromAnotherFolderShowsTheTitlePlaysOnSpaceAndQuitsOnEsc) {
  x11h::TempDirectory elsewhere;  // empty: nothing of the game is here
  x11h::ProcessOptions options = OptionsFor(elsewhere.Path(), "installed.err");
  options.program = kLauncher;
  x11h::Process game;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(game, options, &window));
  EXPECT_EQ(IconSize(server_->DisplayName(), window), std::make_pair(64L, 64L)) << "the window has no 64 x 64 icon";

  // Space is held until play shows: the game reads the keys once a frame.
  ASSERT_TRUE(x_->Focus(window));
  ASSERT_TRUE(x_->KeyDown(XK_space));
  const std::optional<Image> play = x_->WaitForCapture(window, ShowsBackground, kEffectMs);
  EXPECT_TRUE(x_->KeyUp(XK_space));
  ASSERT_TRUE(play.has_value());
  Keep(*play, "play");
  EXPECT_TRUE(ShowsBackground(*play)) << "the moon of the background is not lit: the data folder was not found";

  EXPECT_EQ(QuitWithEsc(game, window), 0);
  EXPECT_EQ(Stderr("installed.err"), "") << "the installed game complained";
}

}  // namespace
