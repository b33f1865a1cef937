// CDlgKeyBoard: the main window's page on which the user gives each special
// key of the current model's keyboard a function. The mouse page's twin
// (CSkinPage holds what they share): up to 20 keys, caption boxes of the
// five-picture button class with a light blue-grey caption under the
// pointer, the keyboard pictures of the model, the function menu with the
// Office and social-network groups, and no left-click guard: any key may get
// any function.
//
// The main window creates it with new CDlgKeyBoard(this), Create(
// IDD_DLG_KEYBOARD, this), places it in the page area and shows it.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <controls/gdibitmapbtn.h>
#include <resource.h>

#include "dialogs/skinpage.h"

class CDlgKeyBoard : public CSkinPage<CDlgKeyBoard> {
public:
    enum { IDD = IDD_DLG_KEYBOARD };
    static constexpr pagemodel::PageKind kKind = pagemodel::PageKind::Keyboard;
    static constexpr UINT_PTR kHoverTimer = 1000;
    static constexpr COLORREF kCaptionHover = 0xBEAA96;

    explicit CDlgKeyBoard(CWnd* pParent);
    ~CDlgKeyBoard();

    // Count and rectangles from the current layout (g_CurUiInfo).
    void InitData() override;
    // Loads the model's three keyboard pictures into the first set and
    // creates the key caption boxes, then the marks.
    void CreateKeyButtons();

    int m_nSelected = -1;             // key whose menu is open or whose choice is applied; -1 none
    int m_nKeyCount = 0;              // keys of the current layout, at most 20
    CArray<RECT, RECT> m_MarkRects;   // marks on the picture, page pixels
    CArray<RECT, RECT> m_KeyRects;    // caption boxes, page pixels
    int m_nPictureSet = 1;            // 1: the first picture set is current, 0: the second
    CBitmap m_bmpPageNormal[2];
    CBitmap m_bmpPageHover[2];
    CBitmap m_bmpPagePressed[2];
    CGDIBitmapBtn m_Marks[MAX_KEYS];
    CGDIBitmapBtnEx m_Keys[MAX_KEYS];

    // What the shared page body asks of this page.
    int& ItemCountRef() { return m_nKeyCount; }
    CArray<RECT, RECT>& CaptionRects() { return m_KeyRects; }
    CGDIBitmapBtnEx& CaptionBox(int i) { return m_Keys[i]; }
    void CreateControls() { CreateKeyButtons(); }
    // Normal, hover, pressed, and the pressed picture for the disabled and
    // checked looks (which the page never uses).
    static void SetCaptionImages(CGDIBitmapBtnEx& b, CBitmap& normal, CBitmap& hover, CBitmap& pressed, RECT rc) {
        b.SetImages(normal, hover, pressed, pressed, pressed, rc);
    }
    static void SwapCaptionImages(CGDIBitmapBtnEx& b, CBitmap& normal, CBitmap& hover, CBitmap& pressed, RECT rc) {
        b.SwapImages(normal, hover, pressed, pressed, pressed, rc);
    }

protected:
    DECLARE_MESSAGE_MAP()
};

// The shared body is instantiated in the page's own source.
extern template class CSkinPage<CDlgKeyBoard>;
