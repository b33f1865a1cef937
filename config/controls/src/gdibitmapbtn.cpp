// CGDIBitmapBtn and CGDIBitmapBtnEx: one body for what the twins share,
// each class with its own members and message map.
#include "controls/gdibitmapbtn.h"

#include "controls/bitmapbtn.h"
#include "controls/buttonpaint.h"
#include "controls/picture.h"

IMPLEMENT_DYNAMIC(CGDIBitmapBtn, CButton)
IMPLEMENT_DYNAMIC(CGDIBitmapBtnEx, CButton)

BEGIN_MESSAGE_MAP(CGDIBitmapBtn, CButton)
    ON_WM_KILLFOCUS()
    ON_WM_MOUSEMOVE()
    ON_WM_CAPTURECHANGED()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CGDIBitmapBtnEx, CButton)
    ON_WM_KILLFOCUS()
    ON_WM_MOUSEMOVE()
    ON_WM_CAPTURECHANGED()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {

using skinbtn::Picture;

// Cuts every source into the matching element of the given set.
void CutSet(CWnd* pButton, CBitmap* const* sources, CBitmap* const* pairs, int nPictures, int set, const RECT& rc) {
    CClientDC dc(pButton->GetSafeHwnd() ? pButton : nullptr);
    CBitmap* targets[5] = {};
    for (int i = 0; i < nPictures && i < 5; ++i) targets[i] = &pairs[i][set];
    CutBitmaps(&dc, targets, sources, nPictures < 5 ? nPictures : 5, rc.left, rc.top, rc.right, rc.bottom);
}

void FillSet(CWnd* pButton, CBitmap* const* sources, CBitmap* const* pairs, int nPictures, BOOL& bFirstSet,
             bool swap, const RECT& rc) {
    if (!swap) {
        CutSet(pButton, sources, pairs, nPictures, 0, rc);
        if (pButton->GetSafeHwnd()) pButton->ModifyStyle(WS_BORDER | WS_TABSTOP, 0);
        return;
    }
    int shown = bFirstSet ? 0 : 1, next = 1 - shown;
    CutSet(pButton, sources, pairs, nPictures, next, rc);
    bFirstSet = next == 0;
    for (int i = 0; i < nPictures; ++i) pairs[i][shown].DeleteObject();
}

// The messages a tooltip reacts to when they are relayed: the pointer's.
bool IsPointerMessage(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

void ApplyToolTipText(CWnd* pButton, CToolTipCtrl& tip, const CString& text) {
    if (tip.GetToolCount() == 0) {
        CRect rc;
        pButton->GetClientRect(&rc);
        tip.AddTool(pButton, text, &rc, 1);
    }
    tip.UpdateTipText(text, pButton, 1);
    tip.Activate(TRUE);
    tip.SetDelayTime(200);
    tip.SetTipTextColor(0x248DEB);
}

// The tooltip window is made when the pointer first comes to the button (a
// page makes dozens of buttons, most never hovered): a text set before
// waits in the button until then.
void BalloonToolTip(CWnd* pButton, CToolTipCtrl& tip, const CString* pText, CString& waiting, BOOL& hasWaiting) {
    if (pText == nullptr || pButton->GetSafeHwnd() == nullptr) return;
    if (tip.m_hWnd == nullptr) {
        waiting = *pText;
        hasWaiting = TRUE;
        return;
    }
    ApplyToolTipText(pButton, tip, *pText);
}

void RelayToolTip(CWnd* pButton, CToolTipCtrl& tip, MSG* pMsg, CString& waiting, BOOL& hasWaiting) {
    if (!IsPointerMessage(pMsg->message)) return;
    if (tip.m_hWnd == nullptr && pButton->GetSafeHwnd() != nullptr) {
        if (tip.Create(pButton, TTS_BALLOON | TTS_CLOSE)) tip.Activate(FALSE);
        if (tip.m_hWnd != nullptr && hasWaiting) {
            hasWaiting = FALSE;
            ApplyToolTipText(pButton, tip, waiting);
        }
    }
    if (tip.m_hWnd != nullptr) tip.RelayEvent(pMsg);
}

void MouseMove(CWnd* pButton, BOOL& bHover, UINT nFlags, CPoint point) {
    bool hover = bHover != FALSE;
    unsigned actions = skinbtn::OnMouseMove(hover, skinbtn::ReadMoveInput(pButton, nFlags, point), true);
    bHover = hover;
    skinbtn::Apply(pButton, actions);
}

void KillFocus(CWnd* pButton, BOOL& bHover) {
    bool hover = bHover != FALSE;
    unsigned actions = skinbtn::OnKillFocus(hover);
    bHover = hover;
    skinbtn::Apply(pButton, actions);
}

unsigned CaptureChanged(CWnd* pButton, BOOL& bHover, CWnd* pWnd) {
    bool hover = bHover != FALSE;
    unsigned actions = skinbtn::OnCaptureChanged(hover, pWnd != nullptr && pWnd->m_hWnd == pButton->m_hWnd,
                                                 skinbtn::PointerOverSelf(pButton));
    bHover = hover;
    skinbtn::Apply(pButton, actions);
    return actions;
}

void ActivateOwner(CWnd* pButton) {
    CWnd* owner = pButton->GetOwner();
    HWND top = owner ? ::GetAncestor(owner->GetSafeHwnd(), GA_ROOT) : nullptr;
    if (top != nullptr && ::GetActiveWindow() != top) ::SetActiveWindow(top);
}

// The release: one command to the parent (sent), the pushed state the
// skipped default handling would have cleared, the press's capture given
// back unless hover keeps it.
void ButtonUp(CButton* pButton, BOOL bHover) {
    HWND h = pButton->m_hWnd;
    unsigned actions = skinbtn::OnStateButtonUp(bHover != FALSE, ::GetCapture() == h);
    if (actions & skinbtn::kRepaint) ::InvalidateRect(h, nullptr, TRUE);
    ::SendMessageW(h, BM_SETSTATE, FALSE, 0);
    int id = ::GetDlgCtrlID(h);
    ::SendMessageW(::GetParent(h), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(h));
    if (::IsWindow(h) && (actions & skinbtn::kReleaseCapture) && ::GetCapture() == h) ::ReleaseCapture();
}

void Paint(LPDRAWITEMSTRUCT lpDIS, CWnd* pButton, CBitmap& chosen, CBitmap& normal, const CString& caption,
           COLORREF colour, bool pressedLook, StateCaptionLayout layout) {
    HBITMAP state = static_cast<HBITMAP>(chosen.GetSafeHandle());
    if (state == nullptr) state = static_cast<HBITMAP>(normal.GetSafeHandle());
    CRect rc;
    pButton->GetClientRect(&rc);
    PaintStateBitmapBtn(lpDIS->hDC, rc, state, caption, colour, pressedLook, layout);
}

int PictureIndex(Picture p) {
    switch (p) {
    case Picture::Hover: return 1;
    case Picture::Pressed: return 2;
    case Picture::Disabled: return 3;
    case Picture::Checked: return 4;
    default: return 0;
    }
}

}  // namespace

// --- CGDIBitmapBtn -----------------------------------------------------------------

CGDIBitmapBtn::CGDIBitmapBtn() = default;

CGDIBitmapBtn::~CGDIBitmapBtn() {
    if (m_ToolTip.m_hWnd != nullptr) m_ToolTip.DestroyWindow();
}

void CGDIBitmapBtn::SetImages(CBitmap& normal, CBitmap& hover, CBitmap& pressed, CBitmap& disabled, RECT rc) {
    CBitmap* sources[] = {&normal, &hover, &pressed, &disabled};
    CBitmap* pairs[] = {m_bmpNormal, m_bmpHover, m_bmpPressed, m_bmpDisabled};
    FillSet(this, sources, pairs, 4, m_bFirstSet, false, rc);
}

void CGDIBitmapBtn::SwapImages(CBitmap& normal, CBitmap& hover, CBitmap& pressed, CBitmap& disabled, RECT rc) {
    CBitmap* sources[] = {&normal, &hover, &pressed, &disabled};
    CBitmap* pairs[] = {m_bmpNormal, m_bmpHover, m_bmpPressed, m_bmpDisabled};
    FillSet(this, sources, pairs, 4, m_bFirstSet, true, rc);
}

void CGDIBitmapBtn::SetButtonText(CString strText) {
    m_strCaption = strText;
    if (m_hWnd != nullptr) Invalidate();
}

void CGDIBitmapBtn::SetToolTipText(const CString* pText) {
    BalloonToolTip(this, m_ToolTip, pText, m_strWaitingTip, m_bWaitingTip);
}

skinbtn::Look CGDIBitmapBtn::CurrentLook(UINT nItemState) const {
    skinbtn::LookState s;
    s.highlight = m_bHighlight != FALSE;
    s.selected = (nItemState & ODS_SELECTED) != 0;
    s.hover = m_bHover != FALSE;
    s.disabled = (nItemState & ODS_DISABLED) != 0;
    return skinbtn::GdiBitmapBtnLook(s);
}

CBitmap& CGDIBitmapBtn::ShownBitmap(Picture picture) {
    CBitmap* pairs[] = {m_bmpNormal, m_bmpHover, m_bmpPressed, m_bmpDisabled};
    int index = PictureIndex(picture);
    return pairs[index < 4 ? index : 0][m_bFirstSet ? 0 : 1];
}

void CGDIBitmapBtn::PreSubclassWindow() {
    CButton::PreSubclassWindow();
    ModifyStyle(WS_TABSTOP, 0);
}

BOOL CGDIBitmapBtn::PreTranslateMessage(MSG* pMsg) {
    RelayToolTip(this, m_ToolTip, pMsg, m_strWaitingTip, m_bWaitingTip);
    return CButton::PreTranslateMessage(pMsg);
}

void CGDIBitmapBtn::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    skinbtn::Look look = CurrentLook(lpDIS->itemState);
    COLORREF colour = look.caption == skinbtn::Caption::Pressed ? m_crPressed
                    : look.caption == skinbtn::Caption::Hover ? m_crHover : m_crNormal;
    Paint(lpDIS, this, ShownBitmap(look.picture), ShownBitmap(Picture::Normal), m_strCaption, colour,
          look.caption == skinbtn::Caption::Pressed, StateCaptionLayout::Centred);
}

void CGDIBitmapBtn::OnKillFocus(CWnd* pNewWnd) {
    CButton::OnKillFocus(pNewWnd);
    KillFocus(this, m_bHover);
}

void CGDIBitmapBtn::OnMouseMove(UINT nFlags, CPoint point) {
    CButton::OnMouseMove(nFlags, point);
    MouseMove(this, m_bHover, nFlags, point);
}

void CGDIBitmapBtn::OnCaptureChanged(CWnd* pWnd) {
    if (CaptureChanged(this, m_bHover, pWnd) & skinbtn::kRunDefault) CButton::OnCaptureChanged(pWnd);
}

BOOL CGDIBitmapBtn::OnEraseBkgnd(CDC*) { return FALSE; }

void CGDIBitmapBtn::OnLButtonDown(UINT nFlags, CPoint point) {
    ActivateOwner(this);
    CButton::OnLButtonDown(nFlags, point);
}

void CGDIBitmapBtn::OnLButtonDblClk(UINT nFlags, CPoint point) {
    ActivateOwner(this);
    skinbtn::PressAgain(this, nFlags, point);
}

void CGDIBitmapBtn::OnLButtonUp(UINT, CPoint) { ButtonUp(this, m_bHover); }

// --- CGDIBitmapBtnEx ------------------------------------------------------------

CGDIBitmapBtnEx::CGDIBitmapBtnEx() = default;

CGDIBitmapBtnEx::~CGDIBitmapBtnEx() {
    if (m_ToolTip.m_hWnd != nullptr) m_ToolTip.DestroyWindow();
}

void CGDIBitmapBtnEx::SetImages(CBitmap& normal, CBitmap& hover, CBitmap& pressed, CBitmap& disabled,
                                CBitmap& checked, RECT rc) {
    CBitmap* sources[] = {&normal, &hover, &pressed, &disabled, &checked};
    CBitmap* pairs[] = {m_bmpNormal, m_bmpHover, m_bmpPressed, m_bmpDisabled, m_bmpChecked};
    FillSet(this, sources, pairs, 5, m_bFirstSet, false, rc);
}

void CGDIBitmapBtnEx::SwapImages(CBitmap& normal, CBitmap& hover, CBitmap& pressed, CBitmap& disabled,
                                 CBitmap& checked, RECT rc) {
    CBitmap* sources[] = {&normal, &hover, &pressed, &disabled, &checked};
    CBitmap* pairs[] = {m_bmpNormal, m_bmpHover, m_bmpPressed, m_bmpDisabled, m_bmpChecked};
    FillSet(this, sources, pairs, 5, m_bFirstSet, true, rc);
}

void CGDIBitmapBtnEx::SetButtonText(CString strText) {
    m_strCaption = strText;
    if (m_hWnd != nullptr) Invalidate();
}

void CGDIBitmapBtnEx::SetToolTipText(const CString* pText) {
    BalloonToolTip(this, m_ToolTip, pText, m_strWaitingTip, m_bWaitingTip);
}

skinbtn::Look CGDIBitmapBtnEx::CurrentLook(UINT nItemState) const {
    skinbtn::LookState s;
    s.checked = m_bChecked != FALSE;
    s.selected = (nItemState & ODS_SELECTED) != 0;
    s.hover = m_bHover != FALSE;
    s.disabled = (nItemState & ODS_DISABLED) != 0;
    return skinbtn::GdiBitmapBtnExLook(s);
}

CBitmap& CGDIBitmapBtnEx::ShownBitmap(Picture picture) {
    CBitmap* pairs[] = {m_bmpNormal, m_bmpHover, m_bmpPressed, m_bmpDisabled, m_bmpChecked};
    return pairs[PictureIndex(picture)][m_bFirstSet ? 0 : 1];
}

void CGDIBitmapBtnEx::PreSubclassWindow() {
    CButton::PreSubclassWindow();
    ModifyStyle(WS_TABSTOP, 0);
}

BOOL CGDIBitmapBtnEx::PreTranslateMessage(MSG* pMsg) {
    RelayToolTip(this, m_ToolTip, pMsg, m_strWaitingTip, m_bWaitingTip);
    return CButton::PreTranslateMessage(pMsg);
}

void CGDIBitmapBtnEx::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    skinbtn::Look look = CurrentLook(lpDIS->itemState);
    COLORREF colour = look.caption == skinbtn::Caption::Pressed ? m_crPressed
                    : look.caption == skinbtn::Caption::Hover ? m_crHover : m_crNormal;
    Paint(lpDIS, this, ShownBitmap(look.picture), ShownBitmap(Picture::Normal), m_strCaption, colour,
          look.caption == skinbtn::Caption::Pressed, StateCaptionLayout::Boxed);
}

void CGDIBitmapBtnEx::OnKillFocus(CWnd* pNewWnd) {
    CButton::OnKillFocus(pNewWnd);
    KillFocus(this, m_bHover);
}

void CGDIBitmapBtnEx::OnMouseMove(UINT nFlags, CPoint point) {
    CButton::OnMouseMove(nFlags, point);
    MouseMove(this, m_bHover, nFlags, point);
}

void CGDIBitmapBtnEx::OnCaptureChanged(CWnd* pWnd) {
    if (CaptureChanged(this, m_bHover, pWnd) & skinbtn::kRunDefault) CButton::OnCaptureChanged(pWnd);
}

BOOL CGDIBitmapBtnEx::OnEraseBkgnd(CDC*) { return FALSE; }

void CGDIBitmapBtnEx::OnLButtonDown(UINT nFlags, CPoint point) {
    ActivateOwner(this);
    CButton::OnLButtonDown(nFlags, point);
}

void CGDIBitmapBtnEx::OnLButtonDblClk(UINT nFlags, CPoint point) {
    ActivateOwner(this);
    skinbtn::PressAgain(this, nFlags, point);
}

void CGDIBitmapBtnEx::OnLButtonUp(UINT, CPoint) { ButtonUp(this, m_bHover); }
