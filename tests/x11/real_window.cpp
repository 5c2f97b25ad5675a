#include "x11/real_window.h"

#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#if !defined(VARDOMINE_PROGRAM) || !defined(VARDOMINE_LSAN_SUPPRESSIONS) || !defined(VARDOMINE_PROGRAM_SANITIZED)
#error \
    "VARDOMINE_PROGRAM must name the vardomine binary, VARDOMINE_LSAN_SUPPRESSIONS its leak suppressions, VARDOMINE_PROGRAM_SANITIZED whether it is sanitized"
#endif

namespace realwin {

namespace {

// White anywhere in the window rectangle, right and bottom exclusive.
bool HasWhite(const x11h::Image& image, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (image.At(x, y) == 0xFFFFFF) return true;
  return false;
}

// The window's parent: the root until a window manager frames it.
Window ParentOf(Display* display, Window window) {
  Window root = None, parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return None;
  if (children != nullptr) XFree(children);
  return parent;
}

std::string TempBase() {
  const char* base = std::getenv("TMPDIR");
  return base != nullptr && *base != '\0' ? base : "/tmp";
}

// "Suite.Case/param" as one file name.
std::string CurrentTestName() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

}  // namespace

bool Is640x480(const x11h::Image& image) { return image.width == 640 && image.height == 480; }

bool ShowsTitle(const x11h::Image& image) {
  // "- VARDOMINE -" at screen (110, 40) and "Press Space Key" at (100, 180),
  // each screen pixel a 2x2 block of the window.
  return Is640x480(image) && HasWhite(image, 220, 80, 220 + 2 * 13 * 8, 112) &&
         HasWhite(image, 200, 360, 200 + 2 * 15 * 8, 392);
}

x11h::ProcessOptions GameOptions(const std::string& dir, const std::string& stderrPath) {
  x11h::ProcessOptions options;
  options.program = VARDOMINE_PROGRAM;
  options.workingDirectory = dir;
  options.stderrPath = stderrPath;
  const char* lsan = std::getenv("LSAN_OPTIONS");
  const std::string lsanBefore = lsan != nullptr && *lsan != '\0' ? std::string(lsan) + ":" : "";
  options.setEnvironment = {
      {"SDL_AUDIODRIVER", "dummy"},
      {"LSAN_OPTIONS", lsanBefore + "suppressions=" VARDOMINE_LSAN_SUPPRESSIONS ":print_suppressions=0"}};
  options.unsetEnvironment = {"DISPLAY",  "SDL_VIDEODRIVER",   "WAYLAND_DISPLAY",
                              "AUDIODEV", "SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION"};
#if VARDOMINE_PROGRAM_SANITIZED
  // Mesa's GL driver, which SDL unloads before the leak check, leaves blocks
  // the checker can then neither name nor suppress. Under the checker the game
  // draws through SDL's software renderer, on a window surface that is not
  // itself a GL texture, so that Mesa is never loaded.
  options.setEnvironment.push_back({"SDL_RENDER_DRIVER", "software"});
  options.setEnvironment.push_back({"SDL_FRAMEBUFFER_ACCELERATION", "0"});
#endif
  return options;
}

void SetEnvironment(x11h::ProcessOptions& options, const std::string& name, const std::string& value) {
  for (auto& entry : options.setEnvironment) {
    if (entry.first == name) {
      entry.second = value;
      return;
    }
  }
  options.setEnvironment.push_back({name, value});
}

// Why this process has no network namespace of its own; "" when it has.
std::string g_notIsolated;

std::unique_ptr<x11h::XvfbServer> RealWindowTest::server_;
std::unique_ptr<x11h::XSession> RealWindowTest::x_;
std::string RealWindowTest::serverError_;

void RealWindowTest::SetUpTestSuite() { StartServer("1024x768x24"); }

void RealWindowTest::StartServer(const std::string& screen) {
  serverError_.clear();
  server_ = std::make_unique<x11h::XvfbServer>();
  if (!server_->Start(&serverError_, screen)) return;
  x_ = std::make_unique<x11h::XSession>();
  if (!x_->Open(server_->DisplayName())) serverError_ = "cannot open " + server_->DisplayName() + " with XTest";
}

void RealWindowTest::TearDownTestSuite() {
  x_.reset();
  server_.reset();
}

void RealWindowTest::SetUp() {
  // Copies of the game in other tests, run at the same time, would take the claim.
  if (!g_notIsolated.empty()) GTEST_SKIP() << "no network namespace of our own: " << g_notIsolated;
  ASSERT_EQ(serverError_, "") << "the X server did not start";
}

void RealWindowTest::TearDown() {
  if (!HasFailure()) return;
  for (const std::string& path : shots_) {
    const std::string kept = TempBase() + "/" + path.substr(path.rfind('/') + 1);
    std::error_code error;
    std::filesystem::copy_file(path, kept, std::filesystem::copy_options::overwrite_existing, error);
    if (!error) std::fprintf(stderr, "capture kept: %s\n", kept.c_str());
  }
}

x11h::ProcessOptions RealWindowTest::OptionsFor(const std::string& dir, const std::string& stderrName) const {
  x11h::ProcessOptions options = GameOptions(dir, logs_.File(stderrName));
  SetEnvironment(options, "DISPLAY", server_->DisplayName());
  return options;
}

void RealWindowTest::StartGame(x11h::Process& game, const x11h::ProcessOptions& options) {
  std::string error;
  ASSERT_TRUE(game.Start(options, &error)) << error;
}

void RealWindowTest::StartGame(x11h::Process& game, const std::string& dir, const std::string& stderrName) {
  StartGame(game, OptionsFor(dir, stderrName));
}

void RealWindowTest::StartGameWithWindow(x11h::Process& game, const x11h::ProcessOptions& options, Window* window) {
  *window = None;
  ASSERT_NO_FATAL_FAILURE(StartGame(game, options));
  *window = FindGameWindow(game);
  if (*window == None) {
    // What the screen holds instead, to tell a slow start from a game that stands still.
    const std::optional<x11h::Image> screen = x_->Capture(x_->Root());
    if (screen) Keep(*screen, "screen_without_the_title");
  }
  ASSERT_NE(*window, None) << "no window titled " << kTitle << " shows the title (" << x_->WindowsTitled(kTitle).size()
                           << " titled, the game " << (game.Running() ? "running" : "ended") << ", active window "
                           << x_->ActiveWindow() << "); " << options.stderrPath << " says:\n"
                           << x11h::ReadFile(options.stderrPath);
}

void RealWindowTest::StartGameWithWindow(x11h::Process& game, const std::string& dir, const std::string& stderrName,
                                         Window* window) {
  StartGameWithWindow(game, OptionsFor(dir, stderrName), window);
}

std::optional<int> RealWindowTest::RunAnotherCopy(const x11h::ProcessOptions& options, int timeoutMs) {
  x11h::Process copy;
  std::string error;
  if (!copy.Start(options, &error)) {
    ADD_FAILURE() << "another copy cannot be run: " << error;
    return std::nullopt;
  }
  return copy.WaitForExit(timeoutMs);
}

std::optional<int> RealWindowTest::RunAnotherCopy(const std::string& dir, const std::string& stderrName) {
  return RunAnotherCopy(OptionsFor(dir, stderrName), kEffectMs);
}

Window RealWindowTest::FindGameWindow(x11h::Process& game) {
  return x_->FindWindowShowing(kTitle, game.Pid(), ShowsTitle, kStartMs);
}

void RealWindowTest::ShootTitleWithReplayRunner(const std::string& runnerPath, const std::string& assets,
                                                const x11h::TempDirectory& dir) {
  std::ofstream(dir.File("title.keys")) << "1  # the first frame: the title\n";
  // The runner is run like the game, without a display of its own.
  x11h::ProcessOptions runner = GameOptions(assets, dir.File("replay.err"));
  runner.program = runnerPath;
  runner.arguments = {"--screenshot", "0:" + dir.File("title.png"), dir.File("title.keys")};
  runner.stdoutPath = dir.File("replay.jsonl");
  x11h::Process replay;
  ASSERT_NO_FATAL_FAILURE(StartGame(replay, runner));
  ASSERT_EQ(replay.WaitForExit(kStartMs), std::optional<int>(0)) << x11h::ReadFile(dir.File("replay.err"));
}

int RealWindowTest::QuitWithEsc(x11h::Process& game, Window window) {
  EXPECT_TRUE(x_->Focus(window));
  EXPECT_TRUE(x_->KeyDown(XK_Escape));
  const std::optional<int> status = game.WaitForExit(kEffectMs);
  EXPECT_TRUE(x_->KeyUp(XK_Escape));
  return status.value_or(-1);
}

std::string RealWindowTest::Stderr(const std::string& stderrName) const {
  return x11h::ReadFile(logs_.File(stderrName));
}

void RealWindowTest::StartWindowManager(x11h::Process& manager) {
  x11h::ProcessOptions options;
  options.program = "openbox";
  options.setEnvironment = {{"DISPLAY", server_->DisplayName()}};
  options.stderrPath = logs_.File("openbox.err");
  std::string error;
  ASSERT_TRUE(manager.Start(options, &error)) << error;
  // openbox names itself on the root window before it has started, and a
  // window mapped in between is never mapped (SDL then waits for its map for
  // ever). It is up once it has put a window of ours in a frame of its own and
  // mapped it; one asked for too early is replaced by another.
  Display* display = XOpenDisplay(server_->DisplayName().c_str());
  ASSERT_NE(display, nullptr);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
  bool up = false;
  int probes = 0;
  Window frame = None;
  while (!up && manager.Running() && std::chrono::steady_clock::now() < end) {
    const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, 0, 0);
    XStoreName(display, probe, "window manager probe");
    XMapWindow(display, probe);
    XSync(display, False);
    ++probes;
    up = PollUntil(
        [&] {
          frame = ParentOf(display, probe);
          return x_->Viewable(probe) && frame != None && frame != DefaultRootWindow(display);
        },
        2000);
    XDestroyWindow(display, probe);
    XSync(display, False);
  }
  // The probe's frame goes too, before any window of the game's is looked at.
  const bool frameGone = !up || PollUntil([&] { return !x_->Geometry(frame).has_value(); }, kEffectMs);
  XCloseDisplay(display);
  ASSERT_TRUE(frameGone) << "openbox keeps the frame of a window that is gone";
  ASSERT_TRUE(up) << "openbox " << (manager.Running() ? "runs" : "ended") << " and mapped none of " << probes
                  << " windows: " << x11h::ReadFile(logs_.File("openbox.err"));
}

bool PollUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool RealWindowTest::Minimise(Window window, int timeoutMs) {
  return x_->Iconify(window) && PollUntil([&] { return !x_->Viewable(window); }, timeoutMs);
}

bool RealWindowTest::WaitUntilForward(Window window, int timeoutMs) {
  return PollUntil([&] { return x_->Viewable(window) && x_->ActiveWindow() == window; }, timeoutMs);
}

void RealWindowTest::Keep(const x11h::Image& image, const std::string& name) {
  const char* wanted = std::getenv("VARDOMINE_TEST_SHOTS");
  const std::string dir = wanted != nullptr && *wanted != '\0' ? wanted : logs_.Path();
  const std::string path = dir + "/" + CurrentTestName() + "_" + name + ".png";
  if (x11h::SavePng(image, path)) shots_.push_back(path);
}

}  // namespace realwin

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string error;
  if (!x11h::IsolateAbstractSockets(&error)) realwin::g_notIsolated = error.empty() ? "unshare failed" : error;
  return RUN_ALL_TESTS();
}
