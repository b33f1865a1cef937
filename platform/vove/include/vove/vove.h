// Vove.dll: a small window switcher. Both entry points use the C calling
// convention.
//
// InitEnumWindow(main) tells the library the program's main window, which
// the switcher leaves out of its list. ShowSwapWindow(&frame, &background,
// &selection, &text, 0) shows, in the middle of the screen, a list of the
// top-level windows one can switch to (the one after the active window is
// preselected, as with Alt+Tab) in those four colours (0x00BBGGRR); Enter, a
// double click or a click on a row brings that window to the front, Escape or
// a click elsewhere closes the list. It returns at once; the list lives in
// the caller's message loop.
#pragma once

#include <windows.h>

#ifdef VOVE_BUILD
#define VOVE_API extern "C" __declspec(dllexport)
#else
#define VOVE_API extern "C" __declspec(dllimport)
#endif

VOVE_API int __cdecl InitEnumWindow(HWND mainWnd);
VOVE_API int __cdecl ShowSwapWindow(DWORD* frame, DWORD* background, DWORD* selection, DWORD* text, int reserved);

// Window class of the switcher's list window.
#define VOVE_WINDOW_CLASS L"VoveSwitcher"
