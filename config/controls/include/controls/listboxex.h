// CListBoxEx: the owner-drawn list box of the macro editor (the macro names
// and the selected macro's steps). Each row shows its text in the owner's
// colours and, for step rows, a 16 x 16 picture from the skins folder for a
// key or button pressed down, released, or a delay. With editing enabled a
// double click on a row opens a small edit field over it: Enter or leaving
// the field takes the new text (WM_LISTBOX_EDITED to the parent), Escape
// throws it away. Selection changes reach the parent as
// WM_LISTBOX_SELCHANGED; the list's own LBN_DBLCLK and LBN_SELCHANGE do not.
//
// Create it with LISTBOXEX_STYLE (fixed-height owner-drawn rows with
// strings, notifications on, unsorted); rows are 20 pixels high.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>

#include "controls/listboxmodel.h"
#include <app/messages.h>

#define LISTBOXEX_STYLE (WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS)

// Most characters typed into the in-place edit field.
#define LISTBOXEX_EDIT_LIMIT 10

class CListBoxEx;

// The one in-place edit of the program: the list that owns the open field
// and the field's own window procedure while it is subclassed.
extern CListBoxEx* g_pEditList;
extern WNDPROC g_pfnEditProc;

class CListBoxEx : public CListBox {
    DECLARE_DYNAMIC(CListBoxEx)
public:
    CListBoxEx();
    ~CListBoxEx() override;

    // Closes an open edit without taking its text, appends the row with its
    // kind as item data and selects it.
    void AddItem(DWORD_PTR kind, CString strText);
    BOOL IsEditing() const { return m_hEdit != nullptr; }

    int m_nEditRow = -1;
    HWND m_hEdit = nullptr;
    CFont m_font;
    CString m_strFolder;     // the program's folder, ending in a backslash
    int m_nIconWidth = 16;
    int m_nIconHeight = 16;
    BOOL m_bEditEnabled = FALSE;
    SHORT m_nRowHeight = 20;
    CBrush m_brush;          // background; empty: the system window colour
    COLORREF m_crSelText = 0;
    COLORREF m_crText = 0;
    COLORREF m_crHighlight = 0;

    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

    static LRESULT CALLBACK EditItemProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnDestroy();
    afx_msg void BeginEdit();
    afx_msg void OnSelChange();
    DECLARE_MESSAGE_MAP()

private:
    // Feeds one event to the edit state and carries out its action.
    void EditEvent(listex::EditEvent event, int nRow = -1);
    void OpenEdit(int nRow);
    void CommitEdit(int nRow);
    void CloseEdit();
};

// Paints one row: the fill, the step picture (null: none) scaled to the
// icon size at (left + 5, top + 1), the text from the kind's indent,
// vertically centred, ending in an ellipsis when too long.
void PaintListRow(HDC hdc, const RECT& rcRow, const listex::RowLook& look, COLORREF crFill, HBRUSH hBackground,
                  COLORREF crText, const CString& strText, int nIndent, Gdiplus::Image* pPicture, int nIconWidth,
                  int nIconHeight, HFONT hFont);
