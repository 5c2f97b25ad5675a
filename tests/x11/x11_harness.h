// A small harness for testing a real program in a real X server: a private
// Xvfb, child processes with their own working directory and environment,
// windows found by title, real key events through XTest, and captures of a
// window's pixels. Everything waits with a timeout, never forever.
//
// A typical test (real_window.h wraps this for the game's own suites):
//   x11h::IsolateAbstractSockets(&error);          // once, first thing in main()
//   x11h::XvfbServer server;  server.Start(&error);
//   x11h::XSession x;         x.Open(server.DisplayName());
//   x11h::Process game;       game.Start({program, {}, dir, {{"DISPLAY", server.DisplayName()}}}, &error);
//   Window w = x.FindWindowShowing("VARDOMINE", game.Pid(), ShowsTitle, 5000);
//   x.Focus(w);  x.KeyDown(XK_space);
//   auto shot = x.WaitForCapture(w, [](const x11h::Image& i) { ... }, 5000);
//   x.KeyUp(XK_space);
//   x11h::SavePng(*shot, "/tmp/shot.png");
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "x11/isolation.h"

namespace x11h {

// ---- Images --------------------------------------------------------------

// Pixels row by row, each 0xRRGGBB.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A w x h image of one 0xRRGGBB colour.
Image SolidImage(int width, int height, std::uint32_t rgb);

// Writes the image as an RGB PNG (no alpha channel); false on failure.
bool SavePng(const Image& image, const std::string& path);
// A PNG file's pixels as 0xRRGGBB, or as 0xAARRGGBB with withAlpha; nullopt
// when it cannot be read (IMG_GetError says why).
std::optional<Image> LoadPng(const std::string& path, bool withAlpha = false);

// ---- Files ---------------------------------------------------------------

// A fresh empty directory under $TMPDIR (or /tmp), removed with all it holds
// when the object goes.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The names of the entries in the directory, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);

// The text cut at '\n'; a last line without '\n' counts too, an empty text has none.
std::vector<std::string> SplitLines(const std::string& text);

// ---- Xvfb ----------------------------------------------------------------

// A private X server: Xvfb -screen 0 1024x768x24 -nolisten tcp on the first
// free display number from :100 on. Start returns once the server accepts
// clients. The destructor stops it.
class XvfbServer {
 public:
  XvfbServer() = default;
  ~XvfbServer() { Stop(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // screen: Xvfb's -screen 0 argument, width x height x depth.
  bool Start(std::string* error, const std::string& screen = "1024x768x24");
  void Stop();
  // ":100" and so on; "" before Start.
  const std::string& DisplayName() const { return displayName_; }

 private:
  pid_t pid_ = -1;
  std::string displayName_;
};

// ---- Processes -------------------------------------------------------------

// A user and group to run a process as.
struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
};

struct ProcessOptions {
  std::string program;                                              // a path, or a name looked up in PATH
  std::vector<std::string> arguments;                               // not counting argv[0]
  std::string workingDirectory;                                     // "" keeps the current one
  std::vector<std::pair<std::string, std::string>> setEnvironment;  // added to or replacing ours
  std::vector<std::string> unsetEnvironment;                        // removed from ours
  std::string stderrPath;                                           // "" keeps ours; otherwise truncated and written
  std::string stdoutPath;                                           // "" means /dev/null
  // >= 0: stderr goes to this descriptor instead (a pipe's or a socket's end).
  int stderrFd = -1;
  // Run as this account with no supplementary groups (needs root); nullopt
  // keeps ours. Both output files are opened before the switch.
  std::optional<Account> account;
};

// One child process. The destructor kills (SIGKILL) and reaps it if it still runs.
class Process {
 public:
  Process() = default;
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // fork + exec; false and a reason if the child could not be made or the
  // program could not be executed.
  bool Start(const ProcessOptions& options, std::string* error);
  pid_t Pid() const { return pid_; }
  // True until the child has ended (and then it is reaped).
  bool Running();
  // The exit status (0..255), or 128 + the signal number when a signal ended
  // it; nullopt if it still runs after timeoutMs.
  std::optional<int> WaitForExit(int timeoutMs);
  // Sends a signal if the child still runs.
  void Signal(int signalNumber);

 private:
  // SIGKILL and reap.
  void Kill();

  pid_t pid_ = -1;
  std::optional<int> status_;
};

// ---- The X session -------------------------------------------------------

struct WindowGeometry {
  int x = 0;  // relative to the root window
  int y = 0;
  int width = 0;  // the client area
  int height = 0;
};

// From WM_NORMAL_HINTS; a size the program did not give is 0.
struct SizeHints {
  int minWidth = 0;
  int minHeight = 0;
  int maxWidth = 0;
  int maxHeight = 0;
  // Both a minimum and a maximum were given and they are the same.
  bool FixedSize() const { return minWidth > 0 && minWidth == maxWidth && minHeight > 0 && minHeight == maxHeight; }
};

// A client connection to the X server with the XTest extension. X protocol
// errors (a window that went away, say) are counted, never fatal.
class XSession {
 public:
  XSession() = default;
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Connects to the display (":100"); false if it cannot or XTest is missing.
  bool Open(const std::string& displayName);

  // Every viewable window, top-level or below, whose WM_NAME or _NET_WM_NAME
  // is exactly the title; with pid > 0 only those whose _NET_WM_PID is pid.
  std::vector<Window> WindowsTitled(const std::string& title, pid_t pid = 0);
  // Polls the windows of WindowsTitled until the capture of one satisfies
  // shows(capture); that window, or None after timeoutMs. A program may map a
  // first window and replace it soon after (SDL does so when its renderer
  // wants an OpenGL window), so the window found first can vanish; this waits
  // for the one that shows frames.
  Window FindWindowShowing(const std::string& title, pid_t pid, const std::function<bool(const Image&)>& shows,
                           int timeoutMs);

  std::optional<WindowGeometry> Geometry(Window window);
  std::optional<SizeHints> NormalHints(Window window);

  // Raises the window and gives it the keyboard focus.
  bool Focus(Window window);
  // Asks the window manager to minimise the window (ICCCM's WM_CHANGE_STATE).
  bool Iconify(Window window);
  // The window is mapped and viewable (a minimised one is not).
  bool Viewable(Window window);
  // The root window, to capture the whole screen; None before Open.
  Window Root();
  // The root window's _NET_ACTIVE_WINDOW, as the window manager keeps it; None without one.
  Window ActiveWindow();
  // Real key events through XTest, by keysym (XK_space, XK_Escape, ...).
  // Programs that poll the keyboard once a frame see a key only while it is
  // held: hold it until its effect shows.
  bool KeyDown(KeySym keysym);
  bool KeyUp(KeySym keysym);
  // The pointer to (x, y) of the root window, through XTest.
  bool MovePointer(int x, int y);
  // A click of the first button at (x, y) of the root window, through XTest.
  bool Click(int x, int y);

  // The window's client area as it is now; nullopt if it cannot be read.
  std::optional<Image> Capture(Window window);
  // Captures again and again until done(capture) is true; the last capture
  // (done or not, nullopt if none could be read) after timeoutMs.
  std::optional<Image> WaitForCapture(Window window, const std::function<bool(const Image&)>& done, int timeoutMs);

 private:
  bool SendKey(KeySym keysym, bool down);

  Display* display_ = nullptr;
};

}  // namespace x11h
