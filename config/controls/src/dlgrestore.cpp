// CDlgRestore, the skinned message box.
#include "controls/dlgrestore.h"

#include <settings/language.h>

#include "controls/picture.h"

namespace restorebox {

SIZE PanelSize(Gdiplus::Bitmap* pNormal) {
    if (pNormal != nullptr && pNormal->GetLastStatus() == Gdiplus::Ok && pNormal->GetWidth() > 0 &&
        pNormal->GetHeight() > 0)
        return {static_cast<LONG>(pNormal->GetWidth()), static_cast<LONG>(pNormal->GetHeight())};
    return {kWidth, kHeight};
}

POINT CentredOrigin(SIZE panel, SIZE fullScreen) {
    return {(fullScreen.cx - panel.cx) / 2, (fullScreen.cy - panel.cy) / 2};
}

void PaintPanel(HDC hdc, SIZE panel, Gdiplus::Bitmap* pNormal, const CString& strTitle, const CString& strText) {
    bool drawn = false;
    if (pNormal != nullptr && pNormal->GetLastStatus() == Gdiplus::Ok) {
        Gdiplus::Graphics graphics(hdc);
        drawn = graphics.DrawImage(pNormal, 0, 0, static_cast<INT>(panel.cx), static_cast<INT>(panel.cy)) ==
                Gdiplus::Ok;
    }
    if (!drawn) {
        RECT rc = {0, 0, panel.cx, panel.cy};
        COLORREF old = SetBkColor(hdc, kPlainPanel);
        ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
        SetBkColor(hdc, old);
    }
    DrawTextPlus(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strText, kTextColour, kTextLayout);
    DrawTextPlus(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strTitle, kTextColour, kTitleLayout);
}

}  // namespace restorebox

IMPLEMENT_DYNAMIC(CDlgRestore, CDialog)

BEGIN_MESSAGE_MAP(CDlgRestore, CDialog)
    ON_WM_PAINT()
    ON_SKIN_DRAG()
    ON_SKIN_NO_HELP()
    ON_SKIN_NO_ERASE()
END_MESSAGE_MAP()

namespace {

// A button text from the text table, or the usual word when the table has
// none (a language file that is missing or lacks the key).
CString ButtonText(const WCHAR* key, const WCHAR* fallback) {
    const CString& text = g_LanguageTexts[key];
    return text.IsEmpty() ? CString(fallback) : text;
}

void MakeButton(CBitmapBtn& button, CWnd* parent, const RECT& rc, CDlgRestore& dlg, const CString* caption) {
    if (!button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rc, parent, 0)) return;
    button.SetImages(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, dlg.m_pImgNormal, dlg.m_pImgHover,
                     dlg.m_pImgPressed, dlg.m_pImgNormal);
    if (caption != nullptr) button.SetButtonText(*caption, 1);
}

}  // namespace

CDlgRestore::CDlgRestore(CWnd* pParent) : CDialog(IDD, pParent) {}

CDlgRestore::~CDlgRestore() { SkinDeletePictures(m_pImgNormal, m_pImgHover, m_pImgPressed); }

BOOL CDlgRestore::OnInitDialog() {
    CDialog::OnInitDialog();
    InitLayout();
    return TRUE;
}

void CDlgRestore::InitLayout() {
    HMODULE module = AfxGetResourceHandle();
    SkinDeletePictures(m_pImgNormal, m_pImgHover, m_pImgPressed);
    m_pImgNormal = LoadPngResource(module, IDB_RESTORE_NORMAL);
    m_pImgHover = LoadPngResource(module, IDB_RESTORE_HOVER);
    m_pImgPressed = LoadPngResource(module, IDB_RESTORE_PRESSED);

    SIZE panel = restorebox::PanelSize(m_pImgNormal);
    SIZE screen = {GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)};
    POINT origin = restorebox::CentredOrigin(panel, screen);
    MoveWindow(origin.x, origin.y, panel.cx, panel.cy, TRUE);

    CString ok = ButtonText(L"tc_ok", L"OK");
    CString cancel = ButtonText(L"tc_cancel", L"Cancel");
    MakeButton(m_btnOK, this, restorebox::kOkRect, *this, &ok);
    MakeButton(m_btnCancel, this, restorebox::kCancelRect, *this, &cancel);
    MakeButton(m_btnClose, this, restorebox::kCloseRect, *this, nullptr);
}

void CDlgRestore::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetWindowRect(&rc);
    restorebox::PaintPanel(dc.m_hDC, {rc.Width(), rc.Height()}, m_pImgNormal, m_strTitle, m_strText);
}

BOOL CDlgRestore::OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND from = reinterpret_cast<HWND>(lParam);
    if (from != nullptr) {
        if (from == m_btnOK.m_hWnd)
            OnOK();
        else if (from == m_btnCancel.m_hWnd || from == m_btnClose.m_hWnd)
            OnCancel();
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CDlgRestore::DestroyWindow() {
    SkinDeletePictures(m_pImgNormal, m_pImgHover, m_pImgPressed);
    return CDialog::DestroyWindow();
}
