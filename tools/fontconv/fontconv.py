#!/usr/bin/python3
"""Builds platform/font_glyphs.inc from Debian's shinonome 16-pixel fonts.

The game's text face is shinonome gothic: the 8x16 JIS X 0201 font (ASCII with
the yen sign at 0x5C and the overline at 0x7E, plus half-width katakana) and
the 16x16 JIS X 0208 font, each in medium and bold. pcf2bdf turns the PCF files
into BDF, which is plain text and easy to read here.

Bitmaps go out as base64 (three glyphs to a line) so the source stays near
600 KB; font.cpp decodes them once into static tables.

Usage: python3 tools/fontconv/fontconv.py [--fonts DIR] [--output FILE]
"""
import argparse
import base64
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# (table name, PCF file, CHARSET_REGISTRY, WEIGHT_NAME, cell width)
SOURCES = [
    ("kHalfRegular", "shnm8x16r.pcf.gz", "JISX0201.1976", "Medium", 8),
    ("kHalfBold", "shnm8x16rb.pcf.gz", "JISX0201.1976", "Bold", 8),
    ("kFullRegular", "shnmk16.pcf.gz", "JISX0208.1983", "Medium", 16),
    ("kFullBold", "shnmk16b.pcf.gz", "JISX0208.1983", "Bold", 16),
]
CELL_HEIGHT = 16

# CP932 single bytes that draw a glyph: printable ASCII, then half-width katakana.
HALF_CODES = list(range(0x20, 0x7F)) + list(range(0xA1, 0xE0))


def fail(message):
    sys.exit("fontconv: " + message)


def read_bdf(path):
    """Returns (properties, {encoding: bytes}) of a PCF file, via pcf2bdf."""
    try:
        text = subprocess.run(["pcf2bdf", path], check=True, capture_output=True).stdout
    except FileNotFoundError:
        fail("pcf2bdf not found (apt-get install pcf2bdf)")
    except subprocess.CalledProcessError as error:
        fail("pcf2bdf failed on %s: %s" % (path, error.stderr.decode(errors="replace").strip()))
    properties, glyphs = {}, {}
    encoding = bbx = rows = None
    for line in text.decode("ascii").splitlines():
        key, _, value = line.partition(" ")
        if rows is not None:
            if key == "ENDCHAR":
                glyphs[encoding] = (bbx, rows)
                rows = None
            else:
                rows.append(bytes.fromhex(key))
        elif key == "ENCODING":
            encoding = int(value)
        elif key == "BBX":
            bbx = tuple(int(v) for v in value.split())
        elif key == "BITMAP":
            rows = []
        elif key in ("CHARSET_REGISTRY", "WEIGHT_NAME", "FONT_ASCENT", "FONT_DESCENT", "CHARS"):
            properties[key] = value.strip('"')
    return properties, glyphs


def load(path, registry, weight, width):
    properties, glyphs = read_bdf(path)
    if properties.get("CHARSET_REGISTRY") != registry or properties.get("WEIGHT_NAME") != weight:
        fail("%s is %s %s, expected %s %s" % (path, properties.get("CHARSET_REGISTRY"),
                                             properties.get("WEIGHT_NAME"), registry, weight))
    if int(properties["CHARS"]) != len(glyphs):
        fail("%s: CHARS %s but %d glyphs read" % (path, properties["CHARS"], len(glyphs)))
    # Shinonome draws every glyph over the whole cell; anything else would need placing.
    cell = (width, CELL_HEIGHT, 0, -int(properties["FONT_DESCENT"]))
    cells = {}
    for code, (bbx, rows) in glyphs.items():
        if bbx != cell or len(rows) != CELL_HEIGHT or any(len(r) != width // 8 for r in rows):
            fail("%s: glyph 0x%X has BBX %s, expected %s" % (path, code, bbx, cell))
        cells[code] = b"".join(rows)
    return cells


def jis_to_cp932(jis):
    row, cell = (jis >> 8) - 0x20, (jis & 0xFF) - 0x20
    lead = (row + 1) // 2 + (0x80 if row <= 62 else 0xC0)
    if row % 2:
        trail = cell + (0x3F if cell <= 63 else 0x40)
    else:
        trail = cell + 0x9E
    return lead << 8 | trail


def base64_lines(data, bytes_per_line):
    return ['    "%s"' % base64.b64encode(data[i:i + bytes_per_line]).decode("ascii")
            for i in range(0, len(data), bytes_per_line)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts", default="/usr/share/fonts/X11/misc")
    parser.add_argument("--output", default=os.path.join(ROOT, "platform", "font_glyphs.inc"))
    args = parser.parse_args()

    tables = {}
    for name, filename, registry, weight, width in SOURCES:
        tables[name] = load(os.path.join(args.fonts, filename), registry, weight, width)

    for name in ("kHalfRegular", "kHalfBold"):
        missing = [c for c in HALF_CODES if c not in tables[name]]
        if missing:
            fail("%s lacks single-byte codes %s" % (name, " ".join("0x%02X" % c for c in missing)))
    # Rows 1-84 are JIS X 0208; both weights must cover the same characters so one code list serves both.
    full_codes = sorted(c for c in tables["kFullRegular"] if 0x21 <= c >> 8 <= 0x74 and 0x21 <= c & 0xFF <= 0x7E)
    if len(full_codes) != len(tables["kFullRegular"]) or sorted(tables["kFullBold"]) != full_codes:
        fail("full-width fonts hold codes outside JIS X 0208 rows 1-84, or the weights differ")
    cp932_codes = [jis_to_cp932(c) for c in full_codes]
    if cp932_codes != sorted(cp932_codes):
        fail("CP932 codes out of JIS order")  # font.cpp searches them

    out = [
        "// Generated by tools/fontconv/fontconv.py from the shinonome 16-pixel fonts"
        " (public domain, see platform/FONT-LICENSE.md). Do not edit.",
        "// Included only by platform/font.cpp.",
        "",
        "constexpr int kHalfGlyphCount = %d;  // 0x20-0x7E, then 0xA1-0xDF" % len(HALF_CODES),
        "constexpr int kFullGlyphCount = %d;  // JIS X 0208 characters the font draws" % len(full_codes),
        "",
        "// CP932 codes of the full-width glyphs, ascending; entry i is glyph i of kFullRegular and kFullBold.",
        "constexpr std::uint16_t kFullCodes[kFullGlyphCount] = {",
    ]
    for i in range(0, len(cp932_codes), 12):
        out.append("    " + " ".join("0x%04X," % c for c in cp932_codes[i:i + 12]))
    out.append("};")
    for name, filename, _, _, width in SOURCES:
        codes = HALF_CODES if width == 8 else full_codes
        data = b"".join(tables[name][c] for c in codes)
        out += ["", "// %s, %d bytes a glyph, base64." % (filename, width * 2),
                "constexpr char %s[] =" % name]
        out += base64_lines(data, width * 2 * 3)
        out[-1] += ";"
    with open(args.output, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out) + "\n")
    print("fontconv: wrote %s: %d half-width and %d full-width glyphs per weight, %d bytes"
          % (os.path.relpath(args.output), len(HALF_CODES), len(full_codes), os.path.getsize(args.output)))


if __name__ == "__main__":
    main()
