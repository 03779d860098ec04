#!/usr/bin/env python3
"""Draws the desktop icons from the program's own icon resource: the
character art kIcon, the letter-to-colour table colourOf and the palette
kPalette of editor/resources/image_resources.cpp, so the desktop shows the
picture the main window shows.

Writes OUT_DIR/tarnix.svg and OUT_DIR/SIZExSIZE/tarnix.png for each size
(whole multiples of the 16 x 16 art, nearest neighbour, no blurring).

Usage: make_icons.py IMAGE_RESOURCES_CPP OUT_DIR SIZE..."""

import os
import re
import struct
import sys
import zlib


def fail(text):
    print("make_icons: " + text, file=sys.stderr)
    sys.exit(1)


def read_resource(path):
    source = open(path, encoding="utf-8").read()
    palette_text = re.search(r"kPalette\[16\]\s*=\s*\{(.*?)\};", source, re.S)
    art_text = re.search(r"const Art kIcon\s*=\s*\{(.*?)\};", source, re.S)
    colour_text = re.search(r"uint8_t colourOf\(char c\)(.*?)\n\}", source, re.S)
    if not (palette_text and art_text and colour_text):
        fail("the icon, its colours or the palette were not found in " + path)
    palette = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{6})", palette_text.group(1))]
    rows = re.findall(r'"([^"]*)"', art_text.group(1))
    letters = {c: int(n) for c, n in re.findall(r"case '(.)': return (\d+);", colour_text.group(1))}
    default = re.search(r"default: return (\d+);", colour_text.group(1))
    if len(palette) != 16 or len(rows) != 16 or any(len(r) != 16 for r in rows) or not default:
        fail("the icon art is not 16 rows of 16 characters over a 16-colour palette")
    return [[palette[letters.get(c, int(default.group(1)))] for c in row] for row in rows]


def write_png(path, pixels, scale):
    side = len(pixels) * scale
    raw = bytearray()
    for row in pixels:
        line = bytearray([0])
        for colour in row:
            line += bytes(((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF)) * scale
        raw += bytes(line) * scale

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(chunk(b"IEND", b""))


def write_svg(path, pixels):
    side = len(pixels)
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
             'shape-rendering="crispEdges">' % (side * 8, side * 8, side, side)]
    for y, row in enumerate(pixels):
        x = 0
        while x < side:
            run = 1
            while x + run < side and row[x + run] == row[x]:
                run += 1
            parts.append('<rect x="%d" y="%d" width="%d" height="1" fill="#%06x"/>' % (x, y, run, row[x]))
            x += run
    parts.append("</svg>\n")
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(parts))


def main():
    if len(sys.argv) < 4:
        fail(__doc__)
    pixels = read_resource(sys.argv[1])
    out_dir = sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    write_svg(os.path.join(out_dir, "tarnix.svg"), pixels)
    for text in sys.argv[3:]:
        size = int(text)
        if size % len(pixels) != 0:
            fail("size %d is no whole multiple of the art" % size)
        folder = os.path.join(out_dir, "%dx%d" % (size, size))
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, "tarnix.png"), pixels, size // len(pixels))


if __name__ == "__main__":
    main()
