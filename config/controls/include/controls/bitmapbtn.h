// CBitmapBtn: the push button of the skinned dialogs. Its four state
// pictures are cut, at the button's own rectangle, out of GDI+ pictures of
// the whole window in its normal, hover and pressed looks (and a fourth for
// disabled and checked), so that it looks like part of the window's
// background and lights up under the mouse. An optional caption is drawn
// on top in one of three colours.
//
// Created by the owner as an owner-drawn child button with an empty text
// and control id 0 (WS_CHILD | WS_VISIBLE | BS_OWNERDRAW), then SetImages
// with the same rectangle and, for a captioned button, SetButtonText. The
// parent tells its buttons apart in OnCommand by the handle in lParam.
// Hover is tracked by holding the mouse capture. With m_bNotifyMouse set
// the parent also gets WM_BTN_MOUSE_EVENT on every press and release.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>

#include "controls/buttonmodel.h"
#include <app/messages.h>

// What every skinned push button shares (CBitmapBtn, CGDIBitmapBtn,
// CGDIBitmapBtnEx): hover tracked by holding the mouse capture, m_bHover
// while the pointer is over the button, and no tab stop.
class CSkinButton : public CButton {
    DECLARE_DYNAMIC(CSkinButton)
public:
    BOOL m_bHover = FALSE;  // pointer over the button, capture held

    void PreSubclassWindow() override;

protected:
    // bRepaintEveryMove: every mouse move repaints, not only a change of
    // hover.
    explicit CSkinButton(bool bRepaintEveryMove);

    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    DECLARE_MESSAGE_MAP()

private:
    bool m_bRepaintEveryMove;
};

class CBitmapBtn : public CSkinButton {
    DECLARE_DYNAMIC(CBitmapBtn)
public:
    CBitmapBtn();
    ~CBitmapBtn() override;

    // Copies of the rectangle (x, y, width, height) of the four whole-window
    // pictures (any may be null; the owner keeps its pictures), replacing
    // the button's; removes WS_BORDER and WS_TABSTOP.
    void SetImages(int x, int y, int width, int height, Gdiplus::Bitmap* pNormal, Gdiplus::Bitmap* pHover,
                   Gdiplus::Bitmap* pPressed, Gdiplus::Bitmap* pDisabled);
    // The caption and its orientation (2: 90 degrees, 3: 270 degrees, any
    // other value horizontal); repaints.
    void SetButtonText(CString strText, int nTextAngle);
    // Repaints only when the state changes.
    void SetCheck(BOOL bChecked);
    BOOL GetCheck() const { return m_bChecked; }
    // The tooltip text (null does nothing): one tool over the button. The
    // tooltip window is made at the first pointer message the button relays
    // (PreTranslateMessage); until then the text waits in m_strWaitingTip.
    void SetToolTipText(const CString* pText);

    // The look the button shows for a draw-item state (ODS_*).
    skinbtn::Look CurrentLook(UINT nItemState) const;

    CToolTipCtrl m_ToolTip;
    BOOL m_bChecked = FALSE;
    BOOL m_bNotifyMouse = FALSE;  // post WM_BTN_MOUSE_EVENT to the parent
    BOOL m_bLeftText = FALSE;     // caption left-aligned instead of centred
    Gdiplus::Bitmap* m_pNormal = nullptr;
    Gdiplus::Bitmap* m_pHover = nullptr;
    Gdiplus::Bitmap* m_pPressed = nullptr;
    Gdiplus::Bitmap* m_pDisabled = nullptr;  // disabled and checked looks
    CString m_strCaption;
    int m_nFontHeight = 14;
    int m_nTextAngle = 1;
    COLORREF m_crNormal = 0x676153;
    COLORREF m_crHover = 0xFFFFFF;
    COLORREF m_crPressed = 0x248DEB;
    CString m_strWaitingTip;  // set before the tooltip window was made
    BOOL m_bWaitingTip = FALSE;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void DeletePictures();
    void EnsureToolTip();
    void ApplyToolTipText(const CString& text);
};

namespace skinbtn {
// Carries out the capture and repaint actions of the model for a button.
void Apply(CWnd* pButton, unsigned actions);
// The facts about the pointer and the program a mouse move needs.
MoveInput ReadMoveInput(CWnd* pButton, UINT nFlags, CPoint point);
// The window under the cursor is the button itself.
bool PointerOverSelf(CWnd* pButton);
// The second press of a double click, handed to the button class as the
// press it is (an owner-drawn button would otherwise only report
// BN_DOUBLECLICKED and stay up).
void PressAgain(CWnd* pButton, UINT nFlags, CPoint point);
}  // namespace skinbtn
