// The sound device goes away while the tune plays and comes back, on a private
// PulseAudio server of the test's own: its one sink, a null sink, is unloaded
// and loaded again, as when a headset is unplugged and plugged in; or the
// server itself is stopped and started again, as when a desktop restarts its
// sound server. What the sink plays is recorded from its monitor. The server, its files and the
// recorders go when the test ends; the machine's own sound server, if any, is
// never reached (clients may not start one).
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/pxtone.h"

namespace {

constexpr int kRate = 44100;
const std::string kTune = VARDOMINE_ASSETS_DIR "/bgm.ptcop";

// Starts a program with its output into a file; it dies with the test, should
// the test die first.
pid_t Spawn(const std::vector<std::string>& args, const std::string& output) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), none = open("/dev/null", O_WRONLY);
  dup2(out, 1);
  dup2(none, 2);
  execvp(argv[0], argv.data());
  _exit(127);
}

void Stop(pid_t* pid) {
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  waitpid(*pid, nullptr, 0);
  *pid = 0;
}

double SecondsSince(std::chrono::steady_clock::time_point then) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
}

std::vector<std::int16_t> ReadSound(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> sound(bytes.size() / 2);
  std::memcpy(sound.data(), bytes.data(), sound.size() * 2);
  return sound;
}

// The tune's first seconds as libopenmpt renders them, at the volume.
std::vector<std::int16_t> Reference(double seconds, float volume) {
  std::ifstream in(kTune, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  openmpt_module* tune =
      openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                         openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
  std::vector<float> pcm(static_cast<std::size_t>(seconds * kRate));
  if (tune != nullptr) pcm.resize(openmpt_module_read_float_mono(tune, kRate, pcm.size(), pcm.data()));
  openmpt_module_destroy(tune);
  std::vector<std::int16_t> out;
  for (float sample : pcm) out.push_back(static_cast<std::int16_t>(std::lround(sample * volume * 32767.0f)));
  return out;
}

double Level(const std::int16_t* sound, std::size_t count) {
  double sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += std::abs(sound[i]);
  return sum / static_cast<double>(count);
}

class LostSoundDevice : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vardomine-pulse.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ + "/client.conf") << "autospawn = no\n";
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", (dir_ + "/runtime").c_str(), 1);
    setenv("PULSE_STATE_PATH", (dir_ + "/state").c_str(), 1);
    setenv("PULSE_CLIENTCONFIG", (dir_ + "/client.conf").c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + dir_ + "/native").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    StartServer();
  }

  void StartServer() {
    server_ =
        Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
               "-L", "module-native-protocol-unix socket=" + dir_ + "/native auth-anonymous=1", "-L",
               "module-null-sink sink_name=headset"},
              dir_ + "/server.log");
    ASSERT_GT(server_, 0) << "pulseaudio cannot start";
    for (int tries = 0; tries < 100 && !Pactl("info"); ++tries) SDL_Delay(100);
    ASSERT_TRUE(Pactl("info")) << "the private sound server does not answer";
  }

  void TearDown() override {
    music::EndMusic();
    Stop(&recorder_);
    Stop(&server_);
    if (HasFailure()) std::system(("cat " + dir_ + "/pactl.log").c_str());
    std::filesystem::remove_all(dir_);
  }

  bool Pactl(const std::string& command) {
    return std::system(("pactl " + command + " >>" + dir_ + "/pactl.log 2>&1").c_str()) == 0;
  }

  // Records what the sink plays, mono at the game's rate, until StopRecording.
  void Record(const std::string& sink, const std::string& name) {
    recorder_ = Spawn({"parec", "-d", sink + ".monitor", "--raw", "--format=s16le", "--rate=44100", "--channels=1",
                       "--latency-msec=20"},
                      dir_ + "/" + name);
    ASSERT_GT(recorder_, 0);
  }
  std::vector<std::int16_t> StopRecording(const std::string& name) {
    Stop(&recorder_);
    return ReadSound(dir_ + "/" + name);
  }

  // Plays the tune looped at 0.6, recording it for two seconds; takes the
  // device away with takeAway, keeps calling the layer for three seconds,
  // gives it back with giveBack, records four seconds more, and checks that
  // the tune came back where the loss had stopped it.
  template <typename TakeAway, typename GiveBack>
  void LoseAndRegain(TakeAway takeAway, GiveBack giveBack) {
    ASSERT_EQ(pxtone_Ready(nullptr, 1, kRate, 16, 0.1f, 1, nullptr), 1);
    pxtone_Tune_SetVolume(0.6f);
    pxtone_Tune_SetLoop(1);
    ASSERT_EQ(pxtone_Tune_Load(nullptr, nullptr, kTune.c_str()), 1);
    Record("headset", "before.raw");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(pxtone_Tune_Start(0, 0, 0.6f), 1);
    SDL_Delay(2000);
    const std::vector<std::int16_t> before = StopRecording("before.raw");
    ASSERT_GT(Level(before.data() + before.size() / 2, before.size() / 2), 100.0) << "no sound before the loss";

    testing::internal::CaptureStderr();
    takeAway();
    const double lostAt = SecondsSince(started);
    // While the device is gone the calls go on answering; the game does not wait.
    for (int i = 0; i < 30; ++i) {
      EXPECT_EQ(pxtone_Tune_SetVolume(0.6f), 1);
      SDL_Delay(100);
    }
    giveBack();
    Record("headset", "after.raw");
    SDL_Delay(4000);
    const std::vector<std::int16_t> after = StopRecording("after.raw");
    const double endedAt = SecondsSince(started);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("VARDOMINE: the sound device is lost"), std::string::npos) << said;
    EXPECT_NE(said.find("VARDOMINE: sound is back on the default device"), std::string::npos) << said;

    // The recording's last second in quarters, each looked for in the tune;
    // the quarter that matches it best gives the place it plays. (One quarter
    // may hold a dropout of the recorder's on a busy machine.)
    const std::size_t window = kRate / 4;
    ASSERT_GT(after.size(), window * 8) << "the recorder caught too little";
    const std::vector<std::int16_t> tune = Reference(endedAt + 1, 0.6f);
    double bestRatio = 1e300, bestLevel = 0;
    std::size_t place = 0;
    for (int quarter = 1; quarter <= 4; ++quarter) {
      const std::int16_t* piece = after.data() + after.size() - quarter * window;
      const double level = Level(piece, window);
      if (level <= 100.0) continue;
      double closest = 1e300;
      std::size_t at = 0;
      for (std::size_t from = 0; from + window <= tune.size(); from += 4) {
        double apart = 0;
        for (std::size_t i = 0; i < window && apart < closest; i += 8) apart += std::abs(piece[i] - tune[from + i]);
        if (apart < closest) closest = apart, at = from;
      }
      const double ratio = closest / (window / 8) / level;
      if (ratio < bestRatio) bestRatio = ratio, bestLevel = level, place = at + (quarter - 1) * window;
    }
    ASSERT_GT(bestLevel, 100.0) << "no sound since the device came back";
    const double placeSeconds = static_cast<double>(place) / kRate;
    std::printf("lost at %.2f s, recorded to %.2f s: the tune plays at %.2f s\n", lostAt, endedAt, placeSeconds);
    EXPECT_LT(bestRatio, 0.1) << "the sound since the return is not the tune";
    // It went on from where the loss stopped it, not from the beginning.
    EXPECT_GT(placeSeconds, lostAt - 0.5) << "the tune started over";
    EXPECT_LT(placeSeconds, endedAt + 0.5) << "the tune ran ahead";
  }

  std::string dir_;
  pid_t server_ = 0;
  pid_t recorder_ = 0;
};

TEST_F(LostSoundDevice, TheTuneComesBackWhereItWasWhenTheOnlySinkReturns) {
  LoseAndRegain([this] { ASSERT_TRUE(Pactl("unload-module module-null-sink")); },
                [this] { ASSERT_TRUE(Pactl("load-module module-null-sink sink_name=headset")); });
}

// A server with no sink at all, as when the only headset is out before the
// game starts: no sound, said once, and the game goes on (SDL's PulseAudio
// driver read the server's null default sink name and crashed).
TEST_F(LostSoundDevice, AServerWithNoSinkAtTheStartMeansNoSoundNotACrash) {
  ASSERT_TRUE(Pactl("unload-module module-null-sink"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(pxtone_Ready(nullptr, 1, kRate, 16, 0.1f, 1, nullptr), 0);
  EXPECT_EQ(pxtone_Tune_Load(nullptr, nullptr, kTune.c_str()), 0);
  EXPECT_EQ(pxtone_Tune_Start(0, 0, 0.6f), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  std::size_t lines = 0;
  for (std::size_t at = said.find("VARDOMINE:"); at != std::string::npos; at = said.find("VARDOMINE:", at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << said;
  EXPECT_NE(said.find("VARDOMINE: no sound"), std::string::npos) << said;
}

TEST_F(LostSoundDevice, TheTuneComesBackWhereItWasWhenTheSoundServerRestarts) {
  LoseAndRegain([this] { Stop(&server_); }, [this] { StartServer(); });
}

}  // namespace
