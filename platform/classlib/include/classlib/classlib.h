// Umbrella header of our Windows class library for windowing code: strings,
// collections, geometry, the application object, windows and message maps,
// dialogs, controls, menus, device contexts, GDI objects and file dialogs.
//
// A program
// ---------
// A program defines exactly one application object, a global derived from
// CWinApp or CWinAppEx:
//
//     class CMyApp : public CWinAppEx {
//     public:
//         BOOL InitInstance() override;
//     };
//     CMyApp theApp;
//
// and no WinMain of its own. The library's wWinMain (and a WinMain for
// builds without -municode) live in the same object file as CWinApp's
// constructor, so constructing theApp is what pulls them out of the static
// library. Link GUI programs with -mwindows -municode. wWinMain calls
// InitInstance; when it returns TRUE, Run (the message loop, which ends
// when the main window m_pMainWnd is destroyed), else ExitInstance; the
// result is the process exit code.
//
// Strings: pass CString to printf-style functions as (LPCWSTR)str.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include "classlib/collections.h"
#include "classlib/cstring.h"
#include "classlib/geometry.h"
#include "classlib/wnd.h"
#include "classlib/gdi.h"
#include "classlib/menu.h"
#include "classlib/dialog.h"
#include "classlib/controls.h"
#include "classlib/filedlg.h"
