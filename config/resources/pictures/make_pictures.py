#!/usr/bin/env python3
"""Draws every picture of the configuration program.

    make_pictures.py --data DATA --list            names the files it writes, one a line
    make_pictures.py --data DATA OUTPUT_DIR [--sheet FILE]
    make_pictures.py --data DATA --update-layouts  writes the pages' rectangles into
                                                   every model's DeviceSkn.xml

writes into OUTPUT_DIR:
    res/    the pictures built into the program (QXConfig.rc names them)
    skins/  the pictures shipped in the skins folder beside the program: the
            shared ones and those of every model that DATA/QXType.ini lists
and, with --sheet, a contact sheet of all of them as one PNG.
"""
import io
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
DATA_DIR = None  # the data folder, from --data

import models  # noqa: E402
import small  # noqa: E402
import windows  # noqa: E402


def resource_pictures():
    out = {}
    out.update(windows.main_pictures())
    out.update(windows.dialog_pictures())
    out.update(small.tray_pictures())
    out["logo.png"] = small.logo()
    return out


def skin_pictures():
    out = {}
    out.update(small.tab_pictures())
    out.update(small.menu_pictures())
    out.update(small.func_menu_pictures())
    out.update(small.step_pictures())
    return out


def outputs():
    """(relative path, picture or bytes) of every file, in a fixed order."""
    files = [("res/" + k, v) for k, v in sorted(resource_pictures().items())]
    files.append(("res/QXConfig.ico", small.write_ico(small.icon_images())))
    files += [("skins/" + k, v) for k, v in sorted(skin_pictures().items())]
    files += sorted(models.model_pictures(DATA_DIR).items())
    return files


def names():
    # The names without drawing anything: the build asks for them when it is
    # configured.
    res = sorted(["main_normal.bmp", "main_over.bmp", "main_down.bmp", "logo.png"] +
                 ["%s_%s.png" % (p, l) for p in ("restore", "autostart", "combo", "macro")
                  for l in ("normal", "hover", "pressed")] +
                 ["tray_%s.bmp" % n for n in ("about", "config", "device", "exit", "banner", "help", "current",
                                              "website")])
    skins = sorted(["device_button_normal.png", "device_button_over.png", "device_button_down.png",
                    "menu1_n.png", "menu1_o.png", "menu1_d.png"] +
                   [s + t + ".BMP" for s in ("MenuNor", "MenuOver", "MenuDown") for t in ("", "HaveSub")] +
                   ["%s_%s.png" % (k, l) for k in ("up", "down", "delay") for l in ("normal", "select")])
    per_model = [n for m in models.list_models(DATA_DIR) for n in models.file_names(m)]
    return ["res/" + n for n in res] + ["res/QXConfig.ico"] + ["skins/" + n for n in skins] + sorted(per_model)


def encode(img, rel):
    """The file's bytes: bitmaps at 24 bits per pixel, pictures as PNG."""
    b = io.BytesIO()
    ext = os.path.splitext(rel)[1].lower()
    if ext == ".bmp":
        img.convert("RGB").save(b, "BMP")
    elif ext == ".png":
        img.save(b, "PNG", optimize=True)
    else:
        raise SystemExit("make_pictures: unknown kind of file " + rel)
    return b.getvalue()


def write_if_changed(path, data):
    """Keeps a file whose bytes did not change, so nothing rebuilds for it."""
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main(argv):
    import argparse
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out_dir", nargs="?")
    ap.add_argument("--data", required=True, help="the data folder (QXType.ini and the skins' layouts)")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--sheet")
    ap.add_argument("--update-layouts", action="store_true",
                    help="write the pages' rectangles into every DeviceSkn.xml")
    args = ap.parse_args(argv[1:])
    global DATA_DIR
    DATA_DIR = args.data
    if args.update_layouts:
        for m in models.list_models(DATA_DIR):
            models.check_or_update(m, update=True)
        return 0
    if args.list:
        print("\n".join(names()))
        return 0
    if not args.out_dir:
        ap.error("name the output folder")
    stale = [m.path for m in models.list_models(DATA_DIR) if not models.check_or_update(m, update=False)]
    if stale:
        raise SystemExit("make_pictures: the rectangles in %s are not those of the pictures; run "
                         "make_pictures.py --data <data folder> --update-layouts" % ", ".join(stale))
    files = outputs()
    listed = names()
    if sorted(p for p, _ in files) != sorted(listed):
        raise SystemExit("make_pictures: the list of files and the drawn files differ: %r" %
                         sorted(set(listed) ^ {p for p, _ in files}))
    for rel, item in files:
        path = os.path.join(args.out_dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_if_changed(path, item if isinstance(item, bytes) else encode(item, rel))
    if args.sheet:
        import sheet
        sheet.contact_sheet(files, args.sheet, DATA_DIR)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
