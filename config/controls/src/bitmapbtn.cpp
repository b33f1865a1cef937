// CBitmapBtn.
#include "controls/bitmapbtn.h"

#include "controls/buttonpaint.h"
#include "controls/picture.h"

IMPLEMENT_DYNAMIC(CSkinButton, CButton)
IMPLEMENT_DYNAMIC(CBitmapBtn, CSkinButton)

BEGIN_MESSAGE_MAP(CSkinButton, CButton)
    ON_WM_KILLFOCUS()
    ON_WM_MOUSEMOVE()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CBitmapBtn, CSkinButton)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace skinbtn {

// Carries out the action bits that the skinbtn transition functions return, on the button's own
// window, and does nothing for a button that has no window yet. Capture is released only when this
// button holds it, so another window's capture is never dropped. The steps run in a fixed order:
// take capture, then release it, then repaint.
void Apply(CWnd* pButton, unsigned actions) {
    HWND h = pButton->GetSafeHwnd();
    if (h == nullptr) return;
    if (actions & kTakeCapture) ::SetCapture(h);
    if ((actions & kReleaseCapture) && ::GetCapture() == h) ::ReleaseCapture();
    if (actions & kRepaint) ::InvalidateRect(h, nullptr, TRUE);
}

// True only when the window directly under the cursor is this button, so a child or an overlapping
// window counts as "not over". A failing GetCursorPos gives false.
bool PointerOverSelf(CWnd* pButton) {
    POINT pt = {};
    return ::GetCursorPos(&pt) && ::WindowFromPoint(pt) == pButton->GetSafeHwnd();
}

// Hands the double click to the default window procedure as a plain button-down. A fast second
// click then presses the button like the first one.
void PressAgain(CWnd* pButton, UINT nFlags, CPoint point) {
    pButton->DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}

// Gathers the facts that skinbtn::OnMouseMove decides on. appActive only says that this thread has
// some active window. pointerOverSelf uses the message's point turned into screen coordinates, not
// the cursor's current position.
MoveInput ReadMoveInput(CWnd* pButton, UINT nFlags, CPoint point) {
    MoveInput in;
    HWND h = pButton->GetSafeHwnd();
    in.leftHeld = (nFlags & MK_LBUTTON) != 0;
    in.holdsCapture = ::GetCapture() == h;
    in.appActive = ::GetActiveWindow() != nullptr;
    CWnd* owner = pButton->GetOwner();
    in.ownerExists = owner != nullptr && ::IsWindow(owner->GetSafeHwnd());
    POINT screen = point;
    ::ClientToScreen(h, &screen);
    in.pointerOverSelf = ::WindowFromPoint(screen) == h;
    return in;
}

}  // namespace skinbtn

// With bRepaintEveryMove each mouse move repaints; without it only hover changes repaint.
CSkinButton::CSkinButton(bool bRepaintEveryMove) : m_bRepaintEveryMove(bRepaintEveryMove) {}

void CSkinButton::PreSubclassWindow() {
    CButton::PreSubclassWindow();
    // Removing WS_TABSTOP keeps the skinned buttons out of the Tab order.
    ModifyStyle(WS_TABSTOP, 0);
}

void CSkinButton::OnKillFocus(CWnd* pNewWnd) {
    CButton::OnKillFocus(pNewWnd);
    // Losing the focus always clears hover and repaints, wherever the pointer is.
    bool hover = m_bHover != FALSE;
    unsigned actions = skinbtn::OnKillFocus(hover);
    m_bHover = hover;
    skinbtn::Apply(this, actions);
}

void CSkinButton::OnMouseMove(UINT nFlags, CPoint point) {
    // The base handling runs first. The BOOL hover flag is then copied into a bool, updated by the
    // model, written back, and only then are the model's actions applied.
    CButton::OnMouseMove(nFlags, point);
    bool hover = m_bHover != FALSE;
    unsigned actions = skinbtn::OnMouseMove(hover, skinbtn::ReadMoveInput(this, nFlags, point), m_bRepaintEveryMove);
    m_bHover = hover;
    skinbtn::Apply(this, actions);
}

void CSkinButton::OnCaptureChanged(CWnd* pWnd) {
    bool hover = m_bHover != FALSE;
    // When capture moves to this button itself, nothing happens. Otherwise hover is cleared only
    // if the pointer is elsewhere, and the base handling runs after the actions.
    unsigned actions =
        skinbtn::OnCaptureChanged(hover, pWnd != nullptr && pWnd->m_hWnd == m_hWnd, skinbtn::PointerOverSelf(this));
    m_bHover = hover;
    skinbtn::Apply(this, actions);
    if (actions & skinbtn::kRunDefault) CButton::OnCaptureChanged(pWnd);
}

// Repaints only when hover changes, not on every move.
CBitmapBtn::CBitmapBtn() : CSkinButton(false) {}

CBitmapBtn::~CBitmapBtn() {
    DeletePictures();
    if (m_ToolTip.m_hWnd != nullptr) m_ToolTip.DestroyWindow();
}

void CBitmapBtn::DeletePictures() {
    delete m_pNormal;
    delete m_pHover;
    delete m_pPressed;
    delete m_pDisabled;
    // The pointers are set to null so that SetImages followed by the destructor never deletes a
    // picture twice.
    m_pNormal = m_pHover = m_pPressed = m_pDisabled = nullptr;
}

// Each look is a private copy of the same rectangle of its source, so callers keep and delete
// their own pictures. A missing source, or a rectangle not inside it, leaves that look null, and
// DrawItem then falls back to the normal picture.
void CBitmapBtn::SetImages(int x, int y, int width, int height, Gdiplus::Bitmap* pNormal, Gdiplus::Bitmap* pHover,
                           Gdiplus::Bitmap* pPressed, Gdiplus::Bitmap* pDisabled) {
    DeletePictures();
    m_pNormal = ClonePictureArea(pNormal, x, y, width, height);
    m_pHover = ClonePictureArea(pHover, x, y, width, height);
    m_pPressed = ClonePictureArea(pPressed, x, y, width, height);
    m_pDisabled = ClonePictureArea(pDisabled, x, y, width, height);
    // Before the window exists, only the pictures are kept. Once it exists, border and tab stop
    // are removed and it repaints.
    if (m_hWnd != nullptr) {
        ModifyStyle(WS_BORDER | WS_TABSTOP, 0);
        Invalidate();
    }
}

void CBitmapBtn::SetButtonText(CString strText, int nTextAngle) {
    m_strCaption = strText;
    // PaintBitmapBtn turns angle 2 into 90 degrees and 3 into 270; any other value stays flat.
    m_nTextAngle = nTextAngle;
    if (m_hWnd != nullptr) Invalidate();
}

void CBitmapBtn::SetCheck(BOOL bChecked) {
    // Any nonzero value is made TRUE so the comparison with m_bChecked works. A repaint happens
    // only on a real change.
    bChecked = bChecked ? TRUE : FALSE;
    if (bChecked == m_bChecked) return;
    m_bChecked = bChecked;
    if (m_hWnd != nullptr) Invalidate();
}

// The tooltip window is made when the pointer first comes to the button
// (the first pointer message it relays); a text set before waits until then.
void CBitmapBtn::EnsureToolTip() {
    if (m_ToolTip.m_hWnd != nullptr || m_hWnd == nullptr) return;
    // The tooltip is created inactive and is activated only once a text is applied.
    if (m_ToolTip.Create(this, 0)) m_ToolTip.Activate(FALSE);
    if (m_ToolTip.m_hWnd != nullptr && m_bWaitingTip) {
        m_bWaitingTip = FALSE;
        ApplyToolTipText(m_strWaitingTip);
    }
}

void CBitmapBtn::ApplyToolTipText(const CString& text) {
    // The first text adds tool 1 over the client rectangle as it is at that moment; later texts
    // only update it.
    if (m_ToolTip.GetToolCount() == 0) {
        CRect rc;
        GetClientRect(&rc);
        m_ToolTip.AddTool(this, text, &rc, 1);
    }
    m_ToolTip.UpdateTipText(text, this, 1);
    m_ToolTip.Activate(TRUE);
}

void CBitmapBtn::SetToolTipText(const CString* pText) {
    // A null text, or a call before the button's window exists, is ignored. Before the tooltip
    // exists only the last text is kept.
    if (pText == nullptr || m_hWnd == nullptr) return;
    if (m_ToolTip.m_hWnd == nullptr) {
        m_strWaitingTip = *pText;
        m_bWaitingTip = TRUE;
        return;
    }
    ApplyToolTipText(*pText);
}

skinbtn::Look CBitmapBtn::CurrentLook(UINT nItemState) const {
    skinbtn::LookState s;
    // Checked and hover come from the object; pressed and disabled come from the draw request.
    s.checked = m_bChecked != FALSE;
    s.selected = (nItemState & ODS_SELECTED) != 0;
    s.hover = m_bHover != FALSE;
    s.disabled = (nItemState & ODS_DISABLED) != 0;
    return skinbtn::BitmapBtnLook(s);
}

BOOL CBitmapBtn::PreTranslateMessage(MSG* pMsg) {
    // A tooltip reacts only to the pointer's messages.
    const UINT m = pMsg->message;
    // The range covers both client-area and non-client pointer messages; the first one creates the
    // tooltip.
    if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK)) {
        EnsureToolTip();
        if (m_ToolTip.m_hWnd != nullptr) m_ToolTip.RelayEvent(pMsg);
    }
    return CButton::PreTranslateMessage(pMsg);
}

void CBitmapBtn::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    using skinbtn::Picture;
    skinbtn::Look look = CurrentLook(lpDIS->itemState);
    // Index 0 is normal, 1 hover, 2 pressed, and any other look (disabled or checked) is 3. For
    // example, a checked button gets the Disabled look, so m_pDisabled is drawn with the pressed
    // caption colour. A missing picture falls back to m_pNormal.
    Gdiplus::Bitmap* pictures[] = {m_pNormal, m_pHover, m_pPressed, m_pDisabled};
    int index = look.picture == Picture::Hover ? 1 : look.picture == Picture::Pressed ? 2
              : look.picture == Picture::Normal ? 0 : 3;
    Gdiplus::Bitmap* picture = pictures[index] ? pictures[index] : m_pNormal;
    COLORREF colour = look.caption == skinbtn::Caption::Pressed ? m_crPressed
                    : look.caption == skinbtn::Caption::Hover ? m_crHover : m_crNormal;
    CRect rc;
    GetClientRect(&rc);
    PaintBitmapBtn(lpDIS->hDC, rc, picture, m_strCaption, colour, m_nFontHeight, m_nTextAngle, m_bLeftText);
}

// The background is not erased because DrawItem stretches the picture over the whole client area.
BOOL CBitmapBtn::OnEraseBkgnd(CDC*) { return TRUE; }

void CBitmapBtn::OnLButtonDown(UINT nFlags, CPoint point) {
    // The notification is posted, so the parent handles it only after this handler has returned.
    if (m_bNotifyMouse) ::PostMessageW(::GetParent(m_hWnd), WM_BTN_MOUSE_EVENT, WM_LBUTTONDOWN,
                                       reinterpret_cast<LPARAM>(m_hWnd));
    CButton::OnLButtonDown(nFlags, point);
}

void CBitmapBtn::OnLButtonDblClk(UINT nFlags, CPoint point) {
    // A double click is reported to the parent as a press, matching the press it turns into.
    if (m_bNotifyMouse) ::PostMessageW(::GetParent(m_hWnd), WM_BTN_MOUSE_EVENT, WM_LBUTTONDOWN,
                                       reinterpret_cast<LPARAM>(m_hWnd));
    skinbtn::PressAgain(this, nFlags, point);
}

void CBitmapBtn::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_bNotifyMouse) ::PostMessageW(::GetParent(m_hWnd), WM_BTN_MOUSE_EVENT, WM_LBUTTONUP,
                                       reinterpret_cast<LPARAM>(m_hWnd));
    CButton::OnLButtonUp(nFlags, point);
}
