// A tenth of a second of a quiet square wave as a WAV file: a good tune of
// another kind, which the game does not read. The broken-file corpus and the
// music layer's tests both offer it to the game.
#pragma once

#include <cstdint>
#include <vector>

namespace corpus {

inline std::vector<std::uint8_t> WaveTone() {
  constexpr std::uint32_t kRate = 44100;
  constexpr std::uint32_t kSamples = kRate / 10;
  std::vector<std::uint8_t> out;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](std::uint16_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  tag("RIFF");
  put32(36 + kSamples * 2);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(kRate);
  put32(kRate * 2);  // bytes a second
  put16(2);          // bytes a frame
  put16(16);         // bits a sample
  tag("data");
  put32(kSamples * 2);
  for (std::uint32_t i = 0; i < kSamples; ++i) put16(static_cast<std::uint16_t>((i / 50) % 2 ? 3000 : -3000));
  return out;
}

}  // namespace corpus
