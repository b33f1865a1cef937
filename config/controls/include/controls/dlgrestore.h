// CDlgRestore: the program's own message and confirmation box, a
// borderless modal dialog painted from three pictures built into the
// program (normal, hover, pressed looks), with a title line, a message, an
// OK, a Cancel and a close button. The caller sets m_strTitle and m_strText
// and runs DoModal: IDOK for the OK button, IDCANCEL for Cancel or the
// close cross. The panel moves when dragged anywhere outside the buttons.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>
#include <resource.h>

#include "controls/publicdata.h"
#include "controls/skinpanel.h"

namespace restorebox {
// The size of the panel when its picture is missing (the pictures' size).
constexpr int kWidth = 351;
constexpr int kHeight = 141;
// Button rectangles in client pixels.
constexpr RECT kOkRect = {188, 100, 250, 130};
constexpr RECT kCancelRect = {266, 100, 322, 130};
constexpr RECT kCloseRect = {320, 5, 340, 22};
// Where the dialog draws its texts (x, y, width, height), regular 8 points.
constexpr Gdiplus::ARGB kTextColour = 0xFF535C6B;
constexpr float kTextPoints = 8.0f;
const Gdiplus::RectF kTitleLayout(10.0f, 7.0f, 144.0f, 20.0f);
const Gdiplus::RectF kTextLayout(85.0f, 60.0f, 250.0f, 88.0f);
// Panel colour painted when the background picture is missing.
constexpr COLORREF kPlainPanel = kSkinPlainPanel;
// The panel's size from its picture (missing or empty: the fixed size).
SIZE PanelSize(Gdiplus::Bitmap* pNormal);
// The top-left corner that centres the panel in the full-screen client area.
POINT CentredOrigin(SIZE panel, SIZE fullScreen);
// Paints the panel: the background picture (or the plain colour), the
// message, then the title.
void PaintPanel(HDC hdc, SIZE panel, Gdiplus::Bitmap* pNormal, const CString& strTitle, const CString& strText);
}  // namespace restorebox

class CDlgRestore : public CSkinPanelDlg, public CPublicData {
    DECLARE_DYNAMIC(CDlgRestore)
public:
    enum { IDD = IDD_DLG_RESTORE };

    explicit CDlgRestore(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;

    // Loads the pictures, sizes and centres the panel, makes the buttons.
    void InitLayout();

    CString m_strTitle;
    CString m_strText;

protected:
    void PaintSkin(HDC hdc, SIZE size) override;
    DECLARE_MESSAGE_MAP()
};
