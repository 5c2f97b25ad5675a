#include "platform/shared/font.h"

#include <algorithm>

namespace {

#include "platform/shared/font_glyphs.inc"

constexpr int kHalfBytes = 16;
constexpr int kFullBytes = 32;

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
    return (bold ? kHalfBold : kHalfRegular) + index * kHalfBytes;
  }
  *width = 16;
  // kFullCodes ascends, so a binary search finds the glyph index.
  const std::uint16_t* end = kFullCodes + kFullGlyphCount;
  const std::uint16_t* found = std::lower_bound(kFullCodes, end, code);
  if (found == end || *found != code) return nullptr;
  return (bold ? kFullBold : kFullRegular) + (found - kFullCodes) * kFullBytes;
}
