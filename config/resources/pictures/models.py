"""The per-model skins: the mouse and keyboard page pictures (621 x 220,
normal, hover and pressed) and the banner (287 x 56) of every model listed
in the data folder's QXType.ini.

The layout of a page, that is where each item's mark lies on the device and
where its caption box lies, is computed here from the items that the
model's DeviceSkn.xml lists (their default functions and their order). The
same computed rectangles are drawn into the pictures and are the `pos` and
`mark_pos` of DeviceSkn.xml: the build checks that the file holds them, and
`make_pictures.py --update-layouts` writes them into it, so the layout file
and the pictures never disagree.
"""
import configparser
import math
import os
import re
import xml.etree.ElementTree as ET

from PIL import Image, ImageChops

import glyphs
from qxdraw import (BLUE_EDGE, BORDER_SOFT, Canvas, Gradient, ORANGE, SYMBOL, TEXT_HOVER, button_place, font,
                    inset, mix)

PAGE = (621, 220)
BANNER = (287, 56)

LIT_TOP, LIT_BOTTOM, LIT_EDGE = (126, 76, 24), (84, 48, 14), ORANGE
SIGN = (124, 134, 147)      # signs beside the caption boxes and on idle keys
SIGN_LIT = (255, 196, 120)


class Model:
    def __init__(self, folder, path):
        self.folder = folder
        self.path = path
        root = ET.parse(path).getroot()
        dev = root.find("device_type")
        self.name = dev.get("name", "")
        self.kind = int(dev.get("type", "0"), 16) & 0xFF
        self.mouse = [int(b.get("button_type", "0"), 16) & 0xFF for b in dev.findall("mouse_button/button")]
        self.keys = [int(b.get("button_type", "0"), 16) & 0xFF for b in dev.findall("keyboard_button/button")]
        self.stored = {"mouse_button": [(b.get("pos"), b.get("mark_pos")) for b in dev.findall("mouse_button/button")],
                       "keyboard_button": [(b.get("pos"), b.get("mark_pos"))
                                           for b in dev.findall("keyboard_button/button")]}


def list_models(data_dir):
    ini = configparser.ConfigParser()
    ini.read(os.path.join(data_dir, "QXType.ini"), encoding="utf-8")
    n = ini.getint("DEVICE_NUM", "DeviceNum", fallback=0)
    out = []
    for i in range(n):
        folder = ini.get("DEVICE_NAME", "Name%d" % i, fallback="")
        out.append(Model(folder, os.path.join(data_dir, "skins", folder, "DeviceSkn.xml")))
    return out


def file_names(model):
    names = ["Tevra_Device.png"]
    if model.mouse:
        names += ["Mouse_Normal.bmp", "Mouse_Over.bmp", "Mouse_Down.bmp"]
    if model.keys:
        names += ["Keyboard_Normal.bmp", "Keyboard_Over.bmp", "Keyboard_Down.bmp"]
    return ["skins/%s/%s" % (model.folder, n) for n in names]


# ---------------------------------------------------------------------------
# Page background: a dark well with a soft light behind the device.
def page_background(c, light):
    w, h = c.w, c.h
    lx, ly = light
    img = Image.new("RGB", (w, h))
    px = img.load()
    for y in range(h):
        for x in range(w):
            d = math.hypot((x - lx) / 300.0, (y - ly) / 170.0)
            t = min(1.0, d)
            px[x, y] = mix((27, 30, 35), (13, 14, 17), t * t * (3 - 2 * t))
    c.img.paste(img, (0, 0))


def caption_boxes(c, boxes, look, deep=False):
    for r in boxes:
        button_place(c, r, look, radius=4, deep=deep)


def caption_signs(c, boxes, codes):
    """The sign of each item's default function at the left of its box."""
    for r, code in zip(boxes, codes):
        fn = glyphs.sign_for(code)
        cx, cy = r[0] - 13, (r[1] + r[3]) / 2
        box = (int(cx - 9), int(cy - 9), int(cx + 10), int(cy + 10))
        if fn:
            c.shape(SIGN, lambda p, fn=fn: fn(p, cx, cy, 15), box=box)


def compose_page(looks, captions, marks):
    """Hover differs from normal in the caption boxes only; pressed in the
    caption boxes and the marks (a mark shows its pressed piece while the
    pointer is over its caption box)."""
    normal = looks["normal"]
    over = normal.copy()
    for r in captions:
        over.paste(looks["hover"].crop(r), r[:2])
    down = normal.copy()
    for r in list(captions) + list(marks):
        down.paste(looks["pressed"].crop(r), r[:2])
    for name, img, rects in (("hover", over, captions), ("pressed", down, list(captions) + list(marks))):
        for r in rects:
            if ImageChops.difference(img.crop(r), normal.crop(r)).getbbox() is None:
                raise SystemExit("make_pictures: the %s page picture does not change at %r" % (name, r))
    return normal, over, down


def column_layout(n, x0, x1, y0, y1, height=22, max_pitch=28):
    """n caption boxes in one or two columns between x0 and x1."""
    cols = 1 if n <= 7 else 2
    rows = (n + cols - 1) // cols
    pitch = min(max_pitch, (y1 - y0 + (max_pitch - height)) // rows)
    top = y0 + ((y1 - y0) - (rows * pitch - (pitch - height))) // 2
    colw = (x1 - x0) // cols
    out = []
    for i in range(n):
        col, row = divmod(i, rows)
        bx0 = x0 + col * colw
        out.append((bx0, top + row * pitch, bx0 + colw - 14, top + row * pitch + height))
    return out


# ---------------------------------------------------------------------------
# Mouse page: a mouse seen from above on the left, the caption boxes in a
# column on the right.
class MouseGeometry:
    def __init__(self, codes):
        self.cx, self.top, self.H, self.W = 158, 12, 196, 126
        self.bottom = self.top + self.H
        self.y_buttons = self.top + int(self.H * 0.44)
        self.wy = self.top + int(self.H * 0.205)
        cx, wy = self.cx, self.wy
        marks = {
            1: (cx - 60, self.top + 16, cx - 23, self.y_buttons - 3),
            2: (cx + 23, self.top + 16, cx + 60, self.y_buttons - 3),
            3: (cx - 7, wy - 15, cx + 7, wy + 15),
            9: (cx - 7, wy - 27, cx + 7, wy - 16),
            10: (cx - 7, wy + 16, cx + 7, wy + 27),
            16: (cx - 21, wy - 7, cx - 8, wy + 7),
            17: (cx + 8, wy - 7, cx + 21, wy + 7),
            4: (cx - 70, self.top + 100, cx - 53, self.top + 120),
            5: (cx - 70, self.top + 124, cx - 53, self.top + 144),
        }
        missing = [c for c in codes if c not in marks]
        if missing:
            raise SystemExit("make_pictures: the mouse picture has no place for the functions %r" % missing)
        self.codes = codes
        self.marks = [marks[c] for c in codes]
        self.captions = column_layout(len(codes), 304, 560 + 14, 6, 214)

    def half_width(self, y):
        u = (y - self.top) / self.H
        if u <= 0 or u >= 1:
            return 0.0
        split = 0.6
        if u < split:
            t = (split - u) / split
            return self.W / 2 * max(0.0, 1 - t ** 2.4) ** (1 / 2.4)
        t = (u - split) / (1 - split)
        return self.W / 2 * max(0.0, 1 - t ** 2.6) ** (1 / 2.6)

    def outline(self, grow=0.0):
        pts = []
        steps = 160
        for i in range(steps + 1):
            y = self.top + self.H * i / steps
            pts.append((self.cx + self.half_width(y) + grow, y))
        for i in range(steps, -1, -1):
            y = self.top + self.H * i / steps
            pts.append((self.cx - self.half_width(y) - grow, y))
        return pts

    def seam_y(self, x):
        return self.y_buttons + 5.0 * ((x - self.cx) / 64.0) ** 2


def draw_mouse(c, g, lit):
    """The mouse; `lit` holds the function codes of the items to light."""
    cx, wy = g.cx, g.wy
    box = (g.cx - g.W // 2 - 14, g.top - 4, g.cx + g.W // 2 + 14, g.bottom + 8)
    # Shadow, rim and body.
    c.shape((0, 0, 0), lambda p: p.polygon([(x, y + 4) for x, y in g.outline(1)]), box=box, blur=4, alpha=0.55)
    # Side buttons sit on the left flank, under the body's rim.
    for code in (4, 5):
        if code in g.codes:
            r = g.marks[g.codes.index(code)]
            on = code in lit
            c.shape(LIT_EDGE if on else (86, 94, 106), lambda p, r=r: p.rrect(r[0] + 2, r[1] + 1, r[2] + 6, r[3] - 1, 5),
                    box=box)
            c.shape(Gradient(LIT_TOP, LIT_BOTTOM) if on else Gradient((58, 63, 72), (40, 44, 51)),
                    lambda p, r=r: p.rrect(r[0] + 3.2, r[1] + 2.2, r[2] + 6, r[3] - 2.2, 4), box=(r[0], r[1], r[2], r[3]))
    c.shape((92, 100, 112), lambda p: p.polygon(g.outline(0)), box=box)
    c.shape(Gradient((54, 59, 68), (30, 33, 39), span=(g.top, g.bottom)), lambda p: p.polygon(g.outline(-1.3)),
            box=box)
    # A soft sheen on the front.
    c.shape((255, 255, 255), lambda p: p.ellipse(cx - 18, g.top + 44, 26, 34), box=box, blur=10, alpha=0.05)
    # Lit buttons: a pad inside the mark, within the body and above the seam.
    for code in (1, 2):
        if code in lit and code in g.codes:
            r = g.marks[g.codes.index(code)]

            def pad(p, r=r):
                p.rrect(r[0] + 1, r[1] + 1, r[2] - 1, r[3] - 1, 9)
            body = c.mask(lambda p: p.polygon(g.outline(-2.5)), box=r)
            m = c.mask(pad, box=r)
            m = ImageChops.multiply(m, body)
            c.paint(Gradient(LIT_TOP, LIT_BOTTOM), m, box=r)
            edge = c.mask(lambda p, r=r: (p.rrect(r[0] + 1, r[1] + 1, r[2] - 1, r[3] - 1, 9),
                                          p.rrect(r[0] + 2.2, r[1] + 2.2, r[2] - 2.2, r[3] - 2.2, 8, fill=0)), box=r)
            c.paint(LIT_EDGE, ImageChops.multiply(edge, body), box=r, alpha=0.8)
    # Seams: between the buttons (around the wheel) and above the palm.
    seam = (18, 20, 24)
    c.shape(seam, lambda p: p.line([(x, g.seam_y(x)) for x in
                                    [cx - g.half_width(g.y_buttons) + 3 + i for i in
                                     range(int(2 * g.half_width(g.y_buttons)) - 5)]], 1.3, caps=False), box=box)
    c.shape(seam, lambda p: (p.rect(cx - 0.6, g.top + 2, cx + 0.6, wy - 17), p.rect(cx - 0.6, wy + 17, cx + 0.6,
                                                                                  g.y_buttons)), box=box)
    c.shape(seam, lambda p: p.rrect(cx - 9, wy - 18, cx + 9, wy + 18, 9), box=box)
    # The wheel.
    on = 3 in lit
    c.shape(Gradient(LIT_TOP, LIT_BOTTOM) if on else Gradient((128, 136, 148), (84, 92, 104)),
            lambda p: p.rrect(cx - 5.5, wy - 14, cx + 5.5, wy + 14, 5.5), box=box)
    rib = (70, 40, 10) if on else (58, 64, 74)
    c.shape(rib, lambda p: [p.rect(cx - 4.5, wy - 11 + 3.6 * i, cx + 4.5, wy - 10.2 + 3.6 * i) for i in range(7)],
            box=box, alpha=0.8)
    # Arrows of the wheel and the tilt.
    for code, direction in ((9, "up"), (10, "down"), (16, "left"), (17, "right")):
        if code not in g.codes:
            continue
        r = g.marks[g.codes.index(code)]
        on = code in lit
        mx, my = (r[0] + r[2]) / 2, (r[1] + r[3]) / 2
        if on:
            c.shape(ORANGE, lambda p, mx=mx, my=my: p.ellipse(mx, my, 6.5), box=r, blur=1.5, alpha=0.55)
        col = SIGN_LIT if on else (150, 158, 170)
        c.shape(col, lambda p, mx=mx, my=my, d=direction: glyphs._chevron(p, mx, my, 9, d), box=r)


def mouse_page(model):
    g = MouseGeometry(model.mouse)
    looks = {}
    for look in ("normal", "hover", "pressed"):
        c = Canvas(*PAGE)
        page_background(c, (g.cx, 110))
        draw_mouse(c, g, set(model.mouse) if look == "pressed" else set())
        caption_signs(c, g.captions, g.codes)
        caption_boxes(c, g.captions, look)
        looks[look] = c.img
    return g, compose_page(looks, g.captions, g.marks)


# ---------------------------------------------------------------------------
# Keyboard page: the top of a keyboard with the special keys above its
# function-key row, the caption boxes in a grid below it.
class KeyboardGeometry:
    def __init__(self, codes):
        n = len(codes)
        self.codes = codes
        self.left, self.right, self.top = 14, 607, 4
        groups = (n + 3) // 4
        inner = (self.right - self.left) - 2 * 16
        gap, group_gap = 4, 14
        kw = min(34, (inner - (n - 1) * gap - (groups - 1) * (group_gap - gap)) // n)
        total = n * kw + (n - 1) * gap + (groups - 1) * (group_gap - gap)
        x = self.left + (self.right - self.left - total) // 2
        self.marks = []
        for i in range(n):
            self.marks.append((x, 12, x + kw, 38))
            x += kw + (group_gap if i % 4 == 3 else gap)
        cols = 5 if n > 16 else 4
        rows = (n + cols - 1) // cols
        pitch = 25 if rows >= 4 else 28
        area_top, area_bottom = 114, 214
        top = area_top + ((area_bottom - area_top) - (rows * pitch - (pitch - 22))) // 2
        colw = (PAGE[0] - 12) // cols
        self.captions = []
        for i in range(n):
            row, col = divmod(i, cols)
            x0 = 6 + col * colw + 24
            self.captions.append((x0, top + row * pitch, 6 + (col + 1) * colw - 3, top + row * pitch + 22))


def draw_keyboard(c, g, lit):
    w = PAGE[0]
    body = (g.left, g.top, g.right, 130)
    # The keyboard, faded out towards the captions.
    kb = Canvas(w, 112)
    kb.img.paste(c.img.crop((0, 0, w, 112)), (0, 0))
    kb.shape((0, 0, 0), lambda p: p.rrect(g.left, g.top + 3, g.right, 140, 10), box=(0, 0, w, 112), blur=4,
             alpha=0.5)
    kb.shape((92, 100, 112), lambda p: p.rrect(*body, 10), box=(0, 0, w, 112))
    kb.shape(Gradient((50, 55, 63), (28, 31, 36), span=(g.top, 112)),
             lambda p: p.rrect(g.left + 1.3, g.top + 1.3, g.right - 1.3, 130, 9), box=(0, 0, w, 112))

    def key(r, on=False, special=False):
        x0, y0, x1, y1 = r
        top, bottom = ((LIT_TOP, LIT_BOTTOM) if on else ((68, 74, 85), (50, 55, 64)) if special
                       else ((58, 63, 72), (44, 48, 56)))
        kb.shape((14, 15, 18), lambda p: p.rrect(x0, y0 + 1, x1, y1 + 1, 3.5), box=(x0 - 1, y0, x1 + 1, y1 + 2))
        kb.shape(LIT_EDGE if on else (80, 87, 99), lambda p: p.rrect(x0, y0, x1, y1, 3.5), box=(x0, y0, x1, y1))
        kb.shape(Gradient(top, bottom), lambda p: p.rrect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, 2.5),
                 box=(x0 + 1, y0 + 1, x1 - 1, y1 - 1))

    # The special keys (the marks) with their signs.
    for r, code in zip(g.marks, g.codes):
        on = code in lit
        key(r, on, special=True)
        fn = glyphs.sign_for(code)
        if fn:
            cx, cy = (r[0] + r[2]) / 2, (r[1] + r[3]) / 2
            kb.shape(SIGN_LIT if on else (168, 176, 188), lambda p, fn=fn, cx=cx, cy=cy: fn(p, cx, cy, 12), box=r)
    # Function-key row and the first rows of the main block.
    x0, x1 = g.left + 16, g.right - 16
    unit = (x1 - x0) / 15.0
    fy = 46
    fkeys = [(0, 1)] + [(1.5 + i + 0.25 * (i // 4), 1) for i in range(12)] + [(14.25, 0.75)]
    for k, (u, wu) in enumerate(fkeys):
        kx0 = x0 + u * unit
        key((int(kx0), fy, int(kx0 + wu * unit - 3), fy + 16))
    rows = [(64, [1] * 13 + [2]), (86, [1.5] + [1] * 12 + [1.5]), (108, [1.75] + [1] * 11 + [2.25])]
    for y, widths in rows:
        u = 0.0
        for wu in widths:
            kx0 = x0 + u * unit
            key((int(kx0), y, int(kx0 + wu * unit - 3), y + 19))
            u += wu
    # Fade the lower rows into the page.
    fade = Image.new("L", (w, 112), 255)
    for y in range(84, 112):
        t = (y - 84) / 28.0
        fade.paste(int(255 * (1 - t) ** 1.6), (0, y, w, y + 1))
    base = c.img.crop((0, 0, w, 112))
    c.img.paste(Image.composite(kb.img, base, fade), (0, 0))


def keyboard_page(model):
    g = KeyboardGeometry(model.keys)
    looks = {}
    for look in ("normal", "hover", "pressed"):
        c = Canvas(*PAGE)
        page_background(c, (310, 60))
        draw_keyboard(c, g, set(model.keys) if look == "pressed" else set())
        caption_signs(c, g.captions, g.codes)
        # The key captions turn light blue-grey (0xBEAA96), not white, on hover.
        caption_boxes(c, g.captions, look, deep=True)
        looks[look] = c.img
    return g, compose_page(looks, g.captions, g.marks)


# ---------------------------------------------------------------------------
# Banner: the model's name with small outlines of its devices, right-aligned
# in the top right of the main window.
def banner(model):
    w, h = BANNER
    c = Canvas(w, h, mode="RGBA")
    name_font = font(17, bold=True)
    sub_font = font(10)
    right = w - 4
    c.text((right, 22), model.name, name_font, (236, 239, 243), anchor="rs")
    sub = "2.4 GHz wireless"
    c.text((right, 38), sub, sub_font, (120, 130, 142), anchor="rs")
    # Device outlines left of the text.
    x = right - max(name_font.getlength(model.name), sub_font.getlength(sub)) - 14
    col = (150, 158, 170)
    if model.keys:
        kx1 = x
        kx0 = kx1 - 42
        c.shape(col, lambda p: p.ring_rrect(kx0, 12, kx1, 34, 3, 1.4), box=(int(kx0) - 1, 10, int(kx1) + 1, 36))
        c.shape(col, lambda p: [p.rect(kx0 + 5 + 6.5 * i, 17, kx0 + 9.5 + 6.5 * i, 20) for i in range(5)] +
                [p.rect(kx0 + 5 + 6.5 * i, 23, kx0 + 9.5 + 6.5 * i, 26) for i in range(5)] +
                [p.rect(kx0 + 11, 28.5, kx1 - 11, 31)], box=(int(kx0) - 1, 10, int(kx1) + 1, 36))
        x = kx0 - 8
    if model.mouse:
        mx1 = x
        mx0 = mx1 - 17
        c.shape(col, lambda p: (p.ring_rrect(mx0, 9, mx1, 37, 8.5, 1.4), p.rect((mx0 + mx1) / 2 - 0.7, 9.5,
                                                                                   (mx0 + mx1) / 2 + 0.7, 19),
                                p.rect(mx0 + 1, 18.3, mx1 - 1, 19.7)), box=(int(mx0) - 1, 7, int(mx1) + 1, 39))
        c.shape(ORANGE, lambda p: p.rrect((mx0 + mx1) / 2 - 1.6, 12, (mx0 + mx1) / 2 + 1.6, 17.5, 1.6),
                box=(int(mx0) - 1, 7, int(mx1) + 1, 39))
    # An accent under the text.
    c.shape(ORANGE, lambda p: p.rect(right - 28, 45, right, 46.6))
    return c.img


# ---------------------------------------------------------------------------
def layouts(model):
    """{section: [(pos, mark_pos), ...]} as DeviceSkn.xml must hold them."""
    out = {}
    if model.mouse:
        g = MouseGeometry(model.mouse)
        out["mouse_button"] = list(zip(g.captions, g.marks))
    if model.keys:
        g = KeyboardGeometry(model.keys)
        out["keyboard_button"] = list(zip(g.captions, g.marks))
    return out


def rect_text(r):
    return "%d,%d,%d,%d" % tuple(r)


def check_or_update(model, update):
    want = {k: [(rect_text(p), rect_text(m)) for p, m in v] for k, v in layouts(model).items()}
    have = {k: v for k, v in model.stored.items() if v}
    if want == have:
        return True
    if not update:
        return False
    with open(model.path, encoding="utf-8", newline="") as f:
        text = f.read()
    for section, rects in want.items():
        m = re.search(r"(<%s\b.*?>)(.*?)(</%s>)" % (section, section), text, re.S)
        block = m.group(2)
        buttons = list(re.finditer(r"<button\b[^>]*/>", block))
        parts = []
        last = 0
        for b, (pos, mark) in zip(buttons, rects):
            tag = b.group(0)
            tag = re.sub(r'\bpos="[^"]*"', 'pos="%s"' % pos, tag)
            tag = re.sub(r'\bmark_pos="[^"]*"', 'mark_pos="%s"' % mark, tag)
            parts.append(block[last:b.start()] + tag)
            last = b.end()
        parts.append(block[last:])
        text = text[:m.start(2)] + "".join(parts) + text[m.end(2):]
    with open(model.path, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    return True


def model_pictures(data_dir):
    out = {}
    for model in list_models(data_dir):
        base = "skins/%s/" % model.folder
        out[base + "Tevra_Device.png"] = banner(model)
        if model.mouse:
            _, (n, o, d) = mouse_page(model)
            out[base + "Mouse_Normal.bmp"], out[base + "Mouse_Over.bmp"], out[base + "Mouse_Down.bmp"] = n, o, d
        if model.keys:
            _, (n, o, d) = keyboard_page(model)
            out[base + "Keyboard_Normal.bmp"], out[base + "Keyboard_Over.bmp"], out[base + "Keyboard_Down.bmp"] = \
                n, o, d
    return out
