// The real music layer on SDL2_mixer, with SDL's dummy audio driver: what
// happens with the game's tune, a bad one and no device. Each test runs in a
// process of its own, so the layer starts fresh in each.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "music/pxtone.h"
#include "tests/corpus/wave_tone.h"

#ifndef VARDOMINE_ASSETS_DIR
#error "the folder of the game's files must be named"
#endif

namespace {

const std::string kTune = VARDOMINE_ASSETS_DIR "/bgm.ptcop";

int ReadyAsTheGameDoes() { return pxtone_Ready(nullptr, 1, 44100, 16, 0.1f, 1, nullptr); }

std::string TempPath(const char* name) { return testing::TempDir() + name; }

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::filesystem::file_size(path)));
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
  if (file != nullptr) std::fclose(file);
  return bytes;
}

std::string WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return path;
}

TEST(Music, TheGamesTuneLoadsAndStarts) {
  ASSERT_EQ(ReadyAsTheGameDoes(), 1);
  EXPECT_EQ(pxtone_Tune_SetVolume(0.6f), 1);
  EXPECT_EQ(pxtone_Tune_SetLoop(1), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(pxtone_Tune_Load(nullptr, nullptr, kTune.c_str()), 1);
  EXPECT_EQ(pxtone_Tune_Start(0, 0, 0.6f), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(Mix_VolumeMusic(-1), 77);  // 0.6 of full volume
}

// What the mixer puts out, as the sound card would get it; filled on the
// mixer's thread until full.
struct Capture {
  std::vector<std::int16_t> samples;
  std::atomic<std::size_t> filled{0};
};

void CaptureMix(void* data, Uint8* stream, int length) {
  auto* capture = static_cast<Capture*>(data);
  const std::size_t at = capture->filled.load();
  const std::size_t count = std::min(static_cast<std::size_t>(length) / 2, capture->samples.size() - at);
  SDL_memcpy(capture->samples.data() + at, stream, count * 2);
  capture->filled.store(at + count);
}

double MeanDifference(const std::int16_t* a, const std::int16_t* b, std::size_t count) {
  double sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += std::abs(a[i] - b[i]);
  return sum / static_cast<double>(count);
}

double MeanLevel(const std::int16_t* a, std::size_t count) {
  double sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += std::abs(a[i]);
  return sum / static_cast<double>(count);
}

// The game's tune with looping on, mixed as fast as the machine goes (SDL's
// disk driver with no delay) until well past its end: a pass after its start
// the mixer must be playing its beginning again, not silence.
TEST(Music, TheLoopedTunePlaysItsBeginningAgainPastItsEnd) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  const int rate = 44100;  // mono, as the game asks
  ASSERT_EQ(pxtone_Ready(nullptr, 1, rate, 16, 0.1f, 1, nullptr), 1);
  Mix_Music* probe = Mix_LoadMUS(kTune.c_str());
  ASSERT_NE(probe, nullptr) << Mix_GetError();
  const double seconds = Mix_MusicDuration(probe);
  Mix_FreeMusic(probe);
  ASSERT_GT(seconds, 5.0);
  const std::size_t pass = static_cast<std::size_t>(seconds * rate);

  Capture capture;
  capture.samples.assign(pass + static_cast<std::size_t>(rate) * 3, 0);
  pxtone_Tune_SetLoop(1);
  ASSERT_EQ(pxtone_Tune_Load(nullptr, nullptr, kTune.c_str()), 1);
  Mix_SetPostMix(CaptureMix, &capture);
  ASSERT_EQ(pxtone_Tune_Start(0, 0, 1.0f), 1);
  // Ten minutes at most: a guard against a mixer that stalls, not a measure of its speed.
  for (int waited = 0; capture.filled.load() < capture.samples.size() && waited < 600000; waited += 10) SDL_Delay(10);
  Mix_SetPostMix(nullptr, nullptr);
  Mix_HaltMusic();
  ASSERT_EQ(capture.filled.load(), capture.samples.size()) << "the mixer stalled";

  // The mix is silent until the tune starts. A twentieth of a second from
  // half a second into the tune is looked for a pass later, within half a
  // second of where the tune's length says (the decoder only estimates it).
  const std::int16_t* mix = capture.samples.data();
  std::size_t start = 0;
  while (start < pass && mix[start] == 0) ++start;
  const std::size_t probeAt = start + static_cast<std::size_t>(rate) / 2;
  const std::size_t probeSize = static_cast<std::size_t>(rate) / 20;
  const std::size_t slack = static_cast<std::size_t>(rate) / 2;
  const double level = MeanLevel(mix + probeAt, probeSize);
  ASSERT_GT(level, 100.0) << "the tune is silent half a second in";
  double best = level;
  for (std::size_t at = probeAt + pass - slack; at <= probeAt + pass + slack; ++at)
    best = std::min(best, MeanDifference(mix + at, mix + probeAt, probeSize));
  EXPECT_LT(best, level / 20) << "a pass after its start the tune does not sound as it began";
}

struct BadTune {
  const char* name;
  std::string (*make)();
  const char* reason;  // what the line says after the file's name
};
void PrintTo(const BadTune& tune, std::ostream* os) { *os << tune.name; }

std::string Missing() { return TempPath("no_such_tune.ptcop"); }
std::string Directory() {
  const std::string path = TempPath("tune_directory");
  std::filesystem::create_directories(path);
  return path;
}
std::string Empty() { return WriteBytes(TempPath("tune_empty.ptcop"), {}); }
std::string Text() {
  const char text[] = "this is not music\n";
  return WriteBytes(TempPath("tune_text.ptcop"), std::vector<std::uint8_t>(text, text + sizeof text - 1));
}
// A good tune of a format the game does not read.
std::string Wave() { return WriteBytes(TempPath("tune_wave.ptcop"), corpus::WaveTone()); }
std::string HalfTheTune() {
  std::vector<std::uint8_t> bytes = ReadBytes(kTune);
  bytes.resize(bytes.size() / 2);
  return WriteBytes(TempPath("tune_half.ptcop"), bytes);
}

class BadTuneFile : public testing::TestWithParam<BadTune> {};

TEST_P(BadTuneFile, IsNamedOnceWithItsFaultAndStartStaysSilent) {
  ASSERT_EQ(ReadyAsTheGameDoes(), 1);
  const std::string path = GetParam().make();
  testing::internal::CaptureStderr();
  EXPECT_EQ(pxtone_Tune_Load(nullptr, nullptr, path.c_str()), 0);
  EXPECT_EQ(pxtone_Tune_Start(0, 0, 0.6f), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string named = "VARDOMINE: cannot load tune " + path + GetParam().reason;
  EXPECT_EQ(said.rfind(named, 0), 0u) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  EXPECT_EQ(Mix_PlayingMusic(), 0);
}

INSTANTIATE_TEST_SUITE_P(Music, BadTuneFile,
                         testing::Values(BadTune{"Missing", Missing, ": No such file or directory"},
                                         BadTune{"Directory", Directory, ": Is a directory"},
                                         BadTune{"Empty", Empty, ": the file is empty"},
                                         BadTune{"NotMusic", Text, ": not an XM module"},
                                         BadTune{"AWaveFile", Wave, ": not an XM module"},
                                         BadTune{"CutOff", HalfTheTune, ": truncated ("}),
                         [](const testing::TestParamInfo<BadTune>& info) { return std::string(info.param.name); });

// The file that cannot be read and the file that is not music each fail at
// their own step; either way the tune loaded before is gone.
TEST(Music, AFailedLoadLeavesNoEarlierTuneToStart) {
  ASSERT_EQ(ReadyAsTheGameDoes(), 1);
  for (const BadTune& bad : {BadTune{"Missing", Missing, ""}, BadTune{"NotMusic", Text, ""}}) {
    SCOPED_TRACE(bad.name);
    ASSERT_EQ(pxtone_Tune_Load(nullptr, nullptr, kTune.c_str()), 1);
    const std::string path = bad.make();
    testing::internal::CaptureStderr();
    EXPECT_EQ(pxtone_Tune_Load(nullptr, nullptr, path.c_str()), 0);
    EXPECT_EQ(pxtone_Tune_Start(0, 0, 0.6f), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
  }
}

TEST(Music, NoDeviceIsSaidOnceAndEveryLaterCallIsQuiet) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadyAsTheGameDoes(), 0);
  pxtone_Tune_SetVolume(0.6f);
  pxtone_Tune_SetLoop(1);
  EXPECT_EQ(pxtone_Tune_Load(nullptr, nullptr, "bgm.ptcop"), 0);
  EXPECT_EQ(pxtone_Tune_Start(0, 0, 0.6f), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("VARDOMINE: no sound: ", 0), 0u) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
}

}  // namespace
