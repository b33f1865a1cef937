// CGDIBitmapBtn and CGDIBitmapBtnEx: the owner-drawn buttons of the main
// window and its pages (title-bar and bottom buttons, the overlays that
// light up a button or key on the device picture, the caption labels).
// Their state pictures are GDI bitmaps cut out of pictures of the whole
// window or device, and each button keeps two complete picture sets, so
// that a change of device model replaces every picture at once: the set
// not shown is filled while the old one still shows, then the button
// switches sets and frees the old one.
//
// The two are twins: CGDIBitmapBtnEx (the keyboard page's caption labels)
// has a fifth, checked, picture and a checked flag, a blue pressed caption,
// its caption always in a box, and no owner-set highlight. Both notify
// their parent with one WM_COMMAND (BN_CLICKED, sent) per release of the
// left button, even one outside the button after a press on it.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>

#include "controls/buttonmodel.h"

class CGDIBitmapBtn : public CButton {
    DECLARE_DYNAMIC(CGDIBitmapBtn)
public:
    CGDIBitmapBtn();
    ~CGDIBitmapBtn() override;

    // Fills the first set from the rectangle of the four sources and
    // removes WS_BORDER and WS_TABSTOP.
    void SetImages(CBitmap& normal, CBitmap& hover, CBitmap& pressed, CBitmap& disabled, RECT rc);
    // Fills the set not shown, shows it and frees the one shown before. No
    // repaint: the owner moves and shows the button afterwards.
    void SwapImages(CBitmap& normal, CBitmap& hover, CBitmap& pressed, CBitmap& disabled, RECT rc);
    void SetButtonText(CString strText);
    // A balloon tooltip with the text (null does nothing), blue text and a
    // 200 ms delay. The tooltip window is made at the first pointer message
    // the button relays (PreTranslateMessage); until then the text waits in
    // m_strWaitingTip.
    void SetToolTipText(const CString* pText);

    skinbtn::Look CurrentLook(UINT nItemState) const;
    // The shown set's bitmap of a state picture (may be empty).
    CBitmap& ShownBitmap(skinbtn::Picture picture);

    CToolTipCtrl m_ToolTip;
    BOOL m_bHighlight = FALSE;  // owner-set: shows the pressed look
    BOOL m_bHover = FALSE;
    BOOL m_bFirstSet = TRUE;    // the first set is shown
    CString m_strCaption;
    CBitmap m_bmpNormal[2];
    CBitmap m_bmpHover[2];
    CBitmap m_bmpPressed[2];
    CBitmap m_bmpDisabled[2];
    COLORREF m_crHover = 0xFFFFFF;
    COLORREF m_crNormal = 0x676153;
    COLORREF m_crPressed = 0x231BEC;
    CString m_strWaitingTip;    // set before the tooltip window was made
    BOOL m_bWaitingTip = FALSE;

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CGDIBitmapBtnEx : public CButton {
    DECLARE_DYNAMIC(CGDIBitmapBtnEx)
public:
    CGDIBitmapBtnEx();
    ~CGDIBitmapBtnEx() override;

    void SetImages(CBitmap& normal, CBitmap& hover, CBitmap& pressed, CBitmap& disabled, CBitmap& checked, RECT rc);
    void SwapImages(CBitmap& normal, CBitmap& hover, CBitmap& pressed, CBitmap& disabled, CBitmap& checked,
                    RECT rc);
    void SetButtonText(CString strText);
    void SetToolTipText(const CString* pText);

    skinbtn::Look CurrentLook(UINT nItemState) const;
    CBitmap& ShownBitmap(skinbtn::Picture picture);

    CToolTipCtrl m_ToolTip;
    BOOL m_bChecked = FALSE;  // owner-set: the checked picture
    BOOL m_bFirstSet = TRUE;
    COLORREF m_crHover = 0xFFFFFF;
    COLORREF m_crNormal = 0x676153;
    COLORREF m_crPressed = 0x248DEB;
    BOOL m_bHover = FALSE;
    CBitmap m_bmpNormal[2];
    CBitmap m_bmpHover[2];
    CBitmap m_bmpPressed[2];
    CBitmap m_bmpDisabled[2];
    CBitmap m_bmpChecked[2];
    CString m_strCaption;
    CString m_strWaitingTip;
    BOOL m_bWaitingTip = FALSE;

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
