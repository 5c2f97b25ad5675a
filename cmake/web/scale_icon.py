#!/usr/bin/python3
"""Enlarges an icon by a whole factor, each pixel a sharp square (Pillow's
nearest neighbour), for the site's web app manifest.

    scale_icon.py SOURCE.png FACTOR OUT.png"""
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit("scale_icon.py needs Pillow: scripts/install-deps.sh web installs python3-pil")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, factor, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with Image.open(source) as icon:
        icon = icon.convert("RGBA")
        icon.resize((icon.width * factor, icon.height * factor), Image.Resampling.NEAREST).save(out, optimize=True)


if __name__ == "__main__":
    main()
