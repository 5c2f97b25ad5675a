// Golden records of replays, and the comparisons behind the golden tests.
//
// A run of 20,000 frames prints megabytes of JSON, so a record keeps about a
// dozen bytes a frame: one line per frame with only the fields that changed
// since the frame before, each named by a letter (the n-th field of the
// "fields" line is the n-th letter of the alphabet):
//   C        upper case: the field is a whole number one more than before
//   c=TEXT;  the field's JSON text, for a short one
//   cXYZ     three characters of an 18-bit hash of a longer text
// Every frame before the first difference matched, so the checker knows the
// exact expected value of every field that was not due to change, and says it.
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

struct Field {
  std::string name;
  std::string text;  // the value's JSON text as printed
};

// One flat JSON object: the names and the raw text of each value, nested
// arrays and strings kept whole. False on anything else.
bool ParseObject(const std::string& line, std::vector<Field>& fields);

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
