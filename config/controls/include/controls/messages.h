// Window messages that the skinned controls send to their owners.
#pragma once

#include <windows.h>

// A CBitmapBtn with press notification on, to its parent, on every press and
// release of the left button: wParam WM_LBUTTONDOWN or WM_LBUTTONUP, lParam
// the button's window handle. The click command follows as usual.
#define WM_BTN_MOUSE_EVENT 0x1424

// The bitmap popup menu, to its owner: wParam the chosen row (0 at the top),
// lParam that row's value.
#define WM_MENUITEM_CHOSEN 0x501

// The macro-step list, to its parent, once per committed in-place edit:
// wParam the list's control id, lParam the edited row. A cancelled edit
// posts nothing.
#define WM_LISTBOX_EDITED 0x464
// The macro-step list, to its parent, when its selection changed: wParam
// the list's control id, lParam 0.
#define WM_LISTBOX_SELCHANGED 0x465
