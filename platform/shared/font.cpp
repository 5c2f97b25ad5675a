#include "platform/shared/font.h"

#include <algorithm>

namespace {

#include "platform/shared/font_glyphs.inc"

constexpr int kHalfBytes = 16;
constexpr int kFullBytes = 32;

// The bold face, made from the regular one at run time (stored, it was an eighth of the browser download).
// Each glyph is made the first time it is looked up, so the first frame pays only for its own text.
std::uint8_t gHalfBold[kHalfGlyphCount * kHalfBytes];
std::uint8_t gFullBold[kFullGlyphCount * kFullBytes];
bool gHalfBoldMade[kHalfGlyphCount];
bool gFullBoldMade[kFullGlyphCount];

// One row one pixel bolder, as fontconv.py's embolden_row: each run of ink grows a pixel to the right, or else to
// the left, never into the last column and never up to another run. Runs ending at or next to the last column go
// first, so the right stroke of an M or an H gets the pixel rather than a middle one.
unsigned EmboldenRow(unsigned bits, int width) {
  const int last = width - 1;
  // Column c is bit last - c. Runs left to right: from the highest set bit down to the next clear one.
  int starts[8];
  int ends[8];
  int runs = 0;
  for (unsigned rest = bits; rest != 0; ++runs) {
    const int top = 31 - __builtin_clz(rest);
    const unsigned gaps = ~rest & ((1u << top) - 1);
    const int below = gaps == 0 ? -1 : 31 - __builtin_clz(gaps);  // the clear bit that ends the run, if any
    starts[runs] = last - top;
    ends[runs] = last - below - 1;
    rest &= (1u << (below + 1)) - 1;
  }
  unsigned out = bits;
  auto inked = [&](int c) { return (out >> (last - c) & 1u) != 0; };
  for (int pass = 0; pass < 2; ++pass) {
    for (int r = 0; r < runs; ++r) {
      if ((ends[r] >= last - 1) != (pass == 0)) continue;
      const int right = ends[r] + 1;
      const int left = starts[r] - 1;
      if (right < last && !inked(right + 1)) {
        out |= 1u << (last - right);
      } else if (left >= 0 && !inked(left) && !(left > 0 && inked(left - 1))) {
        out |= 1u << (last - left);
      }
    }
  }
  return out;
}

// The bold form of a regular glyph, as fontconv.py's embolden: one inked in its last column moves a column left
// when its first column is free, or else folds its last column into the one before; then every row grows.
void EmboldenGlyph(const std::uint8_t* regular, int width, std::uint8_t* bold) {
  const int step = width / 8;
  const unsigned full = (1u << width) - 1;
  unsigned rows[16];
  bool lastInked = false;
  bool firstInked = false;
  for (int row = 0; row < 16; ++row) {
    rows[row] = step == 1 ? regular[row] : (regular[row * 2] << 8 | regular[row * 2 + 1]);
    lastInked = lastInked || (rows[row] & 1u) != 0;
    firstInked = firstInked || (rows[row] >> (width - 1)) != 0;
  }
  for (int row = 0; row < 16; ++row) {
    unsigned r = rows[row];
    if (lastInked) r = firstInked ? (r | (r & 1u) << 1) & ~1u : (r << 1) & full;
    r = EmboldenRow(r, width);
    if (step == 1) {
      bold[row] = static_cast<std::uint8_t>(r);
    } else {
      bold[row * 2] = static_cast<std::uint8_t>(r >> 8);
      bold[row * 2 + 1] = static_cast<std::uint8_t>(r);
    }
  }
}

const std::uint8_t* HalfBold(int index) {
  if (!gHalfBoldMade[index]) {
    EmboldenGlyph(kHalfRegular + index * kHalfBytes, 8, gHalfBold + index * kHalfBytes);
    gHalfBoldMade[index] = true;
  }
  return gHalfBold + index * kHalfBytes;
}

const std::uint8_t* FullBold(int index) {
  if (!gFullBoldMade[index]) {
    EmboldenGlyph(kFullRegular + index * kFullBytes, 16, gFullBold + index * kFullBytes);
    gFullBoldMade[index] = true;
  }
  return gFullBold + index * kFullBytes;
}

bool IsLeadByte(unsigned byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }
bool IsTrailByte(unsigned byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

}  // namespace

int NextCp932Char(const char* text, unsigned* code) {
  const unsigned lead = static_cast<unsigned char>(text[0]);
  *code = lead;
  if (lead == 0) return 0;
  if (!IsLeadByte(lead)) return 1;
  // A NUL trail fails IsTrailByte, so the terminator is never swallowed.
  const unsigned trail = static_cast<unsigned char>(text[1]);
  if (!IsTrailByte(trail)) return 1;
  *code = lead << 8 | trail;
  return 2;
}

void MakeBoldGlyphs() {
  for (int i = 0; i < kHalfGlyphCount; ++i) {
    gHalfBoldMade[i] = false;
    HalfBold(i);
  }
  for (int i = 0; i < kFullGlyphCount; ++i) {
    gFullBoldMade[i] = false;
    FullBold(i);
  }
}

const std::uint8_t* FindGlyph(unsigned code, bool bold, int* width) {
  if (code <= 0xFF) {
    *width = 8;
    int index;
    if (code >= 0x20 && code <= 0x7E) {
      index = static_cast<int>(code - 0x20);
    } else if (code >= 0xA1 && code <= 0xDF) {
      index = static_cast<int>(code - 0xA1) + (0x7F - 0x20);
    } else {
      return nullptr;
    }
    return bold ? HalfBold(index) : kHalfRegular + index * kHalfBytes;
  }
  *width = 16;
  // kFullCodes ascends, so a binary search finds the glyph index.
  const std::uint16_t* end = kFullCodes + kFullGlyphCount;
  const std::uint16_t* found = std::lower_bound(kFullCodes, end, code);
  if (found == end || *found != code) return nullptr;
  const int index = static_cast<int>(found - kFullCodes);
  return bold ? FullBold(index) : kFullRegular + index * kFullBytes;
}
