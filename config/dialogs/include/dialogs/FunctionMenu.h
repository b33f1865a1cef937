// The function menu: the item table of the mouse page's or the keyboard
// page's menu, built from the function codes and their menu texts, handed
// with the eight row pictures to Popfold's CreatePopfold.
#pragma once

#include <windows.h>

#include <app/messages.h>
#include <classlib/cstring.h>
#include <popfold/popfold.h>  // tagFUNCMENUITEM, the record handed across

// Popfold posts its choice under its own name for the program's message.
static_assert(POPFOLD_WM_MENUITEM_CHOSEN == WM_MENUITEM_CHOSEN, "the function menu's choice is WM_MENUITEM_CHOSEN");

class CWnd;

static_assert(sizeof(tagFUNCMENUITEM) == 102, "tagFUNCMENUITEM is 102 bytes");

enum {
    FUNC_MENU_TABLE_SIZE = 200,   // records of the item table
    FUNC_MENU_TEXT_CHARS = 49,    // longest item text
    FUNC_MENU_PICTURES = 8,
    FUNC_MENU_ROW_HEIGHT = 0x17,  // CreatePopfold's second argument
    FUNC_MENU_TOP_LEVEL = 0xFF,   // low id byte of a top-level item
};

// The picture files of the menu rows, in the order CreatePopfold takes them:
// normal, hover, pressed and open looks of a row without a submenu, then the
// same four of a row that opens one.
extern const WCHAR* const g_FunctionMenuPictureNames[FUNC_MENU_PICTURES];

// Zeroes the FUNC_MENU_TABLE_SIZE records of table and fills the page's menu:
// the top-level items first (12 on the keyboard page, 10 on the mouse page,
// which has no Office and no social-network group), then the groups in the
// order of their headings. Texts come from g_LanguageTexts as it is now, cut
// to 49 characters. Returns the number of records filled (59 or 49).
int BuildFunctionMenuTable(BOOL bKeyboard, tagFUNCMENUITEM* table);

// "<moduleDir>skins\<name>" for each picture name (SkinFilePath); moduleDir
// ends in a backslash.
void FormatFunctionMenuPaths(LPCWSTR moduleDir, CString paths[FUNC_MENU_PICTURES]);

// Opens the function menu for a page (bKeyboard: the keyboard page's menu)
// through Popfold with the pictures of programFolder's "skins" folder; the
// choice is posted to pOwner as WM_MENUITEM_CHOSEN. Returns once the menu
// shows. The caller closes any open menu first.
void OpenFunctionMenu(CWnd* pOwner, BOOL bKeyboard, LPCWSTR programFolder);
// The same with the program's folder (theApp.m_szModuleDir).
void CreateFunctionMenu(CWnd* pOwner, BOOL bKeyboard);
