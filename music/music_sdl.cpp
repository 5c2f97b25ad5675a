// The tune through SDL2_mixer. Every failure is said once, by the call that
// meets it; the calls after it return quietly and the game plays on silently.
#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

void SayCannotLoad(const char* name, const char* reason) {
  std::fprintf(stderr, "VARDOMINE: cannot load tune %s: %s\n", name, reason);
}

// The mixer reads a whole tracker module into memory, so a huge file would take
// that much; no tune the game could want comes near this.
constexpr std::size_t kMaxTuneBytes = 64u << 20;

// A streamed tune (Ogg, MP3) is read from these bytes while it plays, so they
// live as long as the tune.
std::vector<std::uint8_t> g_tuneBytes;

std::uint32_t ReadLe32(const std::vector<std::uint8_t>& b, std::uint64_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t ReadLe16(const std::vector<std::uint8_t>& b, std::uint64_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The game's own tune is an XM module. Its decoder plays a cut-off or empty
// module without a word, so the layout is walked here first: every pattern,
// instrument and sample it declares must lie inside the file. Null when the
// module is whole, otherwise what is wrong.
const char* CheckExtendedModule(const std::vector<std::uint8_t>& b) {
  const std::uint64_t size = b.size();
  if (size < 80) return "truncated (the module header is cut off)";
  const std::uint64_t headerSize = ReadLe32(b, 60);
  const int patterns = ReadLe16(b, 70);
  const int instruments = ReadLe16(b, 72);
  if (patterns == 0) return "the module has no patterns, so there is nothing to play";
  if (patterns > 256 || instruments > 128) return "not a valid module (too many patterns or instruments)";
  std::uint64_t at = 60 + headerSize;
  for (int p = 0; p < patterns; ++p) {
    if (at + 9 > size) return "truncated (a pattern is cut off)";
    at += ReadLe32(b, at) + ReadLe16(b, at + 7);
  }
  for (int i = 0; i < instruments; ++i) {
    if (at + 29 > size) return "truncated (an instrument is cut off)";
    const std::uint64_t instrumentSize = ReadLe32(b, at);
    const int samples = ReadLe16(b, at + 27);
    if (samples == 0) {
      at += instrumentSize;
      continue;
    }
    if (samples > 16 || at + 33 > size) return "truncated (an instrument is cut off)";
    const std::uint64_t sampleHeaderSize = ReadLe32(b, at + 29);
    at += instrumentSize;
    std::uint64_t sampleData = 0;
    for (int s = 0; s < samples; ++s) {
      if (at + 4 > size) return "truncated (a sample header is cut off)";
      sampleData += ReadLe32(b, at);
      at += sampleHeaderSize;
    }
    at += sampleData;
  }
  if (at > size) return "truncated (the sample data is cut off)";
  return nullptr;
}

}  // namespace

namespace music {

int LoadTuneBytes(std::vector<std::uint8_t> bytes, const char* name) {
  if (g_tune != nullptr) {
    Mix_FreeMusic(g_tune);
    g_tune = nullptr;
  }
  g_tuneBytes = std::move(bytes);
  if (g_tuneBytes.empty()) {
    SayCannotLoad(name, "the file is empty");
    return 0;
  }
  static const char kExtendedModule[] = "Extended Module: ";
  if (g_tuneBytes.size() >= sizeof kExtendedModule - 1 &&
      std::memcmp(g_tuneBytes.data(), kExtendedModule, sizeof kExtendedModule - 1) == 0) {
    if (const char* wrong = CheckExtendedModule(g_tuneBytes)) {
      SayCannotLoad(name, wrong);
      return 0;
    }
  }
  SDL_RWops* source = SDL_RWFromConstMem(g_tuneBytes.data(), static_cast<int>(g_tuneBytes.size()));
  if (source == nullptr) {
    SayCannotLoad(name, SDL_GetError());
    return 0;
  }
  g_tune = Mix_LoadMUS_RW(source, 1);
  if (g_tune == nullptr) {
    const std::string reason = std::string("not a tune the mixer can play (") + Mix_GetError() + ")";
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
  if (g_tune != nullptr) {
    Mix_FreeMusic(g_tune);
    g_tune = nullptr;
  }
  // Name the reason the file system gives, which says more than the decoder would;
  // and a FIFO or a device under the tune's name must not be read at all.
  struct stat info {};
  if (stat(fileName, &info) != 0) {
    SayCannotLoad(fileName, std::strerror(errno));
    return 0;
  }
  if (S_ISDIR(info.st_mode)) {
    SayCannotLoad(fileName, std::strerror(EISDIR));
    return 0;
  }
  if (!S_ISREG(info.st_mode)) {
    SayCannotLoad(fileName, "not a regular file");
    return 0;
  }
  if (info.st_size > static_cast<off_t>(kMaxTuneBytes)) {
    SayCannotLoad(fileName, "too large (the limit is 64 MiB)");
    return 0;
  }
  FILE* file = std::fopen(fileName, "rb");
  if (file == nullptr) {
    SayCannotLoad(fileName, std::strerror(errno));
    return 0;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  const std::size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError) {
    SayCannotLoad(fileName, "read error");
    return 0;
  }
  bytes.resize(got);  // the file may have shrunk since stat
  return music::LoadTuneBytes(std::move(bytes), fileName);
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
