// The pictures of the program's skin folder that the main window and its
// pages show: the pictures every model shares (the page tabs, the device
// menu's rows), the current model's device picture, and the pages' three
// pictures of the current model: "Mouse_Normal.bmp", "Mouse_Over.bmp" and
// "Mouse_Down.bmp" (the keyboard page's "Keyboard_..."). The pages load
// theirs when they make their controls, the main window when it switches
// to another model.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>

#include "dialogs/pagemodel.h"

// Reads the page's three pictures into the bitmaps (a missing one leaves
// its bitmap empty); the size becomes the normal picture's (0 x 0 when it
// is missing).
void LoadPagePictures(pagemodel::PageKind kind, CBitmap& normal, CBitmap& over, CBitmap& down, SIZE& size);

// The current model's device picture ("Tevra_Device.png"), which the
// caller deletes; null when its path does not fit.
Gdiplus::Bitmap* LoadModelDevicePicture();

// The normal, over and down looks of a picture every model shares (null
// where a path does not fit), with the normal one's size (0 x 0 when it is
// missing); they go with the set.
struct SharedSkinPictures {
    SharedSkinPictures(const WCHAR* normalFile, const WCHAR* overFile, const WCHAR* downFile);
    ~SharedSkinPictures();
    SharedSkinPictures(const SharedSkinPictures&) = delete;
    SharedSkinPictures& operator=(const SharedSkinPictures&) = delete;

    Gdiplus::Bitmap* normal;
    Gdiplus::Bitmap* over;
    Gdiplus::Bitmap* down;
    SIZE size;
};
