// The real vardomine program on every broken or unusual data file a player's
// folder may hold, and without a sound device or a display, in one private
// Xvfb. For each case the game must show the title, play after Space and end
// with 0 on Esc; a bad file, or one of another format, is named once on
// stderr with what is wrong, a good file says nothing, and the play screen shows exactly what
// the game's own software screen draws from the pictures that loaded (a
// picture that failed draws nothing).
//
// The broken files are made from the game's own by make_corpus. A file
// without read permission only stays unread when the game lacks root's
// right to read anything, so the fixture gives that right up for every
// program it starts.
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "platform/shared/screen.h"
#include "x11/real_window.h"
#include "x11/x11_harness.h"

#if !defined(VARDOMINE_ASSETS_DIR) || !defined(VARDOMINE_CORPUS_DIR)
#error "the good files and the corpus must be named"
#endif

namespace {

using realwin::Is640x480;
using realwin::kEffectMs;
using realwin::kStartMs;
using x11h::Image;

constexpr std::uint32_t kWhite = 0xFFFFFF;

bool g_filesCanBeHidden = true;  // false: a mode-000 file stays readable to the game

// ---- The cases ----------------------------------------------------------------

enum class Setup {
  Content,     // the file replaced by the corpus file of that kind
  Missing,     // no file at all
  Directory,   // a directory under the file's name
  Unreadable,  // the good file without read permission
  NoFile,      // nothing changed: the case is about the machine
};

struct Case {
  const char* name;
  const char* file;  // "back.png", "chara.png", "chara2.png", "bgm.ptcop", or "" for the machine cases
  Setup setup;
  const char* kind;    // the corpus kind, for Setup::Content
  const char* reason;  // what the one stderr line says is wrong; null: the file works and nothing is said
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Every file gets these; a JPEG is a good picture of another format, refused
// like anything but PNG, and a WAV a good tune of another format, refused like
// anything but an XM module.
std::vector<Case> FileCases() {
  std::vector<Case> cases;
  const char* files[] = {"back.png", "chara.png", "chara2.png", "bgm.ptcop"};
  const char* ids[] = {"back", "chara", "chara2", "bgm"};
  static std::deque<std::string> names;  // the cases keep pointers into it
  auto add = [&](int f, const char* what, Setup setup, const char* kind, const char* reason) {
    names.push_back(std::string(ids[f]) + "_" + what);
    cases.push_back({names.back().c_str(), files[f], setup, kind, reason});
  };
  for (int f = 0; f < 4; ++f) {
    const bool tune = f == 3;
    const char* notThisKind = tune ? "not an XM module" : "not a PNG picture (the game reads PNG only)";
    add(f, "missing", Setup::Missing, "", "No such file or directory");
    add(f, "empty", Setup::Content, "empty", "the file is empty");
    add(f, "truncated", Setup::Content, "truncated", "truncated");
    add(f, "jpeg", Setup::Content, "jpeg", notThisKind);
    add(f, "text", Setup::Content, "text", notThisKind);
    add(f, "directory", Setup::Directory, "", "Is a directory");
    add(f, "unreadable", Setup::Unreadable, "", "Permission denied");
    add(f, "random_bytes", Setup::Content, "random", notThisKind);
    if (!tune) {
      add(f, "one_pixel", Setup::Content, "one_pixel", nullptr);
      add(f, "smaller_than_a_cell", Setup::Content, "smaller_than_cell", nullptr);
      add(f, "without_alpha", Setup::Content, "no_alpha", nullptr);
      add(f, "paletted", Setup::Content, "paletted", nullptr);
      add(f, "sixteen_bit", Setup::Content, "sixteen_bit", nullptr);
      add(f, "larger", Setup::Content, "larger", nullptr);
      add(f, "header_claims_100000x100000", Setup::Content, "huge_header",
          "100000x100000 pixels, larger than the game can use");
      add(f, "pixels_damaged_inside", Setup::Content, "damaged_inside", "not a readable PNG (libpng: IDAT: ");
    } else {
      add(f, "module_without_patterns", Setup::Content, "no_patterns", "the module has no patterns");
      add(f, "wave", Setup::Content, "wave", notThisKind);
    }
  }
  return cases;
}

// ---- What the screen must show ----------------------------------------------

// A rectangle in screen pixels (the window shows each as a 2x2 block), right and bottom exclusive.
struct Box {
  int left, top, right, bottom;
};

constexpr Box kTimeLine = {0, 0, 10 * 8 + 1, 17};
constexpr Box kSky = {0, 20, 320, 150};          // background only: nothing moves there while nobody jumps
constexpr Box kPlayer = {144, 160, 176, 208};    // the player standing where play starts
constexpr Box kLeftGround = {0, 160, 144, 208};  // where the first walker comes in from the left

bool HasWhite(const Image& image, const Box& box) {
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      if (image.At(2 * x, 2 * y) == kWhite) return true;
  return false;
}

// The title draws nothing in the corner where the TIME line stands, and no
// picture at all, so white there means play; white elsewhere might be stars.
bool ShowsPlay(const Image& image) { return Is640x480(image) && HasWhite(image, kTimeLine); }

// The first screen pixel in the box where the capture differs from the
// expected 0xAARRGGBB pixels, or "".
std::string FirstDifference(const Image& image, const std::uint32_t* expected, const Box& box) {
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) {
      const std::uint32_t want = expected[static_cast<std::size_t>(y) * 320 + x] & 0xFFFFFF;
      if (image.At(2 * x, 2 * y) != want) {
        char text[96];
        std::snprintf(text, sizeof text, "screen (%d, %d) is 0x%06X, not 0x%06X", x, y, image.At(2 * x, 2 * y), want);
        return text;
      }
    }
  return "";
}

// The play screen as the game's own software screen draws it from the
// pictures of dir (a picture that fails draws nothing), before any walker.
struct Expected {
  std::vector<std::uint32_t> pixels;
  int walkerImage = -1;
};

Expected DrawExpected(const std::string& dir, const Case& c) {
  fake::Reset();
  fake::SetRecording(false);
  SetScreenMode(320, 240, 32, 60);
  InitLibrary();
  ClearScreen();
  // A broken picture is never loaded here: it draws nothing, and would only say so on stderr.
  auto load = [&](const char* name) {
    const bool broken = c.reason != nullptr && std::strcmp(c.file, name) == 0;
    return broken ? -1 : LoadImageFile((dir + "/" + name).c_str());
  };
  const int back = load("back.png");
  const int player = load("chara.png");
  Expected expected;
  expected.walkerImage = load("chara2.png");
  DrawImageRect(0, 0, 0, 0, 320, 240, back, 1, 0);
  DrawImageRect(144, 160, 0, 48, 32, 48, player, 1, 0);
  expected.pixels.assign(screen::Pixels(), screen::Pixels() + 320 * 240);
  return expected;
}

// The first walker comes in from the left at one pixel a frame, showing one
// of four cells; it is found where the capture matches it exactly. The left
// edge of the lowest place it matches at, or nullopt when it matches nowhere.
std::optional<int> FindFirstWalker(const Image& image, const Expected& expected) {
  std::optional<int> found;
  const std::size_t groundBegin = static_cast<std::size_t>(kLeftGround.top) * 320;
  const std::size_t groundSize = static_cast<std::size_t>(kLeftGround.bottom - kLeftGround.top) * 320;
  for (int cell = 0; cell < 4; ++cell) {
    for (int x = -32; x < kLeftGround.right; ++x) {
      // Only the ground rows change: they are put back before each try.
      std::memcpy(screen::Pixels() + groundBegin, expected.pixels.data() + groundBegin,
                  groundSize * sizeof(std::uint32_t));
      DrawImageRect(x, 160, 32 * cell, 0, 32, 48, expected.walkerImage, 1, 0);
      if (FirstDifference(image, screen::Pixels(), kLeftGround).empty() && (!found || x > *found)) found = x;
    }
  }
  return found;
}

// ---- Running the game --------------------------------------------------------

void CopyFile(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

class Corpus : public realwin::RealWindowTest {
 protected:
  static void SetUpTestSuite() {
    RealWindowTest::SetUpTestSuite();
    // Root reads any file whatever its mode; the programs started from here
    // must not, or the unreadable files would be read. What leaves the
    // bounding set is gone for every program executed after.
    if (geteuid() == 0) {
      g_filesCanBeHidden = prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
                           prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
    }
  }

  // A folder with the game's good files, and the case's change to one of them.
  void MakeFolder(const Case& c) {
    for (const char* name : {"back.png", "chara.png", "chara2.png", "bgm.ptcop"})
      CopyFile(std::string(VARDOMINE_ASSETS_DIR) + "/" + name, dir_.File(name));
    const std::string target = c.file[0] != '\0' ? dir_.File(c.file) : "";
    switch (c.setup) {
      case Setup::Content: CopyFile(std::string(VARDOMINE_CORPUS_DIR) + "/" + c.file + "/" + c.kind, target); break;
      case Setup::Missing: std::filesystem::remove(target); break;
      case Setup::Directory:
        std::filesystem::remove(target);
        std::filesystem::create_directory(target);
        break;
      case Setup::Unreadable: chmod(target.c_str(), 0); break;
      case Setup::NoFile: break;
    }
  }

  // Title, Space, the play screen: its first capture, or nullopt (and a failure).
  std::optional<Image> StartPlay(x11h::Process& game, Window* window) {
    *window = FindGameWindow(game);
    if (*window == None) {
      ADD_FAILURE() << "no window titled VARDOMINE shows the title";
      return std::nullopt;
    }
    EXPECT_TRUE(x_->Focus(*window));
    EXPECT_TRUE(x_->KeyDown(XK_space));
    const std::optional<Image> play = x_->WaitForCapture(*window, ShowsPlay, kEffectMs);
    EXPECT_TRUE(x_->KeyUp(XK_space));
    if (!play || !ShowsPlay(*play)) {
      ADD_FAILURE() << "Space did not start play";
      return std::nullopt;
    }
    return play;
  }

  std::vector<std::string> StderrLines() const { return x11h::SplitLines(Stderr("game.err")); }

  // Every window titled VARDOMINE but the game's own 640x480 one: the box.
  Window FindBox(x11h::Process& game, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      for (Window titled : x_->WindowsTitled(realwin::kTitle, 0)) {
        const std::optional<x11h::WindowGeometry> at = x_->Geometry(titled);
        if (at && !(at->width == 640 && at->height == 480)) return titled;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (game.Running() && std::chrono::steady_clock::now() < end);
    return None;
  }

  // Whether the window is unmapped within kEffectMs.
  bool Unmapped(Window window) {
    return realwin::PollUntil([&] { return !x_->Viewable(window); }, kEffectMs);
  }

  // Return presses the box's one button. With no window manager the focus
  // stays where the box had it: it is given back to the game's window.
  void CloseBox(x11h::Process& game, Window box) {
    EXPECT_TRUE(x_->Focus(box));
    EXPECT_TRUE(x_->KeyDown(XK_Return));
    EXPECT_TRUE(x_->KeyUp(XK_Return));
    ASSERT_TRUE(Unmapped(box)) << "Return did not close the box";
    for (Window titled : x_->WindowsTitled(realwin::kTitle, game.Pid())) x_->Focus(titled);
  }

  x11h::TempDirectory dir_;
};

class DataFile : public Corpus, public testing::WithParamInterface<Case> {};

TEST_P(DataFile, TitlePlayAndEscWorkAndABadFileIsNamedOnceWithItsFault) {
  const Case& c = GetParam();
  if (c.setup == Setup::Unreadable && !g_filesCanBeHidden) GTEST_SKIP() << "the game can read a mode-000 file here";
  MakeFolder(c);
  const std::vector<std::string> names = dir_.Names();

  x11h::Process game;
  std::string error;
  x11h::ProcessOptions options = OptionsFor(dir_.Path(), "game.err");
  ASSERT_TRUE(game.Start(options, &error)) << error;
  Window window = None;
  std::optional<Image> play = StartPlay(game, &window);
  if (play) {
    // Captures again until the first walker is well in, at one pixel a frame
    // from -32 (however slowly the frames come); it reaches the player only
    // after more than two seconds of frames.
    const Expected expected = DrawExpected(dir_.Path(), c);
    std::optional<int> walker;
    realwin::PollUntil(
        [&] {
          play = x_->Capture(window);
          if (!play || !ShowsPlay(*play)) return true;
          walker = FindFirstWalker(*play, expected);
          return walker && *walker >= -16;
        },
        kEffectMs);
    ASSERT_TRUE(play && ShowsPlay(*play)) << "play did not go on";
    EXPECT_EQ(FirstDifference(*play, expected.pixels.data(), kSky), "") << "the background";
    EXPECT_EQ(FirstDifference(*play, expected.pixels.data(), kPlayer), "") << "the player";
    ASSERT_TRUE(walker.has_value()) << "the first walker is drawn nowhere as its sheet would draw it";
    EXPECT_GE(*walker, -16) << "the first walker is not in yet";
  }
  if (window != None) {
    EXPECT_EQ(QuitWithEsc(game, window), 0);
  }
  EXPECT_EQ(dir_.Names(), names) << "the game writes no file";

  const std::vector<std::string> lines = StderrLines();
  if (c.reason == nullptr) {
    EXPECT_TRUE(lines.empty()) << "a good file, yet stderr says: " << lines.front();
  } else {
    const std::string named = std::string(std::strcmp(c.file, "bgm.ptcop") == 0 ? "VARDOMINE: cannot load tune "
                                                                                : "VARDOMINE: cannot load picture ./") +
                              c.file + ": ";
    ASSERT_EQ(lines.size(), 1u) << "not one line on stderr:\n" << Stderr("game.err");
    EXPECT_EQ(lines[0].rfind(named, 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.reason, named.size()), std::string::npos) << lines[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, DataFile, testing::ValuesIn(FileCases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---- A player who cannot see stderr -------------------------------------------

// Where the game's stderr goes, and whether a box must name the broken picture.
enum class Reader { Pipe, Socket, DevNull };
struct ReaderCase {
  const char* name;
  Reader reader;
  bool box;
};
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class Unread : public Corpus, public testing::WithParamInterface<ReaderCase> {};

TEST_P(Unread, ABrokenPictureIsNamedInABoxBeforeTheTitleOnlyWhenNobodyReadsStderr) {
  const ReaderCase& c = GetParam();
  MakeFolder({"chara_truncated", "chara.png", Setup::Content, "truncated", "truncated"});
  x11h::ProcessOptions options = OptionsFor(dir_.Path(), "game.err");
  int ends[2] = {-1, -1};
  if (c.reader == Reader::Pipe) {
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  }
  if (c.reader == Reader::Socket) {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  }
  if (c.reader == Reader::DevNull) {
    options.stderrPath = "/dev/null";
  } else {
    options.stderrPath = "";
    options.stderrFd = ends[1];
  }
  x11h::Process game;
  std::string error;
  const bool started = game.Start(options, &error);
  if (ends[1] >= 0) close(ends[1]);
  ASSERT_TRUE(started) << error;

  if (c.box) {
    const Window box = FindBox(game, kStartMs);
    ASSERT_NE(box, None) << "no box; the game " << (game.Running() ? "runs" : "ended");
    // The box comes before the first frame: no window shows the title yet.
    for (Window titled : x_->WindowsTitled(realwin::kTitle, game.Pid())) {
      const std::optional<Image> shot = x_->Capture(titled);
      EXPECT_FALSE(shot && realwin::ShowsTitle(*shot)) << "the title shows behind the box";
    }
    const std::optional<Image> shot = x_->WaitForCapture(
        box, [](const Image&) { return true; }, kEffectMs);
    ASSERT_TRUE(shot.has_value());
    Keep(*shot, "box");
    ASSERT_NO_FATAL_FAILURE(CloseBox(game, box));
  }
  const Window window = FindGameWindow(game);
  ASSERT_NE(window, None) << "no title after the box";
  EXPECT_EQ(x_->WindowsTitled(realwin::kTitle).size(), 1u) << "a box beside the title";
  EXPECT_EQ(QuitWithEsc(game, window), 0);

  if (ends[0] >= 0) {
    std::string said;
    char buffer[4096];
    ssize_t got;
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    const std::vector<std::string> lines = x11h::SplitLines(said);
    ASSERT_EQ(lines.size(), 1u) << said;
    EXPECT_EQ(lines[0].rfind("VARDOMINE: cannot load picture ./chara.png: truncated", 0), 0u) << lines[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Stderr, Unread,
                         testing::Values(ReaderCase{"Pipe", Reader::Pipe, false},
                                         ReaderCase{"Socket", Reader::Socket, true},
                                         ReaderCase{"DevNull", Reader::DevNull, true}),
                         [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// ---- A game held in its box ----------------------------------------------------

// The game with a broken picture and nobody reading stderr, held in its box
// before the first frame: it takes up no later copy that asks for it.
class HeldInItsBox : public Corpus {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Corpus::SetUp());
    MakeFolder({"chara_truncated", "chara.png", Setup::Content, "truncated", "truncated"});
    x11h::ProcessOptions options = OptionsFor(dir_.Path(), "game.err");
    options.stderrPath = "/dev/null";
    std::string error;
    ASSERT_TRUE(game_.Start(options, &error)) << error;
    box_ = FindBox(game_, kStartMs);
    ASSERT_NE(box_, None) << "no box; the game " << (game_.Running() ? "runs" : "ended");
  }

  // The box closed, then the title, and Esc.
  void CloseTheBoxAndQuit() {
    ASSERT_NO_FATAL_FAILURE(CloseBox(game_, box_));
    const Window window = FindGameWindow(game_);
    ASSERT_NE(window, None) << "no title after the box";
    EXPECT_EQ(QuitWithEsc(game_, window), 0);
  }

  x11h::Process game_;
  Window box_ = None;
};

// Each later copy leaves its connection waiting; past the running copy's
// queue a connect times out, and that too means a copy of ours runs.
TEST_F(HeldInItsBox, EveryLaterCopyIsRefusedThoughTheQueueIsFull) {
  const std::size_t windows = x_->WindowsTitled(realwin::kTitle).size();
  for (int attempt = 0; attempt < 8; ++attempt) {
    SCOPED_TRACE("later copy " + std::to_string(attempt));
    ASSERT_EQ(RunAnotherCopy(dir_.Path(), "later.err"), std::optional<int>(255))
        << "nullopt: it runs beside the first; it says:\n"
        << Stderr("later.err");
  }
  EXPECT_EQ(x_->WindowsTitled(realwin::kTitle).size(), windows) << "a later copy opened a window";
  CloseTheBoxAndQuit();
}

// A session that logs out asks with SIGTERM: the game ends at once, as it
// does at any other time, and its box goes with it.
TEST_F(HeldInItsBox, EndsWithTheBoxWhenTheSystemAsks) {
  game_.Signal(SIGTERM);
  EXPECT_EQ(game_.WaitForExit(kEffectMs), std::optional<int>(0)) << "nullopt: it waits for the box";
  EXPECT_TRUE(Unmapped(box_)) << "the box stays open";
  EXPECT_EQ(x_->WindowsTitled(realwin::kTitle).size(), 0u) << "a window stays open";
}

// ---- The machine: no sound device, no display -----------------------------

struct NoSoundCase {
  const char* name;
  const char* driver;    // SDL_AUDIODRIVER
  const char* diskFile;  // SDL_DISKAUDIOFILE, for the disk driver
};
void PrintTo(const NoSoundCase& c, std::ostream* os) { *os << c.name; }

class NoSound : public Corpus, public testing::WithParamInterface<NoSoundCase> {};

TEST_P(NoSound, PlaysSilentlyAndSaysSoOnce) {
  const NoSoundCase& c = GetParam();
  MakeFolder({"", "", Setup::NoFile, "", nullptr});
  x11h::Process game;
  std::string error;
  x11h::ProcessOptions options = OptionsFor(dir_.Path(), "game.err");
  realwin::SetEnvironment(options, "SDL_AUDIODRIVER", c.driver);
  if (c.diskFile != nullptr) realwin::SetEnvironment(options, "SDL_DISKAUDIOFILE", c.diskFile);
  ASSERT_TRUE(game.Start(options, &error)) << error;
  Window window = None;
  EXPECT_TRUE(StartPlay(game, &window).has_value());
  if (window != None) {
    EXPECT_EQ(QuitWithEsc(game, window), 0);
  }
  const std::vector<std::string> lines = StderrLines();
  ASSERT_EQ(lines.size(), 1u) << "not one line on stderr:\n" << Stderr("game.err");
  EXPECT_EQ(lines[0].rfind("VARDOMINE: no sound: ", 0), 0u) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Machine, NoSound,
                         testing::Values(NoSoundCase{"DriverThatDoesNotExist", "no-such-driver", nullptr},
                                         NoSoundCase{"DeviceThatCannotOpen", "disk", "/nonexistent/dir/sound.raw"}),
                         [](const testing::TestParamInfo<NoSoundCase>& info) { return std::string(info.param.name); });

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

struct NoDisplayCase {
  const char* name;
  bool displaySet;  // false: DISPLAY unset; true: it names a display nobody serves
};
void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class NoDisplay : public Corpus, public testing::WithParamInterface<NoDisplayCase> {};

TEST_P(NoDisplay, EndsWith255AndOneLine) {
  MakeFolder({"", "", Setup::NoFile, "", nullptr});
  const std::vector<std::string> names = dir_.Names();
  x11h::Process game;
  std::string error;
  x11h::ProcessOptions options = realwin::GameOptions(dir_.Path(), logs_.File("game.err"));
  if (GetParam().displaySet) realwin::SetEnvironment(options, "DISPLAY", UnusedDisplay());
  ASSERT_TRUE(game.Start(options, &error)) << error;
  EXPECT_EQ(game.WaitForExit(kStartMs).value_or(-1), 255) << "-1: it still runs, with no window to see";
  const std::vector<std::string> lines = StderrLines();
  ASSERT_EQ(lines.size(), 1u) << "not one line on stderr:\n" << Stderr("game.err");
  EXPECT_EQ(lines[0].rfind("VARDOMINE: cannot start: ", 0), 0u) << lines[0];
  EXPECT_EQ(dir_.Names(), names) << "the game writes no file";
}

INSTANTIATE_TEST_SUITE_P(Machine, NoDisplay,
                         testing::Values(NoDisplayCase{"DisplayUnset", false},
                                         NoDisplayCase{"DisplayNobodyServes", true}),
                         [](const testing::TestParamInfo<NoDisplayCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
