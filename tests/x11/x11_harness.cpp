/*
 * Drives real X11 programs for tests: it starts a private Xvfb on a free display number, forks and
 * runs child processes with a chosen environment, directory, output files and account, and uses
 * Xlib and XTest to find windows by title and pid, capture their pixels and send keys, pointer
 * motion and clicks. Images hold one 0xRRGGBB word per pixel, row by row, and SDL_image turns them
 * into PNG files and back. X errors are only counted, so Focus tells failure by comparing the
 * count around a synced request. Every wait polls against a steady-clock deadline and ends as soon
 * as its condition holds.
 */
#include "x11/x11_harness.h"

#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// The parent's environment, read by ChildEnvironment as the base for each child.
extern char** environ;

namespace x11h {

namespace {

using Clock = std::chrono::steady_clock;

// A steady clock, so a change of the system time neither shortens nor stretches a wait.
Clock::time_point Deadline(int timeoutMs) { return Clock::now() + std::chrono::milliseconds(timeoutMs); }

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Plain C strings for exec, built before fork so the child only calls what
// is safe after fork.
struct ExecStrings {
  std::vector<std::string> storage;
  std::vector<char*> pointers;

  // Storage is copied whole before any pointer is taken, so no later growth moves the buffers the
  // pointers name. The trailing nullptr ends the array, as exec requires.
  void Fill(const std::vector<std::string>& strings) {
    storage = strings;
    for (std::string& s : storage) pointers.push_back(s.data());
    pointers.push_back(nullptr);
  }
};

// Keeps each parent entry whose name is neither unset nor set again, then appends every set pair,
// so a set variable appears once with its new value. Example: with DISPLAY=:0 inherited and
// DISPLAY=:100 set, only DISPLAY=:100 remains, at the end. An entry without '=' uses its whole
// text as its name.
std::vector<std::string> ChildEnvironment(const ProcessOptions& options) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    const bool unset = std::find(options.unsetEnvironment.begin(), options.unsetEnvironment.end(), name) !=
                       options.unsetEnvironment.end();
    const bool replaced = std::any_of(options.setEnvironment.begin(), options.setEnvironment.end(),
                                      [&](const auto& pair) { return pair.first == name; });
    if (!unset && !replaced) result.push_back(text);
  }
  for (const auto& [name, value] : options.setEnvironment) result.push_back(name + "=" + value);
  return result;
}

// In the child: point fd at the file (or /dev/null), or leave it when path is null.
void RedirectInChild(int fd, const char* path) {
  if (path == nullptr) return;
  // O_CLOEXEC closes the opened descriptor at exec; the duplicate made by dup2 does not carry that
  // flag, so only fd survives into the new program.
  const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) _exit(126);
  dup2(file, fd);
}

// ---- X errors: counted, never fatal ----

int g_errorCount = 0;

// Returning keeps Xlib from ending the test process; callers read g_errorCount before and after a
// synced request to learn whether that request failed.
int CountError(Display*, XErrorEvent*) {
  ++g_errorCount;
  return 0;
}

// Reads at most 1024 32-bit units. It gives an empty string when the property is missing, has
// another type or is not 8-bit, so such a title never matches.
std::string StringProperty(Display* display, Window window, Atom property, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long rest = 0;
  unsigned char* data = nullptr;
  std::string result;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &count, &rest, &data) ==
          Success &&
      data != nullptr) {
    if (actualType == type && format == 8) result.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return result;
}

// nullopt unless the property is exactly one 32-bit CARDINAL.
std::optional<unsigned long> CardinalProperty(Display* display, Window window, Atom property) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long rest = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> result;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &actualType, &format, &count, &rest,
                         &data) == Success &&
      data != nullptr) {
    // Xlib hands 32-bit properties back as longs.
    if (actualType == XA_CARDINAL && format == 32 && count == 1) result = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
  }
  return result;
}

// Walks the tree depth-first from the given window, counting the root as depth 0, and goes no
// deeper than 3. A viewable window matches when WM_NAME or _NET_WM_NAME equals title. With pid <=
// 0 any matching window counts; otherwise its _NET_WM_PID must equal pid, so a window without that
// property is never found. Children are searched even when their parent is not viewable.
void CollectTitled(Display* display, Window window, const std::string& title, pid_t pid, int depth,
                   std::vector<Window>* found) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const bool titled = StringProperty(display, window, XA_WM_NAME, XA_STRING) == title ||
                        StringProperty(display, window, netWmName, utf8) == title;
    if (titled) {
      const auto windowPid = CardinalProperty(display, window, XInternAtom(display, "_NET_WM_PID", False));
      if (pid <= 0 || (windowPid && static_cast<pid_t>(*windowPid) == pid)) found->push_back(window);
    }
  }
  // A window manager, if any, puts the program's window inside frames of its own.
  if (depth >= 3) return;
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) CollectTitled(display, children[i], title, pid, depth + 1, found);
  if (children != nullptr) XFree(children);
}

// The 8-bit value of one channel given by its mask.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  // A zero mask gives 0 and also keeps the shift loop below from running forever.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long bits = mask >> shift;
  const unsigned long value = (pixel & mask) >> shift;
  // Scales the field to 0..255. For mask 0xF800 the shift is 11 and bits is 31, so a field of 31
  // gives 255 and 16 gives 16*255/31 = 131. For mask 0xFF0000, bits is 255 and the value is
  // unchanged.
  return static_cast<std::uint32_t>(value * 255 / bits);
}

}  // namespace

// ---- Images ----

Image SolidImage(int width, int height, std::uint32_t rgb) {
  Image image;
  image.width = width;
  image.height = height;
  // The product is taken in size_t so that large sizes do not overflow int.
  image.pixels.assign(static_cast<std::size_t>(width) * height, rgb);
  return image;
}

// Writes 3 bytes per pixel into each row at the surface's pitch, because rows may be padded; the
// top byte of a pixel is dropped. False when the surface cannot be made or the PNG cannot be
// written.
bool SavePng(const Image& image, const std::string& path) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 24, SDL_PIXELFORMAT_RGB24);
  if (surface == nullptr) return false;
  for (int y = 0; y < image.height; ++y) {
    auto* row = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t rgb = image.At(x, y);
      row[3 * x + 0] = static_cast<std::uint8_t>(rgb >> 16);
      row[3 * x + 1] = static_cast<std::uint8_t>(rgb >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(rgb);
    }
  }
  const bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return saved;
}

std::optional<Image> LoadPng(const std::string& path, bool withAlpha) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (loaded == nullptr) return std::nullopt;
  // Any loaded format becomes packed ARGB8888, so each row can be read as 32-bit words of the form
  // 0xAARRGGBB.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (argb == nullptr) return std::nullopt;
  Image image{argb->w, argb->h, {}};
  for (int y = 0; y < argb->h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                             static_cast<std::ptrdiff_t>(y) * argb->pitch);
    // Without alpha the top byte is cleared, giving the same 0xRRGGBB form as Capture, so the two
    // can be compared word for word.
    for (int x = 0; x < argb->w; ++x) image.pixels.push_back(withAlpha ? row[x] : row[x] & 0xFFFFFFu);
  }
  SDL_FreeSurface(argb);
  return image;
}

// ---- Files ----

TempDirectory::TempDirectory() {
  const char* base = std::getenv("TMPDIR");
  // TMPDIR counts only when set and not empty. mkdtemp replaces the six X's; when it fails path_
  // stays empty and the destructor removes nothing.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/x11h-XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDirectory::~TempDirectory() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDirectory::Names() const {
  std::vector<std::string> names;
  std::error_code ignored;
  // With the error code, a missing or unreadable directory yields no names instead of throwing;
  // the sort makes the order stable.
  for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "a\n\nb" gives "a", "", "b"; a final newline adds no empty line, so "a\n" gives just "a", and ""
// gives none.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// ---- Xvfb ----

bool XvfbServer::Start(std::string* error, const std::string& screen) {
  constexpr int firstDisplay = 100;
  const std::string xvfbProgram = "Xvfb";
  // Stopping first means a second Start never leaves the earlier server running.
  Stop();
  for (int number = firstDisplay; number < firstDisplay + 100; ++number) {
    // Another server's lock file: taken, try the next number.
    if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0) continue;

    int ready[2];
    // O_CLOEXEC keeps both ends out of Xvfb except the write end cleared in the child, whose
    // number is passed with -displayfd.
    if (pipe2(ready, O_CLOEXEC) != 0) break;
    ExecStrings argv;
    argv.Fill({xvfbProgram, ":" + std::to_string(number), "-displayfd", std::to_string(ready[1]), "-screen", "0",
               screen, "-nolisten", "tcp"});
    const pid_t pid = fork();
    if (pid == 0) {
      fcntl(ready[1], F_SETFD, 0);  // the one descriptor Xvfb is to keep
      RedirectInChild(STDOUT_FILENO, "/dev/null");
      RedirectInChild(STDERR_FILENO, "/dev/null");
      execvp(argv.pointers[0], argv.pointers.data());
      _exit(127);
    }
    // The parent drops its write end, so read sees end of file when Xvfb exits without writing.
    close(ready[1]);
    if (pid < 0) {
      close(ready[0]);
      break;
    }

    // Xvfb writes its display number once it accepts clients, or ends.
    std::string written;
    const auto deadline = Deadline(10000);
    // Ends on a newline, at the 10 s deadline, at end of file or on a read error; poll's 100 ms
    // timeout lets the deadline be checked again.
    while (written.find('\n') == std::string::npos && Clock::now() < deadline) {
      pollfd poller{ready[0], POLLIN, 0};
      if (poll(&poller, 1, 100) <= 0) continue;
      char buffer[32];
      const ssize_t got = read(ready[0], buffer, sizeof buffer);
      if (got <= 0) break;
      written.append(buffer, static_cast<std::size_t>(got));
    }
    close(ready[0]);
    if (written.find('\n') != std::string::npos) {
      pid_ = pid;
      // Example: "100\n" written gives ":100".
      displayName_ = ":" + written.substr(0, written.find('\n'));
      return true;
    }
    // Kills and reaps the child. Exit status 127 comes only from the child's own _exit after
    // execvp failed, meaning Xvfb cannot be run at all, so no further number is tried; a server
    // killed by the signal leaves WIFEXITED false and the loop moves on.
    kill(pid, SIGKILL);
    int status = 0;
    const bool exited = waitpid(pid, &status, 0) == pid && WIFEXITED(status);
    if (exited && WEXITSTATUS(status) == 127) {
      if (error != nullptr) *error = "cannot run " + xvfbProgram;
      return false;
    }
    // Otherwise the number was in use after all (a server without a lock file); go on.
  }
  if (error != nullptr) *error = "no Xvfb display could be started from :" + std::to_string(firstDisplay);
  return false;
}

// SIGTERM first, up to 3 s of polling every 10 ms, then SIGKILL and a blocking wait; either way
// the server is reaped.
void XvfbServer::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = Deadline(3000);
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    SleepMs(10);
  }
  pid_ = -1;
  displayName_.clear();
}

// ---- Processes ----

Process::~Process() { Kill(); }

// Kills any earlier child and clears its status. Every string and pointer the child needs is built
// before fork. stdout defaults to /dev/null, while stderr is inherited when stderrPath is empty.
bool Process::Start(const ProcessOptions& options, std::string* error) {
  Kill();
  status_.reset();
  ExecStrings argv;
  std::vector<std::string> arguments{options.program};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  argv.Fill(arguments);
  ExecStrings envp;
  envp.Fill(ChildEnvironment(options));
  const char* directory = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
  const char* stderrPath = options.stderrPath.empty() ? nullptr : options.stderrPath.c_str();
  const char* stdoutPath = options.stdoutPath.empty() ? "/dev/null" : options.stdoutPath.c_str();
  const std::optional<Account> account = options.account;

  // The child reports a failed exec through this pipe; a successful exec closes it.
  int report[2];
  // The report pipe is close-on-exec, so a successful exec closes the child's write end and the
  // parent's read returns 0; a failure is sent as an errno value.
  if (pipe2(report, O_CLOEXEC) != 0) {
    if (error != nullptr) *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    int failure = 0;
    // A failed chdir skips every later step, so the program never runs in the wrong directory.
    if (directory != nullptr && chdir(directory) != 0) failure = errno;
    if (failure == 0) {
      RedirectInChild(STDOUT_FILENO, stdoutPath);
      RedirectInChild(STDERR_FILENO, stderrPath);
      // Applied after the stderrPath redirect, so a given stderrFd wins over a path.
      if (options.stderrFd >= 0) dup2(options.stderrFd, STDERR_FILENO);
      // Supplementary groups go first and the user last, since after setresuid drops privileges
      // the groups and gid can no longer be changed.
      if (account && (setgroups(0, nullptr) != 0 || setresgid(account->gid, account->gid, account->gid) != 0 ||
                      setresuid(account->uid, account->uid, account->uid) != 0)) {
        failure = errno;
      }
    }
    if (failure == 0) {
      execvpe(argv.pointers[0], argv.pointers.data(), envp.pointers.data());
      failure = errno;
    }
    // Whether or not the report is written, the child ends with status 127.
    if (write(report[1], &failure, sizeof failure) < 0) _exit(127);
    _exit(127);
  }
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    if (error != nullptr) *error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  int failure = 0;
  ssize_t got;
  // Retries a read cut short by a signal.
  do {
    got = read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // A whole int read means the child failed before or at exec; it is reaped and its errno quoted.
  // Zero bytes mean exec succeeded.
  if (got == static_cast<ssize_t>(sizeof failure)) {
    waitpid(pid, nullptr, 0);
    if (error != nullptr) *error = "cannot run " + options.program + ": " + std::strerror(failure);
    return false;
  }
  pid_ = pid;
  return true;
}

// Reaps without blocking. An exit records the exit code; a signal records 128 plus its number,
// e.g. SIGKILL (9) gives 137. pid_ is then cleared, so later calls return false and status_ keeps
// the result.
bool Process::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  if (done == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  pid_ = -1;
  return false;
}

// Polls every 5 ms; nullopt while the child still runs at the deadline, otherwise status_ as
// Running recorded it.
std::optional<int> Process::WaitForExit(int timeoutMs) {
  const auto deadline = Deadline(timeoutMs);
  while (Running()) {
    if (Clock::now() >= deadline) return std::nullopt;
    SleepMs(5);
  }
  return status_;
}

void Process::Signal(int signalNumber) {
  // Only a child not yet reaped is signalled, so no signal reaches a pid already collected.
  if (Running()) kill(pid_, signalNumber);
}

void Process::Kill() {
  // After SIGKILL the child is reaped, and status_ normally becomes 137.
  if (!Running()) return;
  kill(pid_, SIGKILL);
  WaitForExit(10000);
}

// ---- The X session ----

XSession::~XSession() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

bool XSession::Open(const std::string& displayName) {
  // The handler is installed before connecting, for the whole process, so errors on this
  // connection are counted.
  XSetErrorHandler(CountError);
  display_ = XOpenDisplay(displayName.c_str());
  if (display_ == nullptr) return false;
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  // Input goes through XTest, so a server without it leaves the session closed and Open false.
  if (!XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor)) {
    XCloseDisplay(display_);
    display_ = nullptr;
    return false;
  }
  return true;
}

std::vector<Window> XSession::WindowsTitled(const std::string& title, pid_t pid) {
  std::vector<Window> found;
  if (display_ == nullptr) return found;
  // Syncing first makes the tree reflect every request this client sent before.
  XSync(display_, False);
  CollectTitled(display_, DefaultRootWindow(display_), title, pid, 0, &found);
  return found;
}

// Every 20 ms it captures each titled window of pid and returns the first whose capture passes
// shows, or None after the deadline; at least one pass runs even with a timeout of 0.
Window XSession::FindWindowShowing(const std::string& title, pid_t pid, const std::function<bool(const Image&)>& shows,
                                   int timeoutMs) {
  const auto deadline = Deadline(timeoutMs);
  for (;;) {
    for (Window window : WindowsTitled(title, pid)) {
      const std::optional<Image> shot = Capture(window);
      if (shot && shows(*shot)) return window;
    }
    if (Clock::now() >= deadline) return None;
    SleepMs(20);
  }
}

std::optional<WindowGeometry> XSession::Geometry(Window window) {
  XWindowAttributes attributes;
  if (display_ == nullptr || !XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
  WindowGeometry geometry;
  Window child = None;
  // Translating the origin to root coordinates includes any window manager frame offset in x and
  // y.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &geometry.x, &geometry.y, &child);
  geometry.width = attributes.width;
  geometry.height = attributes.height;
  return geometry;
}

std::optional<SizeHints> XSession::NormalHints(Window window) {
  if (display_ == nullptr) return std::nullopt;
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(display_, window, &hints, &supplied)) return std::nullopt;
  SizeHints result;
  // Each pair is filled only when its flag is set; the others keep SizeHints' own values.
  if (hints.flags & PMinSize) {
    result.minWidth = hints.min_width;
    result.minHeight = hints.min_height;
  }
  if (hints.flags & PMaxSize) {
    result.maxWidth = hints.max_width;
    result.maxHeight = hints.max_height;
  }
  return result;
}

bool XSession::Focus(Window window) {
  if (display_ == nullptr) return false;
  const int errorsBefore = g_errorCount;
  XRaiseWindow(display_, window);
  XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  // The sync makes any error from the raise or focus request, such as BadMatch for an unviewable
  // window, arrive before the counts are compared.
  XSync(display_, False);
  return g_errorCount == errorsBefore;
}

bool XSession::Iconify(Window window) {
  if (display_ == nullptr) return false;
  // XIconifyWindow only sends a request to the window manager; the return says it was sent, and
  // the unmap, if any, must be polled with Viewable.
  const Status sent = XIconifyWindow(display_, window, DefaultScreen(display_));
  XSync(display_, False);
  return sent != 0;
}

bool XSession::Viewable(Window window) {
  if (display_ == nullptr) return false;
  XWindowAttributes attributes;
  const bool read = XGetWindowAttributes(display_, window, &attributes) != 0;
  return read && attributes.map_state == IsViewable;
}

Window XSession::Root() { return display_ == nullptr ? None : DefaultRootWindow(display_); }

// Reads _NET_ACTIVE_WINDOW from the root, which an EWMH window manager keeps; None when it is
// unset or not a single 32-bit window.
Window XSession::ActiveWindow() {
  if (display_ == nullptr) return None;
  const Atom active = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window window = None;
  if (XGetWindowProperty(display_, DefaultRootWindow(display_), active, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && format == 32 && count == 1)
    window = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  if (data != nullptr) XFree(data);
  return window;
}

bool XSession::MovePointer(int x, int y) {
  if (display_ == nullptr) return false;
  // Coordinates are on the default screen's root.
  const bool sent = XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  XSync(display_, False);
  return sent;
}

bool XSession::Click(int x, int y) {
  if (!MovePointer(x, y)) return false;
  // Press then release of button 1 at the pointer position just set.
  const bool sent =
      XTestFakeButtonEvent(display_, 1, True, CurrentTime) && XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
  return sent;
}

bool XSession::SendKey(KeySym keysym, bool down) {
  if (display_ == nullptr) return false;
  // Uses the server's current keymap; code 0 means no key produces the keysym, so nothing is sent.
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  if (code == 0) return false;
  const bool sent = XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
  XSync(display_, False);
  return sent;
}

bool XSession::KeyDown(KeySym keysym) { return SendKey(keysym, true); }

bool XSession::KeyUp(KeySym keysym) { return SendKey(keysym, false); }

std::optional<Image> XSession::Capture(Window window) {
  XWindowAttributes attributes;
  if (display_ == nullptr || !XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
  // Only a viewable window with a positive size can be read; others give nullopt.
  if (attributes.map_state != IsViewable || attributes.width <= 0 || attributes.height <= 0) return std::nullopt;
  XImage* shot = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                           static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (shot == nullptr) return std::nullopt;
  Image image;
  image.width = shot->width;
  image.height = shot->height;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const unsigned long pixel = XGetPixel(shot, x, y);
      // Each pixel is decoded through the image's own masks, so the result is 0xRRGGBB whatever
      // the server's depth or byte order.
      image.pixels[static_cast<std::size_t>(y) * image.width + x] = Channel(pixel, shot->red_mask) << 16 |
                                                                    Channel(pixel, shot->green_mask) << 8 |
                                                                    Channel(pixel, shot->blue_mask);
    }
  }
  XDestroyImage(shot);
  return image;
}

// Returns the first capture that passes done; at the deadline, the last capture taken, or nullopt
// if none could be taken, so a failing test can still keep what the window showed.
std::optional<Image> XSession::WaitForCapture(Window window, const std::function<bool(const Image&)>& done,
                                              int timeoutMs) {
  const auto deadline = Deadline(timeoutMs);
  std::optional<Image> last;
  for (;;) {
    std::optional<Image> shot = Capture(window);
    if (shot) {
      last = std::move(shot);
      if (done(*last)) return last;
    }
    if (Clock::now() >= deadline) return last;
    SleepMs(20);
  }
}

}  // namespace x11h
