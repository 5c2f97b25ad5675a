// The Linux .tar.gz where none of its libraries are: unpacked and started
// inside a minimal Debian 11 root (debootstrap's minbase with the X client
// libraries, and no SDL2, libopenmpt, libpng or sound library), on this
// test's Xvfb. It shows the same title, pixel for pixel, as the program built
// here against Debian's shared libraries (the .deb's), plays on Space, ends
// with 0 on Esc, and says once that there is no sound. archive.sh unpacks the
// archive and gives its folder and the root.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "x11/real_window.h"

namespace {

using realwin::kEffectMs;
using x11h::Image;

// The middle of the scene's moon, lit only once play draws the background.
constexpr int kMoonX = 2 * 236, kMoonY = 2 * 60;
constexpr std::uint32_t kMoonLight = 0xF7F2DC;
bool ShowsBackground(const Image& image) { return realwin::Is640x480(image) && image.At(kMoonX, kMoonY) == kMoonLight; }

std::string Given(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class LinuxArchive : public realwin::RealWindowTest {
 protected:
  // The unpacked archive's launcher, run inside the root with the test's X
  // socket: a private mount namespace, ended with the game.
  x11h::ProcessOptions InTheRoot(const std::string& stderrName) {
    x11h::TempDirectory& none = elsewhere_;
    x11h::ProcessOptions options = OptionsFor(none.Path(), stderrName);
    options.program = "unshare";
    options.arguments = {
        "--mount",
        "--",
        "sh",
        "-ec",
        "mkdir -p \"$1/tmp/.X11-unix\" \"$1/game\" && mount --bind /tmp/.X11-unix \"$1/tmp/.X11-unix\" && "
        "mount --bind \"$2\" \"$1/game\" && exec chroot \"$1\" /game/usr/games/vardomine",
        "in-root",
        root_,
        unpacked_};
    // SDL looks for every sound server and library it knows, and finds none.
    options.unsetEnvironment.push_back("SDL_AUDIODRIVER");
    options.setEnvironment.erase(
        std::remove_if(options.setEnvironment.begin(), options.setEnvironment.end(),
                       [](const auto& variable) { return variable.first == "SDL_AUDIODRIVER"; }),
        options.setEnvironment.end());
    return options;
  }

  std::string root_ = Given("VARDOMINE_PLAY_ROOT");
  std::string unpacked_ = Given("VARDOMINE_UNPACKED_ARCHIVE");
  x11h::TempDirectory elsewhere_;
};

TEST_F(LinuxArchive, ShowsTheDebsTitlePlaysOnSpaceQuitsOnEscAndSaysNoSoundOnce) {
  ASSERT_FALSE(root_.empty()) << "run through archive.sh, which gives the root and the unpacked archive";
  ASSERT_FALSE(unpacked_.empty());

  // The title of the program built against Debian's libraries.
  x11h::Process debs;
  Window debsWindow = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(debs, VARDOMINE_ASSETS_DIR, "debs.err", &debsWindow));
  const std::optional<Image> debsTitle = x_->WaitForCapture(debsWindow, realwin::ShowsTitle, kEffectMs);
  ASSERT_TRUE(debsTitle.has_value());
  EXPECT_EQ(QuitWithEsc(debs, debsWindow), 0);

  x11h::Process game;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(game, InTheRoot("archive.err"), &window));
  const std::optional<Image> title = x_->WaitForCapture(window, realwin::ShowsTitle, kEffectMs);
  ASSERT_TRUE(title.has_value());
  Keep(*title, "title");
  EXPECT_TRUE(title->width == debsTitle->width && title->height == debsTitle->height &&
              title->pixels == debsTitle->pixels)
      << "the archive's title differs from the one built against Debian's libraries";

  ASSERT_TRUE(x_->Focus(window));
  ASSERT_TRUE(x_->KeyDown(XK_space));
  const std::optional<Image> play = x_->WaitForCapture(window, ShowsBackground, kEffectMs);
  EXPECT_TRUE(x_->KeyUp(XK_space));
  ASSERT_TRUE(play.has_value()) << Stderr("archive.err");
  Keep(*play, "play");

  EXPECT_EQ(QuitWithEsc(game, window), 0);
  const std::string said = Stderr("archive.err");
  EXPECT_EQ(Count(said, "VARDOMINE: no sound"), 1u) << said;
  EXPECT_EQ(Count(said, "VARDOMINE:"), 1u) << said;
}

}  // namespace
