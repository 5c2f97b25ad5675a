// The tune through SDL2_mixer. Every failure is said once, by the call that
// meets it; the calls after it return quietly and the game plays on silently.
#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "music/pxtone.h"

namespace {

bool g_ready = false;
bool g_loop = false;
float g_volume = 1.0f;
Mix_Music* g_tune = nullptr;

int MixerVolume(float volume) {
  const float clamped = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
  return static_cast<int>(std::lround(clamped * MIX_MAX_VOLUME));
}

// The largest power of two that fits the asked buffer, so the mixer's chunks stay even.
int ChunkSamples(int samplesPerSecond, float bufferSeconds) {
  const double wanted = samplesPerSecond * static_cast<double>(bufferSeconds);
  int chunk = 256;
  while (chunk * 2 <= wanted && chunk < 16384) chunk *= 2;
  return chunk;
}

void SayNoSound(const char* reason) { std::fprintf(stderr, "VARDOMINE: no sound: %s\n", reason); }

}  // namespace

int pxtone_Ready(void*, int channels, int samplesPerSecond, int bitsPerSample, float bufferSeconds, int, void*) {
  if (g_ready) return 1;
  if (channels < 1 || channels > 2 || samplesPerSecond <= 0 || (bitsPerSample != 8 && bitsPerSample != 16)) {
    SayNoSound("unsupported output format");
    return 0;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SayNoSound(SDL_GetError());
    return 0;
  }
  // A driver with no device at all would only print its own noise trying to open one.
  if (SDL_GetNumAudioDevices(0) == 0) {
    SayNoSound("no audio output device");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  const Uint16 format = bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16SYS;
  if (Mix_OpenAudio(samplesPerSecond, format, channels, ChunkSamples(samplesPerSecond, bufferSeconds)) != 0) {
    SayNoSound(Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  g_ready = true;
  Mix_VolumeMusic(MixerVolume(g_volume));
  return 1;
}

int pxtone_Tune_SetVolume(float volume) {
  g_volume = volume;
  if (g_ready) Mix_VolumeMusic(MixerVolume(volume));
  return 1;
}

int pxtone_Tune_SetLoop(int loop) {
  g_loop = loop != 0;
  return 1;
}

int pxtone_Tune_Load(void* module, const char* typeName, const char* fileName) {
  if (!g_ready) return 0;  // the missing device was already reported
  if (module != nullptr || typeName != nullptr || fileName == nullptr) {
    std::fprintf(stderr, "VARDOMINE: cannot load tune: only files are supported\n");
    return 0;
  }
  if (g_tune != nullptr) {
    Mix_FreeMusic(g_tune);
    g_tune = nullptr;
  }
  // Name the reason the file system gives, which says more than the decoder would.
  struct stat info {};
  if (stat(fileName, &info) != 0) {
    std::fprintf(stderr, "VARDOMINE: cannot load tune %s: %s\n", fileName, std::strerror(errno));
    return 0;
  }
  if (S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "VARDOMINE: cannot load tune %s: %s\n", fileName, std::strerror(EISDIR));
    return 0;
  }
  SDL_RWops* file = SDL_RWFromFile(fileName, "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "VARDOMINE: cannot load tune %s: %s\n", fileName, SDL_GetError());
    return 0;
  }
  g_tune = Mix_LoadMUS_RW(file, 1);
  if (g_tune == nullptr) {
    std::fprintf(stderr, "VARDOMINE: cannot load tune %s: %s\n", fileName, Mix_GetError());
    return 0;
  }
  return 1;
}

int pxtone_Tune_Start(int, int fadeMilliseconds, float volume) {
  if (!g_ready || g_tune == nullptr) return 0;  // already reported by the call that failed
  g_volume = volume;
  Mix_VolumeMusic(MixerVolume(volume));
  const int loops = g_loop ? -1 : 1;
  const int result = fadeMilliseconds > 0 ? Mix_FadeInMusic(g_tune, loops, fadeMilliseconds)
                                          : Mix_PlayMusic(g_tune, loops);
  if (result != 0) {
    std::fprintf(stderr, "VARDOMINE: cannot play tune: %s\n", Mix_GetError());
    return 0;
  }
  return 1;
}
