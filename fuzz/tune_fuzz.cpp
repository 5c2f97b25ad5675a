// libFuzzer target: any bytes through the tune loader the game loads its music
// with, the module check and then SDL2_mixer's decoder, on SDL's dummy audio
// driver. Nothing may crash, leak or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "music/pxtone.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (pxtone_Ready(nullptr, 1, 44100, 16, 0.1f, 1, nullptr) != 1) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  music::LoadTuneBytes(std::vector<std::uint8_t>(data, data + size), "fuzz input");
  return 0;
}
