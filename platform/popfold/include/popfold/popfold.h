// Popfold.dll: the skinned two-level function menu of the configuration
// program. Both entry points use the C calling convention.
//
// CreatePopfold(owner, rowHeight, normal, hover, pressed, open,
//               subNormal, subHover, subPressed, subOpen, items)
//   shows the menu at the cursor, kept inside the work area of the monitor
//   that holds the cursor, and returns at once; the menu lives in the
//   caller's message loop. owner is the window object (CWnd*) the choice is
//   posted to; it must be a window of the calling thread. rowHeight is the
//   height of one row in pixels (16 to 64; other values give 23). The eight
//   strings are full paths of the row pictures (any format GDI+ reads):
//   normal, hover, pressed, and the look of a row whose submenu is open while
//   the user is inside it, first for rows without a submenu, then for rows
//   that open one. A picture that is missing or cannot be read leaves its
//   rows plainly drawn in the system's menu colours.
//   items is the item table: at most POPFOLD_MAX_ITEMS records, ended by the
//   first record whose Id is 0. The high byte of an Id is the item's code;
//   the low byte is 0xFF for a top-level row, otherwise the table index of
//   the top-level row whose submenu holds the item (a record naming no
//   top-level record is left out). Texts are cut to 49 characters.
//   Everything is copied before the call returns. A second call replaces the
//   open menu. Returns 1 when a menu is shown, 0 when there is nothing to
//   show or the owner is no window of this thread.
//
//   A choice is posted to the owner as WM_MENUITEM_CHOSEN (0x501): wParam is
//   the chosen item's code; lParam is the code of the top-level row that
//   heads its submenu, or the item's own code for a top-level item. Nothing
//   is posted once the owner is destroyed. A row that opens a submenu is not
//   itself a choice. The menu closes on a choice, Escape, a click outside it,
//   the owner's window losing the activation or being destroyed, and
//   DestroyPopfold. Its windows never take the activation.
//
// DestroyPopfold() closes the open menu; safe at any time, also when no menu
//   was ever opened. Returns 1.
#pragma once

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

class CWnd;
class CString;

// One item of the table: little-endian, no padding.
#pragma pack(push, 1)
struct tagFUNCMENUITEM {
    uint16_t Id;      // code << 8 | (0xFF, or the heading's table index)
    WCHAR Text[50];   // at most 49 characters, zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(tagFUNCMENUITEM) == 102, "tagFUNCMENUITEM is 102 bytes");
static_assert(offsetof(tagFUNCMENUITEM, Text) == 2, "tagFUNCMENUITEM::Text follows Id");

#define POPFOLD_MAX_ITEMS 200
#define POPFOLD_TEXT_CHARS 50
#define POPFOLD_TOP_LEVEL 0xFF
#define POPFOLD_WM_MENUITEM_CHOSEN 0x501
// Window class of the menu's windows (one per open level).
#define POPFOLD_WINDOW_CLASS L"PopfoldMenu"

#ifdef POPFOLD_BUILD
#define POPFOLD_API extern "C" __declspec(dllexport)
#else
#define POPFOLD_API extern "C" __declspec(dllimport)
#endif

POPFOLD_API int __cdecl CreatePopfold(CWnd* owner, int rowHeight, CString& normal, CString& hover,
                                      CString& pressed, CString& open, CString& subNormal,
                                      CString& subHover, CString& subPressed, CString& subOpen,
                                      const tagFUNCMENUITEM* items);
POPFOLD_API int __cdecl DestroyPopfold(void);
