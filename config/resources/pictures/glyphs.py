"""Small signs for the functions of mouse buttons and special keys, drawn
with a Pen around a centre (cx, cy) at size s (about the sign's height in
pixels). One sign per default function code, shared by the key caps on the
keyboard picture and the signs beside the caption boxes, so both always
match."""
import math


def _tri(p, pts):
    p.polygon(pts)


def play_pause(p, cx, cy, s):
    h = s * 0.42
    _tri(p, [(cx - s * 0.42, cy - h), (cx + s * 0.05, cy), (cx - s * 0.42, cy + h)])
    w = s * 0.11
    p.rect(cx + s * 0.14, cy - h, cx + s * 0.14 + w, cy + h)
    p.rect(cx + s * 0.34, cy - h, cx + s * 0.34 + w, cy + h)


def stop(p, cx, cy, s):
    h = s * 0.34
    p.rrect(cx - h, cy - h, cx + h, cy + h, s * 0.06)


def previous(p, cx, cy, s):
    h = s * 0.36
    p.rect(cx - s * 0.42, cy - h, cx - s * 0.30, cy + h)
    _tri(p, [(cx - s * 0.28, cy), (cx + s * 0.06, cy - h), (cx + s * 0.06, cy + h)])
    _tri(p, [(cx + s * 0.04, cy), (cx + s * 0.40, cy - h), (cx + s * 0.40, cy + h)])


def next_(p, cx, cy, s):
    h = s * 0.36
    p.rect(cx + s * 0.30, cy - h, cx + s * 0.42, cy + h)
    _tri(p, [(cx + s * 0.28, cy), (cx - s * 0.06, cy - h), (cx - s * 0.06, cy + h)])
    _tri(p, [(cx - s * 0.04, cy), (cx - s * 0.40, cy - h), (cx - s * 0.40, cy + h)])


def _speaker(p, cx, cy, s):
    x = cx - s * 0.12
    p.rect(cx - s * 0.46, cy - s * 0.14, x, cy + s * 0.14)
    _tri(p, [(x - s * 0.02, cy - s * 0.14), (x + s * 0.18, cy - s * 0.36), (x + s * 0.18, cy + s * 0.36),
             (x - s * 0.02, cy + s * 0.14)])


def mute(p, cx, cy, s):
    _speaker(p, cx - s * 0.04, cy, s)
    w = max(1.1, s * 0.09)
    p.line([(cx + s * 0.18, cy - s * 0.16), (cx + s * 0.46, cy + s * 0.16)], w)
    p.line([(cx + s * 0.18, cy + s * 0.16), (cx + s * 0.46, cy - s * 0.16)], w)


def volume_up(p, cx, cy, s):
    _speaker(p, cx - s * 0.06, cy, s)
    w = max(1.1, s * 0.09)
    p.line([(cx + s * 0.20, cy), (cx + s * 0.48, cy)], w)
    p.line([(cx + s * 0.34, cy - s * 0.14), (cx + s * 0.34, cy + s * 0.14)], w)


def volume_down(p, cx, cy, s):
    _speaker(p, cx - s * 0.06, cy, s)
    p.line([(cx + s * 0.20, cy), (cx + s * 0.48, cy)], max(1.1, s * 0.09))


def media_player(p, cx, cy, s):
    # A musical note.
    w = max(1.1, s * 0.09)
    p.ellipse(cx - s * 0.16, cy + s * 0.26, s * 0.17, s * 0.13)
    p.line([(cx - s * 0.01, cy + s * 0.26), (cx - s * 0.01, cy - s * 0.38)], w, caps=False)
    p.polygon([(cx - s * 0.06, cy - s * 0.42), (cx + s * 0.36, cy - s * 0.26), (cx + s * 0.36, cy - s * 0.10),
               (cx - s * 0.06, cy - s * 0.24)])


def email(p, cx, cy, s):
    w, h = s * 0.46, s * 0.32
    p.ring_rrect(cx - w, cy - h, cx + w, cy + h, s * 0.05, max(1.0, s * 0.08))
    p.line([(cx - w + 1, cy - h + 1), (cx, cy + s * 0.04), (cx + w - 1, cy - h + 1)], max(1.0, s * 0.08))


def calculator(p, cx, cy, s):
    w, h = s * 0.32, s * 0.44
    p.ring_rrect(cx - w, cy - h, cx + w, cy + h, s * 0.06, max(1.0, s * 0.08))
    p.rect(cx - w + s * 0.12, cy - h + s * 0.12, cx + w - s * 0.12, cy - h + s * 0.30)
    for i in range(2):
        for j in range(2):
            x = cx - s * 0.13 + i * s * 0.26
            y = cy + s * 0.02 + j * s * 0.22
            p.rect(x - s * 0.06, y - s * 0.06, x + s * 0.06, y + s * 0.06)


def computer(p, cx, cy, s):
    w, h = s * 0.46, s * 0.30
    top = cy - s * 0.40
    p.ring_rrect(cx - w, top, cx + w, top + 2 * h, s * 0.05, max(1.0, s * 0.09))
    p.rect(cx - s * 0.05, top + 2 * h, cx + s * 0.05, top + 2 * h + s * 0.12)
    p.rect(cx - s * 0.24, top + 2 * h + s * 0.12, cx + s * 0.24, top + 2 * h + s * 0.20)


def _magnifier(p, cx, cy, s, sign=0):
    r = s * 0.27
    x, y = cx - s * 0.08, cy - s * 0.08
    w = max(1.1, s * 0.09)
    p.ring(x, y, r + w / 2, w)
    p.line([(x + r * 0.75, y + r * 0.75), (cx + s * 0.42, cy + s * 0.42)], max(1.4, s * 0.13))
    if sign:
        p.line([(x - r * 0.5, y), (x + r * 0.5, y)], w * 0.9, caps=False)
        if sign > 0:
            p.line([(x, y - r * 0.5), (x, y + r * 0.5)], w * 0.9, caps=False)


def search(p, cx, cy, s):
    _magnifier(p, cx, cy, s)


def zoom_in(p, cx, cy, s):
    _magnifier(p, cx, cy, s, +1)


def zoom_out(p, cx, cy, s):
    _magnifier(p, cx, cy, s, -1)


def home(p, cx, cy, s):
    p.polygon([(cx, cy - s * 0.44), (cx + s * 0.46, cy - s * 0.02), (cx + s * 0.32, cy - s * 0.02),
               (cx + s * 0.32, cy + s * 0.40), (cx + s * 0.08, cy + s * 0.40), (cx + s * 0.08, cy + s * 0.12),
               (cx - s * 0.08, cy + s * 0.12), (cx - s * 0.08, cy + s * 0.40), (cx - s * 0.32, cy + s * 0.40),
               (cx - s * 0.32, cy - s * 0.02), (cx - s * 0.46, cy - s * 0.02)])


def _arrow(p, cx, cy, s, direction):
    """A bold arrow pointing 'left', 'right', 'up' or 'down'."""
    pts = [(-0.42, 0), (-0.02, -0.38), (-0.02, -0.14), (0.42, -0.14), (0.42, 0.14), (-0.02, 0.14), (-0.02, 0.38)]
    rot = {"left": (1, 0, 0, 1), "right": (-1, 0, 0, 1), "up": (0, 1, 1, 0), "down": (0, -1, -1, 0)}[direction]
    a, b, c, d = rot
    p.polygon([(cx + s * (a * x + b * y), cy + s * (c * x + d * y)) for x, y in pts])


def back(p, cx, cy, s):
    _arrow(p, cx, cy, s, "left")


def forward(p, cx, cy, s):
    _arrow(p, cx, cy, s, "right")


def stop_loading(p, cx, cy, s):
    w = max(1.2, s * 0.12)
    d = s * 0.30
    p.line([(cx - d, cy - d), (cx + d, cy + d)], w)
    p.line([(cx - d, cy + d), (cx + d, cy - d)], w)


def refresh(p, cx, cy, s):
    r = s * 0.32
    w = max(1.1, s * 0.10)
    p.arc(cx, cy, r + w / 2, 20, 300, w)
    a = math.radians(300)
    px, py = cx + r * math.cos(a), cy + r * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)
    nx, ny = math.cos(a), math.sin(a)
    k = s * 0.20
    p.polygon([(px + tx * k * 1.2, py + ty * k * 1.2), (px + nx * k, py + ny * k), (px - nx * k, py - ny * k)])


def favorites(p, cx, cy, s):
    pts = []
    for i in range(10):
        r = s * (0.46 if i % 2 == 0 else 0.19)
        a = math.radians(-90 + i * 36)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    p.polygon(pts)


# Mouse items: a small mouse with the named part filled, and arrows.
def _mini_mouse(p, cx, cy, s, part):
    """A mouse outline with the named button filled in."""
    w, h = s * 0.34, s * 0.50
    lw = max(1.0, s * 0.085)
    split = cy - h * 0.08
    p.ring_rrect(cx - w, cy - h, cx + w, cy + h, w, lw)
    p.rect(cx - w, split, cx + w, split + lw)
    if part == "left":
        p.rrect(cx - w, cy - h, cx + lw * 0.3, split, w, corners=(True, False, False, False))
    elif part == "right":
        p.rrect(cx - lw * 0.3, cy - h, cx + w, split, w, corners=(False, True, False, False))
    else:
        p.rect(cx - lw / 2, cy - h, cx + lw / 2, split)
    if part == "middle":
        p.rrect(cx - lw * 1.4, cy - h * 0.74, cx + lw * 1.4, cy - h * 0.26, lw * 1.4)


def left_button(p, cx, cy, s):
    _mini_mouse(p, cx, cy, s, "left")


def right_button(p, cx, cy, s):
    _mini_mouse(p, cx, cy, s, "right")


def middle_button(p, cx, cy, s):
    _mini_mouse(p, cx, cy, s, "middle")


def _chevron(p, cx, cy, s, direction):
    d = s * 0.26
    w = max(1.3, s * 0.13)
    pts = {"up": [(cx - d * 1.4, cy + d * 0.7), (cx, cy - d * 0.7), (cx + d * 1.4, cy + d * 0.7)],
           "down": [(cx - d * 1.4, cy - d * 0.7), (cx, cy + d * 0.7), (cx + d * 1.4, cy - d * 0.7)],
           "left": [(cx + d * 0.7, cy - d * 1.4), (cx - d * 0.7, cy), (cx + d * 0.7, cy + d * 1.4)],
           "right": [(cx - d * 0.7, cy - d * 1.4), (cx + d * 0.7, cy), (cx - d * 0.7, cy + d * 1.4)]}[direction]
    p.line(pts, w)


def wheel_up(p, cx, cy, s):
    _chevron(p, cx, cy - s * 0.14, s, "up")
    _chevron(p, cx, cy + s * 0.18, s * 0.8, "up")


def wheel_down(p, cx, cy, s):
    _chevron(p, cx, cy + s * 0.14, s, "down")
    _chevron(p, cx, cy - s * 0.18, s * 0.8, "down")


def tilt_left(p, cx, cy, s):
    _chevron(p, cx - s * 0.14, cy, s, "left")
    _chevron(p, cx + s * 0.18, cy, s * 0.8, "left")


def tilt_right(p, cx, cy, s):
    _chevron(p, cx + s * 0.14, cy, s, "right")
    _chevron(p, cx - s * 0.18, cy, s * 0.8, "right")


# Default function code -> sign.
BY_CODE = {
    1: left_button, 2: right_button, 3: middle_button, 4: forward, 5: back, 9: wheel_up, 10: wheel_down,
    16: tilt_left, 17: tilt_right,
    0x53: computer, 0x56: zoom_in, 0x57: zoom_out, 0x62: stop_loading, 0x63: refresh, 0x64: favorites,
    0x65: search, 0x66: email, 0x67: home, 0x6D: calculator, 0x6E: play_pause, 0x6F: media_player,
    0x70: previous, 0x71: next_, 0x72: stop, 0x73: mute, 0x74: volume_up, 0x75: volume_down,
}


def sign_for(code):
    return BY_CODE.get(code)
