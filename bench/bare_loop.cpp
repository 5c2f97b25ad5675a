// The least any SDL2 game pays per frame: the same 640x480 window, renderer and
// 320x240 streaming texture as the game's back end, and a loop that only
// uploads and presents a fixed buffer, paced on the game's own period
// (game/game_state.h) by the same sleep with a fixed margin.
//
//   bare_loop --frames N [--out FILE] [--label NAME] [--busy]
//                                         the loop, stamps as frame_timer writes them,
//                                         under NAME (default "bare") in the file;
//                                         --busy reads the clock for the whole wait
//   bare_loop --startup [--phases]        opens the window and the audio, presents once, quits
//
// --startup prints the CLOCK_MONOTONIC time of its one presented frame. It
// opens audio as the game's music layer asks for it (44,100 Hz, 16 bits, mono,
// 4,096-sample buffer) through plain SDL, with no mixer and no decoders.
// --startup --phases also writes how long each step took on standard error.
#include <SDL.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_state.h"  // the frame period, the game's own
#include "platform/system/precise_sleep.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// A fixed margin, as a plain SDL2 game would sleep short of its frame's end.
constexpr std::int64_t kSleepMarginMicroseconds = 1000;

std::int64_t NowNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t NowMicroseconds() { return NowNanoseconds() / 1000; }

struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
};

bool Open(Window& w) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  w.window = SDL_CreateWindow("bare SDL2", SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                              kWidth * 2, kHeight * 2, SDL_WINDOW_SHOWN);
  if (w.window == nullptr) return false;
  w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (w.renderer == nullptr) w.renderer = SDL_CreateRenderer(w.window, -1, 0);
  if (w.renderer == nullptr) return false;
  w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  if (w.texture == nullptr) return false;
  SDL_SetTextureScaleMode(w.texture, SDL_ScaleModeNearest);
  return true;
}

void Close(Window& w) {
  SDL_DestroyTexture(w.texture);
  SDL_DestroyRenderer(w.renderer);
  SDL_DestroyWindow(w.window);
  SDL_Quit();
}

void Present(Window& w, const std::vector<std::uint32_t>& pixels) {
  SDL_UpdateTexture(w.texture, nullptr, pixels.data(), kWidth * 4);
  SDL_RenderClear(w.renderer);
  SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
  SDL_RenderPresent(w.renderer);
}

bool Pump() {
  bool quit = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) quit = quit || event.type == SDL_QUIT;
  return !quit;
}

std::string RendererName(Window& w) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(w.renderer, &info) != 0) return "?";
  std::string name = info.name;
  if (info.flags & SDL_RENDERER_PRESENTVSYNC) name += "+vsync";
  // Which OpenGL does the drawing: under Xvfb a software one.
  if (std::strncmp(info.name, "opengl", 6) == 0) {
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* gl = getString != nullptr ? getString(0x1F01) : nullptr;  // GL_RENDERER
    if (gl != nullptr) name += std::string(" (") + reinterpret_cast<const char*>(gl) + ")";
  }
  return name;
}

void Silence(void*, Uint8* stream, int length) { std::memset(stream, 0, static_cast<std::size_t>(length)); }

void Phase(bool on, const char* name, std::int64_t& since, std::int64_t mainEntered) {
  const std::int64_t now = NowNanoseconds();
  if (on)
    std::fprintf(stderr, "phase %-16s %8.2f ms (from main %8.2f ms)\n", name, (now - since) / 1e6,
                 (now - mainEntered) / 1e6);
  since = now;
}

int Startup(bool phases) {
  const std::int64_t mainEntered = NowNanoseconds();
  std::int64_t since = mainEntered;
  Window w;
  if (!Open(w)) return 1;
  Phase(phases, "window", since, mainEntered);
  SDL_InitSubSystem(SDL_INIT_AUDIO);
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 4096;
  wanted.callback = Silence;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device != 0) SDL_PauseAudioDevice(device, 0);
  Phase(phases, "audio", since, mainEntered);
  std::vector<std::uint32_t> pixels(kWidth * kHeight, 0xFF000000u);
  Present(w, pixels);
  Phase(phases, "first present", since, mainEntered);
  std::printf("first_present_ns %lld\n", static_cast<long long>(NowNanoseconds()));
  std::fflush(stdout);
  Pump();
  if (device != 0) SDL_CloseAudioDevice(device);
  Close(w);
  return 0;
}

int Loop(int frames, const char* out, const char* label, bool busy) {
  Window w;
  if (!Open(w)) return 1;
  std::vector<std::uint32_t> pixels(kWidth * kHeight);
  for (int i = 0; i < kWidth * kHeight; ++i) pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
  std::vector<std::int64_t> loopStart, presentEnter, presentExit, stamps;
  stamps.reserve(frames);
  loopStart.reserve(frames);
  presentEnter.reserve(frames);
  presentExit.reserve(frames);

  std::int64_t frameStamp = 0;
  bool running = Pump();
  while (running) {
    loopStart.push_back(NowNanoseconds());
    stamps.push_back(frameStamp);
    presentEnter.push_back(NowNanoseconds());
    Present(w, pixels);
    presentExit.push_back(NowNanoseconds());
    const std::int64_t target = frameStamp + kFramePeriodMicroseconds;
    std::int64_t now = NowMicroseconds();
    if (!busy && target - now > kSleepMarginMicroseconds) PreciseSleep(target - now - kSleepMarginMicroseconds);
    while (now < target) now = NowMicroseconds();
    frameStamp = NowMicroseconds();
    running = Pump() && static_cast<int>(presentExit.size()) < frames;
  }
  const std::string renderer = RendererName(w);
  Close(w);

  if (out != nullptr) {
    FILE* file = std::fopen(out, "w");
    if (file == nullptr) return 3;
    std::fprintf(file, "# %s frames=%d renderer=%s\n", label, frames, renderer.c_str());
    std::fprintf(file, "loop_start_ns,present_enter_ns,present_exit_ns,frame_stamp_us\n");
    for (std::size_t i = 0; i < presentExit.size(); ++i) {
      std::fprintf(file, "%lld,%lld,%lld,%lld\n", static_cast<long long>(loopStart[i]),
                   static_cast<long long>(presentEnter[i]), static_cast<long long>(presentExit[i]),
                   static_cast<long long>(stamps[i]));
    }
    std::fclose(file);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--startup") == 0) {
    return Startup(argc == 3 && std::strcmp(argv[2], "--phases") == 0);
  }
  int frames = 0;
  const char* out = nullptr;
  const char* label = "bare";
  bool busy = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--busy") == 0) {
      busy = true;
      continue;
    }
    if (i + 1 == argc) break;
    if (std::strcmp(argv[i], "--frames") == 0)
      frames = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--out") == 0)
      out = argv[i + 1];
    else if (std::strcmp(argv[i], "--label") == 0)
      label = argv[i + 1];
    ++i;
  }
  if (frames < 1) {
    std::fprintf(stderr,
                 "usage: bare_loop --frames N [--out FILE] [--label NAME] [--busy] | bare_loop --startup [--phases]\n");
    return 2;
  }
  return Loop(frames, out, label, busy);
}
