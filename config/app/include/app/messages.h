// Every window message of the configuration program's own, in one place:
// the driver link, the skinned controls, the main window and its pages all
// take their numbers from here, so no two of them can drift apart. The
// numbers are fixed: other programs and Popfold send some of them.
#pragma once

#include <windows.h>

// The event thread, to the main window: wParam one driver event word,
// lParam 0.
#define WM_DRIVER_EVENT 0x7EB

// The tray icon's callback to the main window; a second instance posts it
// too (lParam WM_LBUTTONDBLCLK) to wake the running one.
#define WM_TRAY_NOTIFY 0x600

// The main window, to each page: show the applied settings again (its
// Cancel, a restore, a reload); wParam and lParam 0.
#define WM_REFRESH_BUTTONS 0x480

// From outside, to the main window: end the program.
#define WM_EXIT_REQUEST 0x402

// From outside, to the main window: wParam and lParam become the two wheel
// values of the applied settings.
#define WM_SET_WHEEL_LINES 0x606

// A CBitmapBtn with press notification on, to its parent, on every press and
// release of the left button: wParam WM_LBUTTONDOWN or WM_LBUTTONUP, lParam
// the button's window handle. The click command follows as usual.
#define WM_BTN_MOUSE_EVENT 0x1424

// A menu choice, to the menu's owner. From the bitmap popup menu: wParam the
// chosen row (0 at the top), lParam that row's value. From Popfold's function
// menu (POPFOLD_WM_MENUITEM_CHOSEN, the same number): wParam the chosen code,
// lParam the code of the group that heads its submenu, or the chosen code.
// The main window turns a tray-menu model command into the same message.
#define WM_MENUITEM_CHOSEN 0x501

// The macro-step list, to its parent, once per committed in-place edit:
// wParam the list's control id, lParam the edited row. A cancelled edit
// posts nothing.
#define WM_LISTBOX_EDITED 0x464
// The macro-step list, to its parent, when its selection changed: wParam
// the list's control id, lParam 0.
#define WM_LISTBOX_SELCHANGED 0x465

namespace qxmsg {

// The numbers above, for the checks below and for a check against the
// numbers of a library the program loads (the hook library's WM_HOOK_KEY).
constexpr UINT kProgramMessages[] = {
    WM_DRIVER_EVENT, WM_TRAY_NOTIFY,     WM_REFRESH_BUTTONS, WM_EXIT_REQUEST,      WM_SET_WHEEL_LINES,
    WM_BTN_MOUSE_EVENT, WM_MENUITEM_CHOSEN, WM_LISTBOX_EDITED, WM_LISTBOX_SELCHANGED,
};

// True when message is none of the program's own.
constexpr bool IsFree(UINT message) {
    for (UINT m : kProgramMessages)
        if (m == message) return false;
    return true;
}

// True when no two of the program's messages share a number, and each is a
// private one (none of the system's below WM_USER).
constexpr bool AllDistinct() {
    constexpr size_t n = sizeof kProgramMessages / sizeof kProgramMessages[0];
    for (size_t i = 0; i < n; ++i) {
        if (kProgramMessages[i] < WM_USER) return false;
        for (size_t j = i + 1; j < n; ++j)
            if (kProgramMessages[i] == kProgramMessages[j]) return false;
    }
    return true;
}

static_assert(AllDistinct(), "every window message of the program has a number of its own");

}  // namespace qxmsg
