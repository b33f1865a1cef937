// CGDIBitmapBtn and CGDIBitmapBtnEx: one implementation, CGDIBitmapBtnBase,
// for what the twins share; each twin adds its own pictures and look.
#include "controls/gdibitmapbtn.h"

#include "controls/bitmapbtn.h"
#include "controls/picture.h"

IMPLEMENT_DYNAMIC(CGDIBitmapBtnBase, CSkinButton)
IMPLEMENT_DYNAMIC(CGDIBitmapBtn, CGDIBitmapBtnBase)
IMPLEMENT_DYNAMIC(CGDIBitmapBtnEx, CGDIBitmapBtnBase)

BEGIN_MESSAGE_MAP(CGDIBitmapBtnBase, CSkinButton)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {

using skinbtn::Picture;

// Normal, hover, pressed, disabled and checked.
constexpr int kMaxPictures = 5;

// Cuts every source into the matching element of the given set.
void CutSet(CWnd* pButton, CBitmap* const* sources, CBitmap* const* pairs, int nPictures, int set, const RECT& rc) {
    // When the button has no window yet, a null CWnd makes CClientDC use a screen DC. It serves
    // only as the reference for creating compatible bitmaps.
    CClientDC dc(pButton->GetSafeHwnd() ? pButton : nullptr);
    CBitmap* targets[5] = {};
    // Each pairs[i] points at a two-element array, and set (0 or 1) picks the element that
    // receives the cut. The count is capped at five, the size of targets.
    for (int i = 0; i < nPictures && i < 5; ++i) targets[i] = &pairs[i][set];
    CutBitmaps(&dc, targets, sources, nPictures < 5 ? nPictures : 5, rc.left, rc.top, rc.right, rc.bottom);
}

void FillSet(CWnd* pButton, CBitmap* const* sources, CBitmap* const* pairs, int nPictures, BOOL& bFirstSet,
             bool swap, const RECT& rc) {
    // Without swap, the pictures always go into element 0, and the border and tab-stop styles are
    // dropped from a live window.
    if (!swap) {
        CutSet(pButton, sources, pairs, nPictures, 0, rc);
        if (pButton->GetSafeHwnd()) pButton->ModifyStyle(WS_BORDER | WS_TABSTOP, 0);
        return;
    }
    // With swap, the cut goes into the element not being shown. m_bFirstSet then flips so the next
    // paint uses the new pictures, and only then are the old ones deleted. For example, when
    // bFirstSet is TRUE, shown is 0 and next is 1; after the call bFirstSet is FALSE and set 0 has
    // been freed.
    int shown = bFirstSet ? 0 : 1, next = 1 - shown;
    CutSet(pButton, sources, pairs, nPictures, next, rc);
    bFirstSet = next == 0;
    for (int i = 0; i < nPictures; ++i) pairs[i][shown].DeleteObject();
}

// The messages a tooltip reacts to when they are relayed: the pointer's.
bool IsPointerMessage(UINT message) {
    // Covers the client mouse range plus the non-client range from WM_NCMOUSEMOVE through
    // WM_NCMBUTTONDBLCLK.
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

void ApplyToolTipText(CWnd* pButton, CToolTipCtrl& tip, const CString& text) {
    // The tool (id 1) is added once, covering the client rectangle as it is at that moment. Later
    // calls only replace its text.
    if (tip.GetToolCount() == 0) {
        CRect rc;
        pButton->GetClientRect(&rc);
        tip.AddTool(pButton, text, &rc, 1);
    }
    tip.UpdateTipText(text, pButton, 1);
    tip.Activate(TRUE);
    // The tip appears 200 ms after the pointer settles.
    tip.SetDelayTime(200);
    tip.SetTipTextColor(0x248DEB);
}

// The tooltip window is made when the pointer first comes to the button (a
// page makes dozens of buttons, most never hovered): a text set before
// waits in the button until then.
void BalloonToolTip(CWnd* pButton, CToolTipCtrl& tip, const CString* pText, CString& waiting, BOOL& hasWaiting) {
    // Text set before the button has a window is dropped. Text set before the tip exists is
    // stored, and a later call overwrites any earlier stored text.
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
    // The tip is created on the first pointer message and kept inactive until text is applied.
    // ApplyToolTipText then activates it.
    if (tip.m_hWnd == nullptr && pButton->GetSafeHwnd() != nullptr) {
        if (tip.Create(pButton, TTS_BALLOON | TTS_CLOSE)) tip.Activate(FALSE);
        if (tip.m_hWnd != nullptr && hasWaiting) {
            // The flag is cleared first so the stored text is applied only once.
            hasWaiting = FALSE;
            ApplyToolTipText(pButton, tip, waiting);
        }
    }
    if (tip.m_hWnd != nullptr) tip.RelayEvent(pMsg);
}

// When the owner's top-level window is not the active one, it is activated, so a click on a button
// in an inactive window brings that window forward.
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
    // The actions depend on whether the pointer hovers and whether this button currently holds the
    // capture.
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
    // When the chosen picture has no handle, for example one that was never cut, the normal
    // picture is painted instead.
    if (state == nullptr) state = static_cast<HBITMAP>(normal.GetSafeHandle());
    CRect rc;
    pButton->GetClientRect(&rc);
    PaintStateBitmapBtn(lpDIS->hDC, rc, state, caption, colour, pressedLook, layout);
}

// Maps a picture to its slot in PictureSet order: normal 0, hover 1, pressed 2, disabled 3,
// checked 4. Anything else falls to 0.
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

// --- CGDIBitmapBtnBase -------------------------------------------------------------

CGDIBitmapBtnBase::CGDIBitmapBtnBase(COLORREF crPressed, StateCaptionLayout layout)
    : CSkinButton(true), m_crPressed(crPressed), m_layout(layout) {}

// The lazily made tooltip window is destroyed along with the button object.
CGDIBitmapBtnBase::~CGDIBitmapBtnBase() {
    if (m_ToolTip.m_hWnd != nullptr) m_ToolTip.DestroyWindow();
}

// The base has four slots, so index 4 and anything out of range give null. CGDIBitmapBtnEx's
// PictureSet answers index 4 itself and defers the rest here.
CBitmap* CGDIBitmapBtnBase::PictureSet(int index) {
    CBitmap* pairs[] = {m_bmpNormal, m_bmpHover, m_bmpPressed, m_bmpDisabled};
    return index >= 0 && index < 4 ? pairs[index] : nullptr;
}

void CGDIBitmapBtnBase::FillSets(CBitmap* const* sources, int count, bool swap, const RECT& rc) {
    // The count is capped at five; pairs beyond the count stay null.
    if (count > kMaxPictures) count = kMaxPictures;
    CBitmap* pairs[kMaxPictures] = {};
    for (int i = 0; i < count; ++i) pairs[i] = PictureSet(i);
    FillSet(this, sources, pairs, count, m_bFirstSet, swap, rc);
}

void CGDIBitmapBtnBase::SetButtonText(CString strText) {
    m_strCaption = strText;
    // Without a window, only the text is stored, and it shows at the first paint.
    if (m_hWnd != nullptr) Invalidate();
}

void CGDIBitmapBtnBase::SetToolTipText(const CString* pText) {
    BalloonToolTip(this, m_ToolTip, pText, m_strWaitingTip, m_bWaitingTip);
}

// Reads the selected and disabled flags from the owner-draw state and adds hover. The two
// subclasses add highlight or checked before choosing a look.
skinbtn::LookState CGDIBitmapBtnBase::ItemLookState(UINT nItemState) const {
    skinbtn::LookState s;
    s.selected = (nItemState & ODS_SELECTED) != 0;
    s.hover = m_bHover != FALSE;
    s.disabled = (nItemState & ODS_DISABLED) != 0;
    return s;
}

CBitmap& CGDIBitmapBtnBase::ShownBitmap(Picture picture) {
    CBitmap* pair = PictureSet(PictureIndex(picture));
    // A slot with no pair falls back to the normal pair. Within the pair, m_bFirstSet picks the
    // element in use, matching the one FillSet last filled when swapping.
    if (pair == nullptr) pair = m_bmpNormal;
    return pair[m_bFirstSet ? 0 : 1];
}

BOOL CGDIBitmapBtnBase::PreTranslateMessage(MSG* pMsg) {
    // The tooltip sees every message before the normal translation does, and the base's result is
    // returned unchanged.
    RelayToolTip(this, m_ToolTip, pMsg, m_strWaitingTip, m_bWaitingTip);
    return CButton::PreTranslateMessage(pMsg);
}

void CGDIBitmapBtnBase::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    skinbtn::Look look = CurrentLook(lpDIS->itemState);
    // The caption colour follows the caption state: pressed, hover, or otherwise normal.
    COLORREF colour = look.caption == skinbtn::Caption::Pressed ? m_crPressed
                    : look.caption == skinbtn::Caption::Hover ? m_crHover : m_crNormal;
    Paint(lpDIS, this, ShownBitmap(look.picture), ShownBitmap(Picture::Normal), m_strCaption, colour,
          look.caption == skinbtn::Caption::Pressed, m_layout);
}

// Returns FALSE without erasing, leaving the background to DrawItem's painting.
BOOL CGDIBitmapBtnBase::OnEraseBkgnd(CDC*) { return FALSE; }

void CGDIBitmapBtnBase::OnLButtonDown(UINT nFlags, CPoint point) {
    ActivateOwner(this);
    CButton::OnLButtonDown(nFlags, point);
}

void CGDIBitmapBtnBase::OnLButtonDblClk(UINT nFlags, CPoint point) {
    ActivateOwner(this);
    // After activating the owner, a double click is handled as another press by
    // skinbtn::PressAgain.
    skinbtn::PressAgain(this, nFlags, point);
}

// CButton's handler is not called; ButtonUp clears the pushed state, sends the click and handles
// the capture itself.
void CGDIBitmapBtnBase::OnLButtonUp(UINT, CPoint) { ButtonUp(this, m_bHover); }

// --- CGDIBitmapBtn -----------------------------------------------------------------

CGDIBitmapBtn::CGDIBitmapBtn() : CGDIBitmapBtnBase(0x231BEC, StateCaptionLayout::Centred) {}

// Cuts the four pictures into element 0 of each pair.
void CGDIBitmapBtn::SetImages(CBitmap& normal, CBitmap& hover, CBitmap& pressed, CBitmap& disabled, RECT rc) {
    CBitmap* sources[] = {&normal, &hover, &pressed, &disabled};
    FillSets(sources, 4, false, rc);
}

// Cuts into the hidden element, so the new pictures replace the old in one step.
void CGDIBitmapBtn::SwapImages(CBitmap& normal, CBitmap& hover, CBitmap& pressed, CBitmap& disabled, RECT rc) {
    CBitmap* sources[] = {&normal, &hover, &pressed, &disabled};
    FillSets(sources, 4, true, rc);
}

// Adds the highlight flag to the shared state before choosing a look.
skinbtn::Look CGDIBitmapBtn::CurrentLook(UINT nItemState) const {
    skinbtn::LookState s = ItemLookState(nItemState);
    s.highlight = m_bHighlight != FALSE;
    return skinbtn::GdiBitmapBtnLook(s);
}

// --- CGDIBitmapBtnEx ------------------------------------------------------------

CGDIBitmapBtnEx::CGDIBitmapBtnEx() : CGDIBitmapBtnBase(0x248DEB, StateCaptionLayout::Boxed) {}

void CGDIBitmapBtnEx::SetImages(CBitmap& normal, CBitmap& hover, CBitmap& pressed, CBitmap& disabled,
                                CBitmap& checked, RECT rc) {
    CBitmap* sources[] = {&normal, &hover, &pressed, &disabled, &checked};
    FillSets(sources, 5, false, rc);
}

void CGDIBitmapBtnEx::SwapImages(CBitmap& normal, CBitmap& hover, CBitmap& pressed, CBitmap& disabled,
                                 CBitmap& checked, RECT rc) {
    CBitmap* sources[] = {&normal, &hover, &pressed, &disabled, &checked};
    FillSets(sources, 5, true, rc);
}

// Adds the checked flag so the look can pick the checked picture.
skinbtn::Look CGDIBitmapBtnEx::CurrentLook(UINT nItemState) const {
    skinbtn::LookState s = ItemLookState(nItemState);
    s.checked = m_bChecked != FALSE;
    return skinbtn::GdiBitmapBtnExLook(s);
}

CBitmap* CGDIBitmapBtnEx::PictureSet(int index) {
    return index == 4 ? m_bmpChecked : CGDIBitmapBtnBase::PictureSet(index);
}
