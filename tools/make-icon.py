#!/usr/bin/env python3
"""Draws the kordex icon and writes it as a Windows .ico file.

The icon is a navy tile with a yellow "T" whose crossbar is a white double-headed
arrow: the two ways a switch can go. One file holds two images, 32 x 32 and 16 x 16,
each a 4-bit (16-colour) bitmap with the standard VGA palette and a 1-bit AND mask,
the classic icon format every Windows version and Qt's ICO reader understand.

Usage:
    tools/make-icon.py [OUTPUT]      write the icon (default: assets/kordex.ico)
    tools/make-icon.py --check       exit 1 if assets/kordex.ico differs from what
                                     this script draws
    tools/make-icon.py --preview     print both images as text
Python 3 standard library only.
"""

import struct
import sys
from pathlib import Path

# The 16 colours of the VGA palette in the order Windows uses for 4-bit bitmaps.
PALETTE = [
    (0x00, 0x00, 0x00),  # 0 black
    (0x80, 0x00, 0x00),  # 1 dark red
    (0x00, 0x80, 0x00),  # 2 dark green
    (0x80, 0x80, 0x00),  # 3 olive
    (0x00, 0x00, 0x80),  # 4 navy
    (0x80, 0x00, 0x80),  # 5 purple
    (0x00, 0x80, 0x80),  # 6 teal
    (0xC0, 0xC0, 0xC0),  # 7 light grey
    (0x80, 0x80, 0x80),  # 8 dark grey
    (0xFF, 0x00, 0x00),  # 9 red
    (0x00, 0xFF, 0x00),  # 10 green
    (0xFF, 0xFF, 0x00),  # 11 yellow
    (0x00, 0x00, 0xFF),  # 12 blue
    (0xFF, 0x00, 0xFF),  # 13 magenta
    (0x00, 0xFF, 0xFF),  # 14 cyan
    (0xFF, 0xFF, 0xFF),  # 15 white
]

BLACK, OLIVE, NAVY, BLUE, YELLOW, WHITE = 0, 3, 4, 12, 11, 15
TRANSPARENT = None

# Shapes, per image size, in pixel coordinates (x to the right, y downwards).
# tile: rounded square (left, top, right, bottom, corner radius), all inclusive.
# bar: the arrow's shaft (left, top, right, bottom); heads: tip x, and the y range
# of the head's base at the shaft's ends; stem: the T's upright.
DESIGNS = {
    32: {
        "tile": (1, 1, 30, 30, 5),
        "bar": (9, 8, 22, 11),
        "left_head": (3, 9, 4, 15),  # tip x, base x, base top, base bottom
        "right_head": (28, 22, 4, 15),
        "stem": (13, 12, 18, 26),
        "highlight": (2, 2, 29, 2),
    },
    16: {
        "tile": (0, 0, 15, 15, 2),
        "bar": (5, 4, 10, 5),
        "left_head": (2, 4, 2, 7),
        "right_head": (13, 11, 2, 7),
        "stem": (7, 6, 8, 13),
        "highlight": None,
    },
}


def in_rect(x, y, rect):
    left, top, right, bottom = rect
    return left <= x <= right and top <= y <= bottom


def in_rounded(x, y, tile):
    left, top, right, bottom, radius = tile
    if not in_rect(x, y, (left, top, right, bottom)):
        return False
    # Distance from the nearest corner circle's centre, tested at pixel centres.
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    dx, dy = x - cx, y - cy
    return dx * dx + dy * dy <= radius * radius + radius * 0.6


def on_rounded_edge(x, y, tile):
    if not in_rounded(x, y, tile):
        return False
    return not all(
        in_rounded(x + dx, y + dy, tile) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
    )


def in_head(x, y, head):
    """An arrow head: a triangle from a base (vertical edge) to a tip on its mid-line."""
    tip_x, base_x, base_top, base_bottom = head
    mid = (base_top + base_bottom) / 2.0
    half = (base_bottom - base_top) / 2.0 + 0.5
    length = abs(base_x - tip_x)
    if tip_x < base_x:
        if not tip_x <= x <= base_x:
            return False
        along = x - tip_x
    else:
        if not base_x <= x <= tip_x:
            return False
        along = tip_x - x
    return abs(y - mid) <= half * along / length + 0.25


def in_symbol(x, y, design):
    return (
        in_rect(x, y, design["bar"])
        or in_rect(x, y, design["stem"])
        or in_head(x, y, design["left_head"])
        or in_head(x, y, design["right_head"])
    )


def draw(size):
    """Returns size rows of size palette indexes (or TRANSPARENT), top row first."""
    design = DESIGNS[size]
    tile = design["tile"]
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            if not in_rounded(x, y, tile):
                row.append(TRANSPARENT)
                continue
            colour = NAVY
            if on_rounded_edge(x, y, tile):
                colour = BLACK
            elif design["highlight"] and in_rect(x, y, design["highlight"]):
                colour = BLUE
            if in_symbol(x - 1, y - 1, design) and not on_rounded_edge(x, y, tile):
                colour = BLACK  # drop shadow, one pixel down and right
            if in_rect(x, y, design["stem"]):
                # The upright is yellow with an olive right edge; the arrow lies on top.
                colour = OLIVE if x == design["stem"][2] else YELLOW
            if (
                in_rect(x, y, design["bar"])
                or in_head(x, y, design["left_head"])
                or in_head(x, y, design["right_head"])
            ):
                colour = WHITE
            row.append(colour)
        pixels.append(row)
    return pixels


def row_bytes(bits_per_row):
    """Bytes of one bitmap row, padded to a multiple of four."""
    return (bits_per_row + 31) // 32 * 4


def encode_image(pixels):
    """One icon image: BITMAPINFOHEADER, palette, XOR bitmap, AND mask (rows bottom-up)."""
    size = len(pixels)
    xor_stride = row_bytes(size * 4)
    and_stride = row_bytes(size)
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, colour in enumerate(row):
            index = 0 if colour is TRANSPARENT else colour
            if x % 2 == 0:
                line[x // 2] |= index << 4
            else:
                line[x // 2] |= index
            if colour is TRANSPARENT:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += line
        mask += bits
    header = struct.pack(
        "<IiiHHIIiiII",
        40,  # header size
        size,  # width
        size * 2,  # height of XOR bitmap and AND mask together
        1,  # planes
        4,  # bits per pixel
        0,  # BI_RGB, uncompressed
        len(xor) + len(mask),
        0,
        0,
        16,  # colours used
        0,
    )
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + bytes(xor) + bytes(mask)


def encode_icon(sizes=(32, 16)):
    images = [encode_image(draw(size)) for size in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    return bytes(out)


def preview():
    glyphs = "#rgo.pt:;RGYB MW"
    for size in DESIGNS:
        print(f"{size} x {size}")
        for row in draw(size):
            print("".join("  " if c is TRANSPARENT else glyphs[c] * 2 for c in row))
        print()


def main(argv):
    default = Path(__file__).resolve().parent.parent / "assets" / "kordex.ico"
    if argv[1:2] == ["--preview"]:
        preview()
        return 0
    if argv[1:2] == ["--check"]:
        path = Path(argv[2]) if len(argv) > 2 else default
        if not path.is_file() or path.read_bytes() != encode_icon():
            print(f"{path} is not what tools/make-icon.py draws; run tools/make-icon.py")
            return 1
        return 0
    path = Path(argv[1]) if len(argv) > 1 else default
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(encode_icon())
    print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
