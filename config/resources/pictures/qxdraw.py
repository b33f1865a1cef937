"""Drawing helpers and the common style of the program's pictures.

Shapes are drawn into coverage masks at four times the size and reduced with
a box filter, so edges are smooth while straight edges on whole pixels stay
crisp. Colours are (red, green, blue) tuples.
"""
import os

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

SS = 4  # samples per pixel and axis

# ---------------------------------------------------------------------------
# Palette. The caption colours of the skin are fixed by the program: normal
# text 0x676153, hover 0xFFFFFF, pressed/checked/current 0x248DEB (COLORREF,
# that is 0x00BBGGRR).
def colorref(value):
    return (value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF)


TEXT_NORMAL = colorref(0x676153)   # (83, 97, 103)
TEXT_HOVER = colorref(0xFFFFFF)
ACCENT = colorref(0x248DEB)        # (235, 141, 36): pressed, checked, current

# Panels.
WINDOW_TOP = (27, 30, 35)
WINDOW_BOTTOM = (17, 19, 22)
PANEL = (21, 23, 27)
TITLE_STRIP = (14, 15, 18)
WELL = (12, 13, 16)            # sunken areas (page area, lists)
BORDER = (50, 55, 63)
BORDER_SOFT = (38, 42, 48)
HIGHLIGHT = (40, 44, 51)       # one-pixel top highlights

# Buttons at rest.
BUTTON_TOP = (33, 36, 42)
BUTTON_BOTTOM = (26, 29, 34)
BUTTON_EDGE = (56, 62, 71)
SYMBOL = (112, 122, 133)       # symbols at rest

# Hover: a blue glow.
BLUE = (52, 146, 235)
BLUE_TOP = (37, 98, 168)
BLUE_BOTTOM = (22, 62, 112)
BLUE_EDGE = (78, 160, 240)

# Pressed: an orange glow.
ORANGE = ACCENT
ORANGE_TOP = (84, 52, 17)
ORANGE_BOTTOM = (52, 32, 10)
ORANGE_EDGE = (235, 141, 36)

FIELD = (196, 201, 208)        # light text fields (black text is drawn on them)
FIELD_EDGE = (120, 128, 138)

LOOKS = ("normal", "hover", "pressed")

# ---------------------------------------------------------------------------
# Fonts: DejaVu from Debian's fonts-dejavu-core.
FONT_DIRS = [os.environ.get("QX_PICTURE_FONT_DIR", ""), "/usr/share/fonts/truetype/dejavu"]


def font(size, bold=False):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    for d in FONT_DIRS:
        if d and os.path.exists(os.path.join(d, name)):
            return ImageFont.truetype(os.path.join(d, name), size)
    raise SystemExit("make_pictures: font %s not found (install fonts-dejavu-core)" % name)


# ---------------------------------------------------------------------------
class Pen:
    """Draws on a supersampled coverage mask in picture pixel coordinates.

    Rectangles are (left, top, right, bottom) with right and bottom
    exclusive, as window rectangles are.
    """

    def __init__(self, draw, origin):
        self.d = draw
        self.ox, self.oy = origin

    def _x(self, x):
        return (x - self.ox) * SS

    def _y(self, y):
        return (y - self.oy) * SS

    def _box(self, x0, y0, x1, y1):
        return [self._x(x0), self._y(y0), self._x(x1) - 1, self._y(y1) - 1]

    def rect(self, x0, y0, x1, y1, fill=255):
        self.d.rectangle(self._box(x0, y0, x1, y1), fill=fill)

    def rrect(self, x0, y0, x1, y1, r, fill=255, corners=None):
        r = max(0, min(r, (x1 - x0) / 2, (y1 - y0) / 2))
        if r <= 0:
            self.rect(x0, y0, x1, y1, fill)
            return
        self.d.rounded_rectangle(self._box(x0, y0, x1, y1), radius=r * SS, fill=fill)
        if corners is not None:
            # Square corners where asked: (top left, top right, bottom right, bottom left).
            tl, tr, br, bl = corners
            for square, (cx0, cy0) in ((not tl, (x0, y0)), (not tr, (x1 - r, y0)), (not br, (x1 - r, y1 - r)),
                                       (not bl, (x0, y1 - r))):
                if square:
                    self.rect(cx0, cy0, cx0 + r, cy0 + r, fill)

    def ring_rrect(self, x0, y0, x1, y1, r, width=1, fill=255):
        """Outline of a rounded rectangle, `width` pixels inside the edges."""
        self.rrect(x0, y0, x1, y1, r, fill)
        self.rrect(x0 + width, y0 + width, x1 - width, y1 - width, max(0, r - width), 0)

    def ellipse(self, cx, cy, rx, ry=None, fill=255):
        ry = rx if ry is None else ry
        self.d.ellipse([self._x(cx - rx), self._y(cy - ry), self._x(cx + rx) - 1, self._y(cy + ry) - 1], fill=fill)

    def ring(self, cx, cy, r, width, fill=255):
        self.ellipse(cx, cy, r, fill=fill)
        self.ellipse(cx, cy, r - width, fill=0)

    def polygon(self, pts, fill=255):
        self.d.polygon([(self._x(x), self._y(y)) for x, y in pts], fill=fill)

    def line(self, pts, width, fill=255, caps=True):
        """A stroke through points (pixel centres at .5), round caps and joins."""
        p = [(self._x(x), self._y(y)) for x, y in pts]
        self.d.line(p, fill=fill, width=max(1, int(round(width * SS))), joint="curve")
        if caps:
            rr = width * SS / 2
            for x, y in p:
                self.d.ellipse([x - rr, y - rr, x + rr, y + rr], fill=fill)

    def arc(self, cx, cy, r, start, end, width, fill=255):
        """An arc stroke; angles in degrees, clockwise from 3 o'clock."""
        box = [self._x(cx - r), self._y(cy - r), self._x(cx + r), self._y(cy + r)]
        self.d.arc(box, start, end, fill=fill, width=max(1, int(round(width * SS))))


class Canvas:
    """A picture being drawn: RGB (opaque) or RGBA (with transparency)."""

    def __init__(self, w, h, color=(0, 0, 0), mode="RGB"):
        if mode == "RGBA" and len(color) == 3:
            color = tuple(color) + (0,)
        self.img = Image.new(mode, (w, h), color)
        self.w, self.h = w, h

    # -- coverage masks ------------------------------------------------------
    def mask(self, fn, box=None, blur=0):
        """Coverage of what fn(pen) draws, as an L image over box (default:
        the whole picture), blurred by `blur` pixels if asked."""
        if box is None:
            box = (0, 0, self.w, self.h)
        x0, y0, x1, y1 = box
        pad = int(blur * 3 + 1) if blur else 0
        bx0, by0, bx1, by1 = x0 - pad, y0 - pad, x1 + pad, y1 + pad
        m = Image.new("L", ((bx1 - bx0) * SS, (by1 - by0) * SS), 0)
        fn(Pen(ImageDraw.Draw(m), (bx0, by0)))
        m = m.resize((bx1 - bx0, by1 - by0), Image.BOX)
        if blur:
            m = m.filter(ImageFilter.GaussianBlur(blur))
            m = m.crop((pad, pad, pad + x1 - x0, pad + y1 - y0))
        return m

    def paint(self, color, m, box=None, alpha=1.0):
        """Blend a colour (tuple) or a picture of the box's size through
        coverage m at box."""
        if box is None:
            box = (0, 0, self.w, self.h)
        x0, y0, x1, y1 = box
        if alpha != 1.0:
            m = m.point(lambda v: int(v * alpha + 0.5))
        if isinstance(color, Gradient):
            src = color.image(box)
        elif isinstance(color, Image.Image):
            if color.size != (x1 - x0, y1 - y0):
                raise ValueError("picture of %r for a box of %r" % (color.size, box))
            src = color.convert("RGB")
        else:
            src = Image.new("RGB", (x1 - x0, y1 - y0), tuple(color[:3]))
        if self.img.mode == "RGB":
            self.img.paste(src, (x0, y0), m)
        else:
            layer = src.convert("RGBA")
            layer.putalpha(m)
            region = self.img.crop(box)
            self.img.paste(Image.alpha_composite(region, layer), (x0, y0))

    def shape(self, color, fn, box=None, blur=0, alpha=1.0, clip=None):
        """Draw what fn(pen) describes in colour; clip limits it to a rectangle."""
        if box is None:
            box = (0, 0, self.w, self.h)
        if clip is not None:
            box = intersect(box, clip)
            if box is None:
                return
        m = self.mask(fn, box, blur)
        self.paint(color, m, box, alpha)

    # -- convenience ---------------------------------------------------------
    def fill(self, box, color):
        """A solid rectangle on whole pixels (no blending)."""
        x0, y0, x1, y1 = box
        if x1 <= x0 or y1 <= y0:
            return
        c = tuple(color) if self.img.mode == "RGB" or len(color) == 4 else tuple(color) + (255,)
        self.img.paste(Image.new(self.img.mode, (x1 - x0, y1 - y0), c), (x0, y0))

    def vgradient(self, box, top, bottom):
        x0, y0, x1, y1 = box
        self.img.paste(vgradient(x1 - x0, y1 - y0, top, bottom).convert(self.img.mode), (x0, y0))

    def hline(self, x0, x1, y, color):
        self.fill((x0, y, x1, y + 1), color)

    def vline(self, x, y0, y1, color):
        self.fill((x, y0, x + 1, y1), color)

    def frame(self, box, color):
        x0, y0, x1, y1 = box
        self.hline(x0, x1, y0, color)
        self.hline(x0, x1, y1 - 1, color)
        self.vline(x0, y0, y1, color)
        self.vline(x1 - 1, y0, y1, color)

    def text(self, xy, s, fnt, color, anchor="la"):
        if self.img.mode == "RGB":
            ImageDraw.Draw(self.img).text(xy, s, font=fnt, fill=tuple(color), anchor=anchor)
        else:
            layer = Image.new("RGBA", self.img.size, tuple(color[:3]) + (0,))
            ImageDraw.Draw(layer).text(xy, s, font=fnt, fill=tuple(color[:3]) + (255,), anchor=anchor)
            self.img.alpha_composite(layer)


class Gradient:
    """A vertical gradient from top to bottom over the painted box, or over
    the rows span = (y0, y1) of the picture when given."""

    def __init__(self, top, bottom, span=None):
        self.top, self.bottom, self.span = top, bottom, span

    def image(self, box):
        x0, y0, x1, y1 = box
        if self.span is None:
            return vgradient(x1 - x0, y1 - y0, self.top, self.bottom)
        s0, s1 = self.span
        full = vgradient(1, s1 - s0, self.top, self.bottom)
        g = Image.new("RGB", (x1 - x0, y1 - y0))
        for y in range(y0, y1):
            c = full.getpixel((0, min(max(y - s0, 0), s1 - s0 - 1)))
            g.paste(c, (0, y - y0, x1 - x0, y - y0 + 1))
        return g


def vgradient(w, h, top, bottom):
    g = Image.new("RGB", (w, h))
    px = g.load()
    for y in range(h):
        t = y / max(1, h - 1)
        c = tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom))
        for x in range(w):
            px[x, y] = c
    return g


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def intersect(a, b):
    x0, y0 = max(a[0], b[0]), max(a[1], b[1])
    x1, y1 = min(a[2], b[2]), min(a[3], b[3])
    if x1 <= x0 or y1 <= y0:
        return None
    return (x0, y0, x1, y1)


def inset(r, dx, dy=None):
    dy = dx if dy is None else dy
    return (r[0] + dx, r[1] + dy, r[2] - dx, r[3] - dy)


# ---------------------------------------------------------------------------
# Pieces shared by every skinned window.

def button_place(c, rect, look, radius=5, deep=False):
    """A push-button place: plain at rest, a blue glow on hover, an orange
    glow while pressed. The caption is drawn by the button itself. `deep`
    takes a darker blue, for captions whose hover colour is not white."""
    x0, y0, x1, y1 = rect
    w, h = x1 - x0, y1 - y0
    if look == "normal":
        top, bottom, edge = BUTTON_TOP, BUTTON_BOTTOM, BUTTON_EDGE
    elif look == "hover" and deep:
        top, bottom, edge = mix(BLUE_TOP, (0, 0, 0), 0.3), mix(BLUE_BOTTOM, (0, 0, 0), 0.3), BLUE_EDGE
    elif look == "hover":
        top, bottom, edge = BLUE_TOP, BLUE_BOTTOM, BLUE_EDGE
    else:
        top, bottom, edge = ORANGE_TOP, ORANGE_BOTTOM, ORANGE_EDGE
    c.shape(edge, lambda p: p.rrect(x0, y0, x1, y1, radius), box=rect)
    c.shape(Gradient(top, bottom), lambda p: p.rrect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, radius - 1),
            box=inset(rect, 1))
    if look != "normal":
        # The light of the glow: a soft bright band along the top edge.
        glow = BLUE_EDGE if look == "hover" else ORANGE_EDGE
        c.shape(glow, lambda p: p.rrect(x0 + 3, y0 + 1, x1 - 3, y0 + 4, 2), box=inset(rect, 1), blur=1.2,
                alpha=0.45)
    else:
        c.shape(HIGHLIGHT, lambda p: p.rect(x0 + radius, y0 + 1, x1 - radius, y0 + 2), box=inset(rect, 1),
                alpha=0.9)


def symbol_colour(look):
    return {"normal": SYMBOL, "hover": TEXT_HOVER, "pressed": ORANGE}[look]


def symbol_backdrop(c, rect, look, radius=5):
    """The soft round plate behind a lit title-bar symbol."""
    if look == "normal":
        return
    colour = (36, 52, 74) if look == "hover" else (58, 40, 20)
    x0, y0, x1, y1 = rect
    c.shape(colour, lambda p: p.rrect(x0, y0, x1, y1, radius), box=rect)


def close_cross(c, rect, look, size=None):
    x0, y0, x1, y1 = rect
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    s = size if size is not None else min(x1 - x0, y1 - y0) * 0.22
    col = symbol_colour(look)
    c.shape(col, lambda p: (p.line([(cx - s, cy - s), (cx + s, cy + s)], 1.6),
                            p.line([(cx - s, cy + s), (cx + s, cy - s)], 1.6)), box=rect)


def compose_looks(looks, rects, quiet=()):
    """From the three whole-window looks, keep the hover and pressed looks
    only inside the button rectangles, so that the three pictures differ
    exactly there. Rectangles in `quiet` (labels) must not change at all."""
    normal = looks["normal"]
    out = {"normal": normal}
    for name in ("hover", "pressed"):
        img = normal.copy()
        for r in rects:
            img.paste(looks[name].crop(r), r[:2])
        for r in rects:
            if ImageChops.difference(img.crop(r).convert("RGB"), normal.crop(r).convert("RGB")).getbbox() is None:
                raise SystemExit("make_pictures: the %s look does not change the button at %r" % (name, r))
        for r in quiet:
            if ImageChops.difference(img.crop(r).convert("RGB"), normal.crop(r).convert("RGB")).getbbox():
                raise SystemExit("make_pictures: the %s look changes the label at %r" % (name, r))
        out[name] = img
    return out
