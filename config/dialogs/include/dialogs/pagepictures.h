// The pictures of the mouse and keyboard pages: the current model's
// "Mouse_Normal.bmp", "Mouse_Over.bmp" and "Mouse_Down.bmp" (the keyboard
// page's "Keyboard_..."), from its folder of the program's skin folder. The
// pages load them when they make their controls, the main window when it
// switches to another model.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>

#include "dialogs/pagemodel.h"

// Reads the page's three pictures into the bitmaps (a missing one leaves
// its bitmap empty); the size becomes the normal picture's (0 x 0 when it
// is missing).
void LoadPagePictures(pagemodel::PageKind kind, CBitmap& normal, CBitmap& over, CBitmap& down, SIZE& size);
