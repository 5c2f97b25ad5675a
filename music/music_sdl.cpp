// The tune through SDL2_mixer. Every failure is said once, by the call that
// meets it; the calls after it return quietly and the game plays on silently.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "music/pxtone.h"
#include "music/xm_layout.h"
#include "platform/data_file.h"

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

void SayCannotLoad(const char* name, const char* reason) {
  std::fprintf(stderr, "VARDOMINE: cannot load tune %s: %s\n", name, reason);
}

// The mixer reads a whole tracker module into memory, so a huge file would take
// that much; no tune the game could want comes near this.
constexpr std::uintmax_t kMaxTuneBytes = 64u << 20;

// The mixer's decoder may read from these bytes while the tune plays, so they
// live as long as the tune.
std::vector<std::uint8_t> g_tuneBytes;

// A new load drops the tune before it, whether or not the new one loads.
void ForgetTune() {
  if (g_tune != nullptr) Mix_FreeMusic(g_tune);
  g_tune = nullptr;
}

// The decoder plays a cut-off or empty module without a word, so its layout
// is walked first: every pattern, instrument and sample it declares must lie
// inside the file. Null when the module can be played, otherwise what is wrong.
const char* CheckModule(const std::vector<std::uint8_t>& bytes) {
  if (!xm::HasSignature(bytes.data(), bytes.size()))
    return "not an XM module (the game's tune is a FastTracker 2 module)";
  xm::Layout layout;
  if (const char* wrong = xm::ReadLayout(bytes.data(), bytes.size(), &layout)) return wrong;
  if (layout.patterns == 0) return "the module has no patterns, so there is nothing to play";
  return nullptr;
}

}  // namespace

namespace music {

int LoadTuneBytes(std::vector<std::uint8_t> bytes, const char* name) {
  ForgetTune();
  g_tuneBytes = std::move(bytes);
  if (g_tuneBytes.empty()) {
    SayCannotLoad(name, "the file is empty");
    return 0;
  }
  if (const char* wrong = CheckModule(g_tuneBytes)) {
    SayCannotLoad(name, wrong);
    return 0;
  }
  SDL_RWops* source = SDL_RWFromConstMem(g_tuneBytes.data(), static_cast<int>(g_tuneBytes.size()));
  if (source == nullptr) {
    SayCannotLoad(name, SDL_GetError());
    return 0;
  }
  g_tune = Mix_LoadMUSType_RW(source, MUS_MOD, 1);
  if (g_tune == nullptr) {
    const std::string reason = std::string("the mixer cannot play the module (") + Mix_GetError() + ")";
    SayCannotLoad(name, reason.c_str());
    return 0;
  }
  return 1;
}

}  // namespace music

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
  ForgetTune();
  std::vector<std::uint8_t> bytes;
  std::string wrong;
  if (!data_file::Read(fileName, kMaxTuneBytes, &bytes, &wrong)) {
    SayCannotLoad(fileName, wrong.c_str());
    return 0;
  }
  return music::LoadTuneBytes(std::move(bytes), fileName);
}

int pxtone_Tune_Start(int, int fadeMilliseconds, float volume) {
  if (!g_ready || g_tune == nullptr) return 0;  // already reported by the call that failed
  g_volume = volume;
  Mix_VolumeMusic(MixerVolume(volume));
  const int loops = g_loop ? -1 : 1;
  const int result =
      fadeMilliseconds > 0 ? Mix_FadeInMusic(g_tune, loops, fadeMilliseconds) : Mix_PlayMusic(g_tune, loops);
  if (result != 0) {
    std::fprintf(stderr, "VARDOMINE: cannot play tune: %s\n", Mix_GetError());
    return 0;
  }
  return 1;
}
