// CBmpPopfold.
#include "controls/bmppopfold.h"

#include "controls/picture.h"
#include "controls/publicdata.h"

// Rows of every CBmpPopfold. Each menu reads its rows from the head of the list, so only one menu
// can fill it at a time.
CList<tagBMPMENUINFOEX, tagBMPMENUINFOEX&> g_BmpMenuItems;

namespace popmenu {

tagBMPMENUINFOEX MakeItem(const CString& strText, INT32 nValue) {
    tagBMPMENUINFOEX item;
    // The record is zeroed first, so whatever follows the copied text stays zero. The text is cut
    // at kMaxText characters.
    ZeroMemory(&item, sizeof(item));
    int n = strText.GetLength();
    if (n > kMaxText) n = kMaxText;
    if (n > 0) memcpy(item.Text, strText.GetString(), static_cast<size_t>(n) * sizeof(WCHAR));
    item.Value = nValue;
    return item;
}

// Row n spans y from n * kRowHeight to (n + 1) * kRowHeight. For example, with height h, row 2
// runs from 2h to 3h at full width.
RECT RowRect(int nRow) { return {0, kRowHeight * nRow, kRowWidth, kRowHeight * (nRow + 1)}; }

// A negative count gives a height of zero.
SIZE MenuSize(int nRows) { return {kRowWidth, kRowHeight * (nRows > 0 ? nRows : 0)}; }

}  // namespace popmenu

IMPLEMENT_DYNAMIC(CBmpPopfold, CDialog)

BEGIN_MESSAGE_MAP(CBmpPopfold, CDialog)
    ON_WM_PAINT()
    ON_SKIN_NO_ERASE()
    ON_SKIN_NO_HELP()
END_MESSAGE_MAP()

CBmpPopfold::CBmpPopfold(HWND hOwner, CWnd* pParent) : CDialog(IDD, pParent), m_hOwner(hOwner) {}

CBmpPopfold::~CBmpPopfold() {
    // A menu deleted without its DestroyWindow (never created, or gone with
    // its parent) leaves no rows behind for the next one either.
    if (m_nCount > 0) g_BmpMenuItems.RemoveAll();
    DeletePictures();
}

void CBmpPopfold::DeletePictures() {
    delete m_pImgNormal;
    delete m_pImgHover;
    delete m_pImgPressed;
    delete m_pImgDisabled;
    m_pImgNormal = m_pImgHover = m_pImgPressed = m_pImgDisabled = nullptr;
}

void CBmpPopfold::SetImages(Gdiplus::Bitmap* pNormal, Gdiplus::Bitmap* pHover, Gdiplus::Bitmap* pPressed,
                            Gdiplus::Bitmap* pDisabled, int left, int top, int right, int bottom) {
    DeletePictures();
    // The right and bottom edges are exclusive and are turned into width and height.
    m_pImgNormal = ClonePictureArea(pNormal, left, top, right - left, bottom - top);
    m_pImgHover = ClonePictureArea(pHover, left, top, right - left, bottom - top);
    m_pImgPressed = ClonePictureArea(pPressed, left, top, right - left, bottom - top);
    m_pImgDisabled = ClonePictureArea(pDisabled, left, top, right - left, bottom - top);
}

void CBmpPopfold::AddItem(CString strText, INT32 nValue) {
    // Rows beyond kMaxRows are dropped silently and are not counted.
    if (m_nCount >= popmenu::kMaxRows) return;
    tagBMPMENUINFOEX item = popmenu::MakeItem(strText, nValue);
    g_BmpMenuItems.AddTail(item);
    ++m_nCount;
}

BOOL CBmpPopfold::OnInitDialog() {
    CDialog::OnInitDialog();
    POSITION pos = g_BmpMenuItems.GetHeadPosition();
    for (int i = 0; i < m_nCount && pos != nullptr; ++i) {
        tagBMPMENUINFOEX& item = g_BmpMenuItems.GetNext(pos);
        RECT rc = popmenu::RowRect(i);
        CBitmapBtn& row = m_btnRows[i];
        // A row whose button fails to be created is skipped but still counted in the menu's size.
        // The disabled look is the normal picture, so a checked row shows the normal picture with
        // the pressed caption colour.
        if (!row.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rc, this, 0)) continue;
        row.SetImages(0, m_nRowHeight * i, m_nRowWidth, m_nRowHeight, m_pImgNormal, m_pImgHover, m_pImgPressed,
                      m_pImgNormal);
        row.SetButtonText(item.Text, 1);
    }
    SIZE size = popmenu::MenuSize(m_nCount);
    // The window is sized to all counted rows, placed at m_ptPos on top, and shown.
    SetWindowPos(&CWnd::wndTop, m_ptPos.x, m_ptPos.y, size.cx, size.cy, SWP_SHOWWINDOW);
    return TRUE;
}

void CBmpPopfold::OnPaint() {
    CPaintDC dc(this);
    if (m_pImgNormal == nullptr) return;
    Gdiplus::Graphics graphics(dc.m_hDC);
    // The whole normal picture is drawn scaled into each row's place; the row buttons paint over
    // it.
    for (int i = 0; i < m_nCount; ++i)
        graphics.DrawImage(m_pImgNormal, 0, m_nRowHeight * i, m_nRowWidth, m_nRowHeight);
}

BOOL CBmpPopfold::OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND from = reinterpret_cast<HWND>(lParam);
    POSITION pos = g_BmpMenuItems.GetHeadPosition();
    for (int i = 0; i < m_nCount && pos != nullptr; ++i) {
        const tagBMPMENUINFOEX& item = g_BmpMenuItems.GetNext(pos);
        // All row buttons have id 0, so the row is found by the sender's handle in lParam. The
        // owner receives the row index and that row's value.
        if (from != nullptr && m_btnRows[i].m_hWnd == from)
            ::PostMessageW(m_hOwner, WM_MENUITEM_CHOSEN, static_cast<WPARAM>(i), static_cast<LPARAM>(item.Value));
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CBmpPopfold::SetCheckedValue(INT32 nValue) {
    POSITION pos = g_BmpMenuItems.GetHeadPosition();
    for (int i = 0; i < m_nCount && pos != nullptr; ++i) {
        const tagBMPMENUINFOEX& item = g_BmpMenuItems.GetNext(pos);
        // Every row with an equal value is checked, so repeated values check several rows.
        m_btnRows[i].SetCheck(item.Value == nValue);
    }
}

BOOL CBmpPopfold::DestroyWindow() {
    for (int i = 0; i < m_nCount && i < popmenu::kMaxRows; ++i)
        if (m_btnRows[i].m_hWnd != nullptr) m_btnRows[i].DestroyWindow();
    // This clears the shared list, including any rows another menu put there.
    g_BmpMenuItems.RemoveAll();
    DeletePictures();
    return CDialog::DestroyWindow();
}
