"""The small pictures: logo, program icon, tray-menu bitmaps, page tabs,
device-menu rows, function-menu rows and the macro-step icons."""
import io
import struct

from PIL import Image

from qxdraw import (ACCENT, BLUE_BOTTOM, BLUE_EDGE, BLUE_TOP, BORDER, BUTTON_EDGE, Canvas, HIGHLIGHT, ORANGE,
                    ORANGE_BOTTOM, ORANGE_TOP, SYMBOL, TEXT_HOVER, WINDOW_BOTTOM, WINDOW_TOP, colorref, font, mix,
                    vgradient, Gradient)
from windows import MAIN_SIZE, MAIN_TABS

WHITE = (255, 255, 255)


# ---------------------------------------------------------------------------
# The product mark: an orange tile with a white mouse and a signal arc.
def mark(c, x0, y0, s):
    """Draws the mark into the square (x0, y0, x0 + s, y0 + s)."""
    box = (int(x0), int(y0), int(x0 + s + 0.999), int(y0 + s + 0.999))
    r = s * 0.24
    c.shape(Gradient((248, 166, 70), (222, 118, 22)),
            lambda p: p.rrect(x0, y0, x0 + s, y0 + s, r), box=box)
    # Mouse body, left of centre; arcs of the radio link at its top right.
    mw, mh = s * 0.34, s * 0.52
    mx, my = x0 + s * 0.18, y0 + s * 0.38
    w = max(1.0, s * 0.075)
    c.shape(WHITE, lambda p: p.rrect(mx, my, mx + mw, my + mh, mw / 2), box=box)
    c.shape((226, 126, 30), lambda p: (p.rect(mx + mw / 2 - w / 2, my, mx + mw / 2 + w / 2, my + mh * 0.38),
                                       p.rect(mx, my + mh * 0.38 - w / 2, mx + mw, my + mh * 0.38 + w / 2)),
            box=box)
    cx, cy = mx + mw * 0.92, my + s * 0.02
    for rr in (s * 0.15, s * 0.29):
        c.shape(WHITE, lambda p, rr=rr: p.arc(cx, cy, rr, 270 + 6, 360 - 6, max(1.0, s * 0.085)), box=box)


def logo():
    """110 x 24, transparent: the mark and the maker's name."""
    c = Canvas(110, 24, mode="RGBA")
    mark(c, 1, 2, 20)
    c.text((27, 12), "TEVRA", font(15, bold=True), WHITE, anchor="lm")
    # Small orange underline of the word, as on the tray banner.
    x1 = 27 + font(15, bold=True).getlength("TEVRA")
    c.shape(ACCENT, lambda p: p.rect(28, 20, x1 - 1, 21.4))
    return c.img


# ---------------------------------------------------------------------------
# Program icon 128: the mark at 16, 24, 32, 48 and 256 pixels.
def icon_images():
    out = []
    for s in (16, 24, 32, 48, 256):
        c = Canvas(s, s, mode="RGBA")
        pad = 0 if s <= 16 else s / 32
        mark(c, pad, pad, s - 2 * pad)
        out.append(c.img)
    return out


def write_ico(images):
    """An .ico file: 32-bit DIB images (with their AND masks) up to 48
    pixels, PNG for 256 pixels."""
    blobs = []
    for im in images:
        s = im.size[0]
        if s >= 256:
            b = io.BytesIO()
            im.save(b, "PNG")
            blobs.append(b.getvalue())
            continue
        px = im.load()
        header = struct.pack("<IiiHHIIiiII", 40, s, 2 * s, 1, 32, 0, 0, 0, 0, 0, 0)
        xor = bytearray()
        for y in range(s - 1, -1, -1):
            for x in range(s):
                r, g, b_, a = px[x, y]
                xor += bytes((b_, g, r, a))
        row = ((s + 31) // 32) * 4
        andm = bytearray()
        for y in range(s - 1, -1, -1):
            bits = bytearray(row)
            for x in range(s):
                if px[x, y][3] == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            andm += bits
        blobs.append(header + bytes(xor) + bytes(andm))
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for im, blob in zip(images, blobs):
        s = im.size[0]
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    return bytes(out)


# ---------------------------------------------------------------------------
# Tray menu. Its items are drawn by the program on a light background; the
# 25-pixel strip at their left is a gradient of these columns (COLORREF).
STRIP = [colorref(v) for v in (
    0xFBFCFE, 0xFBFBFE, 0xEDF1F3, 0xEDEDEF, 0xEEECED, 0xEDEAE8, 0xEDE7E4, 0xEDE6E2, 0xEDE4DD, 0xEEE2DB,
    0xEEE0D8, 0xEEDED4, 0xEEDCD2, 0xEFDACE, 0xEED7CA, 0xEFD5C7, 0xEFD3C3, 0xF0D1C1, 0xF0CEBE, 0xEFCDBA,
    0xEFCCB7, 0xF0C9B3, 0xF0C8B1, 0xF0C6AE, 0xF0C4AA)]
TILE = (44, 49, 57)


def strip_background(w, h, first_column):
    """The strip's gradient as it lies under a bitmap drawn from column
    first_column on."""
    c = Canvas(w, h)
    for x in range(w):
        c.vline(x, 0, h, STRIP[min(24, first_column + x)])
    return c


def tray_tile(glyph):
    """A 16 x 16 dark tile with a white sign. The menu draws these pictures
    three pixels into the strip; the tile's corners take the strip's colours
    so the picture sits on it seamlessly."""
    c = strip_background(16, 16, 3)
    c.shape(Gradient((58, 64, 74), (36, 40, 47)), lambda p: p.rrect(0, 0, 16, 16, 3.2))
    glyph(c)
    return c.img


def g_config(c):
    # A gear: ring, teeth and a hole.
    import math
    cx = cy = 8.0

    def gear(p):
        for k in range(8):
            a = k * math.pi / 4
            p.line([(cx + 3.5 * math.cos(a), cy + 3.5 * math.sin(a)), (cx + 5.6 * math.cos(a), cy + 5.6 * math.sin(a))],
                   2.0, caps=False)
        p.ellipse(cx, cy, 4.4)
    c.shape(WHITE, gear)
    c.shape(TILE, lambda p: p.ellipse(cx, cy, 1.8))


def g_device(c):
    # A small mouse.
    c.shape(WHITE, lambda p: p.ring_rrect(4.5, 2.5, 11.5, 13.5, 3.5, 1.3))
    c.shape(WHITE, lambda p: (p.rect(7.4, 3, 8.6, 7), p.rect(5, 6.4, 11, 7.6)))


def g_help(c):
    c.text((8, 8.5), "?", font(12, bold=True), WHITE, anchor="mm")


def g_website(c):
    # A globe: ring, meridian ellipse and the equator.
    c.shape(WHITE, lambda p: (p.ring(8, 8, 6.0, 1.2), p.rect(2.5, 7.4, 13.5, 8.6)))
    c.shape(WHITE, lambda p: (p.ellipse(8, 8, 2.9, 6.0), p.ellipse(8, 8, 1.7, 4.9, fill=0)))


def g_about(c):
    c.shape(WHITE, lambda p: (p.ellipse(8, 4.4, 1.3), p.rect(7.1, 6.6, 8.9, 12.6), p.rect(6, 11.6, 10, 12.8),
                              p.rect(6.2, 6.6, 8.9, 7.8)))


def g_exit(c):
    # The power sign, in the accent colour.
    c.shape(ORANGE, lambda p: (p.arc(8, 8.6, 5.0, 300, 600, 1.6), p.line([(8, 2.4), (8, 7.6)], 1.6)))


def tray_banner():
    """120 x 25, shown at the top of the tray menu."""
    c = Canvas(120, 25)
    c.vgradient((0, 0, 120, 25), (34, 37, 43), (20, 22, 26))
    c.img.paste(_fade_line(120, ACCENT, (20, 22, 26)), (0, 24))
    mark(c, 5, 4, 17)
    c.text((28, 12.5), "TEVRA", font(12, bold=True), WHITE, anchor="lm")
    x = 28 + font(12, bold=True).getlength("TEVRA") + 5
    c.text((x, 13), "2.4G", font(10), (236, 150, 60), anchor="lm")
    return c.img


def _fade_line(w, a, b):
    c = Canvas(w, 1)
    for x in range(w):
        c.img.putpixel((x, 0), mix(a, b, x / (w - 1)))
    return c.img


def tray_current():
    """21 x 20, marks the current model; drawn two pixels into the strip."""
    c = strip_background(21, 20, 2)
    c.shape(Gradient((248, 166, 70), (222, 118, 22)), lambda p: p.rrect(1.5, 1, 19.5, 19, 4),
            box=(1, 1, 20, 19))
    c.shape(WHITE, lambda p: p.line([(6, 10.2), (9.2, 13.4), (15, 6.8)], 2.0))
    return c.img


def tray_pictures():
    return {
        "tray_about.bmp": tray_tile(g_about),
        "tray_config.bmp": tray_tile(g_config),
        "tray_device.bmp": tray_tile(g_device),
        "tray_exit.bmp": tray_tile(g_exit),
        "tray_banner.bmp": tray_banner(),
        "tray_help.bmp": tray_tile(g_help),
        "tray_current.bmp": tray_current(),
        "tray_website.bmp": tray_tile(g_website),
    }


# ---------------------------------------------------------------------------
# Page tabs of the main window, 111 x 28: opaque, drawn at (64, 90) or
# (177, 90) over the window's background, whose colours fill the corners.
TAB_SIZE = (111, 28)


def main_row_colour(y):
    """The main window's background colour on row y (a vertical gradient)."""
    h = MAIN_SIZE[1]
    t = y / (h - 1)
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(WINDOW_TOP, WINDOW_BOTTOM))


def tab(look):
    w, h = TAB_SIZE
    top = MAIN_TABS[1]
    c = Canvas(w, h)
    for y in range(h):
        c.hline(0, w, y, main_row_colour(top + y))
    edge = {"normal": (52, 57, 65), "hover": BLUE_EDGE, "pressed": ORANGE}[look]
    fill_top, fill_bottom = {"normal": ((30, 33, 39), (16, 18, 21)), "hover": ((38, 50, 66), (16, 18, 21)),
                             "pressed": ((48, 36, 22), (16, 18, 21))}[look]
    c.shape((52, 57, 65), lambda p: p.rrect(1, 0, w - 1, h + 8, 6))
    c.shape(Gradient(fill_top, fill_bottom), lambda p: p.rrect(2, 1, w - 2, h + 8, 5), box=(2, 1, w - 2, h))
    # The lit edge along the top.
    c.shape(edge, lambda p: p.rrect(7, 1, w - 7, 3, 1), box=(2, 1, w - 2, 4), alpha=1.0 if look != "normal" else 0.0)
    return c.img


def tab_pictures():
    return {"device_button_normal.png": tab("normal"), "device_button_over.png": tab("hover"),
            "device_button_down.png": tab("pressed")}


# ---------------------------------------------------------------------------
# Device menu rows, 120 x 660: thirty rows of 22 pixels, cut one at a time.
# The menu draws every row from menu1_o (the hover colour of the caption
# tells the row under the pointer) and the current model from menu1_d.
ROW_W, ROW_H, ROWS = 120, 22, 30


def menu_row(look):
    c = Canvas(ROW_W, ROW_H)
    fill = {"normal": ((31, 34, 40), (26, 29, 34)), "hover": ((35, 38, 45), (29, 32, 38)),
            "pressed": ((26, 28, 33), (21, 23, 27))}[look]
    c.vgradient((0, 0, ROW_W, ROW_H), *fill)
    c.hline(0, ROW_W, 0, (44, 48, 55))
    c.hline(0, ROW_W, ROW_H - 1, (15, 16, 19))
    c.vline(0, 0, ROW_H, BORDER)
    c.vline(ROW_W - 1, 0, ROW_H, BORDER)
    if look == "pressed":
        c.fill((1, 4, 4, ROW_H - 4), ORANGE)
    return c.img


def menu_pictures():
    out = {}
    for name, look in (("menu1_n.png", "normal"), ("menu1_o.png", "hover"), ("menu1_d.png", "pressed")):
        row = menu_row(look)
        img = Image.new("RGB", (ROW_W, ROW_H * ROWS))
        for i in range(ROWS):
            img.paste(row, (0, i * ROW_H))
        out[name] = img
    return out


# ---------------------------------------------------------------------------
# Function-menu rows (the Popfold menu), 24-bit bitmaps: normal, hover and
# pressed, without and with the arrow of a submenu. 23 pixels high, the
# menu's row height (the 0x17 it is created with); the middle is uniform, so
# the menu may stretch a row to its width keeping both ends (up to 23
# pixels each, where the arrow lies).
FUNC_W, FUNC_H = 160, 23


def func_row(look, sub):
    c = Canvas(FUNC_W, FUNC_H)
    if look == "normal":
        c.vgradient((0, 0, FUNC_W, FUNC_H), (31, 34, 40), (26, 29, 34))
        c.hline(0, FUNC_W, 0, (40, 44, 51))
        c.hline(0, FUNC_W, FUNC_H - 1, (18, 20, 23))
    else:
        c.vgradient((0, 0, FUNC_W, FUNC_H), (26, 29, 34), (26, 29, 34))
        top, bottom, edge = ((BLUE_TOP, BLUE_BOTTOM, BLUE_EDGE) if look == "hover"
                             else (ORANGE_TOP, ORANGE_BOTTOM, ORANGE))
        c.shape(edge, lambda p: p.rrect(2, 1, FUNC_W - 2, FUNC_H - 1, 4))
        c.shape(Gradient(top, bottom), lambda p: p.rrect(3, 2, FUNC_W - 3, FUNC_H - 2, 3),
                box=(3, 2, FUNC_W - 3, FUNC_H - 2))
    c.vline(0, 0, FUNC_H, BORDER)
    c.vline(FUNC_W - 1, 0, FUNC_H, BORDER)
    if sub:
        col = {"normal": SYMBOL, "hover": TEXT_HOVER, "pressed": ORANGE}[look]
        x, y = FUNC_W - 13, FUNC_H / 2
        c.shape(col, lambda p: p.line([(x - 2, y - 4), (x + 2, y), (x - 2, y + 4)], 1.6))
    return c.img


def func_menu_pictures():
    out = {}
    for look, stem in (("normal", "MenuNor"), ("hover", "MenuOver"), ("pressed", "MenuDown")):
        out[stem + ".BMP"] = func_row(look, False)
        out[stem + "HaveSub.BMP"] = func_row(look, True)
    return out


# ---------------------------------------------------------------------------
# Macro-step icons, 16 x 16 with transparency: a key pressed (down), a key
# released (up) and a pause (delay); "normal" for unselected rows on black,
# "select" for the selected row.
STEP_NORMAL = (104, 122, 148)
STEP_SELECT = ACCENT


def step_icon(kind, col):
    c = Canvas(16, 16, mode="RGBA")
    if kind == "down":
        c.shape(col, lambda p: (p.line([(8, 2.5), (8, 9.5)], 1.8), p.polygon([(3.6, 7.8), (12.4, 7.8), (8, 12.4)]),
                                p.rect(3, 13.6, 13, 15)))
    elif kind == "up":
        c.shape(col, lambda p: (p.line([(8, 13.5), (8, 6.5)], 1.8), p.polygon([(3.6, 8.2), (12.4, 8.2), (8, 3.6)]),
                                p.rect(3, 1, 13, 2.4)))
    else:
        c.shape(col, lambda p: (p.ring(8, 8, 6.4, 1.5), p.line([(8, 4.6), (8, 8.3), (10.6, 10.0)], 1.5)))
    return c.img


def step_pictures():
    out = {}
    for kind in ("up", "down", "delay"):
        out["%s_normal.png" % kind] = step_icon(kind, STEP_NORMAL)
        out["%s_select.png" % kind] = step_icon(kind, STEP_SELECT)
    return out
