// The built-in 16-pixel face: shinonome gothic, half-width 8x16 (JIS X 0201) and
// full-width 16x16 (JIS X 0208), bold for DrawTextAt and regular for the debug
// text layer. The regular glyphs are constant tables compiled into the program;
// the bold ones are made from them once, on the first bold lookup (about 222 KB
// the program need not carry). Every bold glyph leaves the last column of its
// cell empty: neighbouring letters in a text never touch.
#pragma once

#include <cstdint>

// Decodes the CP932 character at text (non-null, NUL-terminated). Returns the number of bytes it takes
// (1, or 2 for a lead byte 0x81-0x9F/0xE0-0xFC followed by a trail byte 0x40-0x7E/0x80-0xFC; a lead byte with a
// bad or missing (NUL) trail takes 1 byte), 0 at the terminating NUL. *code is the byte, or lead<<8|trail.
// Called by the text drawing of the screen and the debug layer, once per character.
int NextCp932Char(const char* text, unsigned* code);

// Glyph of a CP932 character: 16 rows, each 1 byte (width 8) or 2 bytes big-endian (width 16), most significant bit
// leftmost. *width is always set: 8 for single-byte codes, 16 for double-byte codes. Returns nullptr when the font has
// no glyph (the caller then leaves a blank cell of that width). bold: weight 600 (DrawTextAt), the regular face made
// one pixel bolder; otherwise weight 400 (debug layer). Single bytes drawn: 0x20-0x7E (0x5C is the yen sign, 0x7E the
// overline, as in JIS X 0201) and 0xA1-0xDF; double bytes: the JIS X 0208 characters, not the NEC or IBM extensions.
const std::uint8_t* FindGlyph(unsigned code, bool bold, int* width);

// Makes every bold glyph from its regular one again (FindGlyph makes each itself the first time it is asked for).
// Called only by the frame benchmark, which times it; not while another thread looks glyphs up.
void MakeBoldGlyphs();
