// The fixture of every test that runs the real vardomine program in a real
// window: one private Xvfb per test suite, how each copy of the game is run,
// finding its window, quitting with Esc, and keeping the captures of a case
// that fails. The library that holds it also holds main(), which moves the
// whole test process into a network namespace of its own first, so the game's
// single-instance claim never meets a copy run elsewhere on the machine: each
// test runs beside any other. Where no namespace can be made, every test of
// the fixture is skipped with the reason.
//
// Set VARDOMINE_TEST_SHOTS to a directory to keep every capture taken with
// Keep as a PNG; a failing case keeps its captures in $TMPDIR (or /tmp).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "x11/x11_harness.h"

namespace realwin {

constexpr const char* kTitle = "VARDOMINE";
// Deadlines, never waits: every wait ends as soon as what it waits for shows,
// so a passing test takes no longer for them. They are long enough for a
// sanitized build on a machine whose every core is busy twice over, where a
// start took more than 30 s and an Esc more than 5 s to end the game.
constexpr int kStartMs = 90000;   // for a copy's window to show its title
constexpr int kEffectMs = 30000;  // for a held key to show, or a copy to end

bool Is640x480(const x11h::Image& image);
// Asks done every 20 ms until it says true (then true) or timeoutMs pass.
bool PollUntil(const std::function<bool()>& done, int timeoutMs);
// The title scene is up: white in its first line and in "Press Space Key".
bool ShowsTitle(const x11h::Image& image);

// How every copy of the game is run: in dir, its stderr written to
// stderrPath, with SDL's dummy audio driver, with no display (set DISPLAY to
// give one), and in a sanitized build without the system libraries' own leaks.
x11h::ProcessOptions GameOptions(const std::string& dir, const std::string& stderrPath);
// Sets a variable of the options' environment, replacing one set before.
void SetEnvironment(x11h::ProcessOptions& options, const std::string& name, const std::string& value);

class RealWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // The suite's Xvfb with a screen of its own size (1024x768x24 unless a
  // suite's own SetUpTestSuite asks otherwise).
  static void StartServer(const std::string& screen);
  void SetUp() override;
  void TearDown() override;

  // GameOptions on our display, the stderr going to Stderr(stderrName).
  x11h::ProcessOptions OptionsFor(const std::string& dir, const std::string& stderrName) const;
  // Starts the game; a fatal failure when it cannot be run.
  void StartGame(x11h::Process& game, const x11h::ProcessOptions& options);
  void StartGame(x11h::Process& game, const std::string& dir, const std::string& stderrName);
  // The game's window once it shows the title: SDL maps a first window and
  // replaces it when the renderer starts, and only the second shows frames.
  // None after kStartMs.
  virtual Window FindGameWindow(x11h::Process& game);
  // StartGame, then FindGameWindow: a fatal failure that quotes the game's
  // stderr when no window shows the title.
  void StartGameWithWindow(x11h::Process& game, const x11h::ProcessOptions& options, Window* window);
  void StartGameWithWindow(x11h::Process& game, const std::string& dir, const std::string& stderrName, Window* window);
  // Starts one more copy of the game and waits up to timeoutMs for it to end:
  // its exit status, or nullopt while it runs on (a failure when it cannot be run).
  std::optional<int> RunAnotherCopy(const x11h::ProcessOptions& options, int timeoutMs);
  std::optional<int> RunAnotherCopy(const std::string& dir, const std::string& stderrName);
  // Holds Esc until the game ends; its exit status, or -1 if it went on.
  int QuitWithEsc(x11h::Process& game, Window window);
  // What the game started with that stderrName wrote on stderr.
  std::string Stderr(const std::string& stderrName) const;
  // The Linux build's own title screen, frame 0 as the replay runner at
  // runnerPath draws it in assets, written to dir's "title.png"; a fatal
  // failure when the runner does not make it.
  void ShootTitleWithReplayRunner(const std::string& runnerPath, const std::string& assets,
                                  const x11h::TempDirectory& dir);
  // openbox on our display, once it is up: it follows EWMH, so SDL's requests
  // (fullscreen, raise and focus) are carried out, as a bare Xvfb does not.
  void StartWindowManager(x11h::Process& manager);
  // Has the window manager minimise the window; true once it is unmapped.
  bool Minimise(Window window, int timeoutMs);
  // True once the window is mapped again and the window manager's active window.
  bool WaitUntilForward(Window window, int timeoutMs);
  // Saves the capture as <test>_<name>.png, kept when the case fails.
  void Keep(const x11h::Image& image, const std::string& name);

  static std::unique_ptr<x11h::XvfbServer> server_;
  static std::unique_ptr<x11h::XSession> x_;
  x11h::TempDirectory logs_;  // the games' stderr, beside their folders and never inside

 private:
  static std::string serverError_;
  std::vector<std::string> shots_;
};

}  // namespace realwin
