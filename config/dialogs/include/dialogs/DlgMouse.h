// CDlgMouse: the main window's page on which the user gives each mouse item
// of the current model (buttons, wheel and tilt directions) a function. It
// shows the model's mouse picture with one caption box per item, naming the
// function the item has; the item's mark on the picture lights up while the
// pointer is over its caption box, and a click on the box opens the function
// menu. The choice goes into the working copy g_EditDeviceData; the main
// window commits it.
//
// The main window creates the page with new CDlgMouse(this), Create(
// IDD_DLG_MOUSE, this), places it in the page area and shows it; it calls
// ShowButtonData, RestoreDefaults, ReloadSkinBitmaps and ApplySkinLayout
// (CSkinPage) and posts WM_REFRESH_BUTTONS after its Cancel.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <controls/gdibitmapbtn.h>
#include <resource.h>

#include "dialogs/skinpage.h"

class CDlgMouse : public CSkinPage<CDlgMouse> {
public:
    enum { IDD = IDD_DLG_MOUSE };
    static constexpr pagemodel::PageKind kKind = pagemodel::PageKind::Mouse;
    static constexpr UINT_PTR kHoverTimer = 1;
    static constexpr COLORREF kCaptionHover = 0xFFFFFF;

    explicit CDlgMouse(CWnd* pParent);
    ~CDlgMouse();

    // Count and rectangles from the current layout (g_CurUiInfo).
    void InitData() override;
    // Loads the model's three mouse pictures into the first set and creates
    // the caption boxes, then the marks.
    void CreateButtons();

    int m_nSelected = -1;     // item whose menu is open or whose choice is applied; -1 none
    int m_nButtonCount = 0;   // mouse items of the current layout, at most 15
    int m_nPictureSet = 1;    // 1: the first picture set is current, 0: the second
    CBitmap m_bmpPageNormal[2];
    CBitmap m_bmpPageHover[2];
    CBitmap m_bmpPagePressed[2];
    CArray<RECT, RECT> m_ButtonRects;  // caption boxes, page pixels
    CArray<RECT, RECT> m_MarkRects;    // marks on the picture, page pixels
    CGDIBitmapBtn m_Buttons[MAX_MOUSE_BUTTONS];
    CGDIBitmapBtn m_Marks[MAX_MOUSE_BUTTONS];

    // What the shared page body asks of this page.
    int& ItemCountRef() { return m_nButtonCount; }
    CArray<RECT, RECT>& CaptionRects() { return m_ButtonRects; }
    CGDIBitmapBtn& CaptionBox(int i) { return m_Buttons[i]; }
    void CreateControls() { CreateButtons(); }
    static void SetCaptionImages(CGDIBitmapBtn& b, CBitmap& normal, CBitmap& hover, CBitmap& pressed, RECT rc) {
        b.SetImages(normal, hover, pressed, pressed, rc);
    }
    static void SwapCaptionImages(CGDIBitmapBtn& b, CBitmap& normal, CBitmap& hover, CBitmap& pressed, RECT rc) {
        b.SwapImages(normal, hover, pressed, pressed, rc);
    }

protected:
    DECLARE_MESSAGE_MAP()
};

// The shared body is instantiated in the page's own source.
extern template class CSkinPage<CDlgMouse>;

// Counts the mouse items of g_CurUiInfo: wheel and tilt directions add one
// to *pWheels, every other item one to *pButtons. Only adds; callers set
// both to 0 first.
void CountMouseButtons(int* pButtons, int* pWheels);
