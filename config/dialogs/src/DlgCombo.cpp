// CDlgCombo, the key-combination dialog.
#include "dialogs/DlgCombo.h"

#include <resource.h>

#include <controls/picture.h>
#include <controls/skinpanel.h>
#include <controls/publicdata.h>
#include <settings/language.h>

#include "dialogs/skintext.h"

namespace combo {

void PaintPanel(HDC hdc, SIZE size, Gdiplus::Bitmap* pNormal, const CString& strTitle, const CString& strTips,
                const CString& strCombo) {
    PaintSkinPanel(hdc, size, pNormal);
    DrawStringGdip(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strTitle, kCaptionColour, kTitleLayout);
    DrawStringGdip(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strTips, kCaptionColour, kTipsLayout);
    DrawStringGdip(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strCombo, kComboColour, kComboLayout);
}

}  // namespace combo

IMPLEMENT_DYNAMIC(CDlgCombo, CDialog)

BEGIN_MESSAGE_MAP(CDlgCombo, CDialog)
    ON_SKIN_DRAG()
    ON_WM_PAINT()
    ON_MESSAGE(WM_HOOK_KEY, &CDlgCombo::OnHookKey)
    ON_SKIN_NO_ERASE()
    ON_SKIN_NO_HELP()
END_MESSAGE_MAP()

namespace {

void MakeButton(CBitmapBtn& button, CDlgCombo& dlg, const RECT& rc, const CString* caption) {
    CreateSkinButton(button, &dlg, rc, dlg.m_pImgNormal, dlg.m_pImgHover, dlg.m_pImgPressed, dlg.m_pImgNormal,
                     caption);
}

}  // namespace

CDlgCombo::CDlgCombo(CWnd* /*pParent*/) : CDialog(IDD_DLG_COMBO, nullptr) {}

CDlgCombo::~CDlgCombo() {
    m_hook.Release();
    SkinDeletePictures(m_pImgNormal, m_pImgHover, m_pImgPressed);
}

BOOL CDlgCombo::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(L"CDlgCombo");
    InitLayout();
    LoadHookLibrary();
    m_hook.Install(m_hWnd);
    // From now on every key of the system reaches the dialog.
    m_hook.SetStatus(true);
    return TRUE;
}

void CDlgCombo::InitLayout() {
    HMODULE module = AfxGetResourceHandle();
    SkinDeletePictures(m_pImgNormal, m_pImgHover, m_pImgPressed);
    m_pImgNormal = LoadPngResource(module, IDB_COMBO_NORMAL);
    m_pImgHover = LoadPngResource(module, IDB_COMBO_HOVER);
    m_pImgPressed = LoadPngResource(module, IDB_COMBO_PRESSED);
    PlaceSkinPanel(*this, SkinPanelSize(m_pImgNormal, {combo::kWidth, combo::kHeight}));
    CString ok = SkinText(L"tc_ok", L"OK");
    CString cancel = SkinText(L"tc_cancel", L"Cancel");
    MakeButton(m_btnOK, *this, combo::kOkRect, &ok);
    MakeButton(m_btnCancel, *this, combo::kCancelRect, &cancel);
    MakeButton(m_btnClose, *this, combo::kCloseRect, nullptr);
}

void CDlgCombo::LoadHookLibrary() { m_hook.Load(); }

CString CDlgCombo::GetComboText() const { return combo::GetComboText(m_Modifiers, m_Key1, m_Key2); }

void CDlgCombo::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    combo::PaintPanel(dc.m_hDC, {rc.Width(), rc.Height()}, m_pImgNormal, g_LanguageTexts[L"tc_combo_tittle"],
                      g_LanguageTexts[L"tc_combo_tips"], GetComboText());
}

LRESULT CDlgCombo::OnHookKey(WPARAM wParam, LPARAM lParam) {
    bool repaint = combo::OnHookKey(m_capture, wParam, lParam);
    m_Modifiers = m_capture.modifiers;
    m_Key1 = m_capture.key1;
    m_Key2 = m_capture.key2;
    if (repaint) InvalidateRect(&combo::kTextBand, TRUE);
    return 0;
}

BOOL CDlgCombo::OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND from = reinterpret_cast<HWND>(lParam);
    if (from != nullptr) {
        if (from == m_btnOK.m_hWnd)
            OnOK();
        else if (from == m_btnCancel.m_hWnd || from == m_btnClose.m_hWnd)
            OnCancel();
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CDlgCombo::PreTranslateMessage(MSG* pMsg) {
    if (combo::SwallowsKeyMessage(pMsg->message, pMsg->wParam, pMsg->lParam)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CDlgCombo::DestroyWindow() {
    // Posting off and the hook removed once, when the window goes (the
    // destructor finds nothing left to do).
    m_hook.Release();
    SkinDeletePictures(m_pImgNormal, m_pImgHover, m_pImgPressed);
    return CDialog::DestroyWindow();
}
