// The game as the .deb installs it: started as `vardomine` from a folder that
// holds none of its files, it must find its pictures and tune through the
// launcher, show the title, play on Space and end cleanly on Esc; and the menu
// entry, its icons and the AppStream file are all named by the one id that
// software centres look them up by. installed.sh installs the package before
// this runs, and removes it after.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "x11/real_window.h"

namespace {

using realwin::kEffectMs;
using x11h::Image;

constexpr const char* kLauncher = "/usr/games/vardomine";
const std::string kAppId = VARDOMINE_APP_ID;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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
    ASSERT_EQ(access(kLauncher, X_OK), 0) << kLauncher << " is not installed: run this through installed.sh";
    RealWindowTest::SetUp();
  }
};

TEST(InstalledPackage, TheMenuEntryItsIconsAndItsAppStreamFileAreNamedByTheOneId) {
  const std::string desktop = ReadFile("/usr/share/applications/" + kAppId + ".desktop");
  EXPECT_NE(desktop.find("\nIcon=" + kAppId + "\n"), std::string::npos) << desktop;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string icon =
        "/usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + kAppId + ".png";
    EXPECT_EQ(access(icon.c_str(), R_OK), 0) << icon;
  }
  const std::string metainfo = ReadFile("/usr/share/metainfo/" + kAppId + ".metainfo.xml");
  EXPECT_NE(metainfo.find("<id>" + kAppId + "</id>"), std::string::npos) << metainfo;
  EXPECT_NE(metainfo.find(">" + kAppId + ".desktop</launchable>"), std::string::npos) << metainfo;
  EXPECT_NE(metainfo.find("<icon type=\"stock\">" + kAppId + "</icon>"), std::string::npos) << metainfo;
}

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
