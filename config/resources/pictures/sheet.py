"""A contact sheet: every generated picture at 100 %, labelled with its
file name and size, on a neutral grey (transparent pictures show a checker
board behind them)."""
import io

from PIL import Image, ImageDraw

from qxdraw import font

BACK = (96, 100, 106)
LABEL = (236, 238, 240)


def _picture(item):
    if isinstance(item, bytes):  # the icon: show its largest DIB image
        return Image.open(io.BytesIO(item)).convert("RGBA")
    return item


def _checker(w, h):
    c = Image.new("RGB", (w, h), (200, 200, 200))
    d = ImageDraw.Draw(c)
    for y in range(0, h, 8):
        for x in range(0, w, 8):
            if (x // 8 + y // 8) % 2:
                d.rectangle([x, y, x + 7, y + 7], fill=(160, 160, 160))
    return c


def contact_sheet(files, path, data_dir, width=1500):
    import preview
    pics = {rel: _picture(item) for rel, item in files}
    files = preview.previews(pics, data_dir) + list(files)
    fnt = font(11)
    pad, label_h = 14, 16
    placed = []
    x = y = pad
    row_h = 0
    for rel, item in files:
        img = _picture(item)
        w, h = img.size
        label = rel if rel.startswith("preview") else "%s  %d x %d" % (rel, w, h)
        cell_w = max(w, int(fnt.getlength(label)) + 4)
        if x + cell_w > width - pad and x > pad:
            x = pad
            y += row_h + pad
            row_h = 0
        placed.append((rel, img, x, y))
        x += cell_w + pad
        row_h = max(row_h, h + label_h)
    sheet = Image.new("RGB", (width, y + row_h + pad), BACK)
    d = ImageDraw.Draw(sheet)
    for rel, img, x, y in placed:
        w, h = img.size
        label = rel if rel.startswith("preview") else "%s  %d x %d" % (rel, w, h)
        d.text((x, y), label, font=fnt, fill=LABEL)
        if img.mode == "RGBA" and not rel.startswith("preview"):
            back = _checker(w, h)
            back.paste(img, (0, 0), img)
            img = back
        sheet.paste(img.convert("RGB"), (x, y + label_h))
    sheet.save(path, "PNG")
