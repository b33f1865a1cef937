// CDlgRestore, the skinned message box.
#include "controls/dlgrestore.h"


#include "controls/picture.h"

namespace restorebox {

SIZE PanelSize(Gdiplus::Bitmap* pNormal) { return SkinPanelSize(pNormal, {kWidth, kHeight}); }

POINT CentredOrigin(SIZE panel, SIZE fullScreen) { return SkinCentredOrigin(panel, fullScreen); }

void PaintPanel(HDC hdc, SIZE panel, Gdiplus::Bitmap* pNormal, const CString& strTitle, const CString& strText) {
    PaintSkinPanel(hdc, panel, pNormal);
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

    PlaceSkinPanel(*this, restorebox::PanelSize(m_pImgNormal));

    CString ok = SkinText(L"tc_ok", L"OK");
    CString cancel = SkinText(L"tc_cancel", L"Cancel");
    auto make = [this](CBitmapBtn& button, const RECT& rc, const CString* caption) {
        CreateSkinButton(button, this, rc, m_pImgNormal, m_pImgHover, m_pImgPressed, m_pImgNormal, caption);
    };
    make(m_btnOK, restorebox::kOkRect, &ok);
    make(m_btnCancel, restorebox::kCancelRect, &cancel);
    make(m_btnClose, restorebox::kCloseRect, nullptr);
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
