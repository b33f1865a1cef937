// CDlgRestore, the skinned message box.
#include "controls/dlgrestore.h"

#include "controls/picture.h"

namespace restorebox {

// Hands SkinPanelSize the normal picture together with the fixed kWidth by kHeight size.
SIZE PanelSize(Gdiplus::Bitmap* pNormal) { return SkinPanelSize(pNormal, {kWidth, kHeight}); }

POINT CentredOrigin(SIZE panel, SIZE fullScreen) { return SkinCentredOrigin(panel, fullScreen); }

// Paints the panel first so the text lands on top of it. The body text is drawn before the title,
// in the same size and colour, each in its own layout rectangle.
void PaintPanel(HDC hdc, SIZE panel, Gdiplus::Bitmap* pNormal, const CString& strTitle, const CString& strText) {
    PaintSkinPanel(hdc, panel, pNormal);
    DrawTextPlus(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strText, kTextColour, kTextLayout);
    DrawTextPlus(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strTitle, kTextColour, kTitleLayout);
}

}  // namespace restorebox

namespace {

// Holds the normal, hover and pressed picture resources, the fixed panel size, and the OK, Cancel
// and close rectangles. The constructor hands it to CSkinPanelDlg.
constexpr SkinPanelLayout kLayout = {IDB_RESTORE_NORMAL, IDB_RESTORE_HOVER, IDB_RESTORE_PRESSED,
                                     {restorebox::kWidth, restorebox::kHeight}, restorebox::kOkRect,
                                     restorebox::kCancelRect, restorebox::kCloseRect};

}  // namespace

IMPLEMENT_DYNAMIC(CDlgRestore, CSkinPanelDlg)

BEGIN_MESSAGE_MAP(CDlgRestore, CSkinPanelDlg)
    ON_SKIN_NO_ERASE()
END_MESSAGE_MAP()

CDlgRestore::CDlgRestore(CWnd* pParent) : CSkinPanelDlg(IDD, pParent, kLayout) {}

// CDialog's own initialisation runs first, then the panel is set up through InitLayout. Returning
// TRUE lets the system give focus to the first control.
BOOL CDlgRestore::OnInitDialog() {
    CDialog::OnInitDialog();
    InitLayout();
    return TRUE;
}

void CDlgRestore::InitLayout() { InitPanel(); }

// Paints with the normal picture and the current title and text at the size it is given.
void CDlgRestore::PaintSkin(HDC hdc, SIZE size) {
    restorebox::PaintPanel(hdc, size, m_pImgNormal, m_strTitle, m_strText);
}
