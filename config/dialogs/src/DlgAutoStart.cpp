// CDlgAutoStart, the program-choice dialog.
#include "dialogs/DlgAutoStart.h"

#include <resource.h>

#include <classlib/filedlg.h>
#include <controls/picture.h>
#include <controls/skinpanel.h>
#include <settings/language.h>

namespace autostart {

const WCHAR kDefaultExt[] = L"exe";
const WCHAR kInitialName[] = L"*.exe";
const WCHAR kFilter[] = L"exe(*.exe)|*.exe|";

CString FileNamePart(const CString& path) {
    int slash = path.ReverseFind(L'\\');
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

CString BrowseCaption(const CString& text) {
    if (text.GetLength() >= 3 && text.Right(3) == L"...") return text;
    CString caption;
    caption.Format(L"%s...", text);
    return caption;
}

void PaintPanel(HDC hdc, SIZE size, Gdiplus::Bitmap* pNormal, const CString& strTitle, const CString& strSelect,
                const CString& strFileName) {
    PaintSkinPanel(hdc, size, pNormal);
    DrawTextPlus(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strTitle, kCaptionColour, kTitleLayout);
    DrawTextPlus(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strSelect, kCaptionColour, kSelectLayout);
    if (strFileName.IsEmpty()) return;
    HFONT font = CreateFontW(14, 0, 0, 0, FW_MEDIUM, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"Arial");
    HGDIOBJ old = font ? SelectObject(hdc, font) : nullptr;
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

IMPLEMENT_DYNAMIC(CDlgAutoStart, CDialog)

BEGIN_MESSAGE_MAP(CDlgAutoStart, CDialog)
    ON_WM_PAINT()
    ON_SKIN_DRAG()
    ON_SKIN_NO_HELP()
END_MESSAGE_MAP()

namespace {

void MakeButton(CBitmapBtn& button, CDlgAutoStart& dlg, const RECT& rc, const CString* caption) {
    CreateSkinButton(button, &dlg, rc, dlg.m_pImgNormal, dlg.m_pImgHover, dlg.m_pImgPressed, dlg.m_pImgNormal,
                     caption);
}

}  // namespace

CDlgAutoStart::CDlgAutoStart(CString strPath, CWnd* pParent)
    : CDialog(IDD_DLG_AUTOSTART, pParent), m_strPath(strPath), m_strFileName(autostart::FileNamePart(strPath)) {}

CDlgAutoStart::~CDlgAutoStart() { SkinDeletePictures(m_pImgNormal, m_pImgHover, m_pImgPressed); }

BOOL CDlgAutoStart::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(L"CDlgAutoStart");
    InitSkin();
    return TRUE;
}

void CDlgAutoStart::InitSkin() {
    HMODULE module = AfxGetResourceHandle();
    SkinDeletePictures(m_pImgNormal, m_pImgHover, m_pImgPressed);
    m_pImgNormal = LoadPngResource(module, IDB_AUTOSTART_NORMAL);
    m_pImgHover = LoadPngResource(module, IDB_AUTOSTART_HOVER);
    m_pImgPressed = LoadPngResource(module, IDB_AUTOSTART_PRESSED);
    PlaceSkinPanel(*this, SkinPanelSize(m_pImgNormal, {autostart::kWidth, autostart::kHeight}));
    CString ok = SkinText(L"tc_ok", L"OK"), cancel = SkinText(L"tc_cancel", L"Cancel");
    CString browse = autostart::BrowseCaption(SkinText(L"tc_auto_brower", L"Browse"));
    MakeButton(m_btnOK, *this, autostart::kOkRect, &ok);
    MakeButton(m_btnCancel, *this, autostart::kCancelRect, &cancel);
    MakeButton(m_btnClose, *this, autostart::kCloseRect, nullptr);
    MakeButton(m_btnBrowse, *this, autostart::kBrowseRect, &browse);
}

void CDlgAutoStart::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    autostart::PaintPanel(dc.m_hDC, {rc.Width(), rc.Height()}, m_pImgNormal, g_LanguageTexts[L"tc_auto_start"],
                          g_LanguageTexts[L"tc_auto_sel"], m_strFileName);
}

void CDlgAutoStart::BrowseProgram() {
    CFileDialog dialog(TRUE, autostart::kDefaultExt, autostart::kInitialName, autostart::kFileDialogFlags,
                       autostart::kFilter, nullptr);
    if (dialog.DoModal() != IDOK) return;
    m_strPath = dialog.GetPathName();
    m_strFileName = autostart::FileNamePart(m_strPath);
    InvalidateRect(&autostart::kFieldRect, TRUE);
}

BOOL CDlgAutoStart::OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND from = reinterpret_cast<HWND>(lParam);
    if (from != nullptr) {
        if (from == m_btnOK.m_hWnd)
            OnOK();
        else if (from == m_btnCancel.m_hWnd || from == m_btnClose.m_hWnd)
            OnCancel();
        else if (from == m_btnBrowse.m_hWnd)
            BrowseProgram();
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CDlgAutoStart::DestroyWindow() {
    SkinDeletePictures(m_pImgNormal, m_pImgHover, m_pImgPressed);
    return CDialog::DestroyWindow();
}
