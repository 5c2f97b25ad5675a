// The real vardomine program in a real X server: a private Xvfb, real key
// events through XTest and captures of the window. Every copy of the game
// runs in a fresh directory of its own, with only the data files a case puts
// there, and SDL's dummy audio driver.
//
// The whole test process lives in a network namespace of its own, so the
// game's single-instance claim never meets a copy run elsewhere on the machine.
//
// Set VARDOMINE_TEST_SHOTS to a directory to keep every capture as a PNG;
// a failing case keeps its captures in $TMPDIR (or /tmp) in any case.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "x11/x11_harness.h"

#if !defined(VARDOMINE_PROGRAM) || !defined(VARDOMINE_LSAN_SUPPRESSIONS)
#error "VARDOMINE_PROGRAM must name the vardomine binary, VARDOMINE_LSAN_SUPPRESSIONS its leak suppressions"
#endif

namespace {

using x11h::Image;

constexpr const char* kTitle = "VARDOMINE";
constexpr int kStartMs = 10000;  // generous: a sanitized build starts slowly
constexpr int kEffectMs = 5000;  // for a held key to show, or a copy to end

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kNight = 0x142850;   // RGB (20, 40, 80), the fixture background
constexpr std::uint32_t kMarker = 0xC86432;  // one pixel of the fixture background, at kMarkerX, kMarkerY
constexpr int kMarkerX = 300;
constexpr int kMarkerY = 200;

// A rectangle in window pixels, right and bottom exclusive.
struct Box {
  int left, top, right, bottom;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// A line of title text in screen pixels: its top-left corner and its width
// (8 per half-width character, 16 per full-width one); every line is 16 high.
struct TextLine {
  const char* text;
  int x, y, width;
  Box InWindow() const { return {2 * x, 2 * y, 2 * (x + width), 2 * (y + 16)}; }
};

const TextLine kTitleLines[] = {
    {"- VARDOMINE -", 110, 40, 13 * 8},
    {"Zキーでジャンプ", 60, 80, 8 + 7 * 16},
    {"地上で上キーで月を見上げる", 60, 100, 13 * 16},
    {"見上げ中は他の操作は無効", 60, 120, 12 * 16},
    {"合計90秒月を見ればクリア", 60, 140, 2 * 8 + 11 * 16},
    {"Press Space Key", 100, 180, 15 * 8},
};
const TextLine kScoreAttackLine = {"SCORE ATTACK : 死ぬまで続きます", 30, 140, 15 * 8 + 8 * 16};

// The TIME line of the debug layer with its black edge, at the top-left corner.
constexpr Box kTimeBox = {0, 0, 2 * (10 * 8 + 1), 2 * (16 + 1)};

std::optional<Box> WhiteBounds(const Image& image, const Box& area) {
  std::optional<Box> bounds;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (image.At(x, y) != kWhite) continue;
      if (!bounds) bounds = Box{x, y, x + 1, y + 1};
      bounds->left = std::min(bounds->left, x);
      bounds->top = std::min(bounds->top, y);
      bounds->right = std::max(bounds->right, x + 1);
      bounds->bottom = std::max(bounds->bottom, y + 1);
    }
  }
  return bounds;
}

bool HasWhite(const Image& image, const Box& area) { return WhiteBounds(image, area).has_value(); }

bool Is640x480(const Image& image) { return image.width == 640 && image.height == 480; }

// Each screen pixel is a sharp 2x2 block of the window.
std::string FirstBlurredBlock(const Image& image) {
  for (int y = 0; y + 1 < image.height; y += 2) {
    for (int x = 0; x + 1 < image.width; x += 2) {
      const std::uint32_t c = image.At(x, y);
      if (image.At(x + 1, y) != c || image.At(x, y + 1) != c || image.At(x + 1, y + 1) != c) {
        return "the 2x2 block at window (" + std::to_string(x) + ", " + std::to_string(y) + ") is not one colour";
      }
    }
  }
  return "";
}

// The first pixel outside every box that is not the colour expected there.
std::string FirstStrayPixel(const Image& image, const std::vector<Box>& boxes, std::uint32_t expected) {
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      bool inside = false;
      for (const Box& box : boxes) inside = inside || box.Contains(x, y);
      if (!inside && image.At(x, y) != expected) {
        char text[96];
        std::snprintf(text, sizeof text, "window (%d, %d) is 0x%06X, not 0x%06X", x, y, image.At(x, y), expected);
        return text;
      }
    }
  }
  return "";
}

// The first pixel in the box that is none of the allowed colours.
std::string FirstOtherColour(const Image& image, const Box& box, const std::vector<std::uint32_t>& allowed) {
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      if (std::find(allowed.begin(), allowed.end(), image.At(x, y)) == allowed.end()) {
        char text[64];
        std::snprintf(text, sizeof text, "window (%d, %d) is 0x%06X", x, y, image.At(x, y));
        return text;
      }
    }
  }
  return "";
}

// White stays inside the line's box, begins in its first character and ends
// in its last, so the line stands where it should and is not cut short.
void ExpectLineAt(const Image& image, const TextLine& line) {
  SCOPED_TRACE(std::string("title line \"") + line.text + "\"");
  const Box box = line.InWindow();
  const Box band = {0, box.top, image.width, box.bottom};
  const std::optional<Box> white = WhiteBounds(image, band);
  ASSERT_TRUE(white.has_value()) << "no white on window rows " << band.top << ".." << band.bottom - 1;
  EXPECT_GE(white->left, box.left);
  EXPECT_LT(white->left, box.left + 16);
  EXPECT_LE(white->right, box.right);
  EXPECT_GT(white->right, box.right - 16);
}

bool ShowsTitle(const Image& image) {
  return Is640x480(image) && HasWhite(image, kTitleLines[0].InWindow()) && HasWhite(image, kTitleLines[5].InWindow());
}

// The background fills the screen (the centre is not black), or with no
// background the title is gone and the TIME line is up.
bool ShowsPlayOver(std::uint32_t background, const Image& image) {
  if (!Is640x480(image) || HasWhite(image, kTitleLines[0].InWindow())) return false;
  return image.At(320, 240) == background && HasWhite(image, kTimeBox);
}

// How every copy of the game is run: in dir, with no sound device, with the
// X11 video driver, and (in a sanitized build) without the system libraries'
// own leaks.
x11h::ProcessOptions GameOptions(const x11h::TempDirectory& dir, const std::string& stderrPath) {
  x11h::ProcessOptions options;
  options.program = VARDOMINE_PROGRAM;
  options.workingDirectory = dir.Path();
  options.stderrPath = stderrPath;
  const char* lsan = std::getenv("LSAN_OPTIONS");
  const std::string lsanBefore = lsan != nullptr && *lsan != '\0' ? std::string(lsan) + ":" : "";
  options.setEnvironment = {
      {"SDL_AUDIODRIVER", "dummy"},
      {"LSAN_OPTIONS", lsanBefore + "suppressions=" VARDOMINE_LSAN_SUPPRESSIONS ":print_suppressions=0"}};
  options.unsetEnvironment = {"DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
  return options;
}

class RealProgram : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<x11h::XvfbServer>();
    if (!server_->Start(&serverError_)) return;
    x_ = std::make_unique<x11h::XSession>();
    if (!x_->Open(server_->DisplayName())) serverError_ = "cannot open " + server_->DisplayName() + " with XTest";
  }

  static void TearDownTestSuite() {
    x_.reset();
    server_.reset();
  }

  void SetUp() override { ASSERT_EQ(serverError_, "") << "the X server did not start"; }

  // A failing case keeps its captures where they outlive the test.
  void TearDown() override {
    if (!HasFailure()) return;
    const char* base = std::getenv("TMPDIR");
    const std::string dir = base != nullptr && *base != '\0' ? base : "/tmp";
    for (const std::string& path : shots_) {
      const std::string kept = dir + "/real_program_" + path.substr(path.rfind('/') + 1);
      std::error_code error;
      std::filesystem::copy_file(path, kept, std::filesystem::copy_options::overwrite_existing, error);
      if (!error) std::fprintf(stderr, "capture kept: %s\n", kept.c_str());
    }
  }

  // Starts the game in dir; its stderr goes to a file beside, never inside, dir.
  void StartGame(x11h::Process& game, const x11h::TempDirectory& dir, const std::string& stderrName) {
    x11h::ProcessOptions options = GameOptions(dir, logs_.File(stderrName));
    options.setEnvironment.push_back({"DISPLAY", server_->DisplayName()});
    std::string error;
    ASSERT_TRUE(game.Start(options, &error)) << error;
  }

  // The game's window once it shows the title: SDL maps a first window and
  // replaces it when the renderer starts, and only the second shows frames.
  Window FindGameWindow(const x11h::Process& game) {
    return x_->FindWindowShowing(kTitle, game.Pid(), ShowsTitle, kStartMs);
  }

  // Waits for the window to show what done() looks for, and keeps the capture
  // for looking at.
  Image WaitForScreen(Window window, const std::function<bool(const Image&)>& done, const std::string& name) {
    std::optional<Image> shot = x_->WaitForCapture(window, done, kEffectMs);
    if (!shot) {
      ADD_FAILURE() << "the window could not be captured";
      return Image{};
    }
    Keep(*shot, name);
    return *shot;
  }

  // Holds the key until done() sees its effect (or the time is up), then lets go.
  Image HoldKeyUntil(Window window, KeySym key, const std::function<bool(const Image&)>& done,
                     const std::string& name) {
    EXPECT_TRUE(x_->Focus(window));
    EXPECT_TRUE(x_->KeyDown(key));
    Image shot = WaitForScreen(window, done, name);
    EXPECT_TRUE(x_->KeyUp(key));
    return shot;
  }

  // Holds Esc until the game ends; its exit status, or -1 if it went on.
  int QuitWithEsc(x11h::Process& game, Window window) {
    EXPECT_TRUE(x_->Focus(window));
    EXPECT_TRUE(x_->KeyDown(XK_Escape));
    const std::optional<int> status = game.WaitForExit(kEffectMs);
    EXPECT_TRUE(x_->KeyUp(XK_Escape));
    return status.value_or(-1);
  }

  std::string Stderr(const std::string& name) const { return x11h::ReadFile(logs_.File(name)); }

  void Keep(const Image& image, const std::string& name) {
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    const char* wanted = std::getenv("VARDOMINE_TEST_SHOTS");
    const std::string dir = wanted != nullptr && *wanted != '\0' ? wanted : logs_.Path();
    const std::string path = dir + "/" + test + "_" + name + ".png";
    if (x11h::SavePng(image, path)) shots_.push_back(path);
  }

  static std::unique_ptr<x11h::XvfbServer> server_;
  static std::unique_ptr<x11h::XSession> x_;
  static std::string serverError_;

  x11h::TempDirectory logs_;
  std::vector<std::string> shots_;
};

std::unique_ptr<x11h::XvfbServer> RealProgram::server_;
std::unique_ptr<x11h::XSession> RealProgram::x_;
std::string RealProgram::serverError_;

// The fixture background: the night colour with one marker pixel.
void WriteBackground(const x11h::TempDirectory& dir) {
  Image back = x11h::SolidImage(320, 240, kNight);
  back.pixels[static_cast<std::size_t>(kMarkerY) * 320 + kMarkerX] = kMarker;
  ASSERT_TRUE(x11h::SavePng(back, dir.File("back.png")));
}

TEST_F(RealProgram, WindowIsFoundByTitleWithAFixed640x480ClientArea) {
  x11h::TempDirectory dir;
  x11h::Process game;
  ASSERT_NO_FATAL_FAILURE(StartGame(game, dir, "game.err"));
  const Window window = FindGameWindow(game);
  ASSERT_NE(window, None) << "no viewable window titled " << kTitle << " shows the title";

  const std::optional<x11h::WindowGeometry> geometry = x_->Geometry(window);
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(geometry->width, 640);
  EXPECT_EQ(geometry->height, 480);
  const std::optional<x11h::SizeHints> hints = x_->NormalHints(window);
  ASSERT_TRUE(hints.has_value()) << "no WM_NORMAL_HINTS";
  EXPECT_TRUE(hints->FixedSize()) << "min " << hints->minWidth << "x" << hints->minHeight << ", max "
                                  << hints->maxWidth << "x" << hints->maxHeight;
  EXPECT_EQ(hints->minWidth, 640);
  EXPECT_EQ(hints->minHeight, 480);
  // Centred on the 1024x768 screen.
  EXPECT_EQ(geometry->x, (1024 - 640) / 2);
  EXPECT_EQ(geometry->y, (768 - 480) / 2);
  EXPECT_EQ(x_->WindowsTitled(kTitle).size(), 1u);

  EXPECT_EQ(QuitWithEsc(game, window), 0);
}

TEST_F(RealProgram, TitleShowsItsTextsInSharpWhiteAndRightShiftSwitchesToScoreAttack) {
  x11h::TempDirectory dir;
  x11h::Process game;
  ASSERT_NO_FATAL_FAILURE(StartGame(game, dir, "game.err"));
  const Window window = FindGameWindow(game);
  ASSERT_NE(window, None);

  struct Case {
    const char* name;
    KeySym holdFirst;  // NoSymbol: nothing
    TextLine lineAt140;
  };
  const Case cases[] = {
      {"normal", NoSymbol, kTitleLines[4]},
      {"score_attack", XK_Shift_R, kScoreAttackLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Box row140 = c.lineAt140.InWindow();
    auto done = [&](const Image& image) {
      const std::optional<Box> white = WhiteBounds(image, {0, row140.top, image.width, row140.bottom});
      return ShowsTitle(image) && white && white->left >= row140.left && white->left < row140.left + 16;
    };
    const Image shot =
        c.holdFirst == NoSymbol ? WaitForScreen(window, done, c.name) : HoldKeyUntil(window, c.holdFirst, done, c.name);
    ASSERT_TRUE(Is640x480(shot));

    std::vector<Box> boxes;
    for (const TextLine& line : kTitleLines) {
      const TextLine& shown = line.y == 140 ? c.lineAt140 : line;
      ExpectLineAt(shot, shown);
      boxes.push_back(shown.InWindow());
      EXPECT_EQ(FirstOtherColour(shot, shown.InWindow(), {kBlack, kWhite}), "") << "text is white on black";
    }
    EXPECT_EQ(FirstStrayPixel(shot, boxes, kBlack), "") << "everything outside the texts is black";
    EXPECT_EQ(FirstBlurredBlock(shot), "");
  }

  EXPECT_EQ(QuitWithEsc(game, window), 0);
}

TEST_F(RealProgram, SpaceStartsPlayOnTheBackgroundWithTheTimeLineAndEscEndsWithStatusZero) {
  x11h::TempDirectory dir;
  ASSERT_NO_FATAL_FAILURE(WriteBackground(dir));
  x11h::Process game;
  ASSERT_NO_FATAL_FAILURE(StartGame(game, dir, "game.err"));
  const Window window = FindGameWindow(game);
  ASSERT_NE(window, None);
  WaitForScreen(window, ShowsTitle, "title");

  const Image play = HoldKeyUntil(
      window, XK_space, [](const Image& image) { return ShowsPlayOver(kNight, image); }, "play");
  ASSERT_TRUE(ShowsPlayOver(kNight, play)) << "no play scene after Space";

  // Only the background, its marker and the TIME line: the player's and the
  // walkers' sheets are missing here, so nothing else is drawn.
  const Box marker = {2 * kMarkerX, 2 * kMarkerY, 2 * kMarkerX + 2, 2 * kMarkerY + 2};
  EXPECT_EQ(FirstStrayPixel(play, {kTimeBox, marker}, kNight), "");
  EXPECT_EQ(FirstOtherColour(play, marker, {kMarker}), "") << "the marker pixel is one 2x2 block";
  EXPECT_EQ(FirstOtherColour(play, kTimeBox, {kNight, kBlack, kWhite}), "") << "white text, black edge";
  const std::optional<Box> time = WhiteBounds(play, kTimeBox);
  ASSERT_TRUE(time.has_value());
  EXPECT_LT(time->left, 16) << "TIME starts at the left edge";
  EXPECT_LT(time->top, 32);
  EXPECT_EQ(FirstBlurredBlock(play), "");

  EXPECT_EQ(QuitWithEsc(game, window), 0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"back.png"}) << "the game writes no file";
}

TEST_F(RealProgram, ASecondCopyEndsAtOnceWithStatus255AndOneLine) {
  x11h::TempDirectory dir;
  x11h::Process first;
  ASSERT_NO_FATAL_FAILURE(StartGame(first, dir, "first.err"));
  const Window window = FindGameWindow(first);
  ASSERT_NE(window, None);

  x11h::Process second;
  ASSERT_NO_FATAL_FAILURE(StartGame(second, dir, "second.err"));
  const std::optional<int> status = second.WaitForExit(kEffectMs);
  ASSERT_TRUE(status.has_value()) << "the second copy is still running";
  EXPECT_EQ(*status, 255);
  const std::string said = Stderr("second.err");
  EXPECT_EQ(x11h::SplitLines(said).size(), 1u) << said;
  EXPECT_EQ(said.back(), '\n') << said;

  EXPECT_TRUE(first.Running()) << "the first copy goes on";
  EXPECT_EQ(x_->WindowsTitled(kTitle).size(), 1u) << "the second copy opened no window";
  EXPECT_EQ(QuitWithEsc(first, window), 0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

TEST_F(RealProgram, ACopyKilledWithSigkillLeavesNothingThatStopsTheNext) {
  x11h::TempDirectory dir;
  x11h::Process killed;
  ASSERT_NO_FATAL_FAILURE(StartGame(killed, dir, "killed.err"));
  ASSERT_NE(FindGameWindow(killed), None);
  killed.Signal(SIGKILL);
  EXPECT_EQ(killed.WaitForExit(kEffectMs), std::optional<int>(128 + SIGKILL));

  x11h::Process next;
  ASSERT_NO_FATAL_FAILURE(StartGame(next, dir, "next.err"));
  const Window window = FindGameWindow(next);
  ASSERT_NE(window, None) << "the next copy opened no window; it said: " << Stderr("next.err");
  WaitForScreen(window, ShowsTitle, "title");
  EXPECT_EQ(QuitWithEsc(next, window), 0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{}) << "nothing is left behind";
}

TEST_F(RealProgram, WithoutDataFilesItStartsPlaysQuitsAndNamesEachMissingFile) {
  x11h::TempDirectory dir;
  x11h::Process game;
  ASSERT_NO_FATAL_FAILURE(StartGame(game, dir, "game.err"));
  const Window window = FindGameWindow(game);
  ASSERT_NE(window, None);
  const Image title = WaitForScreen(window, ShowsTitle, "title");
  EXPECT_TRUE(ShowsTitle(title));

  // No background: play is black but for the TIME line.
  const Image play = HoldKeyUntil(
      window, XK_space, [](const Image& image) { return ShowsPlayOver(kBlack, image); }, "play");
  ASSERT_TRUE(ShowsPlayOver(kBlack, play)) << "no play scene after Space";
  EXPECT_EQ(FirstStrayPixel(play, {kTimeBox}, kBlack), "");
  // Play goes on for a while with nothing to draw and no tune.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(game.Running()) << "play goes on without its files";

  EXPECT_EQ(QuitWithEsc(game, window), 0);
  const std::string said = Stderr("game.err");
  for (const char* name : {"back.png", "chara.png", "chara2.png", "bgm.ptcop"}) {
    EXPECT_NE(said.find(name), std::string::npos) << name << " is not named in:\n" << said;
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{}) << "the game writes no file";
}

// A display number with neither a server socket nor a lock file.
std::string UnusedDisplay() {
  for (int number = 900; number < 1000; ++number) {
    struct stat info;
    const std::string n = std::to_string(number);
    if (stat(("/tmp/.X11-unix/X" + n).c_str(), &info) != 0 && stat(("/tmp/.X" + n + "-lock").c_str(), &info) != 0) {
      return ":" + n;
    }
  }
  return ":999";
}

TEST(RealProgramWithoutDisplay, EndsWithStatus255AndOneLine) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> set;
  };
  const Case cases[] = {
      {"DISPLAY unset", {}},
      {"DISPLAY names no server", {{"DISPLAY", UnusedDisplay()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    x11h::TempDirectory dir;
    x11h::TempDirectory logs;
    x11h::ProcessOptions options = GameOptions(dir, logs.File("game.err"));
    options.setEnvironment.insert(options.setEnvironment.end(), c.set.begin(), c.set.end());
    // A valid runtime directory keeps the Wayland client library from
    // complaining about the environment on the game's stderr.
    options.setEnvironment.push_back({"XDG_RUNTIME_DIR", logs.Path()});
    x11h::Process game;
    std::string error;
    ASSERT_TRUE(game.Start(options, &error)) << error;
    EXPECT_EQ(game.WaitForExit(kEffectMs), std::optional<int>(255)) << "nullopt: it still runs, with no window to see";
    const std::string said = x11h::ReadFile(logs.File("game.err"));
    EXPECT_EQ(x11h::SplitLines(said).size(), 1u) << said;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{});
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string error;
  if (!x11h::IsolateAbstractSockets(&error)) {
    std::fprintf(stderr, "note: running without a network namespace of our own (%s); a copy of the game "
                         "running elsewhere on this machine will make the tests fail\n", error.c_str());
  }
  return RUN_ALL_TESTS();
}
