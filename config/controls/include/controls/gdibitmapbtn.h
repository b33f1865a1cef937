// CGDIBitmapBtn and CGDIBitmapBtnEx: the owner-drawn buttons of the main
// window and its pages (title-bar and bottom buttons, the overlays that
// light up a button or key on the device picture, the caption labels).
// Their state pictures are GDI bitmaps cut out of pictures of the whole
// window or device, and each button keeps two complete picture sets, so
// that a change of device model replaces every picture at once: the set
// not shown is filled while the old one still shows, then the button
// switches sets and frees the old one.
//
// The two are twins and share one implementation, CGDIBitmapBtnBase:
// CGDIBitmapBtnEx (the keyboard page's caption labels) has a fifth,
// checked, picture and a checked flag, a blue pressed caption, its caption
// always in a box, and no owner-set highlight. Both notify their parent
// with one WM_COMMAND (BN_CLICKED, sent) per release of the left button,
// even one outside the button after a press on it.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>

#include "controls/bitmapbtn.h"
#include "controls/buttonmodel.h"
#include "controls/buttonpaint.h"

// What the twins share: the press handling, the balloon tooltip, the
// caption, the two sets of the four pictures both have, and the painting.
// A twin adds its owner-set flag (CurrentLook), any further picture
// (PictureSet) and its pressed colour and caption layout.
class CGDIBitmapBtnBase : public CSkinButton {
    DECLARE_DYNAMIC(CGDIBitmapBtnBase)
public:
    ~CGDIBitmapBtnBase() override;

    void SetButtonText(CString strText);
    // A balloon tooltip with the text (null does nothing), blue text and a
    // 200 ms delay. The tooltip window is made at the first pointer message
    // the button relays (PreTranslateMessage); until then the text waits in
    // m_strWaitingTip.
    void SetToolTipText(const CString* pText);

    // The look the button shows for a draw-item state (ODS_*).
    virtual skinbtn::Look CurrentLook(UINT nItemState) const = 0;
    // The shown set's bitmap of a state picture (may be empty); a picture
    // the button does not have is its normal one.
    CBitmap& ShownBitmap(skinbtn::Picture picture);

    CToolTipCtrl m_ToolTip;
    BOOL m_bFirstSet = TRUE;  // the first set is shown
    CString m_strCaption;
    CBitmap m_bmpNormal[2];
    CBitmap m_bmpHover[2];
    CBitmap m_bmpPressed[2];
    CBitmap m_bmpDisabled[2];
    COLORREF m_crHover = 0xFFFFFF;
    COLORREF m_crNormal = 0x676153;
    COLORREF m_crPressed;
    CString m_strWaitingTip;  // set before the tooltip window was made
    BOOL m_bWaitingTip = FALSE;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    CGDIBitmapBtnBase(COLORREF crPressed, StateCaptionLayout layout);
    // The look state of a draw-item state, without the owner-set flags.
    skinbtn::LookState ItemLookState(UINT nItemState) const;
    // The pair of pictures at an index (normal, hover, pressed, disabled,
    // then the twin's own); null past the last.
    virtual CBitmap* PictureSet(int index);
    // Cuts the rectangle of the sources, one for each picture in index
    // order, into the first set (removing WS_BORDER and WS_TABSTOP), or
    // (swap) into the set not shown, shows it and frees the one shown.
    void FillSets(CBitmap* const* sources, int count, bool swap, const RECT& rc);

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    StateCaptionLayout m_layout;
};

class CGDIBitmapBtn : public CGDIBitmapBtnBase {
    DECLARE_DYNAMIC(CGDIBitmapBtn)
public:
    CGDIBitmapBtn();

    // Fills the first set from the rectangle of the four sources and
    // removes WS_BORDER and WS_TABSTOP.
    void SetImages(CBitmap& normal, CBitmap& hover, CBitmap& pressed, CBitmap& disabled, RECT rc);
    // Fills the set not shown, shows it and frees the one shown before. No
    // repaint: the owner moves and shows the button afterwards.
    void SwapImages(CBitmap& normal, CBitmap& hover, CBitmap& pressed, CBitmap& disabled, RECT rc);

    skinbtn::Look CurrentLook(UINT nItemState) const override;

    BOOL m_bHighlight = FALSE;  // owner-set: shows the pressed look
};

class CGDIBitmapBtnEx : public CGDIBitmapBtnBase {
    DECLARE_DYNAMIC(CGDIBitmapBtnEx)
public:
    CGDIBitmapBtnEx();

    void SetImages(CBitmap& normal, CBitmap& hover, CBitmap& pressed, CBitmap& disabled, CBitmap& checked, RECT rc);
    void SwapImages(CBitmap& normal, CBitmap& hover, CBitmap& pressed, CBitmap& disabled, CBitmap& checked,
                    RECT rc);

    skinbtn::Look CurrentLook(UINT nItemState) const override;

    BOOL m_bChecked = FALSE;  // owner-set: the checked picture
    CBitmap m_bmpChecked[2];

protected:
    CBitmap* PictureSet(int index) override;
};
