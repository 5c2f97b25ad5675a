// The real game (StartGame, RunFrame and EndGame on a GameState of ours, the
// SDL2 back end, the music layer) under a stopwatch. The back end's watch on
// PresentFrame stamps each present, and its held keys steer play (the hooks of
// the tools' build, platform/sdl/tool_hooks.h); the frames themselves are the
// shipped program's.
//
//   frame_timer --frames N [--play WALKERS] [--no-music] [--phases] [--busy] [--out FILE]
//
// Stops the game after N presented frames. --play starts play at once (Space
// held on the title, the music starts as usual) and keeps WALKERS walkers on
// the ground with the player walking; touches are undone so play goes on.
// Without it the game runs as it starts, on the title. --no-music leaves the
// tune out (to see what the music costs): once the pictures are loaded the
// game goes on in an empty folder, so the load as play begins finds no tune,
// says so on standard error, and nothing plays. --phases writes on
// standard error how long each step of the start-up took. --busy makes the
// pacing read the clock for its whole wait, as it did before it slept. On
// standard output it prints the CLOCK_MONOTONIC time of the first presented
// frame; FILE gets one line a frame: loop start, PresentFrame entered and
// PresentFrame returned, in ns, and the game's own pacing stamp
// (GameState::frameStamp) as the frame began and the wake margin its wait
// was given, in us.
#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "platform/platform.h"
#include "platform/sdl/renderer_choice.h"
#include "platform/sdl/tool_hooks.h"
#include "platform/shared/call_trace.h"

namespace {

std::int64_t NowNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Stamps {
  std::vector<std::int64_t> loopStart;  // the exit test passed: the next frame's work begins
  std::vector<std::int64_t> presentEnter;
  std::vector<std::int64_t> presentExit;
  std::vector<std::int64_t> frameStamp;  // the game's own pacing stamp as the frame begins (us)
  std::vector<std::int64_t> wakeMargin;  // the margin the frame's wait was given (us)
};

Stamps g_stamps;
std::string g_renderer = "?";
bool g_phases = false;
std::int64_t g_mainEntered = 0;

// One line of --phases: the step from `since` to now.
void Phase(const char* name, std::int64_t since, std::int64_t now) {
  if (!g_phases) return;
  std::fprintf(stderr, "phase %-16s %9.3f ms (from main %8.2f ms)\n", name, (now - since) / 1e6,
               (now - g_mainEntered) / 1e6);
}

// StartGame's pictures, seen through the software screen's call trace: each
// load begins with its line, LoadImageFile("PATH"), so the time from one line
// to the next is one picture.
struct Load {
  std::int64_t began;
  std::string path;
};
std::vector<Load> g_loads;
void NoteLoad(const char* line) {
  const char* prefix = "LoadImageFile(\"";
  const std::size_t length = std::strlen(prefix);
  if (std::strncmp(line, prefix, length) != 0) return;
  std::string path = line + length;
  path = path.substr(0, path.rfind('"'));
  g_loads.push_back(Load{NowNanoseconds(), path});
}

void NoteRenderer() {
  SDL_Window* window = static_cast<SDL_Window*>(GetWindowHandle());
  SDL_Renderer* renderer = window != nullptr ? SDL_GetRenderer(window) : nullptr;
  SDL_RendererInfo info{};
  if (renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0) {
    g_renderer = info.name;
    if (info.flags & SDL_RENDERER_PRESENTVSYNC) g_renderer += "+vsync";
  } else if (window != nullptr) {
    g_renderer = "window framebuffer";  // no renderer: the screen goes straight into the window
  }
}

void PresentEntered() { g_stamps.presentEnter.push_back(NowNanoseconds()); }

void PresentLeft() {
  g_stamps.presentExit.push_back(NowNanoseconds());
  if (g_stamps.presentExit.size() == 1) {
    std::printf("first_present_ns %lld\n", static_cast<long long>(g_stamps.presentExit[0]));
    std::fflush(stdout);
    NoteRenderer();
  }
}

// Play as the frame benchmark plays it: Space held on the title; then the
// walkers spread over the ground once, and the player walking from bound to
// bound 30 pixels above the ground. Set between frames, for the next one.
struct Steering {
  int walkers = 0;
  bool spread = false;
  char keys[256] = {};
};

void Steer(GameState& state, Steering& steering) {
  std::memset(steering.keys, 0, sizeof steering.keys);
  if (state.scene == Title) {
    steering.keys[kKeySpace] = 1;
    return;
  }
  if (!steering.spread) {
    for (int slot = 0; slot < kWalkerSlots; ++slot) {
      state.walkers[slot].x = 8.0 + 38.0 * slot;
      state.walkers[slot].speed = (1 + slot % 4) / 1.8;
    }
    state.gazeFrames = 200;
    state.playerY = kGroundY - 30.0;  // out of the walkers' reach, so play never ends
    steering.spread = true;
  }
  state.scene = Play;
  state.caught = false;
  state.walkerCount = steering.walkers;
  if (state.facingLeft) {
    steering.keys[state.playerX > 0.0 ? kKeyLeft : kKeyRight] = 1;
  } else {
    steering.keys[state.playerX < 288.0 ? kKeyRight : kKeyLeft] = 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_mainEntered = NowNanoseconds();
  const char* out = nullptr;
  int frames = 1;
  bool music = true;
  Steering steering;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--no-music") == 0)
      music = false;
    else if (std::strcmp(argv[i], "--phases") == 0)
      g_phases = true;
    else if (std::strcmp(argv[i], "--busy") == 0)
      sdl::SpinInsteadOfSleeping(true);
    else if (hasValue && std::strcmp(argv[i], "--frames") == 0)
      frames = std::atoi(argv[++i]);
    else if (hasValue && std::strcmp(argv[i], "--play") == 0)
      steering.walkers = std::atoi(argv[++i]);
    else if (hasValue && std::strcmp(argv[i], "--out") == 0)
      out = argv[++i];
    else {
      std::fprintf(stderr,
                   "usage: frame_timer --frames N [--play WALKERS] [--no-music] [--phases] [--busy] [--out FILE]\n");
      return 2;
    }
  }
  if (frames < 1 || steering.walkers < 0 || steering.walkers > kWalkerSlots) return 2;
  g_stamps.loopStart.reserve(frames + 2);
  g_stamps.presentEnter.reserve(frames + 2);
  g_stamps.presentExit.reserve(frames + 2);
  g_stamps.frameStamp.reserve(frames + 2);
  g_stamps.wakeMargin.reserve(frames + 2);

  // A claim of our own, so a game running on another display neither stops
  // this one nor is stopped by it.
  sdl::ClaimUnder("VARDOMINE frame_timer");
  FILE* file = nullptr;
  if (out != nullptr && (file = std::fopen(out, "w")) == nullptr) return 3;

  GameState state;
  if (g_phases) {
    // What the back end's renderer choice costs: the same look at the machine, on its own.
    const std::int64_t choiceBegan = NowNanoseconds();
    const bool software = renderer_choice::PresentsInSoftware(renderer_choice::ThisMachine());
    Phase(software ? "renderer choice (software)" : "renderer choice (accelerated)", choiceBegan, NowNanoseconds());
    call_trace::SetSink(NoteLoad);
  }
  const std::int64_t startBegan = NowNanoseconds();
  const int started = StartGame(state);
  const std::int64_t startEnded = NowNanoseconds();
  call_trace::SetSink(nullptr);
  if (started == -1) return 1;
  // Up to the first picture: the library's start (window, renderer, texture) and the sound's.
  Phase("library, sound", startBegan, g_loads.empty() ? startEnded : g_loads[0].began);
  for (std::size_t i = 0; i < g_loads.size(); ++i) {
    Phase(g_loads[i].path.c_str(), g_loads[i].began, i + 1 < g_loads.size() ? g_loads[i + 1].began : startEnded);
  }

  char emptyFolder[] = "/tmp/frame_timer.XXXXXX";
  if (!music && (mkdtemp(emptyFolder) == nullptr || chdir(emptyFolder) != 0)) return 3;

  sdl::SetPresentWatch(PresentEntered, PresentLeft);
  if (steering.walkers > 0) sdl::HoldKeys(steering.keys);
  // As GameMain runs it: the exit test once, then frames while it says go on.
  bool running = KeepRunning();
  while (running && static_cast<int>(g_stamps.presentExit.size()) < frames) {
    if (steering.walkers > 0) Steer(state, steering);
    g_stamps.loopStart.push_back(NowNanoseconds());
    g_stamps.frameStamp.push_back(state.frameStamp);
    g_stamps.wakeMargin.push_back(WakeMarginMicroseconds());
    running = RunFrame(state);
    if (g_stamps.presentExit.size() == 1) {
      Phase("first frame", g_stamps.loopStart[0], g_stamps.presentEnter[0]);
      Phase("first present", g_stamps.presentEnter[0], g_stamps.presentExit[0]);
    }
  }
  sdl::SetPresentWatch(nullptr, nullptr);
  sdl::HoldKeys(nullptr);
  EndGame();
  if (!music) rmdir(emptyFolder);

  if (file != nullptr) {
    std::fprintf(file, "# %s frames=%d walkers=%d renderer=%s\n", music ? "game" : "game-no-music", frames,
                 steering.walkers, g_renderer.c_str());
    std::fprintf(file, "loop_start_ns,present_enter_ns,present_exit_ns,frame_stamp_us,wake_margin_us\n");
    for (std::size_t i = 0; i < g_stamps.presentExit.size() && i < g_stamps.loopStart.size(); ++i) {
      std::fprintf(file, "%lld,%lld,%lld,%lld,%lld\n", static_cast<long long>(g_stamps.loopStart[i]),
                   static_cast<long long>(g_stamps.presentEnter[i]), static_cast<long long>(g_stamps.presentExit[i]),
                   static_cast<long long>(g_stamps.frameStamp[i]), static_cast<long long>(g_stamps.wakeMargin[i]));
    }
    std::fclose(file);
  }
  return 0;
}
