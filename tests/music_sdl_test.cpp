// The real music layer on SDL2_mixer, with SDL's dummy audio driver: what
// happens with a good tune, a bad one and no device. Each test runs in a
// process of its own, so the layer starts fresh in each.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "music/pxtone.h"

namespace {

int ReadyAsTheGameDoes() { return pxtone_Ready(nullptr, 1, 44100, 16, 0.1f, 1, nullptr); }

// A short mono WAV of a quiet square wave: a tune SDL2_mixer knows by content.
std::string WriteWaveFile(const std::string& path) {
  const std::uint32_t samples = 4410;
  std::vector<std::uint8_t> bytes;
  auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
  auto put16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
  auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
  tag("RIFF"); put32(36 + samples * 2); tag("WAVE");
  tag("fmt "); put32(16); put16(1); put16(1); put32(44100); put32(88200); put16(2); put16(16);
  tag("data"); put32(samples * 2);
  for (std::uint32_t i = 0; i < samples; ++i) put16(static_cast<std::uint16_t>((i / 50) % 2 ? 3000 : -3000));
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return path;
}

std::string TempPath(const char* name) { return testing::TempDir() + name; }

TEST(Music, AGoodTuneLoadsStartsAndLoops) {
  ASSERT_EQ(ReadyAsTheGameDoes(), 1);
  EXPECT_EQ(pxtone_Tune_SetVolume(0.6f), 1);
  EXPECT_EQ(pxtone_Tune_SetLoop(1), 1);
  const std::string tune = WriteWaveFile(TempPath("good_tune.wav"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(pxtone_Tune_Load(nullptr, nullptr, tune.c_str()), 1);
  EXPECT_EQ(pxtone_Tune_Start(0, 0, 0.6f), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(Mix_VolumeMusic(-1), 77);  // 0.6 of full volume
  // The 0.1 s tune is long over after 0.4 s; looping keeps it playing.
  SDL_Delay(400);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
}

struct BadTune {
  const char* name;
  std::string (*make)();
  const char* reason;
};

std::string Missing() { return TempPath("no_such_tune.ptcop"); }
std::string Directory() {
  const std::string path = TempPath("tune_directory");
  mkdir(path.c_str(), 0755);
  return path;
}
std::string Text() {
  const std::string path = TempPath("tune_text.ptcop");
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fputs("this is not music\n", file);
  std::fclose(file);
  return path;
}

class BadTuneFile : public testing::TestWithParam<BadTune> {};

TEST_P(BadTuneFile, IsNamedOnceOnStderrAndStartStaysSilent) {
  ASSERT_EQ(ReadyAsTheGameDoes(), 1);
  const std::string path = GetParam().make();
  testing::internal::CaptureStderr();
  EXPECT_EQ(pxtone_Tune_Load(nullptr, nullptr, path.c_str()), 0);
  EXPECT_EQ(pxtone_Tune_Start(0, 0, 0.6f), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(path), std::string::npos) << said;
  EXPECT_NE(said.find(GetParam().reason), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  EXPECT_EQ(Mix_PlayingMusic(), 0);
}

INSTANTIATE_TEST_SUITE_P(Music, BadTuneFile,
                         testing::Values(BadTune{"Missing", Missing, "No such file"},
                                         BadTune{"Directory", Directory, "Is a directory"},
                                         BadTune{"NotMusic", Text, ""}),
                         [](const testing::TestParamInfo<BadTune>& info) { return std::string(info.param.name); });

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
