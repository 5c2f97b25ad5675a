// The layout of an XM (FastTracker 2) module: where its patterns,
// instruments and samples lie. Shared by the music layer's checks, the tool
// that makes broken modules for the tests, and the module writer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xm {

constexpr char kSignature[] = "Extended Module: ";
constexpr std::size_t kSignatureSize = sizeof kSignature - 1;
// Offsets in the module header. Its size is counted from kHeaderSizeAt, and
// the first pattern follows it.
constexpr std::size_t kHeaderSizeAt = 60;
constexpr std::size_t kRestartAt = 66;
constexpr std::size_t kPatternCountAt = 70;
constexpr std::size_t kInstrumentCountAt = 72;
constexpr std::size_t kFixedHeaderSize = 80;  // up to the tempo, before the order list
constexpr int kMaxPatterns = 256;
constexpr int kMaxInstruments = 128;
constexpr int kMaxSamplesPerInstrument = 16;

bool HasSignature(const std::uint8_t* bytes, std::size_t size);

struct Layout {
  int patterns = 0;
  int instruments = 0;
  std::uint64_t patternsBegin = 0;  // the first pattern's header
  std::uint64_t patternsEnd = 0;    // just past the last pattern's data: the first instrument
  std::uint64_t end = 0;            // just past the last sample's data
};

// Walks the module's declared parts. Null when every pattern, instrument and
// sample lies inside the bytes (*layout filled in), otherwise what is wrong.
const char* ReadLayout(const std::uint8_t* bytes, std::size_t size, Layout* layout);

}  // namespace xm
