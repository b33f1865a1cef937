// What the mouse and keyboard pages ask of the program around them: the
// function menu opened and closed, the main window's device menu closed,
// the key-combination, program-choice and macro dialogs run modally, the
// warning shown, and the driver's filters sent again when the applied
// settings change under it. The pages go through one object of this class;
// DefaultPageHost() does all of it for the program, and tests put their own
// in its place to watch what a page asks for.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <classlib/classlib.h>

class CPageHost {
public:
    // The function menu for a page (bKeyboard: with the keyboard page's
    // groups); the choice comes back to the page as WM_MENUITEM_CHOSEN.
    virtual void OpenFunctionMenu(CWnd* pPage, BOOL bKeyboard);
    // Closes the open function menu, if any.
    virtual void CloseFunctionMenu();
    // Closes the main window's device menu, if one is open.
    virtual void CloseDeviceMenu();

    // The follow-up dialogs, modal, owned as the dialogs themselves choose.
    // Each returns true when it ended with OK and then gives its result:
    // the key combination (modifier bits, two virtual keys), the program's
    // full path, the macro's number (-1: none).
    virtual bool RunKeyCombo(CWnd* pPage, uint8_t& modifiers, uint8_t& key1, uint8_t& key2);
    virtual bool RunProgramChoice(CWnd* pPage, const CString& current, CString& chosen);
    virtual bool RunMacroEditor(CWnd* pPage, int current, int& chosen);

    // The message box owned by the page with the caption "Warning" and an
    // OK button.
    virtual void ShowWarning(CWnd* pPage, const CString& text);

    // The applied settings changed (a page reset records of them): the
    // driver gets the filters again.
    virtual void SendFilters();

protected:
    ~CPageHost() = default;
};

// The program's host.
CPageHost& DefaultPageHost();

// The caption of the mouse page's left-click warning.
#define QX_PAGE_WARNING_CAPTION L"Warning"
