// CDlgAutoStart: the program-choice dialog. A page opens it for the
// run-program function with the program path its button has now; the
// dialog shows the program's file name, a browse button opens the system's
// file-open dialog for executables, and after IDOK the caller reads
// m_strPath. A borderless window drawn from three built-in pictures,
// window text "CDlgAutoStart".
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>
#include <controls/publicdata.h>
#include <controls/skinpanel.h>
#include <settings/functions.h>

namespace autostart {
constexpr int kWidth = 351;
constexpr int kHeight = 141;
constexpr RECT kOkRect = {188, 100, 250, 130};
constexpr RECT kCancelRect = {266, 100, 322, 130};
constexpr RECT kCloseRect = {320, 5, 340, 22};
constexpr RECT kBrowseRect = {224, 63, 325, 88};
// The file-name field, redrawn when the choice changes.
constexpr RECT kFieldRect = {24, 64, 210, 86};
constexpr Gdiplus::ARGB kCaptionColour = 0xFF535C6B;
constexpr float kTextPoints = 8.0f;
const Gdiplus::RectF kTitleLayout(10.0f, 5.0f, 200.0f, 22.0f);
const Gdiplus::RectF kSelectLayout(23.0f, 40.0f, 180.0f, 21.0f);

// The browse button's caption: the text followed by "...", unless the text
// ends in them already.
CString BrowseCaption(const CString& text);

// How the file-open dialog is asked: executables only, an existing file in
// an existing folder. The extension goes without its dot.
extern const WCHAR kDefaultExt[];
extern const WCHAR kInitialName[];
extern const WCHAR kFilter[];
constexpr DWORD kFileDialogFlags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;

// Paints the dialog: the picture (or a plain panel), the title, the line
// above the field and the file name, centred on one line in the field and
// cut with an ellipsis when too long.
void PaintPanel(HDC hdc, SIZE size, Gdiplus::Bitmap* pNormal, const CString& strTitle, const CString& strSelect,
                const CString& strFileName);
}  // namespace autostart

class CDlgAutoStart : public CSkinPanelDlg, public CPublicData {
    DECLARE_DYNAMIC(CDlgAutoStart)
public:
    // strPath: the program the button starts now (empty for none); the
    // parent is the opening page.
    CDlgAutoStart(CString strPath, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;

    void InitSkin();
    // The browse button: a chosen file becomes the path; cancelling keeps it.
    void BrowseProgram();

    CBitmapBtn m_btnBrowse;
    CString m_strPath;
    CString m_strFileName;

protected:
    void OnPanelButton(HWND from) override;
    void PaintSkin(HDC hdc, SIZE size) override;
};
