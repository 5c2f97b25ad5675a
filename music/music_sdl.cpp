// The tune through libopenmpt into an SDL audio device. Every failure is said
// once, by the call that meets it; the calls after it return quietly and the
// game plays on silently.
//
// Three threads meet here. The game's thread loads and starts the tune; SDL's
// audio thread renders it in Render; the device keeper watches the device and,
// when it is lost, opens the default device again (starting SDL's audio anew
// when the sound server itself went away). Everything Render reads (the
// Player) is guarded by one lock, g_playerLock, which the game and the keeper
// hold only to change a few fields; Render waits for it a quarter of one
// buffer's time at most and renders silence when it cannot have it by then, so
// the audio thread never waits on the game for long.
// Which device is open is the keeper's alone while it runs: a device is
// published before it plays and closed (its callback done) before it is
// forgotten. The game never waits for a device to open or close.
#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "music/pxtone.h"
#include "music/xm_layout.h"
#include "platform/shared/data_file.h"

namespace {

// What the audio callback reads.
struct Player {
  openmpt_module* tune = nullptr;
  bool playing = false;
  float volume = 1.0f;
  std::int64_t fadeFrames = 0;  // the fade-in's length, and how far it has come
  std::int64_t fadeDone = 0;
  int rate = 0;  // the open device's samples per second, which the tune is rendered at
};

Player g_player;
// What pxtone_Ready asked for; every device opened plays exactly this, but
// for its rate: the tune is rendered at the device's own rate (a browser's is
// often 48,000), so no second resampling follows libopenmpt's.
SDL_AudioSpec g_spec{};
bool g_ready = false;
bool g_loop = false;
float g_volume = 1.0f;

SDL_mutex* g_playerLock = nullptr;  // guards g_player between the game, the keeper and Render
// The open device, 0 while none is: set before the keeper starts and after it
// ends by the game's thread, and only by the keeper in between.
SDL_AudioDeviceID g_device = 0;
SDL_Thread* g_keeper = nullptr;
SDL_mutex* g_keeperLock = nullptr;  // with g_keeperWake, wakes the keeper to stop
SDL_cond* g_keeperWake = nullptr;
bool g_stopping = false;

// How often the keeper looks at the device, and tries again once it is lost.
constexpr Uint32 kKeeperMilliseconds = 250;

void SayNoSound(const char* reason) { std::fprintf(stderr, "VARDOMINE: no sound: %s\n", reason); }

void SayCannotLoad(const char* name, const char* reason) { data_file::SayCannotLoad("tune", name, reason); }

// Runs change on the Player with the callback held off.
template <typename Change>
void WithPlayer(Change change) {
  SDL_LockMutex(g_playerLock);
  change(g_player);
  SDL_UnlockMutex(g_playerLock);
}

// The callback renders in pieces of this many frames into its own buffer.
constexpr int kPieceFrames = 1024;
float g_piece[kPieceFrames * 2];

// The Player for Render: false when the game or the keeper still holds it
// after a quarter of one buffer's time, so the device has its buffer in time.
bool TakePlayerForRender() {
  const Uint32 mostMilliseconds = std::max<Uint32>(1, g_spec.samples * 250u / static_cast<Uint32>(g_spec.freq));
  for (Uint32 waited = 0;; ++waited) {
    if (SDL_TryLockMutex(g_playerLock) == 0) return true;
    if (waited >= mostMilliseconds) return false;
    SDL_Delay(1);
  }
}

// SDL's audio thread: the tune at its place, as many frames as the device
// asks, silence where there is no tune or the Player is held too long.
void Render(void*, Uint8* stream, int length) {
  if (!TakePlayerForRender()) {
    std::memset(stream, g_spec.format == AUDIO_U8 ? 0x80 : 0, static_cast<std::size_t>(length));
    return;
  }
  const int channels = g_spec.channels;
  const int bytesPerSample = g_spec.format == AUDIO_U8 ? 1 : 2;
  const int frames = length / (channels * bytesPerSample);
  for (int done = 0; done < frames;) {
    const int count = std::min(kPieceFrames, frames - done);
    std::size_t got = 0;
    if (g_player.tune != nullptr && g_player.playing) {
      const int rate = g_player.rate;
      got = channels == 1 ? openmpt_module_read_float_mono(g_player.tune, rate, count, g_piece)
                          : openmpt_module_read_interleaved_float_stereo(g_player.tune, rate, count, g_piece);
      if (got == 0) g_player.playing = false;  // a tune that does not loop has ended
    }
    std::fill(g_piece + got * channels, g_piece + count * channels, 0.0f);
    for (int i = 0; i < count; ++i) {
      float gain = g_player.volume;
      if (g_player.fadeDone < g_player.fadeFrames) {
        gain *= static_cast<float>(g_player.fadeDone) / static_cast<float>(g_player.fadeFrames);
        if (g_player.playing) ++g_player.fadeDone;
      }
      for (int c = 0; c < channels; ++c) {
        const float sample = std::clamp(g_piece[i * channels + c] * gain, -1.0f, 1.0f);
        const int at = (done + i) * channels + c;
        if (bytesPerSample == 1) {
          stream[at] = static_cast<Uint8>(std::lround(sample * 127.0f) + 128);
        } else {
          const Sint16 value = static_cast<Sint16>(std::lround(sample * 32767.0f));
          SDL_memcpy(stream + at * 2, &value, 2);
        }
      }
    }
    done += count;
  }
  SDL_UnlockMutex(g_playerLock);
}

// The default device, opened paused and published in g_device with the
// Player at its rate before it plays; false when none opens.
bool OpenDevice() {
  SDL_AudioSpec opened{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &g_spec, &opened, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) return false;
  WithPlayer([&opened](Player& player) { player.rate = opened.freq; });
  g_device = device;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

// Closes the open device, which waits for its callback to end, then forgets it.
void CloseDevice() {
  if (g_device == 0) return;
  SDL_CloseAudioDevice(g_device);
  g_device = 0;
}

// The driver is started anew after this many reopens have failed while it
// still lists an output device: its list is then stale, since its sound server
// went away. SDL 2.32's PulseAudio driver (the static builds') reaches the
// server through one connection, which a restarted server leaves dead; SDL
// 2.26's (Debian 12's) connects anew for each device, and crashes starting up
// on a server with no sink, so it is never restarted.
constexpr int kStaleReopensBeforeRestart = 2;

bool DriverNeedsRestarts() {
  SDL_version linked;
  SDL_GetVersion(&linked);
  return SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) >= SDL_VERSIONNUM(2, 28, 0);
}

// One try at the default device after a loss; true once one is open.
bool Reopen(int* staleReopens) {
  // A restart that found no sound server leaves SDL's audio stopped.
  if (SDL_GetCurrentAudioDriver() == nullptr && SDL_AudioInit(nullptr) != 0) return false;
  if (OpenDevice()) return true;
  if (DriverNeedsRestarts() && SDL_GetNumAudioDevices(0) > 0 && ++*staleReopens >= kStaleReopensBeforeRestart) {
    *staleReopens = 0;
    SDL_AudioQuit();
    SDL_AudioInit(nullptr);
  }
  return false;
}

// An SDL without threads (the browser's) has no keeper: there the page wakes
// its sound itself, and nothing is said of a keeper that could never start.
#if SDL_THREADS_DISABLED
constexpr bool kSdlHasThreads = false;
#else
constexpr bool kSdlHasThreads = true;
#endif

// The device keeper's thread. A device SDL has given up on (unplugged, its
// sound server gone) reads as stopped; it is closed and the default device is
// tried again and again until one opens (Reopen). The tune's place is kept in
// the module, so it goes on where it was.
int KeepDevice(void*) {
  bool lost = false;
  int staleReopens = 0;
  SDL_LockMutex(g_keeperLock);
  while (!g_stopping) {
    SDL_CondWaitTimeout(g_keeperWake, g_keeperLock, kKeeperMilliseconds);
    if (g_stopping) break;
    SDL_UnlockMutex(g_keeperLock);
    if (g_device != 0 && SDL_GetAudioDeviceStatus(g_device) == SDL_AUDIO_STOPPED) {
      std::fprintf(stderr, "VARDOMINE: the sound device is lost; the game plays on silently until one is back\n");
      CloseDevice();
      lost = true;
      staleReopens = 0;
    } else if (lost && Reopen(&staleReopens)) {
      std::fprintf(stderr, "VARDOMINE: sound is back on the default device\n");
      lost = false;
    }
    SDL_LockMutex(g_keeperLock);
  }
  SDL_UnlockMutex(g_keeperLock);
  return 0;
}

// The game's own check of the module first: libopenmpt names every fault of
// a module "error loading file" alike, and plays one cut short as silence.
// Null when the module can be played, otherwise what is wrong.
const char* CheckModule(const std::vector<std::uint8_t>& bytes) {
  if (!xm::HasSignature(bytes.data(), bytes.size()))
    return "not an XM module (the game's tune is a FastTracker 2 module)";
  xm::Layout layout;
  if (const char* wrong = xm::ReadLayout(bytes.data(), bytes.size(), &layout)) return wrong;
  if (layout.patterns == 0) return "the module has no patterns, so there is nothing to play";
  return nullptr;
}

// The buffer the game asks for is a length in seconds; SDL wants a power of
// two of frames, so the largest that fits.
Uint16 BufferFrames(int samplesPerSecond, float bufferSeconds) {
  const double wanted = samplesPerSecond * static_cast<double>(bufferSeconds);
  Uint16 frames = 256;
  while (frames * 2 <= wanted && frames < 16384) frames *= 2;
  return frames;
}

// No tune the game could want comes near this; a larger file is not read.
constexpr std::uintmax_t kMaxTuneBytes = 64u << 20;

// A new load drops the tune before it, whether or not the new one loads.
void ForgetTune() {
  openmpt_module* old = nullptr;
  WithPlayer([&old](Player& player) {
    old = player.tune;
    player.tune = nullptr;
    player.playing = false;
  });
  if (old != nullptr) openmpt_module_destroy(old);
}

}  // namespace

namespace music {

int LoadTuneBytes(std::vector<std::uint8_t> bytes, const char* name) {
  ForgetTune();
  if (bytes.empty()) {
    SayCannotLoad(name, "the file is empty");
    return 0;
  }
  if (const char* wrong = CheckModule(bytes)) {
    SayCannotLoad(name, wrong);
    return 0;
  }
  int error = OPENMPT_ERROR_OK;
  const char* message = nullptr;
  openmpt_module* tune =
      openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                         openmpt_error_func_store, nullptr, &error, &message, nullptr);
  if (tune == nullptr) {
    const std::string reason =
        std::string("libopenmpt cannot play the module (") + (message != nullptr ? message : "no reason given") + ")";
    openmpt_free_string(message);
    SayCannotLoad(name, reason.c_str());
    return 0;
  }
  openmpt_free_string(message);
  WithPlayer([tune](Player& player) { player.tune = tune; });
  return 1;
}

void EndMusic() {
  if (!g_ready) return;
  SDL_LockMutex(g_keeperLock);
  g_stopping = true;
  SDL_CondSignal(g_keeperWake);
  SDL_UnlockMutex(g_keeperLock);
  if (g_keeper != nullptr) SDL_WaitThread(g_keeper, nullptr);
  g_keeper = nullptr;
  CloseDevice();
  ForgetTune();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_ready = false;
  g_stopping = false;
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
  g_spec = SDL_AudioSpec{};
  g_spec.freq = samplesPerSecond;
  g_spec.format = bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16SYS;
  g_spec.channels = static_cast<Uint8>(channels);
  g_spec.samples = BufferFrames(samplesPerSecond, bufferSeconds);
  g_spec.callback = Render;
  if (g_playerLock == nullptr) {
    g_playerLock = SDL_CreateMutex();
    g_keeperLock = SDL_CreateMutex();
    g_keeperWake = SDL_CreateCond();
  }
  WithPlayer([](Player& player) { player.volume = g_volume; });
  if (!OpenDevice()) {
    SayNoSound(SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  // Without its keeper the tune still plays; only a lost device stays lost.
  if (kSdlHasThreads) {
    g_keeper = SDL_CreateThread(KeepDevice, "sound device keeper", nullptr);
    if (g_keeper == nullptr) {
      std::fprintf(stderr, "VARDOMINE: the sound device keeper could not start (%s); a lost sound device stays lost\n",
                   SDL_GetError());
    }
  }
  g_ready = true;
  return 1;
}

int pxtone_Tune_SetVolume(float volume) {
  g_volume = std::clamp(volume, 0.0f, 1.0f);
  if (g_ready) WithPlayer([](Player& player) { player.volume = g_volume; });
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
  if (!g_ready) return 0;  // already reported by the call that failed
  g_volume = std::clamp(volume, 0.0f, 1.0f);
  bool started = false;
  WithPlayer([fadeMilliseconds, &started](Player& player) {
    if (player.tune == nullptr) return;  // already reported by the load
    // -1: endless, through the module's own restart position.
    openmpt_module_set_repeat_count(player.tune, g_loop ? -1 : 0);
    openmpt_module_set_position_seconds(player.tune, 0.0);
    player.volume = g_volume;
    player.fadeFrames = fadeMilliseconds > 0 ? static_cast<std::int64_t>(fadeMilliseconds) * player.rate / 1000 : 0;
    player.fadeDone = 0;
    player.playing = true;
    started = true;
  });
  return started ? 1 : 0;
}
