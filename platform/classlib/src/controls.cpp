// Controls: creation, owner-draw reflection and the tooltip.
#include <windows.h>
#include <commctrl.h>

#include "classlib/classlib.h"

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

// --- CButton -------------------------------------------------------------------

BOOL CButton::Create(LPCWSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The style bits pick the kind of button the system BUTTON class makes.
    return CWnd::Create(L"BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

// By default nothing is drawn; an owner-drawn button needs a class that overrides DrawItem.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // Only WM_DRAWITEM is handled here. It is answered with TRUE, and every other message goes to
    // CWnd.
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *pResult = TRUE;
    return TRUE;
}

// --- CStatic, CEdit ------------------------------------------------------------------

BOOL CStatic::Create(LPCWSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(L"STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(L"EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    DWORD s = 0, e = 0;
    // Both values start at zero, so they stay 0 if the message writes nothing.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    nStartChar = static_cast<int>(s);
    nEndChar = static_cast<int>(e);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
    // EM_SETSEL takes the start in wParam and the end in lParam. A start of 0 and an end of -1
    // selects all the text.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
    // Unless bNoScroll is set, the caret is scrolled into view.
    if (!bNoScroll) SendMessage(EM_SCROLLCARET);
}

// --- owner-drawn lists ------------------------------------------------------------

namespace {

// CListBox and CComboBox share this reflection of owner-draw messages. Draw, measure and delete
// are answered with TRUE, and compare answers with CompareItem's value, where a negative, zero or
// positive value orders the first item before, with or after the second. Other messages return
// FALSE, so the caller falls back to CWnd.
template <class T>
BOOL OwnerDrawNotify(T* self, UINT message, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
    case WM_DRAWITEM:
        self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        *pResult = TRUE;
        return TRUE;
    case WM_MEASUREITEM:
        self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        *pResult = TRUE;
        return TRUE;
    case WM_COMPAREITEM:
        *pResult = self->CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
        return TRUE;
    case WM_DELETEITEM:
        self->DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
        *pResult = TRUE;
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(L"LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Returning 0 makes every pair of items compare equal.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (OwnerDrawNotify(this, message, lParam, pResult)) return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// GetTextLen gives the length without the terminator, so the buffer gets n + 1 slots. A bad index
// (LB_ERR) empties the string, and a negative reply to LB_GETTEXT leaves it empty.
void CListBox::GetText(int nIndex, CString& rString) const {
    int n = GetTextLen(nIndex);
    if (n == LB_ERR) {
        rString.Empty();
        return;
    }
    LPWSTR p = rString.GetBuffer(n + 1);
    int got = static_cast<int>(SendMessage(LB_GETTEXT, nIndex, reinterpret_cast<LPARAM>(p)));
    rString.ReleaseBuffer(got > 0 ? got : 0);
}

UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const {
    // LB_ITEMFROMPOINT packs the index in the low word and a nonzero high word when the point lies
    // outside the client area. For example, 0x00010003 gives index 3 with bOutside TRUE. Only
    // indexes up to 65535 fit.
    DWORD r = static_cast<DWORD>(SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y)));
    bOutside = HIWORD(r) != 0;
    return LOWORD(r);
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(L"COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (OwnerDrawNotify(this, message, lParam, pResult)) return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// This works like CListBox::GetText, using the CB_ messages.
void CComboBox::GetLBText(int nIndex, CString& rString) const {
    int n = GetLBTextLen(nIndex);
    if (n == CB_ERR) {
        rString.Empty();
        return;
    }
    LPWSTR p = rString.GetBuffer(n + 1);
    int got = static_cast<int>(SendMessage(CB_GETLBTEXT, nIndex, reinterpret_cast<LPARAM>(p)));
    rString.ReleaseBuffer(got > 0 ? got : 0);
}

// --- CToolTipCtrl -------------------------------------------------------------------

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
    // The static initializer runs once per process, safely across threads, and sets up the common
    // control classes before the first tooltip. Its result is not used.
    static const bool s_init = [] {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)s_init;
    // The parent window becomes the parent of the popup, and its size and place are left to
    // defaults.
    BOOL ok = CWnd::CreateEx(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd->GetSafeHwnd(), nullptr);
    // The owner is set only when the window was created.
    if (ok) SetOwner(pParentWnd);
    return ok;
}

// With nIDTool 0, the whole window is the tool, identified by its HWND with TTF_IDISHWND. A
// nonzero id names a tool inside that window.
void CToolTipCtrl::FillInToolInfo(TTTOOLINFOW& ti, CWnd* pWnd, UINT_PTR nIDTool) const {
    ZeroMemory(&ti, sizeof(ti));
    // The size every common-controls version accepts.
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = pWnd->GetSafeHwnd();
    if (nIDTool == 0) {
        ti.uFlags = TTF_IDISHWND;
        ti.uId = reinterpret_cast<UINT_PTR>(ti.hwnd);
    } else {
        ti.uId = nIDTool;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCWSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    TTTOOLINFOW ti;
    // A rectangle tool needs a nonzero id, since 0 would mean the whole window, so 0 becomes 1.
    // For example, AddTool(w, L"Hi", &rc, 0) registers id 1, and later DelTool or UpdateTipText
    // calls must pass 1 to reach it.
    FillInToolInfo(ti, pWnd, lpRectTool == nullptr ? nIDTool : (nIDTool ? nIDTool : 1));
    if (lpRectTool != nullptr) ti.rect = *lpRectTool;
    // With hinst set, lpszText may be a string resource id from the resource module.
    ti.hinst = AfxGetResourceHandle();
    ti.lpszText = const_cast<LPWSTR>(lpszText);
    // The reply is TRUE when the control added the tool.
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
    TTTOOLINFOW ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCWSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
    TTTOOLINFOW ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.hinst = AfxGetResourceHandle();
    ti.lpszText = const_cast<LPWSTR>(lpszText);
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
    TTTOOLINFOW ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    WCHAR buf[1024] = {};
    ti.lpszText = buf;
    // wParam carries the buffer's count of characters. The last slot is then forced to NUL, so str
    // always gets a terminated text, cut at 1023 characters.
    SendMessage(TTM_GETTEXTW, sizeof(buf) / sizeof(buf[0]), reinterpret_cast<LPARAM>(&ti));
    buf[1023] = L'\0';
    str = buf;
}
