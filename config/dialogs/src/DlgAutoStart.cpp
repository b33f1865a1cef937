// CDlgAutoStart, the program-choice dialog.
#include "dialogs/DlgAutoStart.h"

#include <resource.h>

#include <classlib/filedlg.h>
#include <controls/picture.h>
#include <controls/skinpanel.h>
#include <settings/language.h>

namespace autostart {

// The file dialog's settings: the extension added to a name typed without one, the pattern the
// name field starts with, and a filter in CFileDialog's "label|pattern|" form, so only .exe files
// are listed.
const WCHAR kDefaultExt[] = L"exe";
const WCHAR kInitialName[] = L"*.exe";
const WCHAR kFilter[] = L"exe(*.exe)|*.exe|";

// Adds "..." to the browse caption unless it already ends with those three dots, so a translated
// text that brings its own dots keeps just one set. For example, "Browse" becomes "Browse...",
// while "Browse..." comes back unchanged. A text shorter than three characters always gets the
// dots.
CString BrowseCaption(const CString& text) {
    if (text.GetLength() >= 3 && text.Right(3) == L"...") return text;
    CString caption;
    caption.Format(L"%s...", text);
    return caption;
}

// Paints the panel picture, then the title and the selection prompt through DrawTextPlus. If a
// file name is set, it is drawn last, centred in kFieldRect.
void PaintPanel(HDC hdc, SIZE size, Gdiplus::Bitmap* pNormal, const CString& strTitle, const CString& strSelect,
                const CString& strFileName) {
    PaintSkinPanel(hdc, size, pNormal);
    DrawTextPlus(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strTitle, kCaptionColour, kTitleLayout);
    DrawTextPlus(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strSelect, kCaptionColour, kSelectLayout);
    if (strFileName.IsEmpty()) return;
    // A 14-pixel Arial font is made on each paint and deleted at the end. If creating it fails,
    // the DC's current font is used and nothing is selected back or deleted.
    HFONT font = CreateFontW(14, 0, 0, 0, FW_MEDIUM, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"Arial");
    HGDIOBJ old = font ? SelectObject(hdc, font) : nullptr;
    // SetBkMode returns the previous mode, which is put back after drawing so the DC is left as it
    // was found.
    int mode = SetBkMode(hdc, TRANSPARENT);
    RECT field = kFieldRect;
    // A copy: DT_END_ELLIPSIS may write the shortened text back otherwise.
    CString text = strFileName;
    DrawTextW(hdc, text.GetString(), text.GetLength(), &field,
              DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS);
    SetBkMode(hdc, mode);
    if (old) SelectObject(hdc, old);
    if (font) DeleteObject(font);
}

}  // namespace autostart

namespace {

// The panel's three pictures, its size and its OK, Cancel and Close rectangles, handed to
// CSkinPanelDlg.
constexpr SkinPanelLayout kLayout = {IDB_AUTOSTART_NORMAL, IDB_AUTOSTART_HOVER, IDB_AUTOSTART_PRESSED,
                                     {autostart::kWidth, autostart::kHeight}, autostart::kOkRect,
                                     autostart::kCancelRect, autostart::kCloseRect};

}  // namespace

IMPLEMENT_DYNAMIC(CDlgAutoStart, CSkinPanelDlg)

CDlgAutoStart::CDlgAutoStart(CString strPath, CWnd* pParent)
    : CSkinPanelDlg(IDD_DLG_AUTOSTART, pParent, kLayout), m_strPath(strPath),
      m_strFileName(FileNamePart(strPath)) {}

BOOL CDlgAutoStart::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(L"CDlgAutoStart");
    InitSkin();
    return TRUE;
}

void CDlgAutoStart::InitSkin() {
    InitPanel();
    // The browse caption comes from the language texts, with "Browse" as the fallback, and then
    // gets its dots.
    CString browse = autostart::BrowseCaption(SkinText(L"tc_auto_brower", L"Browse"));
    MakePanelButton(m_btnBrowse, autostart::kBrowseRect, &browse);
}

void CDlgAutoStart::PaintSkin(HDC hdc, SIZE size) {
    autostart::PaintPanel(hdc, size, m_pImgNormal, g_LanguageTexts[L"tc_auto_start"], g_LanguageTexts[L"tc_auto_sel"],
                          m_strFileName);
}

// Opens a file-open dialog (the TRUE argument) that lists executables. On anything but OK, the
// path and the shown name stay as they were. On OK, the full path replaces m_strPath, and only the
// field rectangle is invalidated so the new name gets painted.
void CDlgAutoStart::BrowseProgram() {
    CFileDialog dialog(TRUE, autostart::kDefaultExt, autostart::kInitialName, autostart::kFileDialogFlags,
                       autostart::kFilter, nullptr);
    if (dialog.DoModal() != IDOK) return;
    m_strPath = dialog.GetPathName();
    m_strFileName = FileNamePart(m_strPath);
    InvalidateRect(&autostart::kFieldRect, TRUE);
}

// The browse button is handled here. Every other panel button goes to CSkinPanelDlg.
void CDlgAutoStart::OnPanelButton(HWND from) {
    if (from == m_btnBrowse.m_hWnd)
        BrowseProgram();
    else
        CSkinPanelDlg::OnPanelButton(from);
}
