// The Windows build's vardomine.exe under Wine, in a private Xvfb, driven
// through XTest like the Linux program: its window, its title screen pixel for
// pixel against the Linux build's, play, Esc, a second copy, a folder without
// its data files, and the zip unpacked in a fresh folder. Every case shares one
// Wine prefix, made before the first (tests/windows/wine_prefix.sh).
//
// Wine draws the picture in a child window of the top-level window that has
// the title, so captures are cut from the root window at the window's place.
// Before the X11 headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/replay/golden.h"
#include "x11/real_window.h"
#include "x11/x11_harness.h"

#if !defined(VARDOMINE_WINDOWS_EXE) || !defined(VARDOMINE_WINDOWS_ZIP) || !defined(VARDOMINE_WINE_PREFIX) || \
    !defined(VARDOMINE_REPLAY) || !defined(VARDOMINE_ASSETS)
#error "the Windows program, its zip, the Wine prefix, the replay runner and the assets folder must be named"
#endif

namespace {

using realwin::Is640x480;
using realwin::kTitle;
using realwin::ShowsTitle;
using x11h::Image;

// Wine starts slower than the Linux program, more so on a busy machine.
constexpr int kWineStartMs = 120000;
constexpr int kWineEffectMs = 60000;

// The middle of the scene's moon, at screen (236, 60): lit only once play
// draws the background; the title is text on black.
constexpr int kMoonX = 2 * 236, kMoonY = 2 * 60;
constexpr std::uint32_t kMoonLight = 0xF7F2DC;
bool ShowsBackground(const Image& image) { return Is640x480(image) && image.At(kMoonX, kMoonY) == kMoonLight; }

// The TIME line of the debug layer at the top-left corner, and the title's
// first line, in window pixels.
bool HasWhite(const Image& image, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (image.At(x, y) == 0xFFFFFF) return true;
  return false;
}
bool ShowsPlay(const Image& image) {
  return Is640x480(image) && HasWhite(image, 0, 0, 2 * (10 * 8 + 1), 2 * (16 + 1)) &&
         !HasWhite(image, 220, 80, 220 + 2 * 13 * 8, 112);
}

// A Windows program's text-mode stderr ends its lines with "\r\n".
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines = x11h::SplitLines(text);
  for (std::string& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  return lines;
}

// With no sound device the game says so once and plays on silently.
bool OnlyTheNoSoundLine(const std::vector<std::string>& lines) {
  return lines.size() == 1 && lines[0].rfind("VARDOMINE: no sound: ", 0) == 0;
}

// The mean difference of two same-sized 0xAARRGGBB pictures per channel,
// colours weighted by their alpha (a transparent pixel's colour is no colour).
double MeanDifference(const Image& a, const Image& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const std::uint32_t p = a.pixels[i], q = b.pixels[i];
    const int alphaP = p >> 24, alphaQ = q >> 24;
    sum += std::abs(alphaP - alphaQ);
    for (int shift = 0; shift < 24; shift += 8) {
      sum += std::abs(static_cast<int>((p >> shift & 0xFF) * alphaP / 255) -
                      static_cast<int>((q >> shift & 0xFF) * alphaQ / 255));
    }
  }
  return sum / (4.0 * a.pixels.size());
}
constexpr double kIconTolerance = 12;

class WineGame : public realwin::RealWindowTest {
 protected:
  void SetUp() override {
    RealWindowTest::SetUp();
    display_ = XOpenDisplay(server_->DisplayName().c_str());
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
    RealWindowTest::TearDown();
  }

  // `wine vardomine.exe` in dir, with the shared prefix.
  x11h::ProcessOptions WineOptions(const std::string& dir, const std::string& stderrName,
                                   const std::string& exe = VARDOMINE_WINDOWS_EXE) const {
    x11h::ProcessOptions options = OptionsFor(dir, stderrName);
    options.program = "wine";
    options.arguments = {exe};
    realwin::SetEnvironment(options, "WINEPREFIX", VARDOMINE_WINE_PREFIX);
    realwin::SetEnvironment(options, "WINEDEBUG", "-all");
    // Wine's sound drivers off as well: no machine has a sound device then,
    // and none prints its own complaints.
    realwin::SetEnvironment(options, "WINEDLLOVERRIDES", "mscoree,mshtml=;winealsa.drv,winepulse.drv=");
    // The game looks for a sound device through Windows, not SDL's dummy.
    options.unsetEnvironment.push_back("SDL_AUDIODRIVER");
    for (auto it = options.setEnvironment.begin(); it != options.setEnvironment.end(); ++it) {
      if (it->first == "SDL_AUDIODRIVER") {
        options.setEnvironment.erase(it);
        break;
      }
    }
    return options;
  }

  // The root window's pixels where the window's client area is.
  std::optional<Image> CaptureAt(Window window) {
    const std::optional<x11h::WindowGeometry> at = x_->Geometry(window);
    if (!at || at->width <= 0 || at->height <= 0) return std::nullopt;
    XImage* shot =
        XGetImage(display_, DefaultRootWindow(display_), at->x, at->y, at->width, at->height, AllPlanes, ZPixmap);
    if (shot == nullptr) return std::nullopt;
    Image image{at->width, at->height, {}};
    image.pixels.reserve(static_cast<std::size_t>(at->width) * at->height);
    for (int y = 0; y < at->height; ++y)
      for (int x = 0; x < at->width; ++x) image.pixels.push_back(XGetPixel(shot, x, y) & 0xFFFFFFu);
    XDestroyImage(shot);
    return image;
  }

  std::optional<Image> WaitForCaptureAt(Window window, const std::function<bool(const Image&)>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::optional<Image> last;
    do {
      last = CaptureAt(window);
      if (last && done(*last)) return last;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return last;
  }

  // The window titled VARDOMINE once it shows the title.
  Window FindGameWindow(x11h::Process& game) override { return FindWindowShowing(game, ShowsTitle); }

  // The window titled VARDOMINE once shows(its picture), found among all
  // that Wine maps; None when the game ends first or the time is up.
  Window FindWindowShowing(x11h::Process& game, bool (*shows)(const Image&)) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWineStartMs);
    do {
      for (Window window : x_->WindowsTitled(kTitle)) {
        const std::optional<Image> shot = CaptureAt(window);
        if (shot && shows(*shot)) return window;
      }
      if (!game.Running()) return None;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    return None;
  }

  // Holds the key until done() sees its effect, then lets go.
  std::optional<Image> HoldKeyUntil(Window window, KeySym key, const std::function<bool(const Image&)>& done) {
    EXPECT_TRUE(x_->Focus(window));
    EXPECT_TRUE(x_->KeyDown(key));
    std::optional<Image> shot = WaitForCaptureAt(window, done, kWineEffectMs);
    EXPECT_TRUE(x_->KeyUp(key));
    return shot;
  }

  int QuitWithEscUnderWine(x11h::Process& game, Window window) {
    EXPECT_TRUE(x_->Focus(window));
    EXPECT_TRUE(x_->KeyDown(XK_Escape));
    const std::optional<int> status = game.WaitForExit(kWineEffectMs);
    EXPECT_TRUE(x_->KeyUp(XK_Escape));
    return status.value_or(-1);
  }

  // The first picture of the window's _NET_WM_ICON, as 0xAARRGGBB pixels.
  std::optional<Image> WindowIcon(Window window) {
    Atom icon = XInternAtom(display_, "_NET_WM_ICON", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<Image> picture;
    if (XGetWindowProperty(display_, window, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32 && count >= 2) {
      const long* words = reinterpret_cast<const long*>(data);
      const long width = words[0], height = words[1];
      if (width > 0 && height > 0 && count >= 2 + static_cast<unsigned long>(width * height)) {
        picture = Image{static_cast<int>(width), static_cast<int>(height), {}};
        for (long i = 0; i < width * height; ++i) picture->pixels.push_back(words[2 + i] & 0xFFFFFFFFu);
      }
    }
    if (data != nullptr) XFree(data);
    return picture;
  }

  Display* display_ = nullptr;
};

TEST_F(WineGame, WindowIsFoundByTitleWithA640x480ClientAreaAndTheIcon) {
  x11h::Process game;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(game, WineOptions(VARDOMINE_ASSETS, "game.err"), &window));
  const std::optional<x11h::WindowGeometry> geometry = x_->Geometry(window);
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(geometry->width, 640);
  EXPECT_EQ(geometry->height, 480);
  EXPECT_EQ(x_->WindowsTitled(kTitle).size(), 1u);
  // Wine offers the window manager one 32 x 32 icon, scaled down by its own
  // means: close to the game's 32 px moon, far from Wine's stock icon.
  const std::optional<Image> icon = WindowIcon(window);
  ASSERT_TRUE(icon.has_value()) << "the window has no icon";
  const std::optional<Image> drawn = x11h::LoadPng(VARDOMINE_ASSETS "/icons/vardomine-32.png", true);
  ASSERT_TRUE(drawn.has_value());
  ASSERT_EQ(icon->width, 32);
  ASSERT_EQ(icon->height, 32);
  EXPECT_LT(MeanDifference(*icon, *drawn), kIconTolerance) << "the window's icon is not the game's moon";

  EXPECT_EQ(QuitWithEscUnderWine(game, window), 0);
  EXPECT_TRUE(OnlyTheNoSoundLine(LinesOf(Stderr("game.err")))) << Stderr("game.err");
}

golden::Picture FromCapture(const Image& image) { return {image.width, image.height, image.pixels}; }

TEST_F(WineGame, TitleScreenIsTheLinuxBuildsPixelForPixel) {
  x11h::TempDirectory dir;
  // The Linux build's own screen for frame 0, from the replay runner in assets/.
  ASSERT_NO_FATAL_FAILURE(ShootTitleWithReplayRunner(VARDOMINE_REPLAY, VARDOMINE_ASSETS, dir));
  const std::optional<Image> expected = x11h::LoadPng(dir.File("title.png"));
  ASSERT_TRUE(expected.has_value());
  ASSERT_EQ(expected->width, 320);
  ASSERT_EQ(expected->height, 240);

  x11h::Process game;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(game, WineOptions(VARDOMINE_ASSETS, "game.err"), &window));
  // The window may show a frame or two before the whole title; wait for the match.
  std::string report;
  const std::optional<Image> shot = WaitForCaptureAt(
      window,
      [&](const Image& image) {
        return golden::ComparePictures(FromCapture(*expected), FromCapture(image), 2, report) == golden::kSame;
      },
      kWineEffectMs);
  ASSERT_TRUE(shot.has_value()) << "the window could not be captured";
  Keep(*shot, "window");
  EXPECT_EQ(golden::ComparePictures(FromCapture(*expected), FromCapture(*shot), 2, report), golden::kSame)
      << "the Wine window against the Linux runner's frame 0 doubled: " << report;

  EXPECT_EQ(QuitWithEscUnderWine(game, window), 0);
}

TEST_F(WineGame, SpaceStartsPlayWithTheTimeLineAndEscEndsWithStatusZero) {
  x11h::Process game;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(game, WineOptions(VARDOMINE_ASSETS, "game.err"), &window));

  const std::optional<Image> play =
      HoldKeyUntil(window, XK_space, [](const Image& image) { return ShowsPlay(image) && ShowsBackground(image); });
  ASSERT_TRUE(play.has_value());
  Keep(*play, "play");
  EXPECT_TRUE(ShowsPlay(*play)) << "no TIME line after Space";
  EXPECT_TRUE(ShowsBackground(*play)) << "the moon of the background is not lit";

  EXPECT_EQ(QuitWithEscUnderWine(game, window), 0);
  EXPECT_TRUE(OnlyTheNoSoundLine(LinesOf(Stderr("game.err")))) << Stderr("game.err");
}

TEST_F(WineGame, ASecondCopyEndsAtOnceWithStatus255AndOneLine) {
  x11h::TempDirectory dir;
  x11h::Process first;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(first, WineOptions(dir.Path(), "first.err"), &window));

  // Its stderr goes to a file, so it shows no message box and waits for nobody.
  const std::optional<int> status = RunAnotherCopy(WineOptions(dir.Path(), "second.err"), kWineEffectMs);
  ASSERT_TRUE(status.has_value()) << "the second copy is still running";
  EXPECT_EQ(*status, 255) << "-1, as Wine hands it on";
  EXPECT_EQ(LinesOf(Stderr("second.err")),
            std::vector<std::string>{"VARDOMINE: cannot start: another copy of VARDOMINE is already running"});

  EXPECT_TRUE(first.Running()) << "the first copy goes on";
  EXPECT_EQ(x_->WindowsTitled(kTitle).size(), 1u) << "the second copy opened no window";
  EXPECT_EQ(QuitWithEscUnderWine(first, window), 0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{}) << "the game writes no file";
}

// As a double-click starts it, stderr no file and no pipe: still no box, and
// the game minimised under openbox comes back mapped and active.
TEST_F(WineGame, ASecondCopyWhoseStderrNobodyReadsBringsTheMinimisedGameForwardAndEndsWithoutABox) {
  x11h::Process manager;
  ASSERT_NO_FATAL_FAILURE(StartWindowManager(manager));
  x11h::TempDirectory dir;
  x11h::Process first;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(first, WineOptions(dir.Path(), "first.err"), &window));
  ASSERT_TRUE(WaitUntilForward(window, kWineEffectMs)) << "the new window is not the active one";
  ASSERT_TRUE(Minimise(window, kWineEffectMs)) << "openbox did not minimise the game";
  ASSERT_FALSE(WaitUntilForward(window, 1000)) << "the game came back by itself";

  x11h::ProcessOptions options = WineOptions(dir.Path(), "second.err");
  options.stderrPath = "/dev/null";
  const auto started = std::chrono::steady_clock::now();
  const std::optional<int> status = RunAnotherCopy(options, kWineEffectMs);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  ASSERT_TRUE(status.has_value()) << "the second copy still runs: "
                                  << (x_->WindowsTitled(kTitle).size() > 1 ? "a box waits" : "no box");
  RecordProperty("second_copy_ms", static_cast<int>(took.count()));
  std::printf("the second copy ended %d ms after wine was started\n", static_cast<int>(took.count()));
  EXPECT_EQ(*status, 255) << "-1, as Wine hands it on";

  EXPECT_TRUE(WaitUntilForward(window, kWineEffectMs)) << "the first window is not mapped and active again";
  const std::optional<Image> shown = WaitForCaptureAt(window, ShowsTitle, kWineEffectMs);
  ASSERT_TRUE(shown.has_value());
  EXPECT_TRUE(ShowsTitle(*shown)) << "the game does not show its title again";
  XImage* root = XGetImage(display_, DefaultRootWindow(display_), 0, 0, 1024, 768, AllPlanes, ZPixmap);
  if (root != nullptr) {
    Image screen{1024, 768, {}};
    for (int y = 0; y < 768; ++y)
      for (int x = 0; x < 1024; ++x) screen.pixels.push_back(XGetPixel(root, x, y) & 0xFFFFFFu);
    XDestroyImage(root);
    Keep(screen, "screen");
  }
  EXPECT_EQ(x_->WindowsTitled(kTitle).size(), 1u) << "a box, or a second window";
  EXPECT_TRUE(first.Running()) << "the first copy goes on";
  EXPECT_EQ(QuitWithEscUnderWine(first, window), 0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{}) << "the game writes no file";
}

TEST_F(WineGame, WithoutItsDataFilesItStartsPlaysAndQuitsCleanlyNamingEachMissingFile) {
  x11h::TempDirectory dir;  // empty
  // With SDL's silent sound driver the tune is looked for too.
  x11h::ProcessOptions options = WineOptions(dir.Path(), "game.err");
  realwin::SetEnvironment(options, "SDL_AUDIODRIVER", "dummy");
  x11h::Process game;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(game, options, &window));
  const std::optional<Image> play = HoldKeyUntil(window, XK_space, ShowsPlay);
  ASSERT_TRUE(play.has_value());
  Keep(*play, "play");
  EXPECT_TRUE(ShowsPlay(*play)) << "no TIME line after Space";
  EXPECT_EQ(QuitWithEscUnderWine(game, window), 0);

  const std::string said = Stderr("game.err");
  for (const char* file : {"back.png", "chara.png", "chara2.png", "bgm.ptcop"}) {
    int naming = 0;
    for (const std::string& line : LinesOf(said))
      if (line.find(file) != std::string::npos && line.rfind("VARDOMINE: cannot load ", 0) == 0) ++naming;
    EXPECT_EQ(naming, 1) << file << " is named " << naming << " times in:\n" << said;
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{}) << "the game writes no file";
}

TEST_F(WineGame, TheZipUnpackedInAFreshFolderStartsThereAndQuitsOnEsc) {
  x11h::TempDirectory dir;
  x11h::ProcessOptions unpack;
  unpack.program = "cmake";
  unpack.arguments = {"-E", "tar", "xf", VARDOMINE_WINDOWS_ZIP};
  unpack.workingDirectory = dir.Path();
  unpack.stderrPath = logs_.File("unpack.err");
  x11h::Process unzip;
  ASSERT_NO_FATAL_FAILURE(StartGame(unzip, unpack));
  ASSERT_EQ(unzip.WaitForExit(kWineEffectMs), std::optional<int>(0)) << Stderr("unpack.err");
  // One folder, holding the program, its data, the read-me and the licences.
  const std::string folder =
      std::string(VARDOMINE_WINDOWS_ZIP).substr(std::string(VARDOMINE_WINDOWS_ZIP).rfind('/') + 1);
  ASSERT_EQ(dir.Names(), std::vector<std::string>{folder.substr(0, folder.size() - 4)});
  const std::string unpacked = dir.File(dir.Names()[0]);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(unpacked)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"COPYRIGHT.txt", "FONT-LICENSE.txt", "LIBOPENMPT-LICENSE.txt",
                                             "README-windows.txt", "back.png", "bgm.ptcop", "chara.png", "chara2.png",
                                             "vardomine.exe"}));

  x11h::Process game;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(
      StartGameWithWindow(game, WineOptions(unpacked, "game.err", unpacked + "/vardomine.exe"), &window));
  const std::optional<Image> play = HoldKeyUntil(window, XK_space, ShowsBackground);
  ASSERT_TRUE(play.has_value());
  Keep(*play, "play");
  EXPECT_TRUE(ShowsBackground(*play)) << "the moon of the background is not lit: the data files were not found";
  EXPECT_EQ(QuitWithEscUnderWine(game, window), 0);
  EXPECT_TRUE(OnlyTheNoSoundLine(LinesOf(Stderr("game.err")))) << Stderr("game.err");
}

// ---- Display scale -------------------------------------------------------------
//
// Wine is given a desktop scale by its LogPixels setting (96 dots per inch at
// 100 %), one for every monitor. A game aware of it sizes its window by a whole
// factor of the screen near twice at 100 %, as large as the work area allows.
// The screen of 1280 x 1024 is wide enough for three times (960 x 720 and the
// frame) and one frame too narrow for four.

// The title scene at any whole factor: its two lines of white text.
int WholeFactorOf(const Image& image) {
  const int factor = image.width / 320;
  return factor >= 1 && image.width == 320 * factor && image.height == 240 * factor ? factor : 0;
}
bool ShowsTitleAtItsFactor(const Image& image) {
  const int k = WholeFactorOf(image);
  return k != 0 && HasWhite(image, 110 * k, 40 * k, (110 + 13 * 8) * k, 56 * k) &&
         HasWhite(image, 100 * k, 180 * k, (100 + 15 * 8) * k, 196 * k);
}

class WineDisplayScale : public WineGame {
 protected:
  static void SetUpTestSuite() { StartServer("1280x1024x24"); }

  void TearDown() override {
    // The prefix is every Windows test's: back to 100 % whatever happened.
    SetLogPixels(96);
    WineGame::TearDown();
  }

  Window FindGameWindow(x11h::Process& game) override { return FindWindowShowing(game, ShowsTitleAtItsFactor); }

  // The prefix's LogPixels, which a Wine program reads when it starts.
  void SetLogPixels(int dpi) {
    x11h::ProcessOptions options = WineOptions(VARDOMINE_ASSETS, "reg.err");
    options.arguments = {
        "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", std::to_string(dpi),
        "/f"};
    x11h::Process reg;
    ASSERT_NO_FATAL_FAILURE(StartGame(reg, options));
    ASSERT_EQ(reg.WaitForExit(kWineStartMs), std::optional<int>(0)) << Stderr("reg.err");
  }
};

TEST_F(WineDisplayScale, TheWindowIsAWholeFactorOfTheScreenInSharpBlocksAtEachScale) {
  x11h::TempDirectory dir;
  ASSERT_NO_FATAL_FAILURE(ShootTitleWithReplayRunner(VARDOMINE_REPLAY, VARDOMINE_ASSETS, dir));
  const std::optional<Image> expected = x11h::LoadPng(dir.File("title.png"));
  ASSERT_TRUE(expected.has_value());

  struct ScaleCase {
    int dpi;
    int factor;
  };
  const ScaleCase cases[] = {
      {96, 2},   // 100 %: 640 x 480 as always
      {120, 3},  // 125 %: 2.5 rounds up where it fits
      {144, 3},  // 150 %
      {192, 3},  // 200 %: four times would not fit the screen with the frame
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE("LogPixels " + std::to_string(c.dpi));
    ASSERT_NO_FATAL_FAILURE(SetLogPixels(c.dpi));
    x11h::Process game;
    Window window = None;
    ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(game, WineOptions(VARDOMINE_ASSETS, "game.err"), &window));
    const std::optional<x11h::WindowGeometry> geometry = x_->Geometry(window);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->width, 320 * c.factor);
    EXPECT_EQ(geometry->height, 240 * c.factor);
    // Every screen pixel a uniform factor x factor block, the Linux build's title.
    std::string report;
    const std::optional<Image> shot = WaitForCaptureAt(
        window,
        [&](const Image& image) {
          return golden::ComparePictures(FromCapture(*expected), FromCapture(image), c.factor, report) == golden::kSame;
        },
        kWineEffectMs);
    ASSERT_TRUE(shot.has_value());
    Keep(*shot, "dpi" + std::to_string(c.dpi));
    EXPECT_EQ(golden::ComparePictures(FromCapture(*expected), FromCapture(*shot), c.factor, report), golden::kSame)
        << "at " << c.dpi << " dpi: " << report;
    EXPECT_EQ(QuitWithEscUnderWine(game, window), 0);
    EXPECT_TRUE(OnlyTheNoSoundLine(LinesOf(Stderr("game.err")))) << Stderr("game.err");
  }
}

}  // namespace
