// The outside libraries the program binds at start-up (Perilink, Vove,
// Popfold) and their entry points. Every outside entry point uses the C
// calling convention: arguments on the stack, removed by the caller. The
// slots are process-wide, 0 until start-up fills them; each caller tests the
// slot it uses.
#pragma once

#include <windows.h>

class CWnd;
class CString;
struct tagFUNCMENUITEM;

extern "C" {
// Perilink: opens the receiver's HID device named by the id text
// "VID_%04X&PID_%04X" whose usage page and usage are the two selectors;
// a handle, or 0 (INVALID_HANDLE_VALUE also means not opened).
typedef HANDLE(__cdecl* PFN_OpenHidDevice)(DWORD selector1, DWORD selector2, LPCWSTR idText,
                                           DWORD reserved1, DWORD reserved2);
// Perilink: reads one input report (bound, never called by the program).
typedef BOOL(__cdecl* PFN_GetInputReport)(HANDLE device, BYTE* report, DWORD length);
// Vove: hands the library the main window once.
typedef int(__cdecl* PFN_InitEnumWindow)(HWND mainWnd);
// Vove: shows the window switcher; four colour values and 0.
typedef int(__cdecl* PFN_ShowSwapWindow)(DWORD* colour1, DWORD* colour2, DWORD* colour3, DWORD* colour4,
                                         int reserved);
// Popfold: shows the function menu for an owner window.
typedef int(__cdecl* PFN_CreatePopfold)(CWnd* owner, int style, CString& normal, CString& hover,
                                        CString& pressed, CString& fourth, CString& subNormal,
                                        CString& subHover, CString& subPressed, CString& subFourth,
                                        const tagFUNCMENUITEM* items);
// Popfold: closes the open function menu; safe when none is open.
typedef int(__cdecl* PFN_DestroyPopfold)(void);
}

extern HMODULE g_hPerilink;
extern PFN_OpenHidDevice g_pfnOpenHidDevice;
extern PFN_GetInputReport g_pfnGetInputReport;
extern HMODULE g_hSwap;
extern PFN_InitEnumWindow g_pfnInitEnumWindow;
extern PFN_ShowSwapWindow g_pfnShowSwapWindow;
extern HMODULE g_hPopfold;
extern PFN_CreatePopfold g_pfnCreatePopfold;
extern PFN_DestroyPopfold g_pfnDestroyPopfold;

// The library files, loaded by plain file name (the program's folder is
// searched first).
#define QX_PERILINK_DLL L"Perilink.dll"
#define QX_VOVE_DLL     L"Vove.dll"
#define QX_POPFOLD_DLL  L"Popfold.dll"
