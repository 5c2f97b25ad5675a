// The software screen, pixel for pixel: blits, blending, clipping, text and the debug layer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/shared/debug_layer.h"
#include "platform/shared/font.h"
#include "platform/shared/pictures.h"
#include "platform/shared/screen.h"
#include "tests/test_support.h"

namespace {

// Opaque black as 0xAARRGGBB, the layout MakeColor produces; every pixel no draw has touched is
// expected to read as this.
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

class Screen : public ::testing::Test {
 protected:
  // Tests below expect untouched pixels to be kBlack, so they rely on the screen FreshGame()
  // leaves.
  void SetUp() override { FreshGame(); }
};

// A 4x2 picture whose pixels tell their own column: red = 10 * (column + 1), green = row.
int NumberedImage(bool hasAlpha, std::uint32_t alpha = 0xFF) {
  // Worked pixel: column 2, row 1 gives red 30, so 0xFF1E0101 at full alpha.
  pictures::Image image;
  image.width = 4;
  image.height = 2;
  image.hasAlpha = hasAlpha;
  // Pixels are pushed row by row, so pixel (col, row) sits at index row * 4 + col.
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 4; ++col)
      image.pixels.push_back((alpha << 24) | (static_cast<std::uint32_t>(10 * (col + 1)) << 16) |
                             (static_cast<std::uint32_t>(row) << 8) | 0x01);
  // The returned handle is what DrawImageRect takes to name this picture.
  return pictures::Add(std::move(image));
}

// The expected screen value for an opaque copy of NumberedImage's pixel, e.g. Numbered(1, 0) =
// 0xFF140001.
std::uint32_t Numbered(int col, int row) {
  return 0xFF000000u | (static_cast<std::uint32_t>(10 * (col + 1)) << 16) | (static_cast<std::uint32_t>(row) << 8) | 1;
}

TEST_F(Screen, ClearMakesEveryPixelBlack) {
  const int image = SolidImage(320, 240, 0xFF123456u, false);
  // Fills all 320x240 pixels first, so ClearScreen has something to erase everywhere.
  DrawImageRect(0, 0, 0, 0, 320, 240, image, 0, 0);
  ClearScreen();
  for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(screen::Pixels()[i], kBlack) << i;
}

TEST_F(Screen, CopiesTheSourceRectangleOneToOne) {
  const int image = NumberedImage(false);
  // Arguments as used throughout: screen x, y, source x, y, width, height, picture handle,
  // transparent flag, mirror flag; 0 means success.
  EXPECT_EQ(DrawImageRect(10, 20, 1, 0, 2, 2, image, 0, 0), 0);
  EXPECT_EQ(PixelAt(10, 20), Numbered(1, 0));
  EXPECT_EQ(PixelAt(11, 20), Numbered(2, 0));
  EXPECT_EQ(PixelAt(10, 21), Numbered(1, 1));
  // The pixels just right and left of the 2-wide rectangle must stay untouched.
  EXPECT_EQ(PixelAt(12, 20), kBlack);
  EXPECT_EQ(PixelAt(9, 20), kBlack);
}

TEST_F(Screen, MirrorReversesTheSameRectangle) {
  const int image = NumberedImage(false);
  // Mirroring reverses within the source span 1..3: screen 10 takes source 1 + 3 - 1 = 3, not a
  // column mirrored about the whole picture.
  DrawImageRect(10, 20, 1, 0, 3, 1, image, 1, 1);
  EXPECT_EQ(PixelAt(10, 20), Numbered(3, 0));
  EXPECT_EQ(PixelAt(11, 20), Numbered(2, 0));
  EXPECT_EQ(PixelAt(12, 20), Numbered(1, 0));
}

struct ClipCase {
  const char* name;
  // srcX may be negative and w may run past the picture's 4 columns; mirror is 0 or 1.
  int x, y, srcX, w, mirror;
  // Expected columns on screen row y (or 0 when the row is off screen): -1 black, else the source column.
  int firstScreenX;
  // One entry per screen column from firstScreenX on.
  std::vector<int> sourceColumns;
};
// gtest prints a parameter through PrintTo, so failures show the case's name rather than its
// bytes.
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class Clipping : public ::testing::TestWithParam<ClipCase> {};

TEST_P(Clipping, DrawsOnlyWhatLiesOnScreenAndInThePicture) {
  // This fixture is not Screen and has no SetUp, so the fresh state is made here.
  FreshGame();
  const ClipCase& c = GetParam();
  const int image = NumberedImage(false);
  DrawImageRect(c.x, c.y, c.srcX, 0, c.w, 1, image, 0, c.mirror);
  // A negative y is checked on row 0.
  const int row = c.y < 0 ? 0 : c.y;
  for (std::size_t i = 0; i < c.sourceColumns.size(); ++i) {
    const int x = c.firstScreenX + static_cast<int>(i);
    const std::uint32_t expected = c.sourceColumns[i] < 0 ? kBlack : Numbered(c.sourceColumns[i], 0);
    EXPECT_EQ(PixelAt(x, row), expected) << "screen x " << x;
  }
}

// Traced: LeftEdge puts source 0 and 1 off screen, so screens 0 and 1 show 2 and 3 and screen 2
// stays black. Mirrored, screens -2..1 take source 3, 2, 1, 0. SourceWiderThanPictureMirrored maps
// screens 50..54 to source 6 down to 2, so only 53 and 54 get real columns. NegativeSource maps 50
// and 51 to columns -2 and -1, which are skipped. FarOffScreen's x plus w exceeds the int range;
// only pixel (0, 5) is checked.
INSTANTIATE_TEST_SUITE_P(
    Screen, Clipping,
    ::testing::Values(ClipCase{"LeftEdge", -2, 5, 0, 4, 0, 0, {2, 3, -1}},
                      ClipCase{"RightEdge", 318, 5, 0, 4, 0, 317, {-1, 0, 1}},
                      ClipCase{"LeftEdgeMirrored", -2, 5, 0, 4, 1, 0, {1, 0, -1}},
                      ClipCase{"SourceWiderThanPicture", 50, 5, 2, 5, 0, 49, {-1, 2, 3, -1, -1, -1}},
                      ClipCase{"SourceWiderThanPictureMirrored", 50, 5, 2, 5, 1, 49, {-1, -1, -1, -1, 3, 2, -1}},
                      ClipCase{"NegativeSource", 50, 5, -2, 4, 0, 50, {-1, -1, 0, 1, -1}},
                      ClipCase{"FarOffScreen", 2000000000, 5, 0, 2000000000, 0, 0, {-1}}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST_F(Screen, BottomAndTopEdgesClip) {
  const int image = NumberedImage(false);
  // At y 239 only source row 0 is on screen; the second row would lie below the bottom.
  DrawImageRect(0, 239, 0, 0, 4, 2, image, 0, 0);
  EXPECT_EQ(PixelAt(0, 239), Numbered(0, 0));
  // At y -1 source row 0 is above the top, so screen row 0 shows source row 1.
  DrawImageRect(0, -1, 0, 0, 4, 2, image, 0, 0);
  EXPECT_EQ(PixelAt(0, 0), Numbered(0, 1));
}

TEST_F(Screen, BadArgumentsDrawNothingAndFail) {
  const int image = SolidImage(8, 8, kWhite, false);
  struct Case {
    int w, h, handle;
  };
  // Zero or negative width, zero height, a negative handle and 999, expected to name no picture,
  // must each return -1.
  for (const Case& c : {Case{0, 8, image}, Case{8, 0, image}, Case{-1, 8, image}, Case{8, 8, -1}, Case{8, 8, 999}}) {
    EXPECT_EQ(DrawImageRect(0, 0, 0, 0, c.w, c.h, c.handle, 1, 0), -1);
    // The white picture must not have reached the screen in any of these cases.
    EXPECT_EQ(PixelAt(0, 0), kBlack);
  }
}

TEST_F(Screen, TransparencyBlendsByStraightAlpha) {
  const int half = SolidImage(1, 1, 0x80FF0000u, true);
  const int clear = SolidImage(1, 1, 0x00FFFFFFu, true);
  const int opaque = SolidImage(1, 1, 0xFF00FF00u, true);
  // An opaque blue base gives each blend a known colour underneath.
  const int base = SolidImage(3, 1, 0xFF0000FFu, false);
  DrawImageRect(0, 0, 0, 0, 3, 1, base, 0, 0);
  DrawImageRect(0, 0, 0, 0, 1, 1, half, 1, 0);
  DrawImageRect(1, 0, 0, 0, 1, 1, clear, 1, 0);
  DrawImageRect(2, 0, 0, 0, 1, 1, opaque, 1, 0);
  // 0x80 of red over blue: (255 * 128 + 127) / 255 = 128 red, (255 * 127 + 127) / 255 = 127 blue.
  EXPECT_EQ(PixelAt(0, 0), 0xFF80007Fu);
  // Alpha 0 leaves the blue base as it was.
  EXPECT_EQ(PixelAt(1, 0), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(2, 0), 0xFF00FF00u);
}

TEST_F(Screen, WithoutTransparencyAlphaIsIgnored) {
  const int half = SolidImage(1, 1, 0x10FF0000u, true);
  DrawImageRect(0, 0, 0, 0, 1, 1, half, 0, 0);
  // With the transparent flag off the RGB is copied and alpha forced to 0xFF, whatever the
  // picture's alpha says.
  EXPECT_EQ(PixelAt(0, 0), 0xFFFF0000u);
}

TEST_F(Screen, APictureWithoutAlphaSkipsBlackWhenTransparent) {
  pictures::Image image;
  image.width = 2;
  image.height = 1;
  image.pixels = {0xFF000000u, 0xFF010203u};
  // hasAlpha is not set here, so the draw treats the picture by its RGB alone.
  const int handle = pictures::Add(image);
  const int base = SolidImage(2, 1, 0xFF445566u, false);
  DrawImageRect(0, 0, 0, 0, 2, 1, base, 0, 0);
  // Transparent: the pure black pixel is skipped and the base shows; 0x010203 is not black, so it
  // is drawn.
  DrawImageRect(0, 0, 0, 0, 2, 1, handle, 1, 0);
  EXPECT_EQ(PixelAt(0, 0), 0xFF445566u);
  EXPECT_EQ(PixelAt(1, 0), 0xFF010203u);
  DrawImageRect(0, 0, 0, 0, 2, 1, handle, 0, 0);
  EXPECT_EQ(PixelAt(0, 0), kBlack) << "black is drawn when not transparent";
}

// Every rule of DrawImageRect, pixel by pixel, on rows long enough for the
// blocked row loops and their leftovers, clipped at either edge, plain and
// mirrored, for each kind of picture the draw tells apart.
struct BlitCase {
  const char* name;
  bool hasAlpha;
  // Makes the source pixel for (col, row), alpha byte included.
  std::uint32_t (*pixel)(int col, int row);
};
void PrintTo(const BlitCase& c, std::ostream* os) { *os << c.name; }

std::uint32_t Colour(int col, int row) {
  // Red 0x40, green the column, blue row + 1, so the RGB is never zero; e.g. Colour(3, 0) =
  // 0x00400301. The alpha byte is left for callers to set.
  return 0x00400000u | static_cast<std::uint32_t>(col) << 8 | static_cast<std::uint32_t>(row + 1);
}

// The reference rule each screen pixel is compared against.
std::uint32_t ExpectedBlit(const BlitCase& c, int transparent, std::uint32_t pixel, std::uint32_t under) {
  if (!transparent) return pixel | 0xFF000000u;
  // Without alpha only the RGB decides: black is skipped even when the alpha bits are not full.
  if (!c.hasAlpha) return (pixel & 0x00FFFFFFu) != 0 ? pixel | 0xFF000000u : under;
  const std::uint32_t alpha = pixel >> 24;
  std::uint32_t out = 0xFF000000u;
  // Shifts 0, 8 and 16 blend blue, green and red; output alpha is always 0xFF. Example: source
  // 0x40 at alpha 0x80 over 0 gives (64 * 128 + 127) / 255 = 32.
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t s = (pixel >> shift) & 0xFF, d = (under >> shift) & 0xFF;
    out |= ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

class BlitRules : public ::testing::TestWithParam<BlitCase> {};

TEST_P(BlitRules, MatchThePixelRuleOnEveryPixel) {
  const BlitCase& c = GetParam();
  // Source columns 2..31 are drawn, and 29..31 lie past the 29-column picture. Source rows start
  // at 1, so screen rows 10, 11, 12 take rows 1, 2 and 3; row 3 does not exist.
  constexpr int kW = 29, kH = 3, kSrcX = 2, kDrawW = 30;  // runs past the picture too
  for (int transparent = 0; transparent <= 1; ++transparent)
    for (int mirror = 0; mirror <= 1; ++mirror)
      for (int x : {-3, 40, 300}) {
        FreshGame();
        std::vector<std::uint32_t> under(320 * 240);
        // The unsigned product wraps modulo 2^32 and >> 8 keeps 24 bits of colour, so neighbouring
        // pixels differ and a stray or missing write shows.
        for (int i = 0; i < 320 * 240; ++i) under[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
        pictures::Image base;
        base.width = 320;
        base.height = 240;
        base.pixels = under;
        // Drawn opaque, the base picture becomes the screen's starting contents.
        DrawImageRect(0, 0, 0, 0, 320, 240, pictures::Add(base), 0, 0);
        pictures::Image image;
        image.width = kW;
        image.height = kH;
        image.hasAlpha = c.hasAlpha;
        for (int row = 0; row < kH; ++row)
          for (int col = 0; col < kW; ++col) image.pixels.push_back(c.pixel(col, row));
        // Kept because the image is moved into pictures::Add below.
        const std::vector<std::uint32_t> source = image.pixels;
        DrawImageRect(x, 10, kSrcX, 1, kDrawW, kH, pictures::Add(std::move(image)), transparent, mirror);
        for (int y = 8; y < 14; ++y)
          for (int sx = 0; sx < 320; ++sx) {
            std::uint32_t expected = under[y * 320 + sx];
            // i is the offset into the drawn span; row is the source row, since the draw starts at
            // source row 1.
            const int i = sx - x, row = y - 10 + 1;
            // Mirrored, i 0 maps to column 31 (past the picture, so unchanged) and i 3 to 28.
            const int col = mirror ? kSrcX + kDrawW - 1 - i : kSrcX + i;
            if (i >= 0 && i < kDrawW && y >= 10 && row < kH && col < kW)
              expected = ExpectedBlit(c, transparent, source[row * kW + col], expected);
            ASSERT_EQ(PixelAt(sx, y), expected)
                << "transparent " << transparent << " mirror " << mirror << " x " << x << " at " << sx << "," << y;
          }
      }
}

// The cases tell apart: a no-alpha picture with and without black pixels, one whose alpha bits are
// not full (ignored), and pictures with alpha that are fully opaque (black then drawn, not
// skipped), either 0 or 255, or in between.
INSTANTIATE_TEST_SUITE_P(
    Screen, BlitRules,
    ::testing::Values(
        BlitCase{"NoAlphaNothingBlack", false, [](int col, int row) { return 0xFF000000u | Colour(col, row); }},
        BlitCase{"NoAlphaSomeBlack", false,
                 [](int col, int row) { return (col + row) % 3 == 0 ? 0xFF000000u : 0xFF000000u | Colour(col, row); }},
        BlitCase{"NoAlphaAlphaBitsNotFull", false, [](int col, int row) { return 0x10000000u | Colour(col, row); }},
        BlitCase{"AlphaAllFullSomeBlack", true,
                 [](int col, int row) { return col % 4 == 0 ? 0xFF000000u : 0xFF000000u | Colour(col, row); }},
        BlitCase{"AlphaOnOrOff", true,
                 [](int col, int row) { return ((col * 7 + row) % 5 < 2 ? 0u : 0xFF000000u) | Colour(col, row); }},
        BlitCase{"AlphaInBetween", true,
                 [](int col, int row) {
                   // Spreads the alpha over varied values so rounding in the blend is exercised.
                   return static_cast<std::uint32_t>((col * 37 + row * 11) % 256) << 24 | Colour(col, row);
                 }}),
    [](const ::testing::TestParamInfo<BlitCase>& info) { return std::string(info.param.name); });

TEST_F(Screen, MakeColorPacksOpaqueRgb) {
  EXPECT_EQ(MakeColor(255, 255, 255), kWhite);
  EXPECT_EQ(MakeColor(1, 2, 3), 0xFF010203u);
  EXPECT_EQ(MakeColor(0, 0, 0), kBlack);
}

// Renders one character's glyph the way the screen must, for comparison.
void ExpectGlyphAt(int x, int y, unsigned code, bool bold, std::uint32_t color) {
  int width = 0;
  const std::uint8_t* glyph = FindGlyph(code, bold, &width);
  ASSERT_NE(glyph, nullptr);
  for (int row = 0; row < 16; ++row)
    for (int col = 0; col < width; ++col) {
      // Each glyph row is width / 8 bytes, leftmost pixel in the top bit; for a 16-wide glyph,
      // column 9 of row 2 is byte 5, mask 0x40.
      const bool set = glyph[row * (width / 8) + col / 8] & (0x80 >> (col % 8));
      // Unset pixels are expected black, so this holds only on a screen black beneath the glyph.
      ASSERT_EQ(PixelAt(x + col, y + row), set ? color : kBlack) << "code " << code << " at " << col << "," << row;
    }
}

TEST_F(Screen, TextDrawsBoldGlyphsAtFixedPitch) {
  // "A月B": half width, full width, half width.
  DrawTextAt(10, 30,
             "A\x8c\x8e"
             "B",
             0xFF00FF00u);
  // 'A' is 8 pixels wide, so the two-byte character starts at 18; it is 16 wide, so 'B' starts at
  // 34.
  ExpectGlyphAt(10, 30, 'A', true, 0xFF00FF00u);
  ExpectGlyphAt(18, 30, 0x8C8E, true, 0xFF00FF00u);
  ExpectGlyphAt(34, 30, 'B', true, 0xFF00FF00u);
}

struct TextClipCase {
  const char* name;
  int x, y;
  const char* text;
};
void PrintTo(const TextClipCase& c, std::ostream* os) { *os << c.name; }

class TextClipping : public ::testing::TestWithParam<TextClipCase> {};

// Every pixel of the screen: the glyphs' pixels that lie on it and nothing
// else, so a glyph running past the right edge would show at the left of the
// next row, and one below the bottom would write past the screen.
TEST_P(TextClipping, DrawsOnlyTheGlyphPixelsOnScreen) {
  FreshGame();
  const TextClipCase& c = GetParam();
  std::vector<bool> lit(320 * 240, false);
  // Text partly off screen still returns 0.
  ASSERT_EQ(DrawTextAt(c.x, c.y, c.text, kWhite), 0);
  int penX = c.x;
  for (const char* cursor = c.text; *cursor != 0;) {
    unsigned code = 0;
    // NextCp932Char returns the bytes consumed and sets the code, so the pen replays the same
    // characters as the draw.
    cursor += NextCp932Char(cursor, &code);
    int width = 0;
    const std::uint8_t* glyph = FindGlyph(code, true, &width);
    ASSERT_NE(glyph, nullptr);
    for (int row = 0; row < 16; ++row)
      for (int col = 0; col < width; ++col) {
        const int x = penX + col, y = c.y + row;
        const bool set = glyph[row * (width / 8) + col / 8] & (0x80 >> (col % 8));
        // Pixels off any edge are dropped, neither wrapped nor written past the buffer.
        if (set && x >= 0 && x < 320 && y >= 0 && y < 240) lit[y * 320 + x] = true;
      }
    // Fixed pitch: the pen moves by the glyph's width with no spacing.
    penX += width;
  }
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(PixelAt(x, y), lit[y * 320 + x] ? kWhite : kBlack) << x << "," << y;
}

// PastTheRightEdgeOnly starts 12 pixels from the edge, BelowTheBottomOnly 8 rows from the bottom,
// and the full-width case loses its left 4 columns and top 8 rows.
INSTANTIATE_TEST_SUITE_P(Screen, TextClipping,
                         ::testing::Values(TextClipCase{"PastTheRightEdgeOnly", 308, 100, "WWW"},
                                           TextClipCase{"BelowTheBottomOnly", 100, 232, "WW"},
                                           TextClipCase{"PastTheRightEdgeAndTheBottom", 314, 230, "WW"},
                                           TextClipCase{"FullWidthPastTheLeftEdgeAndTheTop", -4, -8, "\x8c\x8e"}),
                         [](const ::testing::TestParamInfo<TextClipCase>& info) {
                           return std::string(info.param.name);
                         });

// Null text returns -1.
TEST_F(Screen, TextRejectsNull) { EXPECT_EQ(DrawTextAt(0, 0, nullptr, kWhite), -1); }

TEST_F(Screen, DebugTextIsRegularWhiteWithABlackEdgeOverThePicture) {
  const int grey = SolidImage(320, 240, 0xFF808080u, false);
  DrawImageRect(0, 0, 0, 0, 320, 240, grey, 0, 0);
  DebugPrint("I");
  // The pixels are read only after debug_layer::Draw(); DebugPrint alone is not checked on screen.
  debug_layer::Draw();
  int width = 0;
  const std::uint8_t* glyph = FindGlyph('I', false, &width);
  // Rows and columns from -1 cover the glyph's surrounding ring, where the black edge lies.
  for (int row = -1; row <= 16; ++row)
    for (int col = -1; col <= 8; ++col) {
      if (row < 0 || col < 0) continue;  // off screen
      // glyph[r] as one byte per row assumes an 8-wide glyph; anything outside the 8x16 cell
      // counts as unset.
      auto set = [&](int c, int r) { return c >= 0 && c < 8 && r >= 0 && r < 16 && (glyph[r] & (0x80 >> c)); };
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) edge = edge || set(col - dx, row - dy);
      // Set pixels win, then pixels next to a set one turn black, and the rest keep the grey
      // picture.
      const std::uint32_t expected = set(col, row) ? kWhite : (edge ? kBlack : 0xFF808080u);
      ASSERT_EQ(PixelAt(col, row), expected) << col << "," << row;
    }
}

// The debug layer over grey, every pixel: white where a glyph is set, black
// within one pixel of one (all eight neighbours), grey elsewhere; half and full
// width glyphs, at the screen's edges and off them.
struct DebugLayerCase {
  const char* name;
  std::string text;
};
void PrintTo(const DebugLayerCase& c, std::ostream* os) { *os << c.name; }

class DebugLayerEdges : public ::testing::TestWithParam<DebugLayerCase> {};

TEST_P(DebugLayerEdges, AreTheGlyphsSpreadByOnePixel) {
  FreshGame();
  const DebugLayerCase& c = GetParam();
  const int grey = SolidImage(320, 240, 0xFF808080u, false);
  DrawImageRect(0, 0, 0, 0, 320, 240, grey, 0, 0);
  // Passed through "%s" so the text is never read as a format.
  DebugPrint("%s", c.text.c_str());
  debug_layer::Draw();
  std::vector<bool> lit(320 * 240, false);
  int penX = 0, penY = 0;
  for (const char* cursor = c.text.c_str(); *cursor != 0;) {
    unsigned code = 0;
    cursor += NextCp932Char(cursor, &code);
    if (code == '\n') {
      penX = 0;
      penY += 16;
      continue;
    }
    int width = 0;
    const std::uint8_t* glyph = FindGlyph(code, false, &width);
    ASSERT_NE(glyph, nullptr);
    // A glyph that would cross x 320 moves to the next line unless it already starts one: after 39
    // 'M' the pen is at 312, and a 16-wide glyph would end at 328.
    if (penX > 0 && penX + width > 320) {
      penX = 0;
      penY += 16;
    }
    for (int row = 0; row < 16; ++row)
      for (int col = 0; col < width; ++col) {
        const int x = penX + col, y = penY + row;
        // Pixels below the bottom are dropped.
        if ((glyph[row * (width / 8) + col / 8] & (0x80 >> (col % 8))) && x < 320 && y < 240) lit[y * 320 + x] = true;
      }
    penX += width;
  }
  auto at = [&](int x, int y) { return x >= 0 && x < 320 && y >= 0 && y < 240 && lit[y * 320 + x]; };
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) edge = edge || at(x + dx, y + dy);
      ASSERT_EQ(PixelAt(x, y), at(x, y) ? kWhite : (edge ? kBlack : 0xFF808080u)) << x << "," << y;
    }
}

// 14 newlines put the last case's pen at y 224, the last full 16-row line, so its glyph's edge
// falls against the bottom and right of the screen.
INSTANTIATE_TEST_SUITE_P(
    Screen, DebugLayerEdges,
    ::testing::Values(DebugLayerCase{"AtTheTopLeft", "W\x8c\x8e#"}, DebugLayerCase{"OnTheSecondLine", "\nA\x8c\x8e@B"},
                      DebugLayerCase{"FullWidthWrappedAtTheRightEdge", std::string(39, 'M') + "\x8c\x8e"},
                      DebugLayerCase{"AtTheBottomRightCorner",
                                     std::string(14, '\n') + std::string(38, ' ') + "\x88\xa4"}),
    [](const ::testing::TestParamInfo<DebugLayerCase>& info) { return std::string(info.param.name); });

TEST_F(Screen, DebugTextWrapsAtTheRightEdgeAndOnNewlines) {
  // 41 half-width characters: 40 fit in 320 pixels, the 41st starts the second line.
  DebugPrint("%s", std::string(40, 'M').c_str());
  // Appended to the first call's text; the newline after 'W' moves 'I' to y 32.
  DebugPrint("W\nI");
  debug_layer::Draw();
  ExpectGlyphAt(0, 16, 'W', false, kWhite);
  ExpectGlyphAt(0, 32, 'I', false, kWhite);
}

TEST_F(Screen, DebugPrintFormatsAppendsAndIsBounded) {
  DebugPrint("TIME : %d.%d", 89, 59);
  // A second call appends rather than replaces.
  DebugPrint("!");
  EXPECT_STREQ(debug_layer::Text(), "TIME : 89.59!");
  DebugClear();
  EXPECT_STREQ(debug_layer::Text(), "");
  const std::string big(5000, 'x');
  DebugPrint("%s", big.c_str());
  // One call keeps 2048 characters of the 5000.
  EXPECT_EQ(std::string(debug_layer::Text()).size(), 2048u);
  for (int i = 0; i < 100; ++i) DebugPrint("%s", big.c_str());
  // The total text stays within 65536 characters however many calls append.
  EXPECT_LE(std::string(debug_layer::Text()).size(), 65536u);
}

// A full layer over grey shows 15 lines of 40 and stops there: a 16th line,
// laid out below the bottom, would put the edge of a '^' (its top row is set)
// on the last row of the screen.
TEST_F(Screen, AFullDebugLayerShowsTheLinesThatFitAndNoMore) {
  const int grey = SolidImage(320, 240, 0xFF808080u, false);
  DrawImageRect(0, 0, 0, 0, 320, 240, grey, 0, 0);
  const std::string big(5000, '^');
  // 40 calls of 2048 characters come to 81920, so the text reaches its 65536 cap.
  for (int i = 0; i < 40; ++i) DebugPrint("%s", big.c_str());
  ASSERT_EQ(std::string(debug_layer::Text()).size(), 65536u);
  debug_layer::Draw();
  int width = 0;
  const std::uint8_t* glyph = FindGlyph('^', false, &width);
  ASSERT_EQ(width, 8);
  auto set = [&](int x, int y) {
    // Every cell holds '^', so a pixel's bit repeats every 8 columns and 16 rows; nothing is set
    // at y 240 or below, so a 16th line must leave no edge on row 239.
    return x >= 0 && x < 320 && y >= 0 && y < 240 && (glyph[y % 16] & (0x80 >> (x % 8)));
  };
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) edge = edge || set(x - dx, y - dy);
      const std::uint32_t expected = set(x, y) ? kWhite : (edge ? kBlack : 0xFF808080u);
      ASSERT_EQ(PixelAt(x, y), expected) << x << "," << y;
    }
}

TEST(RandomUpTo, TakesTheHigh32BitsOfTheScaledOutput) {
  FreshGame(1234);
  // The same seed as FreshGame(1234), so this generator yields the values RandomUpTo draws on.
  std::mt19937 generator(1234);
  for (int n : {0, 1, 3, 10, 1000, 2147483647}) {
    const std::uint64_t u = generator();
    // u is below 2^32 and n + 1 at most 2^31, so the product fits 64 bits; its top 32 bits range
    // over 0..n. For n = 2147483647 this is u >> 1.
    EXPECT_EQ(RandomUpTo(n), static_cast<int>((u * (static_cast<std::uint64_t>(n) + 1)) >> 32)) << n;
  }
  // A negative bound returns -1.
  EXPECT_EQ(RandomUpTo(-1), -1);
}

}  // namespace
