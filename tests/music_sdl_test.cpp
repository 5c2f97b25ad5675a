// The real music layer (libopenmpt into an SDL audio device) with SDL's disk
// audio driver, which writes what the device is given to a file as fast as the
// machine goes: the game's tune at the game's volume and through its loop, bad
// tunes, no device and no keeper. Each test ends the layer as the game does,
// so the next starts it fresh, whether ctest runs them one to a process or
// all in one.
#include <SDL.h>
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "music/pxtone.h"
#include "music/xm_layout.h"
#include "tests/corpus/wave_tone.h"

#ifndef VARDOMINE_ASSETS_DIR
#error "the folder of the game's files must be named"
#endif

namespace {

const std::string kTune = VARDOMINE_ASSETS_DIR "/bgm.ptcop";
constexpr int kRate = 44100;  // mono, 16 bits, as the game asks

int ReadyAsTheGameDoes() { return pxtone_Ready(nullptr, 1, kRate, 16, 0.1f, 1, nullptr); }

// This process's own, so that runs side by side never share a file; each goes when its test ends.
std::string TempPath(const char* name) { return testing::TempDir() + "music_" + std::to_string(getpid()) + "_" + name; }

std::vector<std::uint8_t> ReadBytes(const std::string& path, std::size_t most = SIZE_MAX) {
  std::vector<std::uint8_t> bytes(std::min<std::size_t>(std::filesystem::file_size(path), most));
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

// The sound device is SDL's disk driver, writing into a file of the test
// process's own; the file goes when the process ends.
const std::string kSoundFile = TempPath("sound.raw");
class SoundFileGoes : public testing::Environment {
 public:
  void TearDown() override {
    music::EndMusic();
    std::filesystem::remove(kSoundFile);
  }
};
const testing::Environment* const kSoundFileGoes = testing::AddGlobalTestEnvironment(new SoundFileGoes);

void SoundIntoAFile() {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", kSoundFile.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
}

std::size_t SoundBytes() {
  std::error_code error;
  const auto size = std::filesystem::file_size(kSoundFile, error);
  return error ? 0 : static_cast<std::size_t>(size);
}

// The device's first frames past the given byte, once it has put them out.
std::vector<std::int16_t> SoundFrom(std::size_t fromByte, std::size_t frames) {
  // Ten minutes at most: a guard against a device that stalls, not a measure of its speed.
  for (int waited = 0; SoundBytes() < fromByte + frames * 2 && waited < 600000; waited += 10) SDL_Delay(10);
  // Only those frames are read: the unthrottled driver has written hundreds of megabytes before them.
  std::vector<std::int16_t> sound(frames);
  FILE* file = std::fopen(kSoundFile.c_str(), "rb");
  const bool read = file != nullptr && fseeko(file, static_cast<off_t>(fromByte), SEEK_SET) == 0 &&
                    std::fread(sound.data(), 2, frames, file) == frames;
  if (file != nullptr) std::fclose(file);
  if (!read) ADD_FAILURE() << "the device stalled";
  return sound;
}

// The first frame after the given byte that is not silence, counted from it,
// looked for as far as `most` frames; `most` when all is silence. The
// unthrottled driver may write minutes of silence before a start takes: its
// thread takes the device's lock again as soon as it lets go, and the start
// waits for that lock.
constexpr std::size_t kLateStartFrames = 10 * 60 * kRate;
std::size_t FirstSoundAfter(std::size_t fromByte, std::size_t most = kLateStartFrames) {
  for (std::size_t at = 0; at < most; at += kRate) {
    const std::vector<std::int16_t> second = SoundFrom(fromByte + at * 2, kRate);
    for (std::size_t i = 0; i < second.size(); ++i)
      if (second[i] != 0) return std::min(most, at + i);
  }
  return most;
}

openmpt_module* OpenTune(const std::vector<std::uint8_t>& bytes) {
  return openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                            openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
}

// The tune as libopenmpt renders one pass of it from the given order, or from
// the module's own restart position when order is -1.
std::vector<float> Reference(int order, double seconds) {
  const std::vector<std::uint8_t> bytes = ReadBytes(kTune);
  openmpt_module* tune = OpenTune(bytes);
  std::vector<float> pcm;
  if (tune == nullptr) {
    ADD_FAILURE() << "libopenmpt cannot read the tune";
    return pcm;
  }
  if (order < 0) order = bytes[xm::kRestartAt] | bytes[xm::kRestartAt + 1] << 8;
  openmpt_module_set_position_order_row(tune, order, 0);
  float block[4096];
  while (pcm.size() < static_cast<std::size_t>(seconds * kRate)) {
    const std::size_t got = openmpt_module_read_float_mono(tune, kRate, std::size(block), block);
    if (got == 0) break;
    pcm.insert(pcm.end(), block, block + got);
  }
  openmpt_module_destroy(tune);
  return pcm;
}

// How long one pass of the tune lasts, as libopenmpt reckons it.
double PassSeconds() {
  openmpt_module* tune = OpenTune(ReadBytes(kTune));
  const double seconds = tune != nullptr ? openmpt_module_get_duration_seconds(tune) : 0;
  openmpt_module_destroy(tune);
  return seconds;
}

template <typename Sample>
std::size_t FirstSound(const std::vector<Sample>& sound) {
  std::size_t at = 0;
  while (at < sound.size() && sound[at] == 0) ++at;
  return at;
}

// The largest difference between the sound from at and the reference at the volume.
int LargestDifference(const std::vector<std::int16_t>& sound, std::size_t at, const std::vector<float>& reference,
                      std::size_t from, std::size_t count, float volume) {
  int largest = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int expected = static_cast<int>(std::lround(reference[from + i] * volume * 32767.0f));
    largest = std::max(largest, std::abs(sound[at + i] - expected));
  }
  return largest;
}

class Music : public testing::Test {
 protected:
  void TearDown() override { music::EndMusic(); }
};

TEST_F(Music, TheGamesTuneSoundsAsLibopenmptRendersItAtTheGamesVolume) {
  SoundIntoAFile();
  ASSERT_EQ(ReadyAsTheGameDoes(), 1);
  EXPECT_EQ(pxtone_Tune_SetVolume(0.6f), 1);
  EXPECT_EQ(pxtone_Tune_SetLoop(1), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(pxtone_Tune_Load(nullptr, nullptr, kTune.c_str()), 1);
  const std::size_t before = SoundBytes();
  EXPECT_EQ(pxtone_Tune_Start(0, 0, 0.6f), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Found in the sound, not within a stretch of it: on a busy machine the
  // unthrottled driver writes seconds of silence before the start takes.
  const std::size_t at = FirstSoundAfter(before);
  ASSERT_LT(at, kLateStartFrames) << "no sound in ten minutes of recording after the start";
  const std::vector<std::int16_t> sound = SoundFrom(before + at * 2, 9 * kRate);
  music::EndMusic();
  const std::vector<float> reference = Reference(0, 10);
  // 0.6 of what libopenmpt renders from its first note, to the rounding of the last bit.
  EXPECT_LE(LargestDifference(sound, 0, reference, FirstSound(reference), 9 * kRate, 0.6f), 1);
}

// Start plays the loaded tune from its beginning, however far it has played.
// The tune plays on unheard at volume 0 until the second start, so the first
// sound after that start is where it begins.
TEST_F(Music, ASecondStartPlaysTheTuneFromItsBeginning) {
  SoundIntoAFile();
  ASSERT_EQ(ReadyAsTheGameDoes(), 1);
  pxtone_Tune_SetLoop(1);
  ASSERT_EQ(pxtone_Tune_Load(nullptr, nullptr, kTune.c_str()), 1);
  ASSERT_EQ(pxtone_Tune_Start(0, 0, 0.6f), 1);
  const std::vector<std::int16_t> played = SoundFrom(SoundBytes(), 3 * kRate);
  ASSERT_LT(FirstSound(played), played.size()) << "the first start played nothing";
  pxtone_Tune_SetVolume(0.0f);
  SoundFrom(SoundBytes(), kRate / 10);
  const std::size_t before = SoundBytes();
  ASSERT_EQ(pxtone_Tune_Start(0, 0, 0.6f), 1);
  const std::size_t at = FirstSoundAfter(before), compared = 3 * kRate;
  ASSERT_LT(at, kLateStartFrames) << "no sound in ten minutes of recording after the second start";
  const std::vector<std::int16_t> sound = SoundFrom(before + at * 2, compared);
  music::EndMusic();
  const std::vector<float> reference = Reference(0, 4);
  EXPECT_LE(LargestDifference(sound, 0, reference, FirstSound(reference), compared, 0.6f), 1)
      << "the second start goes on where the tune was";
}

// The game's tune looped, until well past its end: at the end of a pass the
// music goes on at the module's own restart position, with the last notes
// ringing into it, no silent stretch and no click.
TEST_F(Music, TheLoopedTuneGoesOnAtItsRestartWithoutAGap) {
  SoundIntoAFile();
  ASSERT_EQ(ReadyAsTheGameDoes(), 1);
  pxtone_Tune_SetLoop(1);
  ASSERT_EQ(pxtone_Tune_Load(nullptr, nullptr, kTune.c_str()), 1);
  const std::size_t before = SoundBytes();
  ASSERT_EQ(pxtone_Tune_Start(0, 0, 1.0f), 1);
  const double passSeconds = PassSeconds();
  ASSERT_GT(passSeconds, 10.0);
  const std::vector<float> first = Reference(0, 1), restart = Reference(-1, 4);
  // The recording is taken for as long as it is looked at below, from where
  // the tune is first heard, however late that is.
  const std::size_t heard = FirstSoundAfter(before);
  ASSERT_LT(heard, kLateStartFrames) << "no sound in ten minutes of recording";
  ASSERT_GE(heard, FirstSound(first)) << "the sound begins before the tune's first note could";
  const std::size_t begun = heard - FirstSound(first);
  // The loop point: where the sound is libopenmpt's render from the module's
  // restart position again, looked for within a fifth of a second of where the
  // module's length puts it.
  const std::size_t nominal = begun + static_cast<std::size_t>(passSeconds * kRate), slack = kRate / 5;
  // The last sample looked at below lies 4 s past the latest loop point.
  const std::vector<std::int16_t> sound = SoundFrom(before, nominal + slack + 4 * kRate);
  music::EndMusic();
  std::size_t end = nominal;
  double closest = 1e300;
  for (std::size_t at = nominal - slack; at <= nominal + slack; ++at) {
    double apart = 0;
    for (std::size_t i = kRate; i < kRate + kRate / 20; ++i) apart += std::fabs(sound[at + i] - restart[i] * 32767.0f);
    if (apart < closest) closest = apart, end = at;
  }
  // A second after the loop point, once the last notes have faded, the sound
  // is libopenmpt's render from the restart position.
  EXPECT_LE(LargestDifference(sound, end + kRate, restart, kRate, 3 * kRate, 1.0f), 2)
      << "the sound after the end is not the tune from its restart";
  std::printf("loop point %.4f s into the tune (its length says %.4f s)\n", double(end - begun) / kRate, passSeconds);

  // No silent stretch: no 10 ms within a second of the loop point where the sound stays at zero.
  std::size_t quiet = 0, longestQuiet = 0;
  for (std::size_t i = end - kRate; i < end + kRate; ++i) {
    quiet = std::abs(sound[i]) <= 2 ? quiet + 1 : 0;
    longestQuiet = std::max(longestQuiet, quiet);
  }
  EXPECT_LT(longestQuiet, static_cast<std::size_t>(kRate / 100))
      << "silent for " << longestQuiet * 1000.0 / kRate << " ms around the loop point";
  // No click: no step between neighbouring samples there larger than the pass makes anywhere.
  int largestStep = 0, loopStep = 0;
  for (std::size_t i = begun + 1; i < end; ++i) largestStep = std::max(largestStep, std::abs(sound[i] - sound[i - 1]));
  for (std::size_t i = end - 256; i < end + 256; ++i) loopStep = std::max(loopStep, std::abs(sound[i] - sound[i - 1]));
  EXPECT_LE(loopStep, largestStep);
  std::printf("largest step: %d within 256 samples of the loop point, %d in the pass\n", loopStep, largestStep);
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
// The whole tune but its last bytes, which are the last sample's data: every
// header is whole, and only the sample data runs past the end.
std::string SampleDataCutShort() {
  std::vector<std::uint8_t> bytes = ReadBytes(kTune);
  bytes.resize(bytes.size() - 64);
  return WriteBytes(TempPath("tune_sample_data_short.ptcop"), bytes);
}

// After a start that cannot play, the device puts out a second of silence.
void ExpectSilenceAfterStart() {
  const std::size_t before = SoundBytes();
  EXPECT_EQ(pxtone_Tune_Start(0, 0, 0.6f), 0);
  const std::vector<std::int16_t> sound = SoundFrom(before, kRate);
  EXPECT_EQ(FirstSound(sound), sound.size()) << "the device plays something";
}

class BadTuneFile : public Music, public testing::WithParamInterface<BadTune> {};

TEST_P(BadTuneFile, IsNamedOnceWithItsFaultAndStartStaysSilent) {
  SoundIntoAFile();
  ASSERT_EQ(ReadyAsTheGameDoes(), 1);
  const std::string path = GetParam().make();
  testing::internal::CaptureStderr();
  EXPECT_EQ(pxtone_Tune_Load(nullptr, nullptr, path.c_str()), 0);
  ExpectSilenceAfterStart();
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string named = "VARDOMINE: cannot load tune " + path + GetParam().reason;
  EXPECT_EQ(said.rfind(named, 0), 0u) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  std::filesystem::remove_all(path);
}

INSTANTIATE_TEST_SUITE_P(
    Music, BadTuneFile,
    testing::Values(BadTune{"Missing", Missing, ": No such file or directory"},
                    BadTune{"Directory", Directory, ": Is a directory"}, BadTune{"Empty", Empty, ": the file is empty"},
                    BadTune{"NotMusic", Text, ": not an XM module"}, BadTune{"AWaveFile", Wave, ": not an XM module"},
                    BadTune{"CutOff", HalfTheTune, ": truncated ("},
                    BadTune{"SampleDataCutShort", SampleDataCutShort, ": truncated (the sample data is cut off)\n"}),
    [](const testing::TestParamInfo<BadTune>& info) { return std::string(info.param.name); });

// The file that cannot be read and the file that is not music each fail at
// their own step; either way the tune loaded before is gone.
TEST_F(Music, AFailedLoadLeavesNoEarlierTuneToStart) {
  SoundIntoAFile();
  ASSERT_EQ(ReadyAsTheGameDoes(), 1);
  for (const BadTune& bad : {BadTune{"Missing", Missing, ""}, BadTune{"NotMusic", Text, ""}}) {
    SCOPED_TRACE(bad.name);
    ASSERT_EQ(pxtone_Tune_Load(nullptr, nullptr, kTune.c_str()), 1);
    const std::string path = bad.make();
    testing::internal::CaptureStderr();
    EXPECT_EQ(pxtone_Tune_Load(nullptr, nullptr, path.c_str()), 0);
    ExpectSilenceAfterStart();
    testing::internal::GetCapturedStderr();
    std::filesystem::remove(path);
  }
}

TEST_F(Music, NoDeviceIsSaidOnceAndEveryLaterCallIsQuiet) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadyAsTheGameDoes(), 0);
  pxtone_Tune_SetVolume(0.6f);
  pxtone_Tune_SetLoop(1);
  EXPECT_EQ(pxtone_Tune_Load(nullptr, nullptr, "bgm.ptcop"), 0);
  EXPECT_EQ(pxtone_Tune_Start(0, 0, 0.6f), 0);
  music::EndMusic();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("VARDOMINE: no sound: ", 0), 0u) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
}

// A keeper thread that cannot start (its stack asked far larger than memory
// holds) is said once; the tune plays on all the same.
TEST_F(Music, AKeeperThatCannotStartIsSaidOnceAndTheTunePlaysOn) {
  SoundIntoAFile();
  SDL_SetHint(SDL_HINT_THREAD_STACK_SIZE, "4611686018427387904");
  testing::internal::CaptureStderr();
  const int ready = ReadyAsTheGameDoes();
  SDL_ResetHint(SDL_HINT_THREAD_STACK_SIZE);
  ASSERT_EQ(ready, 1);
  pxtone_Tune_SetLoop(1);
  EXPECT_EQ(pxtone_Tune_Load(nullptr, nullptr, kTune.c_str()), 1);
  const std::size_t before = SoundBytes();
  EXPECT_EQ(pxtone_Tune_Start(0, 0, 0.6f), 1);
  const std::size_t heard = FirstSoundAfter(before);
  music::EndMusic();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_LT(heard, kLateStartFrames) << "no sound in ten minutes of recording";
  // The disk driver announces itself as it opens; the game's own lines are ours.
  std::vector<std::string> ours;
  for (std::size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1) {
    if (said.compare(at, 11, "VARDOMINE: ") == 0) ours.push_back(said.substr(at, end - at));
  }
  ASSERT_EQ(ours.size(), 1u) << said;
  EXPECT_EQ(ours[0].rfind("VARDOMINE: the sound device keeper could not start (", 0), 0u) << said;
  EXPECT_NE(ours[0].find("); a lost sound device stays lost"), std::string::npos) << said;
}

}  // namespace
