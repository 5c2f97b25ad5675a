// The real vardomine program in a real X server: a private Xvfb, real key
// events through XTest and captures of the window. Every copy of the game
// runs in a fresh directory of its own, with only the data files a case puts
// there, and SDL's dummy audio driver. One copy at a time runs for each user:
// the last cases run copies as a second account too.
#include <X11/keysym.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "x11/real_window.h"
#include "x11/x11_harness.h"

namespace {

using realwin::Is640x480;
using realwin::kEffectMs;
using realwin::kTitle;
using realwin::ShowsTitle;
using x11h::Image;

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

// The background fills the screen (the centre is not black), or with no
// background the title is gone and the TIME line is up.
bool ShowsPlayOver(std::uint32_t background, const Image& image) {
  if (!Is640x480(image) || HasWhite(image, kTitleLines[0].InWindow())) return false;
  return image.At(320, 240) == background && HasWhite(image, kTimeBox);
}

class RealProgram : public realwin::RealWindowTest {
 protected:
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
};

// The fixture background: the night colour with one marker pixel.
void WriteBackground(const x11h::TempDirectory& dir) {
  Image back = x11h::SolidImage(320, 240, kNight);
  back.pixels[static_cast<std::size_t>(kMarkerY) * 320 + kMarkerX] = kMarker;
  ASSERT_TRUE(x11h::SavePng(back, dir.File("back.png")));
}

TEST_F(RealProgram, WindowIsFoundByTitleWithAFixed640x480ClientArea) {
  x11h::TempDirectory dir;
  x11h::Process game;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(game, dir.Path(), "game.err", &window));

  const std::optional<x11h::WindowGeometry> geometry = x_->Geometry(window);
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(geometry->width, 640);
  EXPECT_EQ(geometry->height, 480);
  const std::optional<x11h::SizeHints> hints = x_->NormalHints(window);
  ASSERT_TRUE(hints.has_value()) << "no WM_NORMAL_HINTS";
  EXPECT_TRUE(hints->FixedSize()) << "min " << hints->minWidth << "x" << hints->minHeight << ", max " << hints->maxWidth
                                  << "x" << hints->maxHeight;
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
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(game, dir.Path(), "game.err", &window));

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
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(game, dir.Path(), "game.err", &window));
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

// ---- Instant taps ----------------------------------------------------------
//
// A press and release sent back to back, as remote desktops and quick fingers
// send them, both arrive between two of the game's reads of the keyboard.

constexpr std::uint32_t kPlayerRed = 0xFF0000;  // the fixture player sheet, one colour
constexpr int kGroundTop = 2 * 160;             // the player's top edge on the ground, in window rows

// A player sheet of one colour: every cell the game draws is a 32x48 block of it.
void WritePlayerSheet(const x11h::TempDirectory& dir) {
  ASSERT_TRUE(x11h::SavePng(x11h::SolidImage(64, 96, kPlayerRed), dir.File("chara.png")));
}

// The top row of the player's sprite, or -1 when it is not on the window.
int PlayerTop(const Image& image) {
  if (!Is640x480(image)) return -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) == kPlayerRed) return y;
    }
  }
  return -1;
}

class InstantTaps : public RealProgram {
 protected:
  void Tap(Window window, KeySym key) {
    EXPECT_TRUE(x_->Focus(window));
    EXPECT_TRUE(x_->KeyDown(key));
    EXPECT_TRUE(x_->KeyUp(key));
  }
};

TEST_F(InstantTaps, ATapOfSpaceOnTheTitleStartsPlayEveryTime) {
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    x11h::TempDirectory dir;
    ASSERT_NO_FATAL_FAILURE(WriteBackground(dir));
    x11h::Process game;
    Window window = None;
    ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(game, dir.Path(), "game.err", &window));
    Tap(window, XK_space);
    const Image play = WaitForScreen(
        window, [](const Image& image) { return ShowsPlayOver(kNight, image); }, "play_" + std::to_string(run));
    EXPECT_TRUE(ShowsPlayOver(kNight, play)) << "the tap of Space was lost";
    EXPECT_EQ(QuitWithEsc(game, window), 0);
  }
}

// One jump a run: the walkers, unseen without their sheet, reach the player
// some two seconds into play.
TEST_F(InstantTaps, ATapOfZInPlayMakesThePlayerJumpEveryTime) {
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string number = std::to_string(run);
    x11h::TempDirectory dir;
    ASSERT_NO_FATAL_FAILURE(WriteBackground(dir));
    ASSERT_NO_FATAL_FAILURE(WritePlayerSheet(dir));
    x11h::Process game;
    Window window = None;
    ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(game, dir.Path(), "game.err", &window));
    const Image ground = HoldKeyUntil(
        window, XK_space, [](const Image& image) { return PlayerTop(image) == kGroundTop; }, "ground_" + number);
    ASSERT_EQ(PlayerTop(ground), kGroundTop) << "the player stands on the ground in play";
    Tap(window, XK_z);
    // The jump rises 62 screen rows at most; half of that is no flicker.
    const Image air = WaitForScreen(
        window, [](const Image& image) { return PlayerTop(image) >= 0 && PlayerTop(image) < kGroundTop - 60; },
        "air_" + number);
    const int top = PlayerTop(air);
    EXPECT_TRUE(top >= 0 && top < kGroundTop - 60) << "the tap of Z was lost; the player's top is at " << top;
    EXPECT_EQ(QuitWithEsc(game, window), 0);
  }
}

TEST_F(RealProgram, ASecondCopyEndsAtOnceWithStatus255AndOneLine) {
  x11h::TempDirectory dir;
  x11h::Process first;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(first, dir.Path(), "first.err", &window));

  const std::optional<int> status = RunAnotherCopy(dir.Path(), "second.err");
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
  Window killedWindow = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(killed, dir.Path(), "killed.err", &killedWindow));
  killed.Signal(SIGKILL);
  EXPECT_EQ(killed.WaitForExit(kEffectMs), std::optional<int>(128 + SIGKILL));

  x11h::Process next;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(next, dir.Path(), "next.err", &window));
  WaitForScreen(window, ShowsTitle, "title");
  EXPECT_EQ(QuitWithEsc(next, window), 0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{}) << "nothing is left behind";
}

// ---- One copy per user -----------------------------------------------------
//
// Every account on a machine shares one namespace of abstract socket names,
// where the game's claim lives. Another user's copy must not stop ours, nor
// must another account that holds the very name ours would take; a second
// copy of our own still ends at once.

// The second account, made when missing: a system account without a home.
constexpr const char* kOtherAccount = "vardomine-test";

// The claim's name as /proc/net/unix shows it, "@<title>.<uid>.<number>".
std::string ClaimName(uid_t uid, int number) {
  return std::string("@") + kTitle + "." + std::to_string(uid) + "." + std::to_string(number);
}

// The claims held in this process's network namespace, which only the
// copies started from here share.
std::set<std::string> ClaimNames() {
  std::set<std::string> names;
  for (const std::string& line : x11h::SplitLines(x11h::ReadFile("/proc/net/unix"))) {
    const std::size_t at = line.find(std::string(" @") + kTitle + ".");
    if (at != std::string::npos) names.insert(line.substr(at + 1));
  }
  return names;
}

// How another account may hold one of our names.
enum class Squat { BoundOnly, Listening, ListeningWithAFullQueue };

// A child process that holds an abstract name as another account until it is
// killed, or its parent ends.
class Squatter {
 public:
  Squatter() = default;
  ~Squatter() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Squatter(const Squatter&) = delete;
  Squatter& operator=(const Squatter&) = delete;

  // True once the child holds the name; false and a reason otherwise.
  bool Start(const x11h::Account& account, const std::string& shownName, Squat how, std::string* error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // /proc/net/unix shows the leading NUL as '@'.
    std::memcpy(address.sun_path + 1, shownName.data() + 1, shownName.size() - 1);
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + shownName.size());
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return Fail(error, "pipe", errno);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      int failure = 0;
      if (setgroups(0, nullptr) != 0 || setresgid(account.gid, account.gid, account.gid) != 0 ||
          setresuid(account.uid, account.uid, account.uid) != 0) {
        failure = errno;
      }
      const int fd = failure == 0 ? socket(AF_UNIX, SOCK_STREAM, 0) : -1;
      if (failure == 0 && (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0)) failure = errno;
      if (failure == 0 && how != Squat::BoundOnly && listen(fd, 0) != 0) failure = errno;
      // With a backlog of 0 one waiting connection fills the queue.
      if (failure == 0 && how == Squat::ListeningWithAFullQueue) {
        const int filler = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (filler < 0 || connect(filler, reinterpret_cast<const sockaddr*>(&address), size) != 0) failure = errno;
      }
      if (write(ready[1], &failure, sizeof failure) < 0) _exit(1);
      if (failure != 0) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    if (pid_ < 0) {
      close(ready[0]);
      return Fail(error, "fork", errno);
    }
    int failure = -1;
    pollfd poller{ready[0], POLLIN, 0};
    const bool answered = poll(&poller, 1, realwin::kEffectMs) == 1 &&
                          read(ready[0], &failure, sizeof failure) == static_cast<ssize_t>(sizeof failure);
    close(ready[0]);
    if (!answered) return Fail(error, "the squatter said nothing", 0);
    return failure == 0 || Fail(error, "the squatter", failure);
  }

 private:
  static bool Fail(std::string* error, const std::string& what, int number) {
    *error = number == 0 ? what : what + ": " + std::strerror(number);
    return false;
  }

  pid_t pid_ = -1;
};

class OneCopyPerUser : public RealProgram {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealProgram::SetUp());
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run copies of the game as a second account";
    ASSERT_NO_FATAL_FAILURE(FindOrMakeAccount());
    // The other account cannot reach into our build tree, nor into our
    // temporary folders: it runs copies of the program and its leak
    // suppressions from a folder it can read.
    chmod(shared_.Path().c_str(), 0755);
    const auto copy = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(VARDOMINE_PROGRAM, shared_.File("vardomine"), copy);
    std::filesystem::copy_file(VARDOMINE_LSAN_SUPPRESSIONS, shared_.File("lsan_suppressions.txt"), copy);
  }

  // How a copy runs as the other account; its folder is opened up to it.
  x11h::ProcessOptions OtherOptions(const x11h::TempDirectory& dir, const std::string& stderrName) {
    chmod(dir.Path().c_str(), 0755);
    x11h::ProcessOptions options = OptionsFor(dir.Path(), stderrName);
    options.program = shared_.File("vardomine");
    for (auto& [name, value] : options.setEnvironment) {
      const std::size_t at = name == "LSAN_OPTIONS" ? value.find(VARDOMINE_LSAN_SUPPRESSIONS) : std::string::npos;
      if (at != std::string::npos) {
        value.replace(at, std::strlen(VARDOMINE_LSAN_SUPPRESSIONS), shared_.File("lsan_suppressions.txt"));
      }
    }
    options.account = other_;
    return options;
  }

  void FindOrMakeAccount() {
    if (!LookUp()) {
      x11h::ProcessOptions options;
      options.program = "/usr/sbin/useradd";
      options.arguments = {"--system", "--user-group",      "--no-create-home",
                           "--shell",  "/usr/sbin/nologin", kOtherAccount};
      options.stderrPath = shared_.File("useradd.err");
      x11h::Process useradd;
      std::string error;
      ASSERT_TRUE(useradd.Start(options, &error)) << error;
      ASSERT_EQ(useradd.WaitForExit(kEffectMs), std::optional<int>(0)) << x11h::ReadFile(shared_.File("useradd.err"));
      ASSERT_TRUE(LookUp()) << "useradd made no account " << kOtherAccount;
    }
    ASSERT_NE(other_.uid, geteuid());
  }

  bool LookUp() {
    const passwd* entry = getpwnam(kOtherAccount);
    if (entry == nullptr) return false;
    other_ = {entry->pw_uid, entry->pw_gid};
    return true;
  }

  x11h::Account other_;
  x11h::TempDirectory shared_;
};

TEST_F(OneCopyPerUser, AnotherUsersRunningCopyDoesNotStopMineAndEachClaimIsNamedForItsUser) {
  x11h::TempDirectory theirDir;
  x11h::Process theirs;
  Window theirWindow = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(theirs, OtherOptions(theirDir, "theirs.err"), &theirWindow));

  x11h::TempDirectory dir;
  x11h::Process mine;
  Window myWindow = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(mine, dir.Path(), "mine.err", &myWindow));
  EXPECT_EQ(ClaimNames(), (std::set<std::string>{ClaimName(other_.uid, 0), ClaimName(geteuid(), 0)}));

  EXPECT_EQ(QuitWithEsc(mine, myWindow), 0) << Stderr("mine.err");
  EXPECT_EQ(QuitWithEsc(theirs, theirWindow), 0) << Stderr("theirs.err");
}

TEST_F(OneCopyPerUser, AnotherAccountHoldingMyNameNeitherStopsMeNorCountsAsACopy) {
  struct Case {
    const char* name;
    Squat how;
  };
  const Case cases[] = {
      {"bound without listening", Squat::BoundOnly},
      {"listening", Squat::Listening},
      {"listening with a full queue", Squat::ListeningWithAFullQueue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Squatter squatter;
    std::string error;
    ASSERT_TRUE(squatter.Start(other_, ClaimName(geteuid(), 0), c.how, &error)) << error;

    x11h::TempDirectory dir;
    x11h::Process mine;
    Window window = None;
    ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(mine, dir.Path(), "mine.err", &window));

    // My claim holds on the next number: a second copy of mine is refused.
    EXPECT_EQ(RunAnotherCopy(dir.Path(), "second.err"), std::optional<int>(255)) << "nullopt: my second copy runs";
    EXPECT_EQ(QuitWithEsc(mine, window), 0);
  }
}

// Each copy that asks leaves a connection queued at the running copy, more
// than its queue holds; the running copy still answers every one.
TEST_F(RealProgram, ARunningCopyRefusesEverySecondCopyHoweverMany) {
  x11h::TempDirectory dir;
  x11h::Process first;
  Window window = None;
  ASSERT_NO_FATAL_FAILURE(StartGameWithWindow(first, dir.Path(), "first.err", &window));
  for (int attempt = 0; attempt < 16; ++attempt) {
    SCOPED_TRACE("second copy " + std::to_string(attempt));
    ASSERT_EQ(RunAnotherCopy(dir.Path(), "second.err"), std::optional<int>(255)) << "nullopt: it runs beside the first";
  }
  EXPECT_EQ(QuitWithEsc(first, window), 0);
}

}  // namespace
