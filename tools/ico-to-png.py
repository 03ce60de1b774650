#!/usr/bin/env python3
"""Writes each image of a Windows .ico file as a PNG, for the desktop's icon theme.

Usage:
    tools/ico-to-png.py ICON SIZE OUTPUT [SIZE OUTPUT ...]

Writes the ICON's SIZE x SIZE image to OUTPUT (RGBA, the AND mask as transparency).
Reads the uncompressed bitmap images Windows icons hold (1, 4 or 8 bits per pixel with a
palette, or 24 or 32 bits); fails on anything else, and when the icon has no image of a
size asked for. The PNG holds no time stamp, so the same icon gives the same bytes.
Python 3 standard library only.
"""

import struct
import sys
import zlib
from pathlib import Path


def row_bytes(bits_per_row):
    return (bits_per_row + 31) // 32 * 4


def images_of(data):
    """(width, height, offset, length) of each image in the icon directory."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise ValueError("not an icon file")
    entries = []
    for i in range(count):
        width, height, _, _, _, _, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        entries.append((width or 256, height or 256, offset, length))
    return entries


def decode(data, offset, length):
    """The image's pixels as rows of (r, g, b, a), top row first."""
    image = data[offset : offset + length]
    if image[:8] == b"\x89PNG\r\n\x1a\n":
        raise ValueError("PNG images inside the icon are not read")
    header_size, width, double_height, _, bits, compression = struct.unpack_from("<IiiHHI", image, 0)
    colours_used = struct.unpack_from("<I", image, 32)[0]
    if compression != 0:
        raise ValueError("compressed bitmap")
    height = double_height // 2
    palette = []
    if bits <= 8:
        count = colours_used or (1 << bits)
        for i in range(count):
            b, g, r, _ = struct.unpack_from("<BBBB", image, header_size + 4 * i)
            palette.append((r, g, b))
    elif bits not in (24, 32):
        raise ValueError(f"{bits} bits per pixel")
    xor_start = header_size + 4 * len(palette)
    xor_stride = row_bytes(width * bits)
    and_start = xor_start + xor_stride * height
    and_stride = row_bytes(width)
    rows = []
    for y in range(height - 1, -1, -1):  # bitmaps are stored bottom-up
        line = image[xor_start + y * xor_stride :]
        mask = image[and_start + y * and_stride :]
        row = []
        for x in range(width):
            if bits == 32:
                b, g, r, a = line[4 * x : 4 * x + 4]
            elif bits == 24:
                b, g, r = line[3 * x : 3 * x + 3]
                a = 255
            else:
                per_byte = 8 // bits
                shift = (per_byte - 1 - x % per_byte) * bits
                index = (line[x // per_byte] >> shift) & ((1 << bits) - 1)
                r, g, b = palette[index]
                a = 255
            if bits != 32 and mask[x // 8] & (0x80 >> (x % 8)):
                a = 0
            row.append((r, g, b, a))
        rows.append(row)
    return width, height, rows


def png(width, height, rows):
    def chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def main(argv):
    if len(argv) < 4 or len(argv) % 2 != 0:
        print(__doc__, file=sys.stderr)
        return 2
    data = Path(argv[1]).read_bytes()
    entries = images_of(data)
    for size_text, output in zip(argv[2::2], argv[3::2]):
        size = int(size_text)
        found = [e for e in entries if e[0] == size and e[1] == size]
        if not found:
            print(f"{argv[1]} has no {size} x {size} image", file=sys.stderr)
            return 1
        width, height, rows = decode(data, found[0][2], found[0][3])
        Path(output).write_bytes(png(width, height, rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
