#include "music/xm_layout.h"

#include <cstring>

namespace xm {

namespace {

std::uint32_t Le32(const std::uint8_t* b, std::uint64_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* b, std::uint64_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

bool HasSignature(const std::uint8_t* bytes, std::size_t size) {
  return size >= kSignatureSize && std::memcmp(bytes, kSignature, kSignatureSize) == 0;
}

// Every size is at most 32 bits and there are at most a few thousand of them,
// so the 64-bit positions cannot overflow.
const char* ReadLayout(const std::uint8_t* b, std::size_t bytes, Layout* layout) {
  const std::uint64_t size = bytes;
  if (size < kFixedHeaderSize) return "truncated (the module header is cut off)";
  Layout found;
  found.patterns = Le16(b, kPatternCountAt);
  found.instruments = Le16(b, kInstrumentCountAt);
  if (found.patterns > kMaxPatterns || found.instruments > kMaxInstruments)
    return "not a valid module (too many patterns or instruments)";
  found.patternsBegin = kHeaderSizeAt + Le32(b, kHeaderSizeAt);
  std::uint64_t at = found.patternsBegin;
  for (int p = 0; p < found.patterns; ++p) {
    // The pattern header's own size, then its packed data's size at +7.
    if (at + 9 > size) return "truncated (a pattern is cut off)";
    at += Le32(b, at) + Le16(b, at + 7);
  }
  found.patternsEnd = at;
  for (int i = 0; i < found.instruments; ++i) {
    // The instrument header's size, its sample count at +27 and, when it has
    // samples, the size of each sample header at +29.
    if (at + 29 > size) return "truncated (an instrument is cut off)";
    const std::uint64_t instrumentSize = Le32(b, at);
    const int samples = Le16(b, at + 27);
    if (samples == 0) {
      at += instrumentSize;
      continue;
    }
    if (samples > kMaxSamplesPerInstrument || at + 33 > size) return "truncated (an instrument is cut off)";
    const std::uint64_t sampleHeaderSize = Le32(b, at + 29);
    at += instrumentSize;
    std::uint64_t sampleData = 0;
    for (int s = 0; s < samples; ++s) {
      if (at + 4 > size) return "truncated (a sample header is cut off)";
      sampleData += Le32(b, at);
      at += sampleHeaderSize;
    }
    at += sampleData;
  }
  if (at > size) return "truncated (the sample data is cut off)";
  found.end = at;
  *layout = found;
  return nullptr;
}

}  // namespace xm
