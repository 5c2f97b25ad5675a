/*
 * Checks the text layer's font: NextCp932Char splits CP932 text into one- or two-byte codes, and
 * FindGlyph turns a code and a bold flag into 16 rows of 8 or 16 pixels and a width, which it
 * reports even when it has no glyph. Regular glyphs are checked against rows copied from the
 * source font, and the bold face against a hash from the converter's own include and against rules
 * of its shape. Whole texts are checked through the game's end scenes, read back from the fake
 * screen. The coverage tests walk every code and count glyphs against the source font's character
 * count.
 */
#include "platform/shared/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "game/game_state.h"
#include "game/texts.h"
#include "test_support.h"

namespace {

// For kBoldGlyphsHash, the converter's hash of the bold glyphs it makes, and the glyph order it hashes them in.
namespace converter {
#include "platform/shared/font_glyphs.inc"
}  // namespace converter

// ---- Decoding ----

struct DecodeCase {
  // A two-byte code is lead << 8 | trail; bytes is how far the text advances.
  const char* name;
  const char* text;
  int bytes;
  unsigned code;
};

TEST(NextCp932Char, DecodesOneCharacterAtATime) {
  // From these cases, leads are 0x81-0x9F and 0xE0-0xFC and trails 0x40-0x7E and 0x80-0xFC; a lead
  // followed by a byte outside these, NUL included, is taken alone as one byte, so a lead at the
  // end of the text stands by itself.
  const DecodeCase cases[] = {
      {"end of text", "", 0, 0x00},
      {"ascii", "A", 1, 0x41},
      {"ascii delete", "\x7F", 1, 0x7F},
      {"backslash/yen", "\x5C", 1, 0x5C},
      {"half-width katakana first", "\xA1", 1, 0xA1},
      {"half-width katakana a", "\xB1\x40", 1, 0xB1},  // katakana is never a lead byte
      {"half-width katakana last", "\xDF", 1, 0xDF},
      {"0xA0 is single", "\xA0\x40", 1, 0xA0},
      {"0x80 is single", "\x80\x40", 1, 0x80},
      {"0xFD is single", "\xFD\x40", 1, 0xFD},
      {"tsuki", "\x8C\x8E", 2, 0x8C8E},
      {"lowest lead and trail", "\x81\x40", 2, 0x8140},
      {"trail 0x5C is not a backslash", "\x81\x5C", 2, 0x815C},
      {"trail below the gap", "\x9F\x7E", 2, 0x9F7E},
      {"trail above the gap", "\xE0\x80", 2, 0xE080},
      {"highest lead and trail", "\xFC\xFC", 2, 0xFCFC},
      {"lead then NUL", "\x81", 1, 0x81},
      {"lead then 0x7F", "\x81\x7F", 1, 0x81},
      {"lead then 0x3F", "\x9F\x3F", 1, 0x9F},
      {"lead then 0xFD", "\xE0\xFD", 1, 0xE0},
      {"lead then ascii digit", "\xFC\x31", 1, 0xFC},
  };
  for (const DecodeCase& c : cases) {
    // Starts as a value no case expects, so each case shows the code is written, 0 for the empty
    // text included.
    unsigned code = 0xDEAD;
    EXPECT_EQ(NextCp932Char(c.text, &code), c.bytes) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
  }
}

TEST(NextCp932Char, WalksMixedTextAndStopsAtTheEnd) {
  const char* text = "A\x8C\x8E\xB1\x81";  // A 月 ｱ, then a lead byte cut off by the end
  const unsigned expected[] = {0x41, 0x8C8E, 0xB1, 0x81};
  const char* p = text;
  for (unsigned want : expected) {
    unsigned code = 0;
    const int n = NextCp932Char(p, &code);
    ASSERT_GT(n, 0);
    EXPECT_EQ(code, want);
    p += n;
  }
  unsigned code = 1;
  // At the NUL it consumes nothing, and 1 + 2 + 1 + 1 bytes have brought p to text + 5.
  EXPECT_EQ(NextCp932Char(p, &code), 0);
  EXPECT_EQ(p, text + 5);
}

// ---- Glyphs against the source font ----

// Regular rows copied from the BDF that pcf2bdf makes of the shinonome PCF files;
// bold rows as the converter makes them from those, checked by eye.
struct GlyphFixture {
  // One value a row, bit 0 being the cell's last column, so 8-wide rows use only the low byte;
  // empty braces give all-zero rows.
  const char* name;
  unsigned code;
  bool bold;
  int width;
  std::uint16_t rows[16];
};

const GlyphFixture kFixtures[] = {
    {"A regular (shnm8x16r 0x41)",
     0x41,
     false,
     8,
     {0x00, 0x10, 0x10, 0x28, 0x28, 0x28, 0x44, 0x44, 0x44, 0x7C, 0x82, 0x82, 0x82, 0x82, 0x00, 0x00}},
    {"A bold (regular made bolder, last column empty)",
     0x41,
     true,
     8,
     {0x00, 0x18, 0x18, 0x6C, 0x6C, 0x6C, 0x66, 0x66, 0x66, 0x7E, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00}},
    {"M bold: the outer strokes bolder, the thin middle stroke apart",
     0x4D,
     true,
     8,
     {0x00, 0xC6, 0xC6, 0xEE, 0xEE, 0xEE, 0xAA, 0xAA, 0xAA, 0xD6, 0xD6, 0xD6, 0xD6, 0xC6, 0x00, 0x00}},
    {"0x5C is the yen sign (shnm8x16r 0x5C)",
     0x5C,
     false,
     8,
     {0x82, 0x82, 0x44, 0x44, 0x44, 0x28, 0x28, 0xFE, 0x10, 0xFE, 0x10, 0x10, 0x10, 0x10, 0x00, 0x00}},
    {"katakana a bold (regular made bolder)",
     0xB1,
     true,
     8,
     {0x00, 0x00, 0xFE, 0x06, 0x36, 0x36, 0x36, 0x1C, 0x18, 0x18, 0x30, 0x30, 0x60, 0xC0, 0x00, 0x00}},
    {"tsuki bold (regular a column left, made bolder)",
     0x8C8E,
     true,
     16,
     {0x0000, 0x0FFC, 0x0C0C, 0x0C0C, 0x0C0C, 0x0FFC, 0x0C0C, 0x0C0C, 0x0C0C, 0x0FFC, 0x0C0C, 0x0C0C, 0x180C, 0x180C,
      0x300C, 0x603C}},
    {"tsuki regular (shnmk16 0x376E)",
     0x8C8E,
     false,
     16,
     {0x0000, 0x0FF8, 0x0808, 0x0808, 0x0808, 0x0FF8, 0x0808, 0x0808, 0x0808, 0x0FF8, 0x0808, 0x0808, 0x1008, 0x1008,
      0x2008, 0x4038}},
    {"last JIS X 0208 character regular (shnmk16 0x7426)",
     0xEAA4,
     false,
     16,
     {0x0000, 0x3FBE, 0x2422, 0x2422, 0x2F22, 0x2922, 0x293E, 0x2F20, 0x2420, 0x2421, 0x3FA1, 0x001F, 0x1444, 0x1222,
      0x2111, 0x4111}},
    {"space is blank", 0x20, true, 8, {}},
    {"full-width space is blank", 0x8140, false, 16, {}},
};

TEST(FindGlyph, MatchesTheSourceFontAndItsBoldForm) {
  for (const GlyphFixture& f : kFixtures) {
    int width = 0;
    const std::uint8_t* glyph = FindGlyph(f.code, f.bold, &width);
    ASSERT_NE(glyph, nullptr) << f.name;
    ASSERT_EQ(width, f.width) << f.name;
    for (int row = 0; row < 16; ++row) {
      // A 16-wide glyph is stored two bytes a row, high byte first, an 8-wide one a byte a row, so
      // every glyph is width * 2 bytes.
      const unsigned bits = width == 8 ? glyph[row] : (glyph[row * 2] << 8 | glyph[row * 2 + 1]);
      EXPECT_EQ(bits, f.rows[row]) << f.name << ", row " << row;
    }
  }
}

TEST(FindGlyph, BoldAndRegularAreDifferentFaces) {
  for (unsigned code : {0x41u, 0x8C8Eu}) {
    int width = 0;
    const std::uint8_t* regular = FindGlyph(code, false, &width);
    const std::uint8_t* bold = FindGlyph(code, true, &width);
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    // width * 2 bytes is the whole glyph in either width, so any differing pixel makes the faces
    // differ.
    EXPECT_NE(std::basic_string<std::uint8_t>(regular, width * 2), std::basic_string<std::uint8_t>(bold, width * 2))
        << std::hex << code;
  }
}

// The bold glyphs made at run time are byte for byte the ones fontconv.py makes:
// every glyph, in the converter's order (half-width, then full-width by code).
TEST(FindGlyph, BoldFaceHashesToTheConvertersHash) {
  // Each byte is folded in by xor and then a multiply, so the hash changes with the order of
  // glyphs as well as their bytes and must walk them in the converter's order.
  std::uint64_t hash = 0xCBF29CE484222325u;
  int glyphs = 0;
  auto add = [&](unsigned code, int expectedWidth) {
    int width = 0;
    const std::uint8_t* glyph = FindGlyph(code, true, &width);
    ASSERT_NE(glyph, nullptr) << std::hex << code;
    ASSERT_EQ(width, expectedWidth) << std::hex << code;
    for (int i = 0; i < width * 2; ++i) hash = (hash ^ glyph[i]) * 0x100000001B3u;
    ++glyphs;
  };
  // 95 printable ASCII codes and 63 half-width katakana, the 158 half-width glyphs.
  for (unsigned code = 0x20; code <= 0x7E; ++code) add(code, 8);
  for (unsigned code = 0xA1; code <= 0xDF; ++code) add(code, 8);
  // The full-width codes come from the converter's own list, so they are hashed in its order.
  for (int i = 0; i < converter::kFullGlyphCount; ++i) add(converter::kFullCodes[i], 16);
  EXPECT_EQ(glyphs, converter::kHalfGlyphCount + converter::kFullGlyphCount);
  EXPECT_EQ(hash, converter::kBoldGlyphsHash) << std::hex << hash;
}

// ---- The bold face keeps letters apart ----

unsigned Row(const std::uint8_t* glyph, int width, int row) {
  return width == 8 ? glyph[row] : (glyph[row * 2] << 8 | glyph[row * 2 + 1]);
}

// Every bold glyph, half-width and full-width, leaves the last column of its
// cell empty, so any two neighbours at the 8 and 16 pixel pitch stay apart.
TEST(FindGlyph, EveryBoldGlyphLeavesTheLastColumnOfItsCellEmpty) {
  int checked = 0;
  // Every code up to 0xFFFF is tried, so the count also shows no bold glyph sits outside the
  // expected sets.
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    int width = 0;
    const std::uint8_t* glyph = FindGlyph(code, true, &width);
    if (glyph == nullptr) continue;
    ++checked;
    for (int row = 0; row < 16; ++row) ASSERT_EQ(Row(glyph, width, row) & 1u, 0u) << std::hex << code << " row " << row;
  }
  // 158 half-width glyphs and the 6879 full-width ones of the source font.
  EXPECT_EQ(checked, 158 + 6879);
}

// Bolder, never thinner: a glyph that leaves its last column empty in the
// regular face keeps every regular pixel in bold, and gains some.
TEST(FindGlyph, BoldHoldsTheRegularPixelsOfGlyphsThatFitTheirCell) {
  // Only glyphs whose regular form fits the rule above; one filling its last column could not keep
  // that pixel in a bold face that leaves the column empty.
  for (unsigned code : {0x41u, 0x45u, 0x48u, 0x4Du, 0x4Eu, 0x6Fu, 0xB1u}) {
    int width = 0;
    const std::uint8_t* regular = FindGlyph(code, false, &width);
    const std::uint8_t* bold = FindGlyph(code, true, &width);
    ASSERT_NE(regular, nullptr);
    int gained = 0;
    for (int row = 0; row < 16; ++row) {
      const unsigned r = Row(regular, width, row);
      const unsigned b = Row(bold, width, row);
      // r & ~b is the regular pixels bold lost, which must be none; b & ~r below is what bold
      // added.
      EXPECT_EQ(r & ~b, 0u) << std::hex << code << " row " << row;
      gained += __builtin_popcount(b & ~r);
    }
    EXPECT_GT(gained, 0) << std::hex << code;
  }
}

// "THE END" and "GAME OVER" as the end scenes draw them: between the inked
// pixels of any two neighbouring letters lies at least one empty column.
struct EndTextCase {
  const char* name;
  Scene scene;
  const char* text;
  int x;
  int y;
};

TEST(EndTexts, NeighbouringLettersKeepAnEmptyColumnBetweenThem) {
  const EndTextCase cases[] = {
      {"clear", Clear, kClearTheEnd, 120, 120},
      {"game over", GameOver, kGameOver, 120, 120},
  };
  for (const EndTextCase& c : cases) {
    // Each case runs one scene on a fresh game and reads what it drew through PixelAt; fake::Reset
    // at the end clears that before the next case.
    GameState state = FreshGame();
    state.scene = c.scene;
    RunScene(state);
    const int letters = static_cast<int>(std::strlen(c.text));
    // -1000 marks no inked letter before, at the start or after a space.
    int previousRight = -1000;  // rightmost inked column of the letter before, or none
    for (int i = 0; i < letters; ++i) {
      int left = 1000;
      int right = -1000;
      // Each letter's 8 by 16 cell starts 8 pixels after the one before; only fully white pixels
      // count as ink.
      for (int x = c.x + i * 8; x < c.x + i * 8 + 8; ++x)
        for (int y = c.y; y < c.y + 16; ++y)
          if (PixelAt(x, y) == 0xFFFFFFFFu) {
            left = std::min(left, x);
            right = std::max(right, x);
          }
      if (c.text[i] == ' ') {
        EXPECT_EQ(right, -1000) << c.name << ": a space draws nothing";
        // A space resets the marker, so the letters on either side of it are not compared.
        previousRight = -1000;
        continue;
      }
      ASSERT_GE(right, left) << c.name << ": letter " << i << " '" << c.text[i] << "' draws nothing";
      if (previousRight != -1000) {
        // A gap of 2 leaves one empty column: a letter ending at 127 and the next starting at 129
        // leave 128 clear.
        EXPECT_GE(left - previousRight, 2) << c.name << ": '" << c.text[i - 1] << "' and '" << c.text[i] << "' touch";
      }
      previousRight = right;
    }
    fake::Reset();
  }
}

// ---- Coverage ----

struct MissingCase {
  // The width FindGlyph must report even though it returns no glyph.
  const char* name;
  unsigned code;
  int width;
};

TEST(FindGlyph, LeavesCodesOutsideTheFontWithoutGlyphButWithWidth) {
  // Codes up to 0xFF report width 8 and larger ones 16, the three-byte-wide 0x18C8E included.
  const MissingCase cases[] = {
      {"NUL", 0x00, 8},
      {"control", 0x1F, 8},
      {"delete", 0x7F, 8},
      {"0x80", 0x80, 8},
      {"0xA0", 0xA0, 8},
      {"lead byte alone", 0x8C, 8},
      {"0xFF", 0xFF, 8},
      {"row 2 gap after the last symbol", 0x81AD, 16},
      {"past the end of row 47", 0x9873, 16},
      {"past the last character", 0xEAA5, 16},
      {"NEC row 13 circled one", 0x8740, 16},
      {"NEC-selected IBM extension", 0xED40, 16},
      {"user-defined area", 0xF040, 16},
      {"IBM extension", 0xFA40, 16},
      {"invalid trail", 0x817F, 16},
      {"beyond two bytes", 0x18C8E, 16},
  };
  for (const MissingCase& c : cases) {
    for (bool bold : {false, true}) {
      // Starts at -1 so each case shows the width is written when no glyph is found.
      int width = -1;
      EXPECT_EQ(FindGlyph(c.code, bold, &width), nullptr) << c.name << (bold ? " bold" : " regular");
      EXPECT_EQ(width, c.width) << c.name;
    }
  }
}

TEST(FindGlyph, SingleBytesCoverAsciiAndHalfWidthKatakana) {
  for (bool bold : {false, true}) {
    for (unsigned code = 0; code <= 0xFF; ++code) {
      const bool expected = (code >= 0x20 && code <= 0x7E) || (code >= 0xA1 && code <= 0xDF);
      int width = 0;
      EXPECT_EQ(FindGlyph(code, bold, &width) != nullptr, expected) << std::hex << code;
      EXPECT_EQ(width, 8);
    }
  }
}

// The shinonome 16x16 fonts draw all of JIS X 0208:1990: CHARS 6879 in both BDFs,
// rows 1-8 with gaps, 16-84 kanji. Counted row by row through the Shift-JIS codes.
TEST(FindGlyph, FullWidthTablesCoverEveryJisX0208CharacterOfTheFont) {
  constexpr int kBdfChars = 6879;
  // Indexed by JIS row 1 to 94; rows 9 to 15 and 85 to 94 keep 0, as the font draws nothing there.
  int expectedPerRow[95] = {};
  const int symbolRows[9] = {0, 94, 53, 62, 83, 86, 48, 66, 32};
  for (int row = 1; row <= 8; ++row) expectedPerRow[row] = symbolRows[row];
  for (int row = 16; row <= 83; ++row) expectedPerRow[row] = 94;
  // Rows 47 and 84 are the two kanji rows the font does not fill.
  expectedPerRow[47] = 51;
  expectedPerRow[84] = 6;
  for (bool bold : {false, true}) {
    int total = 0;
    for (int row = 1; row <= 94; ++row) {
      int count = 0;
      for (int cell = 1; cell <= 94; ++cell) {
        // JIS row and cell to Shift-JIS: row 84 cell 6 gives lead 85 / 2 + 0xC0 = 0xEA and, the
        // row being even, trail 6 + 0x9E = 0xA4, the 0xEAA4 of the fixtures; odd rows add 0x40
        // past cell 63, skipping 0x7F.
        const unsigned lead = (row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0);
        const unsigned trail = row % 2 == 1 ? cell + (cell <= 63 ? 0x3F : 0x40) : cell + 0x9E;
        int width = 0;
        const std::uint8_t* glyph = FindGlyph(lead << 8 | trail, bold, &width);
        EXPECT_EQ(width, 16);
        if (glyph != nullptr) ++count;
      }
      EXPECT_EQ(count, expectedPerRow[row]) << "row " << row << (bold ? " bold" : " regular");
      total += count;
    }
    EXPECT_EQ(total, kBdfChars);
  }
}

// Every text the game draws must have a glyph for each of its characters.
TEST(FindGlyph, CoversTheGameTexts) {
  const char* texts[] = {
      "- VARDOMINE -",
      "Z\x83L\x81[\x82\xC5\x83W\x83\x83\x83\x93\x83v",  // Zキーでジャンプ
      "\x92n\x8F\xE3\x82\xC5\x8F\xE3\x83L\x81[\x82\xC5\x8C\x8E\x82\xF0\x8C\xA9\x8F\xE3\x82\xB0\x82\xE9",  // 地上で上キーで月を見上げる
      "\x8C\xA9\x8F\xE3\x82\xB0\x92\x86\x82\xCD\x91\xBC\x82\xCC\x91\x80\x8D\xEC\x82\xCD\x96\xB3\x8C\xF8",  // 見上げ中は他の操作は無効
      "\x8D\x87\x8Cv90\x95\x62\x8C\x8E\x82\xF0\x8C\xA9\x82\xEA\x82\xCE\x83N\x83\x8A\x83\x41",  // 合計90秒月を見ればクリア
      "SCORE ATTACK : \x8E\x80\x82\xCA\x82\xDC\x82\xC5\x91\xB1\x82\xAB\x82\xDC\x82\xB7",  // SCORE ATTACK :
                                                                                          // 死ぬまで続きます
      "Press Space Key", "THE END", "Congratulations!", "Press ESC to Exit", "TIME : 0123456789.",
      "\xB1\xB2\xB3",  // ｱｲｳ
  };
  for (const char* text : texts) {
    for (bool bold : {false, true}) {
      const char* p = text;
      unsigned code = 0;
      // NextCp932Char returns 0 at the NUL, which ends the walk.
      while (const int n = NextCp932Char(p, &code)) {
        int width = 0;
        EXPECT_NE(FindGlyph(code, bold, &width), nullptr)
            << "offset " << (p - text) << " of \"" << text << "\", code " << std::hex << code;
        // The width must match the bytes taken: one-byte codes are 8 wide, two-byte ones 16.
        EXPECT_EQ(width, n == 1 ? 8 : 16);
        p += n;
      }
    }
  }
}

}  // namespace
