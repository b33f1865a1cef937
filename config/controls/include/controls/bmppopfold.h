// CBmpPopfold: a skinned popup list that opens at a screen point with one
// row per item; a click on a row posts WM_MENUITEM_CHOSEN (row, value) to
// the owner window. The main window's device-model menu. Each row is a
// CBitmapBtn 120 x 22 whose pictures are cut from the row pictures the
// owner supplies; the current model's row is checked (its name in blue).
//
// The items live in one process-wide list, so there is at most one menu at
// a time: the owner destroys an open menu (DestroyWindow, which empties the
// list) before it makes the next.
//
// Order of use: construct on the heap with the owner; SetImages; AddItem
// for every row; set m_ptPos; Create(IDD_BMP_POPFOLD, parent) (the menu
// shows itself); SetCheckedValue; on WM_MENUITEM_CHOSEN DestroyWindow and
// delete.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>
#include <resource.h>

#include "controls/bitmapbtn.h"
#include <app/messages.h>

// One item of the menu; zero-filled before use.
struct tagBMPMENUINFOEX {
    WCHAR Text[260];  // the row's text, zero-terminated
    INT32 Value;      // posted back when the row is chosen (a model id)
};

// The menu's items in row order.
extern CList<tagBMPMENUINFOEX, tagBMPMENUINFOEX&> g_BmpMenuItems;

namespace popmenu {
constexpr int kMaxRows = 50;
constexpr int kRowWidth = 120;
constexpr int kRowHeight = 22;
// Most characters of a row's text (the field keeps its terminator).
constexpr int kMaxText = 259;
// The item for a text and value: the text cut to kMaxText characters.
tagBMPMENUINFOEX MakeItem(const CString& strText, INT32 nValue);
// Row i's rectangle in the menu's client coordinates.
RECT RowRect(int nRow);
// The menu's window size for n rows.
SIZE MenuSize(int nRows);
}  // namespace popmenu

class CBmpPopfold : public CDialog {
    DECLARE_DYNAMIC(CBmpPopfold)
public:
    enum { IDD = IDD_BMP_POPFOLD };

    CBmpPopfold(HWND hOwner, CWnd* pParent);
    ~CBmpPopfold() override;

    // Copies of the rectangle of the four row pictures (any may be null),
    // replacing those held; the owner may delete its pictures afterwards.
    void SetImages(Gdiplus::Bitmap* pNormal, Gdiplus::Bitmap* pHover, Gdiplus::Bitmap* pPressed,
                   Gdiplus::Bitmap* pDisabled, int left, int top, int right, int bottom);
    // Appends a row before the window is created. A row past the 50th is
    // dropped; the text is cut at 259 characters.
    void AddItem(CString strText, INT32 nValue);
    // Checks every row whose value is nValue and unchecks the others.
    void SetCheckedValue(INT32 nValue);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL DestroyWindow() override;

    int m_nCount = 0;
    int m_nRowHeight = popmenu::kRowHeight;
    int m_nRowWidth = popmenu::kRowWidth;
    HWND m_hOwner = nullptr;
    POINT m_ptPos = {0, 0};
    Gdiplus::Bitmap* m_pImgNormal = nullptr;
    Gdiplus::Bitmap* m_pImgHover = nullptr;
    Gdiplus::Bitmap* m_pImgPressed = nullptr;
    Gdiplus::Bitmap* m_pImgDisabled = nullptr;
    CBitmapBtn m_btnRows[popmenu::kMaxRows];

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void DeletePictures();
};
