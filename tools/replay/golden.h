// Golden records of replays, and the comparisons behind the golden tests.
//
// A record is the run's own JSON, trimmed to what changes: after a comment
// header and a "frames N" line, one JSON object per presented frame. Frame 0
// holds every field, each later frame only the fields whose value changed since
// the frame before, written out in full:
//   {"frame":0,"scene":1,"sceneFrames":0,...,"walkers":[[-32.0,1.0]],"debug":""}
//   {"frame":1,"sceneFrames":1,"playerX":145.5,"walkers":[[-31.0,1.0]],"debug":"TIME : 0.0"}
// Every frame before the first difference matched, so the checker knows the
// exact expected value of every field, and says it.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace golden {

constexpr int kSame = 0;
constexpr int kDiffers = 1;
constexpr int kBadInput = 2;

// JSON lines in, the record out. kBadInput with the reason in error.
int Record(std::istream& run, std::ostream& record, std::string& error);

// kSame, or kDiffers with the first differing frame, its fields and the run's
// lines around it in report; kBadInput when the record cannot be read.
int Check(std::istream& record, std::istream& run, std::string& report);

// Colours 0xRRGGBB, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
};

// Whether actual is expected with each pixel made a scale x scale block;
// kDiffers with the size or the first differing pixel and the count in report.
int ComparePictures(const Picture& expected, const Picture& actual, int scale, std::string& report);

}  // namespace golden
