#!/usr/bin/env python3
"""Draws the lock-key indicator's three icons and writes them as .ico files.

Each icon is a red square tile with a white sign: the letter A (Caps Lock,
131), the digit 1 (Num Lock, 30) and a vertical double-headed arrow (Scroll
Lock, 133). Every file holds 15 images: 16, 24, 32 and 48 pixels in 16
colours, 256 colours and 32-bit colour with alpha, and 16, 32 and 48 pixels
in two colours.

    make_icons.py OUTPUT_DIR
writes caps.ico, num.ico and scroll.ico there.
"""
import math
import os
import struct
import sys

RED = (204, 32, 36)
DARK_RED = (140, 16, 20)
WHITE = (255, 255, 255)

# Signs as strokes (capsules) in unit coordinates, y downwards.
SIGNS = {
    "caps": [((0.30, 0.80), (0.50, 0.20)), ((0.50, 0.20), (0.70, 0.80)),
             ((0.375, 0.60), (0.625, 0.60))],
    "num": [((0.52, 0.20), (0.52, 0.80)), ((0.52, 0.20), (0.36, 0.34)),
            ((0.36, 0.80), (0.68, 0.80))],
    "scroll": [((0.50, 0.20), (0.50, 0.80)), ((0.50, 0.18), (0.32, 0.38)),
               ((0.50, 0.18), (0.68, 0.38)), ((0.50, 0.82), (0.32, 0.62)),
               ((0.50, 0.82), (0.68, 0.62))],
}

SIZES_COLOUR = (16, 24, 32, 48)
SIZES_MONO = (16, 32, 48)
SUPER = 4  # samples per pixel and axis


def seg_dist(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def render(sign, size):
    """Per pixel: (tile coverage, border coverage, sign coverage), 0..1."""
    margin = 1.0 / 16
    radius = 0.14
    border = max(1.0 / size, 0.04)
    stroke = max(0.12, 1.6 / size)
    strokes = SIGNS[sign]
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            tile = edge = mark = 0
            for sy in range(SUPER):
                for sx in range(SUPER):
                    u = (x + (sx + 0.5) / SUPER) / size
                    v = (y + (sy + 0.5) / SUPER) / size
                    # Rounded square: distance outside the inner rectangle.
                    lo, hi = margin + radius, 1 - margin - radius
                    qx = max(lo - u, 0, u - hi)
                    qy = max(lo - v, 0, v - hi)
                    d = math.hypot(qx, qy) - radius
                    if d <= 0:
                        tile += 1
                        if d > -border:
                            edge += 1
                        elif min(seg_dist(u, v, a, b) for a, b in strokes) <= stroke / 2:
                            mark += 1
            n = SUPER * SUPER
            row.append((tile / n, edge / n, mark / n))
        out.append(row)
    return out


def mix(c1, c2, t):
    return tuple(round(a + (b - a) * t) for a, b in zip(c1, c2))


def true_colour(cov):
    """RGBA pixels, straight alpha."""
    pixels = []
    for row in cov:
        prow = []
        for tile, edge, mark in row:
            if tile == 0:
                prow.append((0, 0, 0, 0))
                continue
            inside = tile
            c = RED
            if edge:
                c = mix(c, DARK_RED, min(1.0, edge / inside))
            if mark:
                c = mix(c, WHITE, min(1.0, mark / inside))
            prow.append(c + (round(255 * tile),))
        pixels.append(prow)
    return pixels


VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
         (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
         (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def palette256():
    pal = list(VGA16)
    # Blends from the tile red to white and to the border red.
    for n in range(1, 33):
        pal.append(mix(RED, WHITE, n / 32))
    for n in range(0, 17):
        pal.append(mix(RED, DARK_RED, n / 16))
    while len(pal) < 256:
        pal.append((0, 0, 0))
    return pal


def nearest(pal, c):
    return min(range(len(pal)), key=lambda i: sum((a - b) ** 2 for a, b in zip(pal[i], c)))


def row_bytes(bits, width):
    return ((bits * width + 31) // 32) * 4


def pack_rows(indices, bits, width):
    """Bottom-up rows of palette indices, padded to 32 bits."""
    data = bytearray()
    for row in reversed(indices):
        acc = 0
        nbits = 0
        line = bytearray()
        for i in row:
            acc = (acc << bits) | i
            nbits += bits
            if nbits == 8:
                line.append(acc)
                acc = nbits = 0
        if nbits:
            line.append(acc << (8 - nbits))
        line.extend(b"\0" * (row_bytes(bits, width) - len(line)))
        data += line
    return bytes(data)


def and_mask(opaque, width):
    rows = [[0 if o else 1 for o in row] for row in opaque]
    return pack_rows(rows, 1, width)


def dib(width, bits, pal, xor, mask):
    header = struct.pack("<IiiHHIIiiII", 40, width, width * 2, 1, bits, 0,
                         len(xor) + len(mask), 0, 0, len(pal) if pal else 0, 0)
    paldata = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in pal) if pal else b""
    return header + paldata + xor + mask


def image(sign, size, bits):
    cov = render(sign, size)
    if bits == 32:
        px = true_colour(cov)
        xor = b"".join(struct.pack("<BBBB", b, g, r, a)
                       for row in reversed(px) for r, g, b, a in row)
        opaque = [[a >= 128 for _, _, _, a in row] for row in px]
        return dib(size, 32, None, xor, and_mask(opaque, size))
    if bits == 1:
        # Two colours: a black tile with the sign in white.
        pal = [(0, 0, 0), (255, 255, 255)]
        idx = [[1 if mark * 2 >= tile and tile > 0 else 0 for tile, _, mark in row] for row in cov]
        opaque = [[tile >= 0.5 for tile, _, _ in row] for row in cov]
        return dib(size, 1, pal, pack_rows(idx, 1, size), and_mask(opaque, size))
    pal = VGA16 if bits == 4 else palette256()
    px = true_colour(cov)
    cache = {}
    idx = []
    opaque = []
    for row in px:
        irow, orow = [], []
        for r, g, b, a in row:
            if a < 128:
                irow.append(0)
                orow.append(False)
                continue
            if (r, g, b) not in cache:
                # The 16-colour tile uses the palette's pure red.
                cache[(r, g, b)] = nearest(pal, (r, g, b))
            irow.append(cache[(r, g, b)])
            orow.append(True)
        idx.append(irow)
        opaque.append(orow)
    return dib(size, bits, pal, pack_rows(idx, bits, size), and_mask(opaque, size))


def ico(sign):
    entries = []
    for bits in (4, 8, 32):
        for size in SIZES_COLOUR:
            entries.append((size, bits))
    for size in SIZES_MONO:
        entries.append((size, 1))
    images = [image(sign, size, bits) for size, bits in entries]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (size, bits), data in zip(entries, images):
        colours = {1: 2, 4: 16, 8: 0, 32: 0}[bits]
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits,
                           len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    for sign in ("caps", "num", "scroll"):
        path = os.path.join(outdir, sign + ".ico")
        data = ico(sign)
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)


if __name__ == "__main__":
    main()
