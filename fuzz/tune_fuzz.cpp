// libFuzzer target: any bytes through the tune loader the game loads its music
// with (the module check, then libopenmpt's loader), on SDL's dummy audio
// driver; a tune it takes is then rendered for a second as the audio callback
// would render it. Nothing may crash, leak or trip a sanitizer.
#include <libopenmpt/libopenmpt.h>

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
  if (music::LoadTuneBytes(std::vector<std::uint8_t>(data, data + size), "fuzz input") != 1) return 0;
  openmpt_module* tune = openmpt_module_create_from_memory2(
      data, size, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
  if (tune == nullptr) std::abort();  // the layer took it, so libopenmpt must
  openmpt_module_set_repeat_count(tune, -1);
  static float second[44100];
  openmpt_module_read_float_mono(tune, 44100, 44100, second);
  openmpt_module_destroy(tune);
  return 0;
}
