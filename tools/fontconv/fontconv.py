#!/usr/bin/python3
"""Builds platform/shared/font_glyphs.inc from Debian's shinonome 16-pixel fonts.

The game's text face is shinonome gothic: the 8x16 JIS X 0201 font (ASCII with
the yen sign at 0x5C and the overline at 0x7E, plus half-width katakana) and
the 16x16 JIS X 0208 font. pcf2bdf turns the PCF files into BDF, which is plain
text and easy to read here.

The bold face (the game's texts) is made from the medium one, so that every
bold glyph leaves the last column of its cell empty and neighbouring letters
never touch; shinonome's own bold fills whole cells. Only the medium glyphs go
out, as constexpr byte arrays, one glyph a line: platform/shared/font.cpp makes
the bold ones with the same rules as embolden() here, and the FNV-1a hash of
the bold glyphs made here pins its result to this script's, bit for bit.

Usage: python3 tools/fontconv/fontconv.py [--fonts DIR] [--output FILE]
"""
import argparse
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# (table name, PCF file, CHARSET_REGISTRY, WEIGHT_NAME, cell width)
SOURCES = [
    ("kHalfRegular", "shnm8x16r.pcf.gz", "JISX0201.1976", "Medium", 8),
    ("kFullRegular", "shnmk16.pcf.gz", "JISX0208.1983", "Medium", 16),
]
BOLD = {"kHalfBold": "kHalfRegular", "kFullBold": "kFullRegular"}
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


def row_values(glyph, width):
    step = width // 8
    return [int.from_bytes(glyph[i:i + step], "big") for i in range(0, len(glyph), step)]


def embolden_row(bits, width):
    """One row one pixel bolder: each run of ink grows a pixel to the right, or
    else to the left, but never into the cell's last column and never so far
    that it meets another run, so every gap (and every counter) stays open. A
    run against the last column can only grow left, so it goes first: the
    right stroke of an M or an H gets the pixel rather than a middle one."""
    last = width - 1
    ink = [bool(bits >> (last - c) & 1) for c in range(width)]
    runs, c = [], 0
    while c < width:
        if ink[c]:
            start = c
            while c < last and ink[c + 1]:
                c += 1
            runs.append((start, c))
        c += 1
    runs.sort(key=lambda run: run[1] < last - 1)  # stable: the rest stay left to right
    out = ink[:]
    for start, end in runs:
        right, left = end + 1, start - 1
        if right < last and not out[right + 1]:
            out[right] = True
        elif left >= 0 and not out[left] and not (left > 0 and out[left - 1]):
            out[left] = True
    return sum(1 << (last - c) for c in range(width) if out[c])


def embolden(glyph, width):
    """The bold form of a medium glyph. A glyph inked in its last column moves a
    column left when its first column is free; one inked in both folds its last
    column into the one before. Then every row is emboldened."""
    rows = row_values(glyph, width)
    full = (1 << width) - 1
    if any(r & 1 for r in rows):
        if not any(r >> (width - 1) for r in rows):
            rows = [r << 1 & full for r in rows]
        else:
            rows = [(r | (r & 1) << 1) & ~1 for r in rows]
    return b"".join(embolden_row(r, width).to_bytes(width // 8, "big") for r in rows)


def fnv1a64(data):
    value = 0xCBF29CE484222325
    for byte in data:
        value = (value ^ byte) * 0x100000001B3 & 0xFFFFFFFFFFFFFFFF
    return value


def glyph_lines(table, codes, width, label):
    return ["    %s  // %s" % ("".join("0x%02X," % b for b in table[c]), label(c)) for c in codes]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts", default="/usr/share/fonts/X11/misc")
    parser.add_argument("--output", default=os.path.join(ROOT, "platform", "shared", "font_glyphs.inc"))
    args = parser.parse_args()

    tables = {}
    for name, filename, registry, weight, width in SOURCES:
        tables[name] = load(os.path.join(args.fonts, filename), registry, weight, width)

    missing = [c for c in HALF_CODES if c not in tables["kHalfRegular"]]
    if missing:
        fail("kHalfRegular lacks single-byte codes %s" % " ".join("0x%02X" % c for c in missing))
    # Rows 1-84 are JIS X 0208.
    full_codes = sorted(c for c in tables["kFullRegular"] if 0x21 <= c >> 8 <= 0x74 and 0x21 <= c & 0xFF <= 0x7E)
    if len(full_codes) != len(tables["kFullRegular"]):
        fail("the full-width font holds codes outside JIS X 0208 rows 1-84")
    for bold, regular in BOLD.items():
        width = 8 if regular.startswith("kHalf") else 16
        tables[bold] = {c: embolden(g, width) for c, g in tables[regular].items()}
    cp932_codes = [jis_to_cp932(c) for c in full_codes]
    if cp932_codes != sorted(cp932_codes):
        fail("CP932 codes out of JIS order")  # font.cpp searches them

    out = [
        "// Generated by tools/fontconv/fontconv.py from the shinonome 16-pixel fonts"
        " (public domain, see platform/shared/FONT-LICENSE.md). Do not edit.",
        "// Included by platform/shared/font.cpp, and by tests/font_test.cpp for kBoldGlyphsHash.",
        "",
        "constexpr int kHalfGlyphCount = %d;  // 0x20-0x7E, then 0xA1-0xDF" % len(HALF_CODES),
        "constexpr int kFullGlyphCount = %d;  // JIS X 0208 characters the font draws" % len(full_codes),
        "",
        "// CP932 codes of the full-width glyphs, ascending; entry i is glyph i of kFullRegular (and of the bold table).",
        "constexpr std::uint16_t kFullCodes[kFullGlyphCount] = {",
    ]
    for i in range(0, len(cp932_codes), 12):
        out.append("    " + " ".join("0x%04X," % c for c in cp932_codes[i:i + 12]))
    out.append("};")
    bold = b"".join([tables["kHalfBold"][c] for c in HALF_CODES] + [tables["kFullBold"][c] for c in full_codes])
    out += ["",
            "// 64-bit FNV-1a of the bold glyphs as fontconv.py's embolden() makes them from these regular ones, in glyph",
            "// order, half-width then full-width (%d bytes); font.cpp makes the same ones at run time." % len(bold),
            "constexpr std::uint64_t kBoldGlyphsHash = 0x%016XULL;" % fnv1a64(bold)]
    half_label = lambda c: "0x%02X" % c
    full_label = lambda c: "0x%04X" % jis_to_cp932(c)
    for name, source, width in (("kHalfRegular", "shnm8x16r.pcf.gz", 8), ("kFullRegular", "shnmk16.pcf.gz", 16)):
        half = width == 8
        out += ["", "// %s: 16 rows of %d byte%s a glyph, most significant bit leftmost." % (
                    source, width // 8, "" if half else "s, big-endian"),
                "constexpr std::uint8_t %s[%s * %d] = {" % (name, "kHalfGlyphCount" if half else "kFullGlyphCount",
                                                           width * 2)]
        out += glyph_lines(tables[name], HALF_CODES if half else full_codes, width, half_label if half else full_label)
        out.append("};")
    with open(args.output, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out) + "\n")
    print("fontconv: wrote %s: %d half-width and %d full-width glyphs, %d bytes"
          % (os.path.relpath(args.output), len(HALF_CODES), len(full_codes), os.path.getsize(args.output)))


if __name__ == "__main__":
    main()
