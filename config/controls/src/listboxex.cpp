// CListBoxEx and its in-place edit.
#include "controls/listboxex.h"

#include <settings/devicelist.h>

#include <vector>

// Only one edit field is tracked across the process: the list that owns it and the edit control's
// original procedure. Opening a field in another list overwrites both.
CListBoxEx* g_pEditList = nullptr;
WNDPROC g_pfnEditProc = nullptr;

IMPLEMENT_DYNAMIC(CListBoxEx, CListBox)

BEGIN_MESSAGE_MAP(CListBoxEx, CListBox)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_KILLFOCUS()
    ON_WM_ENABLE()
    ON_WM_SETFOCUS()
    ON_WM_DESTROY()
    ON_CONTROL_REFLECT(LBN_DBLCLK, &CListBoxEx::BeginEdit)
    ON_CONTROL_REFLECT(LBN_SELCHANGE, &CListBoxEx::OnSelChange)
END_MESSAGE_MAP()

namespace {

// Returns the executable's folder with its trailing backslash. The result is empty when the call
// fails or the path fills the whole buffer, which can mean it was cut short.
CString ProgramFolder() {
    WCHAR path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return CString();
    WCHAR* slash = wcsrchr(path, L'\\');
    if (slash) slash[1] = L'\0';
    return CString(path);
}

CString WindowText(HWND h) {
    int n = GetWindowTextLengthW(h);
    if (n <= 0) return CString();
    std::vector<WCHAR> buffer(static_cast<size_t>(n) + 1);
    int got = GetWindowTextW(h, buffer.data(), n + 1);
    // A failed read gives an empty string; the length comes from what was actually copied.
    return CString(buffer.data(), got > 0 ? got : 0);
}

}  // namespace

void PaintListRow(HDC hdc, const RECT& rcRow, const listex::RowLook& look, COLORREF crFill, HBRUSH hBackground,
                  COLORREF crText, const CString& strText, int nIndent, Gdiplus::Image* pPicture, int nIconWidth,
                  int nIconHeight, HFONT hFont) {
    // ExtTextOutW with ETO_OPAQUE and no text fills the rectangle with the background colour. The
    // previous colour is restored afterwards.
    if (look.fill == listex::Fill::Highlight) {
        COLORREF old = SetBkColor(hdc, crFill);
        ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &rcRow, nullptr, 0, nullptr);
        SetBkColor(hdc, old);
    } else if (look.fill == listex::Fill::Background) {
        // The Background fill clears a row that has just lost its selection. The window brush is
        // used when the list has no brush of its own.
        FillRect(hdc, &rcRow, hBackground ? hBackground : GetSysColorBrush(COLOR_WINDOW));
    }
    // Rows with a negative index only get their fill, with no text or picture.
    if (!look.drawContent) return;
    COLORREF oldColour = SetTextColor(hdc, crText);
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ oldFont = hFont ? SelectObject(hdc, hFont) : nullptr;
    if (pPicture != nullptr) {
        Gdiplus::Graphics graphics(hdc);
        // The picture goes 5 px in and 1 px down at the icon size. TextIndent puts text at 26 px
        // for such rows, clearing a 16 px icon.
        graphics.DrawImage(pPicture, static_cast<INT>(rcRow.left + 5), static_cast<INT>(rcRow.top + 1), nIconWidth,
                           nIconHeight);
    }
    RECT rcText = {rcRow.left + nIndent, rcRow.top, rcRow.right, rcRow.bottom};
    // DT_VCENTER works only with DT_SINGLELINE, which centres the text vertically in the row.
    DrawTextW(hdc, strText.GetString(), strText.GetLength(), &rcText,
              DT_SINGLELINE | DT_VCENTER | DT_WORDBREAK | DT_NOCLIP | DT_END_ELLIPSIS);
    // The DC's font, background mode and text colour are put back as they were.
    if (oldFont) SelectObject(hdc, oldFont);
    SetBkMode(hdc, oldMode);
    SetTextColor(hdc, oldColour);
}

// The program folder is found once per list; the font is 14 logical units tall.
CListBoxEx::CListBoxEx() : m_strFolder(ProgramFolder()) {
    m_font.CreateFont(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"MS Shell Dlg");
}

CListBoxEx::~CListBoxEx() {
    // The window may outlive the object's own handlers (it goes with CWnd's
    // destructor): close the field here.
    if (m_hEdit != nullptr) {
        listex::EditState s{m_nEditRow, true};
        listex::Step(s, listex::EditEvent::ListClosing);
        CloseEdit();
    }
    // The shared globals are cleared only when they point at this list, so another list's open
    // field keeps working.
    if (g_pEditList == this) {
        g_pEditList = nullptr;
        g_pfnEditProc = nullptr;
    }
}

// Sets defaults before subclassing: 20 px rows, system text and highlight colours, and 16 by 16
// icons.
void CListBoxEx::PreSubclassWindow() {
    m_nRowHeight = 20;
    m_crSelText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_crText = GetSysColor(COLOR_WINDOWTEXT);
    m_crHighlight = GetSysColor(COLOR_HIGHLIGHT);
    m_nIconWidth = 16;
    m_nIconHeight = 16;
    CListBox::PreSubclassWindow();
}

// Every row has the same height.
void CListBoxEx::MeasureItem(LPMEASUREITEMSTRUCT lpMIS) { lpMIS->itemHeight = static_cast<UINT>(m_nRowHeight); }

void CListBoxEx::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    int row = static_cast<int>(lpDIS->itemID);
    listex::RowLook look = listex::Look(row, lpDIS->itemState, lpDIS->itemAction);
    COLORREF text = look.text == listex::RowLook::Text::Gray       ? GetSysColor(COLOR_GRAYTEXT)
                  : look.text == listex::RowLook::Text::Selected ? m_crSelText
                                                                 : m_crText;
    CString strText;
    DWORD_PTR kind = 0;
    Gdiplus::Bitmap* picture = nullptr;
    if (look.drawContent) {
        GetText(row, strText);
        kind = GetItemData(row);
        // The step picture is loaded from disk on each draw, from the folder SkinFilePath gives
        // under the program folder. A load that fails is discarded and the row is drawn without
        // it.
        if (const wchar_t* file = listex::StepPicture(kind, (lpDIS->itemState & ODS_SELECTED) != 0)) {
            CString path = SkinFilePath(m_strFolder, nullptr, file);
            picture = path.IsEmpty() ? nullptr : Gdiplus::Bitmap::FromFile(path);
            if (picture != nullptr && picture->GetLastStatus() != Gdiplus::Ok) {
                delete picture;
                picture = nullptr;
            }
        }
    }
    // For rows without content, kind stays 0, giving the 5 px indent.
    PaintListRow(lpDIS->hDC, lpDIS->rcItem, look, m_crHighlight, static_cast<HBRUSH>(m_brush.GetSafeHandle()), text,
                 strText, listex::TextIndent(kind), picture, m_nIconWidth, m_nIconHeight, m_font);
    // The picture lives only for this one draw.
    delete picture;
}

// The reflected colour uses the list's brush while enabled and the system inactive-border brush
// when disabled.
HBRUSH CListBoxEx::CtlColor(CDC*, UINT) {
    if (IsWindowEnabled()) return static_cast<HBRUSH>(m_brush.GetSafeHandle());
    return GetSysColorBrush(COLOR_INACTIVEBORDER);
}

// Losing focus does nothing here; an open field commits through its own kill-focus handling
// instead.
void CListBoxEx::OnKillFocus(CWnd*) {}

void CListBoxEx::OnEnable(BOOL bEnable) {
    CListBox::OnEnable(bEnable);
    // Repaints so rows pick up the grey text used when disabled.
    Invalidate();
}

void CListBoxEx::OnSetFocus(CWnd* pOldWnd) {
    // Focus coming back from the field commits the edit.
    if (pOldWnd != nullptr && m_hEdit != nullptr && pOldWnd->m_hWnd == m_hEdit)
        EditEvent(listex::EditEvent::ListGotFocusFromField);
    CListBox::OnSetFocus(pOldWnd);
}

void CListBoxEx::OnDestroy() {
    // Closes any open field without committing it before the window goes.
    EditEvent(listex::EditEvent::ListClosing);
    CListBox::OnDestroy();
}

// The notification is posted, so the parent handles it after the list finishes. wParam carries the
// control id.
void CListBoxEx::OnSelChange() {
    ::PostMessageW(::GetParent(m_hWnd), WM_LISTBOX_SELCHANGED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

// Uses the cursor position at the time the double click is handled, converted to client
// coordinates.
void CListBoxEx::BeginEdit() {
    POINT pt = {};
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    BOOL outside = TRUE;
    UINT index = ItemFromPoint(pt, outside);
    int row = -1;
    RECT rc = {};
    // Only a double click on a row itself: empty space below the rows
    // names the nearest row but edits nothing.
    if (!outside && static_cast<int>(index) < GetCount() && GetItemRect(static_cast<int>(index), &rc) != LB_ERR &&
        PtInRect(&rc, pt))
        row = static_cast<int>(index);
    // A row of -1 makes Step return None, so nothing opens.
    EditEvent(listex::EditEvent::DoubleClick, row);
}

void CListBoxEx::AddItem(DWORD_PTR kind, CString strText) {
    // Any open field is closed without committing before a row is added.
    EditEvent(listex::EditEvent::AddItem);
    int index = AddString(strText);
    // Item data is set only when the string was added.
    if (index != LB_ERR && index != LB_ERRSPACE) SetItemData(index, kind);
    SetCurSel(index);
}

void CListBoxEx::EditEvent(listex::EditEvent event, int nRow) {
    listex::EditState state{m_nEditRow, m_hEdit != nullptr};
    // The row is kept before stepping, because Step clears state.row while commit and cancel still
    // need it. state is a copy, and m_nEditRow is updated in each branch.
    const int oldRow = m_nEditRow;
    switch (listex::Step(state, event, m_bEditEnabled != FALSE, nRow)) {
    case listex::EditAction::None:
        break;
    case listex::EditAction::Open:
        OpenEdit(state.row);
        break;
    case listex::EditAction::Commit:
        CommitEdit(oldRow);
        break;
    case listex::EditAction::Cancel:
        // Cancel reselects the edited row and leaves its text unchanged.
        SetCurSel(oldRow);
        m_nEditRow = -1;
        CloseEdit();
        Invalidate();
        break;
    case listex::EditAction::Close:
        m_nEditRow = -1;
        CloseEdit();
        break;
    }
}

void CListBoxEx::OpenEdit(int nRow) {
    RECT rc = {};
    // When the row has no rectangle, nothing opens and m_nEditRow keeps its value.
    if (GetItemRect(nRow, &rc) == LB_ERR) return;
    InvalidateRect(&rc);
    CString text;
    GetText(nRow, text);
    m_nEditRow = nRow;
    // The field covers the row's rectangle and starts with the row's text.
    m_hEdit = ::CreateWindowExW(0, L"EDIT", text, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_WANTRETURN | ES_AUTOHSCROLL,
                                rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, m_hWnd, nullptr,
                                AfxGetInstanceHandle(), nullptr);
    if (m_hEdit == nullptr) {
        m_nEditRow = -1;
        return;
    }
    ::SendMessageW(m_hEdit, EM_LIMITTEXT, LISTBOXEX_EDIT_LIMIT, 0);
    ::SendMessageW(m_hEdit, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
    ::SendMessageW(m_hEdit, EM_SETSEL, 0, -1);
    ::SetFocus(m_hEdit);
    // Subclasses the field; the original procedure is stored so EditItemProc can pass every
    // message on to it.
    g_pEditList = this;
    g_pfnEditProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(m_hEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CListBoxEx::EditItemProc)));
}

void CListBoxEx::CommitEdit(int nRow) {
    CString text = WindowText(m_hEdit);
    // The row's text is replaced by deleting the row and inserting the new text at the same index,
    // then reselecting it.
    DeleteString(static_cast<UINT>(nRow));
    InsertString(nRow, text);
    SetCurSel(nRow);
    m_nEditRow = -1;
    CloseEdit();
    Invalidate();
    ::PostMessageW(::GetParent(m_hWnd), WM_LISTBOX_EDITED, static_cast<WPARAM>(GetDlgCtrlID()), nRow);
}

void CListBoxEx::CloseEdit() {
    HWND edit = m_hEdit;
    // m_hEdit is cleared before destroying the window, so the kill-focus and NCDESTROY handling
    // that the destruction triggers finds no open field and does not step again.
    m_hEdit = nullptr;
    if (edit != nullptr && ::IsWindow(edit)) ::DestroyWindow(edit);
}

LRESULT CALLBACK CListBoxEx::EditItemProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC old = g_pfnEditProc;
    CListBoxEx* list = g_pEditList;
    // Once the globals have been cleared, messages go to the default procedure.
    if (old == nullptr) return ::DefWindowProcW(hWnd, message, wParam, lParam);
    switch (message) {
    case WM_KEYUP:
        // Enter and Escape act on key release, and only for the field the list currently has open.
        if (list != nullptr && list->m_hEdit == hWnd && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
            list->EditEvent(wParam == VK_RETURN ? listex::EditEvent::EnterUp : listex::EditEvent::EscapeUp);
            // Commit or cancel destroys the field, so a dead window is not passed on to the old
            // procedure.
            if (!::IsWindow(hWnd)) return 0;
        }
        break;
    case WM_KILLFOCUS:
        if (list != nullptr && list->m_hEdit == hWnd) {
            // Focus leaving the field commits the edit.
            list->EditEvent(listex::EditEvent::FieldLostFocus);
            if (!::IsWindow(hWnd)) return 0;
        }
        break;
    case WM_NCDESTROY:
        // The field goes: give it back its own procedure and forget it.
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        if (g_pfnEditProc == old) {
            g_pfnEditProc = nullptr;
            g_pEditList = nullptr;
        }
        if (list != nullptr && list->m_hEdit == hWnd) list->m_hEdit = nullptr;
        break;
    default:
        break;
    }
    return ::CallWindowProcW(old, hWnd, message, wParam, lParam);
}
