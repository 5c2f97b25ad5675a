// Text on the software screen: DrawTextAt in the bold face, and the debug text
// layer in the regular face with a black edge so it reads over any picture.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/shared/call_trace.h"
#include "platform/shared/debug_layer.h"
#include "platform/shared/font.h"
#include "platform/shared/screen.h"

namespace {

constexpr int kLineHeight = 16;
constexpr std::size_t kDebugPrintLimit = 2048;   // bytes one DebugPrint may add
constexpr std::size_t kDebugLayerLimit = 65536;  // the layer never grows past this

std::string g_debugText;

// One row of a glyph as bits: column c of the cell is bit (width - 1 - c).
std::uint32_t GlyphRow(const std::uint8_t* glyph, int row, int width) {
  if (width == 16) return static_cast<std::uint32_t>(glyph[2 * row]) << 8 | glyph[2 * row + 1];
  return glyph[row];
}

// Lights column left + j of screen row y for each bit (span - 1 - j) set in
// bits, j below span. The row is clipped to the screen once, not per pixel.
void DrawBitRow(int left, int y, std::uint32_t bits, int span, std::uint32_t color) {
  if (bits == 0 || y < 0 || y >= screen::Height()) return;
  const int width = screen::Width();
  const int first = std::max(0, -left);
  const int last = std::min(span, width - left);
  std::uint32_t* row = screen::Pixels() + static_cast<std::ptrdiff_t>(y) * width;
  for (int j = first; j < last; ++j)
    if ((bits >> (span - 1 - j)) & 1u) row[left + j] = color;
}

void DrawGlyph(int x, int y, const std::uint8_t* glyph, int width, std::uint32_t color) {
  for (int row = 0; row < kLineHeight; ++row) DrawBitRow(x, y + row, GlyphRow(glyph, row, width), width, color);
}

// The glyph spread by one pixel every way: the union of its eight neighbours'
// copies, drawn once (the glyph's own pixels are drawn over later anyway).
void DrawGlyphEdge(int x, int y, const std::uint8_t* glyph, int width, std::uint32_t color) {
  for (int row = -1; row <= kLineHeight; ++row) {
    std::uint32_t spread = 0;
    for (int from = std::max(row - 1, 0); from <= std::min(row + 1, kLineHeight - 1); ++from) {
      const std::uint32_t bits = GlyphRow(glyph, from, width) << 1;  // a column of room on each side
      spread |= bits | bits << 1 | bits >> 1;
    }
    DrawBitRow(x - 1, y + row, spread, width + 2, color);
  }
}

// Walks the debug text as it is laid out: lines 16 pixels apart from (0, 0),
// a new line at '\n' and wherever the next character would cross the right edge.
template <typename Visit>
void LayOutDebugText(Visit visit) {
  int x = 0;
  int y = 0;
  const char* cursor = g_debugText.c_str();
  unsigned code = 0;
  while (int length = NextCp932Char(cursor, &code)) {
    cursor += length;
    if (code == '\n') {
      x = 0;
      y += kLineHeight;
      continue;
    }
    int width = 0;
    const std::uint8_t* glyph = FindGlyph(code, false, &width);
    if (x > 0 && x + width > screen::Width()) {
      x = 0;
      y += kLineHeight;
    }
    if (y >= screen::Height()) return;
    if (glyph != nullptr) visit(x, y, glyph, width);
    x += width;
  }
}

}  // namespace

int DrawTextAt(int x, int y, const char* text, std::uint32_t color) {
  if (text == nullptr) return -1;
  call_trace::Write("DrawTextAt(%d,%d,\"%s\",0x%08X)", x, y, text, color);
  unsigned code = 0;
  while (int length = NextCp932Char(text, &code)) {
    text += length;
    int width = 0;
    const std::uint8_t* glyph = FindGlyph(code, true, &width);
    if (glyph != nullptr) DrawGlyph(x, y, glyph, width, color);
    x += width;
  }
  return 0;
}

int DebugPrint(const char* format, ...) {
  if (format == nullptr) return -1;
  char text[kDebugPrintLimit + 1];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length < 0) return -1;
  call_trace::Write("DebugPrint(\"%s\")", text);
  const std::size_t room = kDebugLayerLimit - g_debugText.size();
  g_debugText.append(text, std::min<std::size_t>(room, std::min<std::size_t>(length, kDebugPrintLimit)));
  return 0;
}

int DebugClear() {
  call_trace::Write("DebugClear()");
  g_debugText.clear();
  return 0;
}

namespace debug_layer {

const char* Text() { return g_debugText.c_str(); }

void Draw() {
  if (g_debugText.empty()) return;
  // All edges first, so no edge covers a neighbour's white.
  LayOutDebugText(
      [](int x, int y, const std::uint8_t* glyph, int width) { DrawGlyphEdge(x, y, glyph, width, 0xFF000000u); });
  LayOutDebugText(
      [](int x, int y, const std::uint8_t* glyph, int width) { DrawGlyph(x, y, glyph, width, 0xFFFFFFFFu); });
}

}  // namespace debug_layer
