#!/usr/bin/env python3
"""Writes the pictures of the controls' tests and the resource script that
holds them. Every pixel is a known function of its position, so a test can
tell from one pixel which picture, state and place it shows.

    make_test_pictures.py OUT_DIR
"""
import os
import struct
import sys
import zlib


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            r, g, b = pixel(x, y)
            rows += bytes((r, g, b, 255))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def dib_rows(width, height, pixel, bits):
    """Bottom-up rows of a 24- or 32-bit DIB."""
    out = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r)) + (b"\xff" if bits == 32 else b"")
        while len(row) % 4:
            row.append(0)
        out += row
    return bytes(out)


def bmp(path, width, height, pixel):
    pixels = dib_rows(width, height, pixel, 24)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(pixels), 0, 0, 14 + len(header)))
        f.write(header + pixels)


def ico(path, size, colour):
    pixels = dib_rows(size, size, lambda x, y: colour, 32)
    mask = b"\x00" * (((size + 31) // 32) * 4 * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1))
        f.write(struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16))
        f.write(image)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    # The message box: 351 x 141, red = x & 0xFF, green = y, blue = the look.
    for name, tag in (("restore_normal", 0x10), ("restore_hover", 0x80), ("restore_pressed", 0xF0)):
        png(os.path.join(out, name + ".png"), 351, 141, lambda x, y, t=tag: (x & 0xFF, y, t))
    bmp(os.path.join(out, "banner.bmp"), 120, 25, lambda x, y: (x * 2, y * 10, 0x40))
    bmp(os.path.join(out, "current.bmp"), 21, 20, lambda x, y: (200, x * 10, y * 10))
    bmp(os.path.join(out, "item_normal.bmp"), 16, 16, lambda x, y: (0x11, 0x22, 0x33))
    bmp(os.path.join(out, "item_hot.bmp"), 16, 16, lambda x, y: (0x44, 0x55, 0x66))
    ico(os.path.join(out, "icon_normal.ico"), 16, (0xC0, 0x10, 0x10))
    ico(os.path.join(out, "icon_hot.ico"), 16, (0x10, 0xC0, 0x10))


if __name__ == "__main__":
    main()
