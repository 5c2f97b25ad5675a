/*
 * Bitmap font lookup for CP932 text. The glyph tables are embedded as base64 strings and decoded
 * once, on the first lookup, into static arrays. NextCp932Char splits text into one- or two-byte
 * codes, and FindGlyph maps a code to an 8-wide or 16-wide bitmap in regular or bold.
 */
#include "platform/font.h"

#include <algorithm>
#include <cstddef>

namespace {

#include "platform/font_glyphs.inc"

constexpr int kHalfBytes = 16;
constexpr int kFullBytes = 32;

// Four characters per three bytes, rounded up: 16 bytes gives (16+2)/3*4 = 24. The asserts
// subtract 1 for each string's terminating NUL.
constexpr std::size_t Base64Length(std::size_t bytes) { return (bytes + 2) / 3 * 4; }
static_assert(sizeof(kHalfRegular) - 1 == Base64Length(kHalfGlyphCount * kHalfBytes), "half-width regular size");
static_assert(sizeof(kHalfBold) - 1 == Base64Length(kHalfGlyphCount * kHalfBytes), "half-width bold size");
static_assert(sizeof(kFullRegular) - 1 == Base64Length(kFullGlyphCount * kFullBytes), "full-width regular size");
static_assert(sizeof(kFullBold) - 1 == Base64Length(kFullGlyphCount * kFullBytes), "full-width bold size");

// ---- Tables ----
// The bitmaps ship as base64 to keep the generated source small; they are
// decoded once, on the first lookup, into these static arrays.
struct Tables {
  std::uint8_t halfRegular[kHalfGlyphCount * kHalfBytes];
  std::uint8_t halfBold[kHalfGlyphCount * kHalfBytes];
  std::uint8_t fullRegular[kFullGlyphCount * kFullBytes];
  std::uint8_t fullBold[kFullGlyphCount * kFullBytes];
};
Tables tables;

unsigned Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0' + 52);
  // Every other character maps to 63.
  return c == '+' ? 62u : 63u;
}

// Padding ('=') ends the text; the sizes are checked above, so out fits exactly.
void DecodeBase64(const char* text, std::uint8_t* out) {
  unsigned bits = 0;
  int count = 0;
  for (; *text != '\0' && *text != '='; ++text) {
    // Only 24 bits are kept, so the shift cannot overflow. For "QQ" (Q is 16), the second symbol
    // makes 12 pending bits, and bits >> 4 emits 0x41 with 4 bits left over.
    bits = (bits << 6 | Base64Value(*text)) & 0xFFFFFFu;
    count += 6;
    if (count >= 8) {
      count -= 8;
      *out++ = static_cast<std::uint8_t>(bits >> count);
    }
  }
}

const Tables& DecodedTables() {
  // A function-local static runs the decoding once, on the first call.
  static const bool decoded = [] {
    DecodeBase64(kHalfRegular, tables.halfRegular);
    DecodeBase64(kHalfBold, tables.halfBold);
    DecodeBase64(kFullRegular, tables.fullRegular);
    DecodeBase64(kFullBold, tables.fullBold);
    return true;
  }();
  (void)decoded;
  return tables;
}

bool IsLeadByte(unsigned byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }
bool IsTrailByte(unsigned byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

}  // namespace

int NextCp932Char(const char* text, unsigned* code) {
  const unsigned lead = static_cast<unsigned char>(text[0]);
  *code = lead;
  // A NUL gives 0 bytes with code 0, marking the end of the text.
  if (lead == 0) return 0;
  if (!IsLeadByte(lead)) return 1;
  // A NUL trail fails IsTrailByte, so the terminator is never swallowed.
  const unsigned trail = static_cast<unsigned char>(text[1]);
  // A lead byte without a valid trail is taken as one byte; being 0x81 or above and outside
  // 0xA1..0xDF, it then finds no glyph.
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
      // Half-width katakana follow the 95 printable ASCII glyphs, so 0xA1 is index 95.
      index = static_cast<int>(code - 0xA1) + (0x7F - 0x20);
    } else {
      return nullptr;
    }
    const Tables& t = DecodedTables();
    return (bold ? t.halfBold : t.halfRegular) + index * kHalfBytes;
  }
  *width = 16;
  // kFullCodes ascends, so a binary search finds the glyph index.
  const std::uint16_t* end = kFullCodes + kFullGlyphCount;
  const std::uint16_t* found = std::lower_bound(kFullCodes, end, code);
  if (found == end || *found != code) return nullptr;
  const Tables& t = DecodedTables();
  return (bold ? t.fullBold : t.fullRegular) + (found - kFullCodes) * kFullBytes;
}
