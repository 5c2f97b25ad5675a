// The real game (GameMain, the SDL2 back end, the music layer) with a stopwatch
// slipped in at link time: the linker's --wrap sends the game's calls to
// PresentFrame, PumpMessages, ReadKeyboard, IsKeyDown and ClaimSingleInstance
// through the functions below, which call the real ones. The game's code is
// the same as in the shipped program; only this harness has a command line.
//
//   frame_timer --frames N [--play WALKERS] [--no-music] [--phases] [--out FILE]
//
// Stops the game after N presented frames. --play starts play at once (Space
// on the title, the music starts as usual) and keeps WALKERS walkers on the
// ground with the player walking; touches are undone so play goes on. Without
// it the game runs as it starts, on the title. --no-music keeps the tune from
// starting (to see what the music costs). --phases writes on standard error
// how long each step of the start-up took. On standard output it prints
// the CLOCK_MONOTONIC time of the first presented frame; FILE gets one line a
// frame: loop start, PresentFrame entered and PresentFrame returned, in ns,
// and the game's own pacing stamp (GameState::frameStamp) as the frame began, in us.
#include <SDL.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "platform/platform.h"

namespace {

std::int64_t NowNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Stamps {
  std::vector<std::int64_t> loopStart;  // PumpMessages returned: the next frame's work begins
  std::vector<std::int64_t> presentEnter;
  std::vector<std::int64_t> presentExit;
  std::vector<std::int64_t> frameStamp;  // the game's own pacing stamp, read as the frame begins (us)
};

int g_frames = 1;
int g_playWalkers = 0;
bool g_music = true;
bool g_phases = false;
std::int64_t g_mainEntered = 0;

// Times one start-up step when --phases asked for it.
template <typename Call>
auto Phase(const char* name, Call call) {
  const std::int64_t begin = NowNanoseconds();
  auto result = call();
  if (g_phases) {
    std::fprintf(stderr, "phase %-16s %8.2f ms (from main %8.2f ms)\n", name, (NowNanoseconds() - begin) / 1e6,
                 (NowNanoseconds() - g_mainEntered) / 1e6);
  }
  return result;
}
bool g_spread = false;
GameState* g_state = nullptr;
Stamps g_stamps;
std::string g_renderer = "?";

void NoteRenderer() {
  SDL_Window* window = static_cast<SDL_Window*>(GetWindowHandle());
  SDL_Renderer* renderer = window != nullptr ? SDL_GetRenderer(window) : nullptr;
  SDL_RendererInfo info{};
  if (renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0) {
    g_renderer = info.name;
    if (info.flags & SDL_RENDERER_PRESENTVSYNC) g_renderer += "+vsync";
  }
}

// Play as the frame benchmark plays it: the walkers spread over the ground
// once, the player walking from bound to bound 30 pixels above the ground.
void SteerPlay(GameState& state) {
  if (state.scene == Title) return;
  if (!g_spread) {
    for (int slot = 0; slot < kWalkerSlots; ++slot) {
      state.walkers[slot].x = 8.0 + 38.0 * slot;
      state.walkers[slot].speed = (1 + slot % 4) / 1.8;
    }
    state.gazeFrames = 200;
    state.playerY = kGroundY - 30.0;  // out of the walkers' reach, so play never ends
    g_spread = true;
  }
  state.scene = Play;
  state.caught = false;
  state.walkerCount = g_playWalkers;
  if (state.facingLeft) {
    state.keys[state.playerX > 0.0 ? kKeyLeft : kKeyRight] = 1;
  } else {
    state.keys[state.playerX < 288.0 ? kKeyRight : kKeyLeft] = 1;
  }
}

}  // namespace

extern "C" {
int __real__Z12PresentFramev();
int __real__Z12PumpMessagesv();
int __real__Z12ReadKeyboardPc(char* keys);
int __real__Z9IsKeyDowni(int keyCode);
bool __real__Z19ClaimSingleInstancePKc(const char* name);
int __real__Z17pxtone_Tune_Startiif(int startSample, int fadeMilliseconds, float volume);

int __real__Z11InitLibraryv();
int __real__Z12pxtone_ReadyPviiifiS_(void* window, int channels, int rate, int bits, float seconds, int direct,
                                      void* callback);
int __real__Z13LoadImageFilePKc(const char* path);
void __real__Z8RunSceneR9GameState(GameState& state);

int __wrap__Z11InitLibraryv() { return Phase("InitLibrary", [] { return __real__Z11InitLibraryv(); }); }

int __wrap__Z12pxtone_ReadyPviiifiS_(void* window, int channels, int rate, int bits, float seconds, int direct,
                                      void* callback) {
  return Phase("pxtone_Ready", [&] {
    return __real__Z12pxtone_ReadyPviiifiS_(window, channels, rate, bits, seconds, direct, callback);
  });
}

int __wrap__Z13LoadImageFilePKc(const char* path) {
  return Phase(path, [&] { return __real__Z13LoadImageFilePKc(path); });
}

void __wrap__Z8RunSceneR9GameState(GameState& state) {
  if (!g_stamps.presentExit.empty()) return __real__Z8RunSceneR9GameState(state);
  Phase("first RunScene", [&] {
    __real__Z8RunSceneR9GameState(state);
    return 0;
  });
}

int __wrap__Z17pxtone_Tune_Startiif(int startSample, int fadeMilliseconds, float volume) {
  return g_music ? __real__Z17pxtone_Tune_Startiif(startSample, fadeMilliseconds, volume) : 0;
}

int __wrap__Z12PresentFramev() {
  g_stamps.presentEnter.push_back(NowNanoseconds());
  const int result = g_stamps.presentExit.empty() ? Phase("first present", [] { return __real__Z12PresentFramev(); })
                                                  : __real__Z12PresentFramev();
  g_stamps.presentExit.push_back(NowNanoseconds());
  if (g_stamps.presentExit.size() == 1) {
    std::printf("first_present_ns %lld\n", static_cast<long long>(g_stamps.presentExit[0]));
    std::fflush(stdout);
    NoteRenderer();
  }
  return result;
}

int __wrap__Z12PumpMessagesv() {
  const int result = __real__Z12PumpMessagesv();
  if (static_cast<int>(g_stamps.presentExit.size()) >= g_frames) return -1;
  g_stamps.loopStart.push_back(NowNanoseconds());
  return result;
}

int __wrap__Z12ReadKeyboardPc(char* keys) {
  const int result = __real__Z12ReadKeyboardPc(keys);
  // The keys array lies inside the game's one state record.
  g_state = reinterpret_cast<GameState*>(keys - offsetof(GameState, keys));
  g_stamps.frameStamp.push_back(g_state->frameStamp);
  if (g_playWalkers > 0) SteerPlay(*g_state);
  return result;
}

int __wrap__Z9IsKeyDowni(int keyCode) {
  const int result = __real__Z9IsKeyDowni(keyCode);
  if (g_playWalkers > 0 && keyCode == kKeySpace && g_state != nullptr && g_state->scene == Title) return 1;
  return result;
}

// A name of its own, so a game running on another display neither stops this one nor is stopped by it.
bool __wrap__Z19ClaimSingleInstancePKc(const char* name) {
  const std::string own = std::string(name) + " frame_timer";
  return __real__Z19ClaimSingleInstancePKc(own.c_str());
}
}

int main(int argc, char** argv) {
  g_mainEntered = NowNanoseconds();
  const char* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--no-music") == 0) g_music = false;
    else if (std::strcmp(argv[i], "--phases") == 0) g_phases = true;
    else if (hasValue && std::strcmp(argv[i], "--frames") == 0) g_frames = std::atoi(argv[++i]);
    else if (hasValue && std::strcmp(argv[i], "--play") == 0) g_playWalkers = std::atoi(argv[++i]);
    else if (hasValue && std::strcmp(argv[i], "--out") == 0) out = argv[++i];
    else {
      std::fprintf(stderr, "usage: frame_timer --frames N [--play WALKERS] [--no-music] [--phases] [--out FILE]\n");
      return 2;
    }
  }
  if (g_frames < 1 || g_playWalkers < 0 || g_playWalkers > kWalkerSlots) return 2;
  g_stamps.loopStart.reserve(g_frames + 2);
  g_stamps.presentEnter.reserve(g_frames + 2);
  g_stamps.presentExit.reserve(g_frames + 2);
  g_stamps.frameStamp.reserve(g_frames + 2);

  const int exitCode = GameMain();
  if (out != nullptr) {
    FILE* file = std::fopen(out, "w");
    if (file == nullptr) return 3;
    std::fprintf(file, "# %s frames=%d walkers=%d renderer=%s\n", g_music ? "game" : "game-no-music", g_frames,
                 g_playWalkers, g_renderer.c_str());
    std::fprintf(file, "loop_start_ns,present_enter_ns,present_exit_ns,frame_stamp_us\n");
    for (std::size_t i = 0; i < g_stamps.presentExit.size() && i < g_stamps.loopStart.size(); ++i) {
      std::fprintf(file, "%lld,%lld,%lld,%lld\n", static_cast<long long>(g_stamps.loopStart[i]),
                   static_cast<long long>(g_stamps.presentEnter[i]), static_cast<long long>(g_stamps.presentExit[i]),
                   static_cast<long long>(g_stamps.frameStamp[i]));
    }
    std::fclose(file);
  }
  return exitCode;
}
