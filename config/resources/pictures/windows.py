"""The whole-window pictures of the skinned windows.

Each window is drawn three times, with every button in its normal, hover
and pressed look; the hover and pressed pictures then keep their own pixels
only inside the button rectangles (compose_looks), because a skinned button
shows the rectangle of these pictures that it covers.
"""
from qxdraw import (ACCENT, BORDER, BORDER_SOFT, BUTTON_EDGE, Canvas, FIELD, FIELD_EDGE, HIGHLIGHT, LOOKS, ORANGE,
                    PANEL, SYMBOL, TITLE_STRIP, WELL, WINDOW_BOTTOM, WINDOW_TOP, BLUE_EDGE, BLUE_TOP, BLUE_BOTTOM,
                    ORANGE_TOP, ORANGE_BOTTOM, ORANGE_EDGE, TEXT_HOVER, button_place, close_cross, compose_looks,
                    font, inset, mix, symbol_backdrop, symbol_colour, vgradient, Gradient)

# ---------------------------------------------------------------------------
# Main window, 721 x 441. Button rectangles (left, top, right, bottom).
MAIN_SIZE = (721, 441)
MAIN_MINIMIZE = (593, 32, 617, 54)
MAIN_HIDE = (625, 32, 647, 54)
MAIN_HELP = (565, 32, 588, 54)
MAIN_DEVICE = (532, 32, 558, 54)
MAIN_RESTORE = (65, 344, 201, 373)
MAIN_OK = (414, 346, 475, 369)
MAIN_CANCEL = (493, 346, 556, 369)
MAIN_APPLY = (581, 346, 639, 369)
MAIN_BUTTONS = [MAIN_MINIMIZE, MAIN_HIDE, MAIN_HELP, MAIN_DEVICE, MAIN_RESTORE, MAIN_OK, MAIN_CANCEL, MAIN_APPLY]
MAIN_PAGE = (48, 118, 669, 338)     # covered by the mouse or keyboard page
MAIN_TABS = (64, 90, 288, 118)      # the two tabs, drawn from their own pictures


def main_background(c):
    w, h = c.w, c.h
    c.vgradient((0, 0, w, h), WINDOW_TOP, WINDOW_BOTTOM)
    c.frame((0, 0, w, h), BORDER)
    c.hline(1, w - 1, 1, HIGHLIGHT)
    # A thin accent under the top edge, fading out to the right.
    c.img.paste(_accent_line(w - 2), (1, 2))
    # The page area: a sunken well with a frame just outside the page.
    x0, y0, x1, y1 = MAIN_PAGE
    c.fill(MAIN_PAGE, WELL)
    c.frame((x0 - 1, y0 - 1, x1 + 1, y1 + 1), BORDER_SOFT)
    # Footer separator above the version line.
    c.hline(x0, x1, 382, BORDER_SOFT)
    c.hline(x0, x1, 383, (24, 26, 30))


def _accent_line(w):
    g = Canvas(w, 1)
    px = g.img.load()
    for x in range(w):
        t = min(1.0, x / (w * 0.55))
        px[x, 0] = mix(ACCENT, (27, 30, 35), t)
    return g.img


def device_symbol(c, rect, look):
    """A circled down-arrow: opens the device menu."""
    x0, y0, x1, y1 = rect
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    col = symbol_colour(look)
    c.shape(col, lambda p: (p.ring(cx, cy, 8.0, 1.4),
                            p.line([(cx - 3.6, cy - 1.4), (cx, cy + 2.2), (cx + 3.6, cy - 1.4)], 1.6)), box=rect)


def help_symbol(c, rect, look):
    x0, y0, x1, y1 = rect
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    col = symbol_colour(look)
    c.shape(col, lambda p: p.ring(cx, cy, 8.0, 1.4), box=rect)
    c.text((cx, cy + 0.5), "?", font(12, bold=True), col, anchor="mm")


def minimize_symbol(c, rect, look):
    x0, y0, x1, y1 = rect
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    c.shape(symbol_colour(look), lambda p: p.line([(cx - 5, cy + 0.5), (cx + 5, cy + 0.5)], 1.6), box=rect)


def hide_symbol(c, rect, look):
    close_cross(c, rect, look, size=4.6)


def restore_bar(c, rect, look):
    """The pill-shaped bar with a ring (a circular arrow) of the restore button."""
    x0, y0, x1, y1 = rect
    h = y1 - y0
    if look == "normal":
        edge, top, bottom, ring = BUTTON_EDGE, (33, 36, 42), (26, 29, 34), SYMBOL
    elif look == "hover":
        edge, top, bottom, ring = BLUE_EDGE, BLUE_TOP, BLUE_BOTTOM, TEXT_HOVER
    else:
        edge, top, bottom, ring = ORANGE_EDGE, ORANGE_TOP, ORANGE_BOTTOM, ORANGE
    r = h / 2
    c.shape(edge, lambda p: p.rrect(x0, y0, x1, y1, r), box=rect)
    c.shape(Gradient(top, bottom), lambda p: p.rrect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, r - 1),
            box=inset(rect, 1))
    circular_arrow(c, (x0 + 12.5, (y0 + y1) / 2), 5.2, ring, rect)


def circular_arrow(c, centre, r, colour, box):
    """A ring open at the top right, its arrow head ending the arc clockwise."""
    import math
    cx, cy = centre
    start, end = -30.0, 255.0
    a = math.radians(end)
    px, py = cx + r * math.cos(a), cy + r * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)      # clockwise tangent
    nx, ny = math.cos(a), math.sin(a)       # outward normal
    head = [(px + tx * 3.6, py + ty * 3.6), (px + nx * 3.0, py + ny * 3.0), (px - nx * 3.0, py - ny * 3.0)]
    c.shape(colour, lambda p: (p.arc(cx, cy, r + 0.75, start, end - 6, 1.5), p.polygon(head)), box=box)


def main_window(look):
    c = Canvas(*MAIN_SIZE)
    main_background(c)
    for rect, draw in ((MAIN_DEVICE, device_symbol), (MAIN_HELP, help_symbol), (MAIN_MINIMIZE, minimize_symbol),
                       (MAIN_HIDE, hide_symbol)):
        symbol_backdrop(c, rect, look)
        draw(c, rect, look)
    restore_bar(c, MAIN_RESTORE, look)
    for rect in (MAIN_OK, MAIN_CANCEL, MAIN_APPLY):
        button_place(c, rect, look)
    return c.img


def main_pictures():
    looks = compose_looks({l: main_window(l) for l in LOOKS}, MAIN_BUTTONS)
    return {"main_normal.bmp": looks["normal"], "main_over.bmp": looks["hover"], "main_down.bmp": looks["pressed"]}


# ---------------------------------------------------------------------------
# Small skinned dialogs: a dark panel with a title strip and a close cross.

def dialog_frame(c, strip_height):
    w, h = c.w, c.h
    c.fill((0, 0, w, h), PANEL)
    c.vgradient((0, strip_height, w, h), (23, 25, 29), (18, 20, 23))
    c.fill((0, 0, w, strip_height), TITLE_STRIP)
    c.hline(0, w, strip_height, BORDER_SOFT)
    # A short orange accent along the top edge of the title strip.
    c.img.paste(_accent_line(w), (0, 0))
    c.frame((0, 0, w, h), BORDER)


def close_place(c, rect, look):
    symbol_backdrop(c, rect, look, radius=4)
    close_cross(c, rect, look, size=3.8)


def field(c, rect, radius=3):
    """A light, slightly sunken text field (black text goes on it)."""
    x0, y0, x1, y1 = rect
    c.shape(FIELD_EDGE, lambda p: p.rrect(x0, y0, x1, y1, radius), box=rect)
    c.shape(Gradient(mix(FIELD, (0, 0, 0), 0.10), FIELD),
            lambda p: p.rrect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, radius - 1), box=inset(rect, 1))


# Message box, 351 x 141.
RESTORE_SIZE = (351, 141)
RESTORE_OK = (188, 100, 250, 130)
RESTORE_CANCEL = (266, 100, 322, 130)
RESTORE_CLOSE = (320, 5, 340, 22)
RESTORE_BUTTONS = [RESTORE_OK, RESTORE_CANCEL, RESTORE_CLOSE]


def message_box(look):
    c = Canvas(*RESTORE_SIZE)
    dialog_frame(c, 28)
    # The round orange mark at the left of the message area.
    cx, cy = 47.5, 72.5
    c.shape((0, 0, 0), lambda p: p.ellipse(cx, cy + 1.5, 16), blur=2.0, alpha=0.5, box=(25, 50, 72, 98))
    c.shape(Gradient((246, 163, 66), (214, 116, 24)), lambda p: p.ellipse(cx, cy, 15.5),
            box=(30, 55, 66, 91))
    c.shape((30, 20, 8), lambda p: (p.line([(cx, cy - 8), (cx, cy + 2.5)], 3.2),
                                    p.ellipse(cx, cy + 7.4, 1.9)), box=(30, 55, 66, 91))
    for r in (RESTORE_OK, RESTORE_CANCEL):
        button_place(c, r, look)
    close_place(c, RESTORE_CLOSE, look)
    return c.img


# Program-choice dialog, 351 x 141.
AUTOSTART_SIZE = (351, 141)
AUTOSTART_OK = (188, 100, 250, 130)
AUTOSTART_CANCEL = (266, 100, 322, 130)
AUTOSTART_CLOSE = (320, 5, 340, 22)
AUTOSTART_BROWSE = (224, 63, 325, 88)
AUTOSTART_FIELD = (24, 64, 210, 86)
AUTOSTART_BUTTONS = [AUTOSTART_OK, AUTOSTART_CANCEL, AUTOSTART_CLOSE, AUTOSTART_BROWSE]


def autostart(look):
    c = Canvas(*AUTOSTART_SIZE)
    dialog_frame(c, 28)
    x0, y0, x1, y1 = AUTOSTART_FIELD
    field(c, (x0 - 2, y0 - 2, x1 + 2, y1 + 2))
    for r in (AUTOSTART_OK, AUTOSTART_CANCEL, AUTOSTART_BROWSE):
        button_place(c, r, look)
    close_place(c, AUTOSTART_CLOSE, look)
    return c.img


# Key-combination dialog, 268 x 141.
COMBO_SIZE = (268, 141)
COMBO_OK = (118, 103, 190, 131)
COMBO_CANCEL = (191, 103, 263, 131)
COMBO_CLOSE = (237, 5, 258, 22)
COMBO_BUTTONS = [COMBO_OK, COMBO_CANCEL, COMBO_CLOSE]
COMBO_FIELD = (25, 66, 243, 90)     # the captured combination is drawn at (50, 70)


def combo(look):
    c = Canvas(*COMBO_SIZE)
    dialog_frame(c, 28)
    field(c, COMBO_FIELD)
    for r in (COMBO_OK, COMBO_CANCEL):
        button_place(c, r, look)
    close_place(c, COMBO_CLOSE, look)
    return c.img


# Macro editor, 450 x 300.
MACRO_SIZE = (450, 300)
MACRO_OK = (283, 270, 343, 296)
MACRO_CANCEL = (363, 270, 421, 296)
MACRO_CLOSE = (415, 0, 441, 26)
MACRO_NEW = (17, 232, 72, 252)
MACRO_DELETE = (73, 232, 127, 252)
MACRO_RECORD = (291, 220, 431, 246)
MACRO_LOOP = (292, 47, 304, 59)
MACRO_RECORD_DELAY = (292, 69, 304, 81)
MACRO_LOOP_LABEL = (308, 47, 362, 61)
MACRO_RECORD_DELAY_LABEL = (308, 69, 437, 84)
MACRO_MODIFY = (292, 89, 359, 110)
MACRO_MOUSE_LEFT = (322, 150, 353, 203)
MACRO_MOUSE_RIGHT = (374, 150, 405, 203)
MACRO_MOUSE_MIDDLE = (354, 150, 373, 203)
MACRO_BUTTONS = [MACRO_OK, MACRO_CANCEL, MACRO_CLOSE, MACRO_NEW, MACRO_DELETE, MACRO_RECORD, MACRO_LOOP,
                 MACRO_RECORD_DELAY, MACRO_MODIFY, MACRO_MOUSE_LEFT, MACRO_MOUSE_RIGHT, MACRO_MOUSE_MIDDLE]
# The labels are buttons too, but do nothing of their own: they never light up.
MACRO_LABELS = [MACRO_LOOP_LABEL, MACRO_RECORD_DELAY_LABEL]
MACRO_LIST = (18, 62, 127, 233)
MACRO_STEPS = (138, 62, 282, 252)
MACRO_REPEAT_EDIT = (365, 43, 416, 61)
MACRO_DELAY_EDIT = (365, 90, 414, 110)


def switch_box(c, rect, look):
    """The loop and record-delay switches: a box; the pressed look, which the
    dialog also shows while the switch is on, is a checked box."""
    x0, y0, x1, y1 = rect
    if look == "normal":
        c.shape(BUTTON_EDGE, lambda p: p.ring_rrect(x0, y0, x1, y1, 2.5, 1.2), box=rect)
    elif look == "hover":
        c.shape(BLUE_EDGE, lambda p: p.ring_rrect(x0, y0, x1, y1, 2.5, 1.2), box=rect)
        c.shape(BLUE_BOTTOM, lambda p: p.rrect(x0 + 1.5, y0 + 1.5, x1 - 1.5, y1 - 1.5, 1.5), box=rect)
    else:
        c.shape(ORANGE, lambda p: p.rrect(x0, y0, x1, y1, 2.5), box=rect)
        c.shape((30, 18, 6), lambda p: p.line([(x0 + 2.8, y0 + 6.2), (x0 + 5.0, y0 + 8.6), (x0 + 9.4, y0 + 3.6)],
                                              1.7), box=rect)


def mouse_picture(c, look):
    """The three mouse-button pictures and the mouse body below them. The
    buttons' rectangles leave one column free between them for the seams."""
    x0, y0 = MACRO_MOUSE_LEFT[0], MACRO_MOUSE_LEFT[1]
    x1 = MACRO_MOUSE_RIGHT[2]
    bottom = 216
    body = (x0, y0, x1, bottom)

    def outline(p, d, fill=255):
        p.rrect(x0 + d, y0 + d, x1 - d, y0 + 64, 30 - d, fill, corners=(True, True, False, False))
        p.rrect(x0 + d, y0 + 34, x1 - d, bottom - d, 14 - d, fill)

    c.shape((78, 86, 97), lambda p: outline(p, 0), box=body)
    c.shape((30, 33, 39), lambda p: outline(p, 1.2), box=body)
    if look != "normal":
        top, low = (BLUE_TOP, BLUE_BOTTOM) if look == "hover" else (ORANGE_TOP, ORANGE_BOTTOM)
        edge = BLUE_EDGE if look == "hover" else ORANGE_EDGE
        keys = (x0, y0, x1, 203)
        c.shape(Gradient(top, low), lambda p: outline(p, 1.2), box=keys)
        c.shape(edge, lambda p: outline(p, 1.2), box=(x0, y0, x1, y0 + 3), alpha=0.55)
    # Seams between the buttons and above the palm.
    seam = (62, 68, 77)
    c.vline(MACRO_MOUSE_MIDDLE[0] - 1, y0 + 1, 203, seam)
    c.vline(MACRO_MOUSE_MIDDLE[2], y0 + 1, 203, seam)
    c.hline(x0 + 1, x1 - 1, 203, seam)
    # The wheel.
    mx0, _, mx1, _ = MACRO_MOUSE_MIDDLE
    wx = (mx0 + mx1) / 2
    c.shape(symbol_colour(look), lambda p: p.rrect(wx - 3.5, y0 + 12, wx + 3.5, y0 + 32, 3.5),
            box=MACRO_MOUSE_MIDDLE)
    c.shape((30, 33, 39), lambda p: (p.rect(wx - 2.5, y0 + 18, wx + 2.5, y0 + 19),
                                     p.rect(wx - 2.5, y0 + 22, wx + 2.5, y0 + 23),
                                     p.rect(wx - 2.5, y0 + 26, wx + 2.5, y0 + 27)), box=MACRO_MOUSE_MIDDLE,
            alpha=0.7)


def list_well(c, rect):
    x0, y0, x1, y1 = rect
    c.fill(rect, (0, 0, 0))
    c.frame((x0 - 1, y0 - 1, x1 + 1, y1 + 1), BORDER_SOFT)


def record_button(c, rect, look):
    button_place(c, rect, look)
    x0, y0, x1, y1 = rect
    cx, cy = x0 + 16.5, (y0 + y1) / 2
    dot = {"normal": (196, 58, 52), "hover": (236, 78, 70), "pressed": (255, 96, 80)}[look]
    c.shape(dot, lambda p: p.ellipse(cx, cy, 4.6), box=rect)


def macro_editor(look):
    c = Canvas(*MACRO_SIZE)
    dialog_frame(c, 26)
    list_well(c, MACRO_LIST)
    list_well(c, MACRO_STEPS)
    # The panel of controls right of the lists.
    c.vline(287, 40, 258, BORDER_SOFT)
    for box in (MACRO_REPEAT_EDIT, MACRO_DELAY_EDIT):
        x0, y0, x1, y1 = box
        c.frame((x0 - 1, y0 - 1, x1 + 1, y1 + 1), BORDER_SOFT)
    c.text((MACRO_DELAY_EDIT[2] + 4, MACRO_DELAY_EDIT[1] + 3), "ms", font(10), SYMBOL)
    c.hline(292, 440, 124, BORDER_SOFT)
    for r in (MACRO_OK, MACRO_CANCEL, MACRO_NEW, MACRO_DELETE, MACRO_MODIFY):
        button_place(c, r, look, radius=4)
    record_button(c, MACRO_RECORD, look)
    switch_box(c, MACRO_LOOP, look)
    switch_box(c, MACRO_RECORD_DELAY, look)
    mouse_picture(c, look)
    close_place(c, MACRO_CLOSE, look)
    return c.img


def dialog_pictures():
    out = {}
    for prefix, fn, rects, quiet in (("restore", message_box, RESTORE_BUTTONS, ()),
                                     ("autostart", autostart, AUTOSTART_BUTTONS, ()),
                                     ("combo", combo, COMBO_BUTTONS, ()),
                                     ("macro", macro_editor, MACRO_BUTTONS, MACRO_LABELS)):
        looks = compose_looks({l: fn(l) for l in LOOKS}, rects, quiet)
        for l in LOOKS:
            out["%s_%s.png" % (prefix, l)] = looks[l]
    return out
