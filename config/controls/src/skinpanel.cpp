/*
 * Builds and runs a skinned dialog panel. InitPanel loads three PNG pictures from the current
 * resource module, sizes the window to the normal picture (or to the layout's fallback size)
 * centred on the full-screen work area, and lays owner-drawn OK, Cancel and close buttons over it.
 * Clicks on those buttons reach OnCommand and end the dialog through OnOK or OnCancel. The dialog
 * owns the three pictures and frees them on a repeated InitPanel, in DestroyWindow and in the
 * destructor; SkinDeletePictures nulls each pointer, so any of these may run after another.
 */
#include "controls/skinpanel.h"

#include <settings/language.h>

#include "controls/picture.h"

// An empty looked-up text yields the fallback, so with no entry for tc_ok the button reads OK.
CString SkinText(const WCHAR* key, const WCHAR* fallback) {
    const CString& text = g_LanguageTexts[key];
    return text.IsEmpty() ? CString(fallback) : text;
}

// Only a picture that loaded without a GDI+ error and has both sides above zero sets the size;
// anything else, including a null picture, keeps the caller's fallback.
SIZE SkinPanelSize(Gdiplus::Bitmap* picture, SIZE fallback) {
    if (picture != nullptr && picture->GetLastStatus() == Gdiplus::Ok && picture->GetWidth() > 0 &&
        picture->GetHeight() > 0)
        return {static_cast<LONG>(picture->GetWidth()), static_cast<LONG>(picture->GetHeight())};
    return fallback;
}

// Integer halves of the spare room: a 351x141 panel on a 1920x1040 area starts at (784, 449); a
// panel larger than the area gets a negative origin.
POINT SkinCentredOrigin(SIZE panel, SIZE fullScreen) {
    return {(fullScreen.cx - panel.cx) / 2, (fullScreen.cy - panel.cy) / 2};
}

void PlaceSkinPanel(CWnd& wnd, SIZE panel) {
    POINT origin =
        SkinCentredOrigin(panel, {GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)});
    wnd.MoveWindow(origin.x, origin.y, panel.cx, panel.cy, TRUE);
}

// Draws the picture over the whole panel at its own pixel size; if there is no picture, or GDI+
// fails, the panel is filled with the plain colour instead.
void PaintSkinPanel(HDC hdc, SIZE panel, Gdiplus::Bitmap* picture) {
    bool drawn = false;
    if (picture != nullptr && picture->GetLastStatus() == Gdiplus::Ok) {
        Gdiplus::Graphics graphics(hdc);
        drawn = graphics.DrawImage(picture, Gdiplus::Rect(0, 0, panel.cx, panel.cy), 0, 0, panel.cx, panel.cy,
                                   Gdiplus::UnitPixel) == Gdiplus::Ok;
    }
    if (!drawn) {
        RECT rc = {0, 0, panel.cx, panel.cy};
        // ExtTextOutW with ETO_OPAQUE and no text just fills rc with the background colour; the
        // old colour is put back so the DC is left as it came.
        COLORREF old = SetBkColor(hdc, kSkinPlainPanel);
        ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
        SetBkColor(hdc, old);
    }
}

void CreateSkinButton(CBitmapBtn& button, CWnd* parent, const RECT& rc, Gdiplus::Bitmap* normal,
                      Gdiplus::Bitmap* hover, Gdiplus::Bitmap* pressed, Gdiplus::Bitmap* disabled,
                      const CString* caption) {
    // A failed Create leaves the button without images. The control ID is 0, so OnPanelButton
    // tells the buttons apart by window handle.
    if (!button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rc, parent, 0)) return;
    // The button gets its own rectangle together with the panel-sized pictures; the tests expect
    // its hover and pressed pixels to match the corresponding panel picture at the same client
    // point.
    button.SetImages(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, normal, hover, pressed, disabled);
    if (caption != nullptr) button.SetButtonText(*caption, 1);
}

IMPLEMENT_DYNAMIC(CSkinPanelDlg, CDialog)

BEGIN_MESSAGE_MAP(CSkinPanelDlg, CDialog)
    ON_WM_PAINT()
    ON_SKIN_DRAG()
    ON_SKIN_NO_HELP()
END_MESSAGE_MAP()

CSkinPanelDlg::CSkinPanelDlg(UINT nIDTemplate, CWnd* pParent, const SkinPanelLayout& layout)
    : CDialog(nIDTemplate, pParent), m_layout(layout) {}

CSkinPanelDlg::~CSkinPanelDlg() { SkinDeletePictures(m_pImgNormal, m_pImgHover, m_pImgPressed); }

void CSkinPanelDlg::InitPanel() {
    HMODULE module = AfxGetResourceHandle();
    // Freeing first keeps a second InitPanel from leaking the pictures of the first.
    SkinDeletePictures(m_pImgNormal, m_pImgHover, m_pImgPressed);
    m_pImgNormal = LoadPngResource(module, m_layout.normal);
    m_pImgHover = LoadPngResource(module, m_layout.hover);
    m_pImgPressed = LoadPngResource(module, m_layout.pressed);
    // Sizing depends on the normal picture, so it must be loaded before this line.
    PlaceSkinPanel(*this, SkinPanelSize(m_pImgNormal, m_layout.size));
    CString ok = SkinText(L"tc_ok", L"OK");
    CString cancel = SkinText(L"tc_cancel", L"Cancel");
    MakePanelButton(m_btnOK, m_layout.ok, &ok);
    MakePanelButton(m_btnCancel, m_layout.cancel, &cancel);
    MakePanelButton(m_btnClose, m_layout.close, nullptr);
}

// The fourth, disabled picture is the pressed one when pressedFourth is set and the normal one
// otherwise.
void CSkinPanelDlg::MakePanelButton(CBitmapBtn& button, const RECT& rc, const CString* caption, bool pressedFourth) {
    CreateSkinButton(button, this, rc, m_pImgNormal, m_pImgHover, m_pImgPressed,
                     pressedFourth ? m_pImgPressed : m_pImgNormal, caption);
}

void CSkinPanelDlg::OnPanelButton(HWND from) {
    if (from == m_btnOK.m_hWnd)
        OnOK();
    else if (from == m_btnCancel.m_hWnd || from == m_btnClose.m_hWnd)
        OnCancel();
}

// A non-null lParam marks a control notification; the base handler still runs afterwards.
BOOL CSkinPanelDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND from = reinterpret_cast<HWND>(lParam);
    if (from != nullptr) OnPanelButton(from);
    return CDialog::OnCommand(wParam, lParam);
}

void CSkinPanelDlg::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    PaintSkin(dc.m_hDC, {rc.Width(), rc.Height()});
}

// Freeing here rather than only in the destructor means the pictures are already null once DoModal
// returns, which the tests check.
BOOL CSkinPanelDlg::DestroyWindow() {
    SkinDeletePictures(m_pImgNormal, m_pImgHover, m_pImgPressed);
    return CDialog::DestroyWindow();
}
