// The sound device goes away while the tune plays and comes back, on a private
// PulseAudio server of the test's own: its one sink, a null sink, is unloaded
// and loaded again, as when a headset is unplugged and plugged in; or the
// server itself is stopped and started again, as when a desktop restarts its
// sound server. What the sink plays is recorded from its monitor, until what
// each step needs has been heard. The server, its files and the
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

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The recording's last seconds hold sound: every quarter of them is loud.
// (A dropout of the recorder's takes samples out, and an underrun's short
// silence does not quiet a whole quarter.)
bool SoundFor(const std::vector<std::int16_t>& recording, double seconds) {
  const std::size_t quarter = kRate / 4, quarters = static_cast<std::size_t>(seconds * 4);
  if (recording.size() < quarter * quarters) return false;
  for (std::size_t i = 1; i <= quarters; ++i)
    if (Level(recording.data() + recording.size() - i * quarter, quarter) <= 100.0) return false;
  return true;
}

// Where in the tune the recording's end plays, and how far the best match is
// from the tune, against the level (0 is the tune itself).
struct Place {
  double seconds = 0;
  double ratio = 1e300;
};

// Each eighth of a second of the recording's last second is looked for in the
// tune, and the one that matches best gives the place: a dropout of the
// recorder's or an underrun of the player's on a busy machine spoils a few
// pieces, never all of them.
// Only the tune's first untilSeconds are looked in.
Place PlaceOfTheEnd(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& tune,
                    double untilSeconds) {
  const std::size_t window = kRate / 8;
  const std::size_t until = std::min(tune.size(), static_cast<std::size_t>(untilSeconds * kRate));
  Place best;
  for (std::size_t piece = 1; piece <= 8 && piece * window <= recording.size(); ++piece) {
    const std::int16_t* sound = recording.data() + recording.size() - piece * window;
    const double level = Level(sound, window);
    if (level <= 100.0) continue;
    double closest = 1e300;
    std::size_t at = 0;
    for (std::size_t from = 0; from + window <= until; from += 4) {
      double apart = 0;
      for (std::size_t i = 0; i < window && apart < closest; i += 8) apart += std::abs(sound[i] - tune[from + i]);
      if (apart < closest) closest = apart, at = from;
    }
    const double ratio = closest / static_cast<double>(window / 8) / level;
    if (ratio < best.ratio) best = {static_cast<double>(at + piece * window) / kRate, ratio};
  }
  return best;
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
    ASSERT_TRUE(WaitUntil([this] { return Pactl("info"); })) << "the private sound server does not answer";
  }

  void TearDown() override {
    StopSaying();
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

  // What the layer has said on stderr since SayInto.
  void SayInto() {
    std::fflush(stderr);
    savedStderr_ = dup(2);
    const int said = open((dir_ + "/said.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    dup2(said, 2);
    close(said);
  }
  std::string Said() const {
    std::ifstream in(dir_ + "/said.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void StopSaying() {
    if (savedStderr_ < 0) return;
    std::fflush(stderr);
    dup2(savedStderr_, 2);
    close(savedStderr_);
    savedStderr_ = -1;
  }
  bool HasSaid(const std::string& text) const { return Said().find(text) != std::string::npos; }

  // Plays the tune looped at 0.6 and records it until three seconds of it have
  // played, the last of them heard clean; takes the device away with takeAway
  // and keeps calling the layer until it has said so; gives it back with
  // giveBack and records until a second of sound is back, the last of it
  // heard clean; and checks that the tune came back where the loss had
  // stopped it. Every wait is for what it needs, however slowly a busy
  // machine brings it (its player starved now and then, its sound choppy).
  template <typename TakeAway, typename GiveBack>
  void LoseAndRegain(TakeAway takeAway, GiveBack giveBack) {
    ASSERT_EQ(pxtone_Ready(nullptr, 1, kRate, 16, 0.1f, 1, nullptr), 1);
    pxtone_Tune_SetVolume(0.6f);
    pxtone_Tune_SetLoop(1);
    ASSERT_EQ(pxtone_Tune_Load(nullptr, nullptr, kTune.c_str()), 1);
    // Longer than the test can last: the tune no later than the clock allows.
    const std::vector<std::int16_t> tune = Reference(2 * kWaitSeconds + 10, 0.6f);
    Record("headset", "before.raw");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(pxtone_Tune_Start(0, 0, 0.6f), 1);
    Place lost;
    ASSERT_TRUE(WaitUntil([&] {
      const std::vector<std::int16_t> before = Recorded("before.raw");
      if (!SoundFor(before, 3.0)) return false;
      lost = PlaceOfTheEnd(before, tune, SecondsSince(started) + 1);
      return lost.ratio < 0.1;
    })) << "no three seconds of the tune before the loss; the best match is "
        << lost.ratio;
    StopRecording("before.raw");
    const auto beforeEnded = std::chrono::steady_clock::now();

    SayInto();
    takeAway();
    // While the device is gone the calls go on answering; the game does not wait.
    const auto lostAt = std::chrono::steady_clock::now();
    bool answered = true;
    WaitUntil([&] {
      answered = answered && pxtone_Tune_SetVolume(0.6f) == 1;
      return HasSaid("VARDOMINE: the sound device is lost") && SecondsSince(lostAt) >= 1.0;
    });
    EXPECT_TRUE(answered) << "a call failed while the device was gone";
    giveBack();
    Record("headset", "after.raw");
    // What was heard when the wait ended is what the checks look at: the
    // recorder goes on a little before it stops.
    Place back;
    bool heard = false;
    WaitUntil([&] {
      if (!HasSaid("VARDOMINE: sound is back on the default device")) return false;
      const std::vector<std::int16_t> after = Recorded("after.raw");
      heard = SoundFor(after, 1.0);
      if (!heard) return false;
      back = PlaceOfTheEnd(after, tune, SecondsSince(started) + 1);
      return back.ratio < 0.1;
    });
    const double sinceBefore = SecondsSince(beforeEnded);
    StopRecording("after.raw");
    const std::string said = Said();
    StopSaying();
    EXPECT_NE(said.find("VARDOMINE: the sound device is lost"), std::string::npos) << said;
    EXPECT_NE(said.find("VARDOMINE: sound is back on the default device"), std::string::npos) << said;
    ASSERT_TRUE(heard) << "no second of sound since the device came back";

    std::printf("the tune stopped at %.2f s when lost and plays at %.2f s, %.2f s later\n", lost.seconds, back.seconds,
                sinceBefore);
    EXPECT_LT(back.ratio, 0.1) << "the sound since the return is not the tune";
    // It went on from where the loss stopped it, not from the beginning,
    // and never faster than the clock.
    EXPECT_GT(back.seconds, lost.seconds - 0.25) << "the tune started over";
    EXPECT_LT(back.seconds, lost.seconds + sinceBefore + 0.5) << "the tune ran ahead";
  }

  // Asks done every 50 ms until it says true (then true) or a deadline that
  // a machine with every core busy twice over still meets.
  static constexpr int kWaitSeconds = 120;
  static bool WaitUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      SDL_Delay(50);
    }
    return true;
  }

  std::vector<std::int16_t> Recorded(const std::string& name) const { return ReadSound(dir_ + "/" + name); }

  int savedStderr_ = -1;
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
