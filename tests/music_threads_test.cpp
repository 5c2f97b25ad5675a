// The music layer's threads meeting: the game loads, starts and turns the
// tune again and again while SDL's audio thread renders it as fast as the
// machine goes (the disk driver, with no delay, into /dev/null). Every change
// drops a module the callback may be reading, so a callback or a change that
// skipped the player's lock would read freed memory (AddressSanitizer says so
// in build-sanitize/) or crash.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/pxtone.h"

namespace {

const std::string kTune = VARDOMINE_ASSETS_DIR "/bgm.ptcop";

TEST(MusicThreads, TheTuneIsChangedSafelyWhileTheDeviceRendersIt) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  std::ifstream in(kTune, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  ASSERT_EQ(pxtone_Ready(nullptr, 1, 44100, 16, 0.1f, 1, nullptr), 1);
  pxtone_Tune_SetLoop(1);
  for (int round = 0; round < 100; ++round) {
    ASSERT_EQ(music::LoadTuneBytes(bytes, "bgm.ptcop"), 1);
    ASSERT_EQ(pxtone_Tune_Start(0, round % 3 * 50, 0.5f), 1);
    EXPECT_EQ(pxtone_Tune_SetVolume(static_cast<float>(round % 10) / 10.0f), 1);
  }
  music::EndMusic();
}

}  // namespace
