"""Previews for the contact sheet: the windows as their buttons will show
them, with some buttons hovered and pressed and the captions and texts the
windows draw, to judge the pictures together with their text. Captions are
drawn with Wine's Tahoma where it is installed (it stands in for
"MS Shell Dlg" there), else with DejaVu Sans."""
import os

from PIL import Image, ImageDraw, ImageFont

import windows as W
from qxdraw import ACCENT, TEXT_HOVER, TEXT_NORMAL, font

TAHOMA = "/usr/share/wine/fonts/tahoma.ttf"


def caption_font(size=12):
    if os.path.exists(TAHOMA):
        return ImageFont.truetype(TAHOMA, size)
    return font(size - 1)


def _cut(base, look, rect):
    base.paste(look.crop(rect), rect[:2])


def _caption(img, rect, text, colour, left=False, pressed_shift=False):
    d = ImageDraw.Draw(img)
    f = caption_font()
    x0, y0, x1, y1 = rect
    w = d.textlength(text, font=f)
    y = (y0 + y1) / 2 + (1 if pressed_shift else 0)
    x = x0 + 3 if left else x0 + (x1 - x0 - w) / 2 + (1 if pressed_shift else 0)
    d.text((x, y), text, font=f, fill=colour, anchor="lm")


def _text(img, xy, text, colour, size=11, width=None, right=False):
    d = ImageDraw.Draw(img)
    f = caption_font(size)
    x, y = xy
    if right and width:
        x = x + width - d.textlength(text, font=f)
    d.text((x, y), text, font=f, fill=colour)


def main_window(pics):
    img = pics["res/main_normal.bmp"].copy()
    over, down = pics["res/main_over.bmp"], pics["res/main_down.bmp"]
    _cut(img, over, W.MAIN_OK)
    _cut(img, down, W.MAIN_APPLY)
    _cut(img, over, W.MAIN_HELP)
    logo = pics["res/logo.png"]
    img.paste(logo, (65, 32), logo)
    tab_n, tab_o = pics["skins/device_button_normal.png"], pics["skins/device_button_over.png"]
    img.paste(tab_n, (64, 90))
    img.paste(tab_o, (177, 90))
    _caption(img, (64, 90, 175, 118), "Mouse", TEXT_NORMAL)
    _caption(img, (177, 90, 288, 118), "Keyboard", TEXT_HOVER)
    _caption(img, W.MAIN_RESTORE, "Restore defaults", TEXT_NORMAL)
    _caption(img, W.MAIN_OK, "OK", TEXT_HOVER)
    _caption(img, W.MAIN_CANCEL, "Cancel", TEXT_NORMAL)
    _caption(img, W.MAIN_APPLY, "Apply", ACCENT, pressed_shift=True)
    _text(img, (240, 37), "Device", TEXT_NORMAL, width=290, right=True)
    _text(img, (428, 388), "Version 1.0", TEXT_NORMAL, width=220, right=True)
    return img


def message_box(pics):
    img = pics["res/restore_normal.png"].copy()
    _cut(img, pics["res/restore_hover.png"], W.RESTORE_OK)
    _cut(img, pics["res/restore_hover.png"], W.RESTORE_CLOSE)
    _text(img, (10, 7), "Restore defaults", (83, 92, 107))
    _text(img, (85, 60), "Restore the default functions of", (83, 92, 107))
    _text(img, (85, 74), "every button of this device?", (83, 92, 107))
    _caption(img, W.RESTORE_OK, "OK", TEXT_HOVER)
    _caption(img, W.RESTORE_CANCEL, "Cancel", TEXT_NORMAL)
    return img


def autostart(pics):
    img = pics["res/autostart_normal.png"].copy()
    _cut(img, pics["res/autostart_pressed.png"], W.AUTOSTART_BROWSE)
    _text(img, (10, 5), "Run program", (83, 92, 107))
    _text(img, (23, 40), "Choose the program to start:", (83, 92, 107))
    d = ImageDraw.Draw(img)
    f = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 11)
    d.text(((24 + 210) / 2, 75), "notepad.exe", font=f, fill=(0, 0, 0), anchor="mm")
    _caption(img, W.AUTOSTART_BROWSE, "Browse...", ACCENT, pressed_shift=True)
    _caption(img, W.AUTOSTART_OK, "OK", TEXT_NORMAL)
    _caption(img, W.AUTOSTART_CANCEL, "Cancel", TEXT_NORMAL)
    return img


def combo(pics):
    img = pics["res/combo_normal.png"].copy()
    _cut(img, pics["res/combo_hover.png"], W.COMBO_CANCEL)
    _text(img, (10, 7), "Key combination", (83, 92, 107))
    _text(img, (38, 43), "Press the keys of the combination", (83, 92, 107))
    _text(img, (50, 71), "Ctrl+Shift+S", (0, 0, 0), size=11)
    _caption(img, W.COMBO_OK, "OK", TEXT_NORMAL)
    _caption(img, W.COMBO_CANCEL, "Cancel", TEXT_HOVER)
    return img


def macro(pics):
    img = pics["res/macro_normal.png"].copy()
    hover, pressed = pics["res/macro_hover.png"], pics["res/macro_pressed.png"]
    _cut(img, pressed, W.MACRO_RECORD)       # recording: the record button is checked
    _cut(img, pressed, W.MACRO_RECORD_DELAY)  # switch on
    _cut(img, hover, W.MACRO_MOUSE_LEFT)
    _cut(img, hover, W.MACRO_NEW)
    blue_grey = (56, 69, 89)
    _text(img, (8, 5), "Macro editor", blue_grey)
    _text(img, (18, 44), "Macros", blue_grey)
    _text(img, (138, 44), "Steps", blue_grey)
    d = ImageDraw.Draw(img)
    f = caption_font(11)
    rows = [("Copy text", True), ("New macro", False)]
    for i, (t, sel) in enumerate(rows):
        y = 62 + 20 * i
        if sel:
            d.rectangle([18, y, 126, y + 19], fill=(20, 20, 20))
        d.text((23, y + 10), t, font=f, fill=ACCENT if sel else (56, 69, 89), anchor="lm")
    steps = [("down", "Ctrl"), ("down", "C"), ("delay", "120 ms"), ("up", "C"), ("up", "Ctrl")]
    for i, (k, t) in enumerate(steps):
        y = 62 + 20 * i
        sel = i == len(steps) - 1
        if sel:
            d.rectangle([138, y, 281, y + 19], fill=(20, 20, 20))
        icon = pics["skins/%s_%s.png" % (k, "select" if sel else "normal")]
        img.paste(icon, (143, y + 1), icon)
        d.text((164, y + 10), t, font=f, fill=ACCENT if sel else (56, 69, 89), anchor="lm")
    for r, t in ((W.MACRO_REPEAT_EDIT, "1"), (W.MACRO_DELAY_EDIT, "100")):
        d.rectangle([r[0], r[1], r[2] - 1, r[3] - 1], fill=(0, 0, 0), outline=(128, 128, 128))
        d.text((r[0] + 4, (r[1] + r[3]) / 2), t, font=f, fill=ACCENT, anchor="lm")
    _caption(img, W.MACRO_LOOP_LABEL, "Repeat", TEXT_NORMAL, left=True)
    _caption(img, W.MACRO_RECORD_DELAY_LABEL, "Record delays", TEXT_NORMAL, left=True)
    _caption(img, W.MACRO_MODIFY, "Set pause", TEXT_NORMAL)
    _caption(img, W.MACRO_RECORD, "Stop", ACCENT)
    _caption(img, W.MACRO_NEW, "New", TEXT_HOVER)
    _caption(img, W.MACRO_DELETE, "Delete", TEXT_NORMAL)
    _caption(img, W.MACRO_OK, "OK", TEXT_NORMAL)
    _caption(img, W.MACRO_CANCEL, "Cancel", TEXT_NORMAL)
    return img


def device_menu(pics):
    rows = ["Tevra M3", "Tevra K20", "Tevra MK12"]
    img = Image.new("RGB", (120, 22 * len(rows)))
    o, d_ = pics["skins/menu1_o.png"], pics["skins/menu1_d.png"]
    for i, t in enumerate(rows):
        src = d_ if i == 2 else o
        img.paste(src.crop((0, 22 * i, 120, 22 * i + 22)), (0, 22 * i))
        _caption(img, (0, 22 * i, 120, 22 * i + 22), t, ACCENT if i == 2 else (TEXT_HOVER if i == 1 else TEXT_NORMAL))
    return img


def function_menu(pics):
    items = [("Key combination", "MenuNor", False), ("Macro", "MenuOver", False), ("Basic functions", "MenuNor", True),
             ("Media", "MenuDown", True), ("Mouse functions", "MenuNor", True)]
    img = Image.new("RGB", (160, 24 * len(items)))
    for i, (t, stem, sub) in enumerate(items):
        row = pics["skins/%s%s.BMP" % (stem, "HaveSub" if sub else "")]
        img.paste(row, (0, 24 * i))
        col = {"MenuNor": TEXT_NORMAL, "MenuOver": TEXT_HOVER, "MenuDown": ACCENT}[stem]
        _caption(img, (8, 24 * i, 150, 24 * i + 24), t, col, left=True)
    return img


def tray_menu(pics):
    """The tray menu as the program draws its owner-drawn items."""
    from small import STRIP
    items = [("banner", None), ("Configure", "tray_config"), ("Device", "tray_device"), ("Help", "tray_help"),
             ("Tevra on the web", "tray_website"), ("About...", "tray_about"), ("Exit", "tray_exit")]
    w = 150
    h = 25 + 22 * (len(items) - 1)
    img = Image.new("RGB", (w, h), (0xF4, 0xF3, 0xEE))
    d = ImageDraw.Draw(img)
    y = 0
    for i, (text, pic) in enumerate(items):
        if pic is None:
            img.paste(pics["res/tray_banner.bmp"], (0, 0))
            y = 25
            continue
        selected = i == 3
        if selected:
            d.rectangle([0, y, w - 1, y + 21], outline=(0x32, 0x68, 0xC2), fill=(0xFE, 0xEC, 0xBF))
            img.paste(pics["res/%s.bmp" % pic], (2, y + 2))  # drawn one pixel up and left
        else:
            for x in range(25):
                d.line([(x, y), (x, y + 21)], fill=STRIP[x])
            img.paste(pics["res/%s.bmp" % pic], (3, y + 3))
        d.text((33, y + 11), text, font=caption_font(), fill=(0, 0, 0), anchor="lm")
        y += 22
    return img


def with_page(pics, model, page, hovered, captions, keyboard=False):
    """The main window with a model's banner and page; the caption box
    `hovered` under the pointer, so its mark is lit."""
    import models as M
    img = main_window(pics)
    banner = pics["skins/%s/Tevra_Device.png" % model.folder]
    img.paste(banner, (380, 62), banner)
    stem = "Keyboard" if keyboard else "Mouse"
    normal = pics["skins/%s/%s_Normal.bmp" % (model.folder, stem)].copy()
    over = pics["skins/%s/%s_Over.bmp" % (model.folder, stem)]
    down = pics["skins/%s/%s_Down.bmp" % (model.folder, stem)]
    g = page
    _cut(normal, over, g.captions[hovered])
    _cut(normal, down, g.marks[hovered])
    for i, (r, text) in enumerate(zip(g.captions, captions)):
        colour = ((150, 170, 190) if keyboard else TEXT_HOVER) if i == hovered else TEXT_NORMAL
        _caption(normal, r, text, colour)
    img.paste(normal, (48, 118))
    if keyboard:
        # A keyboard-only model shows the keyboard tab alone, at the first place.
        base = pics["res/main_normal.bmp"]
        img.paste(base.crop((64, 90, 288, 118)), (64, 90))
        img.paste(pics["skins/device_button_normal.png"], (64, 90))
        _caption(img, (64, 90, 175, 118), "Keyboard", TEXT_NORMAL)
    return img


def page_previews(pics, data_dir):
    import models as M
    out = []
    mouse_texts = {"Tevra M3": ["Left click", "Right click", "Middle click", "Scroll up", "Scroll down",
                                "Scroll left", "Scroll right"]}
    key_texts = {"Tevra K20": ["Play/Pause", "Stop", "Previous track", "Next track", "Mute", "Volume up",
                               "Volume down", "Media player", "E-mail", "Calculator", "My computer", "Search",
                               "Home page", "Back", "Forward", "Stop loading", "Refresh", "Favorites", "Zoom in",
                               "Zoom out"]}
    for model in M.list_models(data_dir):
        if model.folder in mouse_texts:
            g = M.MouseGeometry(model.mouse)
            out.append(("preview: %s, mouse page, pointer on the left button's caption" % model.folder,
                        with_page(pics, model, g, 0, mouse_texts[model.folder])))
        if model.folder in key_texts:
            g = M.KeyboardGeometry(model.keys)
            out.append(("preview: %s, keyboard page, pointer on the calculator's caption" % model.folder,
                        with_page(pics, model, g, 9, key_texts[model.folder], keyboard=True)))
    return out


def previews(pics, data_dir):
    return page_previews(pics, data_dir) + [("preview: main window (OK hovered, Apply pressed)", main_window(pics)),
            ("preview: message box", message_box(pics)),
            ("preview: program choice", autostart(pics)),
            ("preview: key combination", combo(pics)),
            ("preview: macro editor (recording)", macro(pics)),
            ("preview: device menu", device_menu(pics)),
            ("preview: function menu", function_menu(pics)),
            ("preview: tray menu", tray_menu(pics))]
