// CDlgCombo, the key-combination dialog.
#include "dialogs/DlgCombo.h"

#include <resource.h>

#include <controls/picture.h>
#include <controls/publicdata.h>
#include <settings/language.h>

namespace combo {

// Paints the panel picture, then the title and tips in the caption colour. The current combination
// is drawn in its own colour. All three texts go through DrawStringGdip at the same point size.
void PaintPanel(HDC hdc, SIZE size, Gdiplus::Bitmap* pNormal, const CString& strTitle, const CString& strTips,
                const CString& strCombo) {
    PaintSkinPanel(hdc, size, pNormal);
    DrawStringGdip(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strTitle, kCaptionColour, kTitleLayout);
    DrawStringGdip(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strTips, kCaptionColour, kTipsLayout);
    DrawStringGdip(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strCombo, kComboColour, kComboLayout);
}

}  // namespace combo

namespace {

// The panel's pictures, size and OK, Cancel and Close rectangles, handed to CSkinPanelDlg.
constexpr SkinPanelLayout kLayout = {IDB_COMBO_NORMAL, IDB_COMBO_HOVER, IDB_COMBO_PRESSED,
                                     {combo::kWidth, combo::kHeight}, combo::kOkRect, combo::kCancelRect,
                                     combo::kCloseRect};

}  // namespace

IMPLEMENT_DYNAMIC(CDlgCombo, CSkinPanelDlg)

BEGIN_MESSAGE_MAP(CDlgCombo, CSkinPanelDlg)
    ON_MESSAGE(WM_HOOK_KEY, &CDlgCombo::OnHookKey)
    ON_SKIN_NO_ERASE()
END_MESSAGE_MAP()

CDlgCombo::CDlgCombo(CWnd* /*pParent*/) : CSkinPanelDlg(IDD_DLG_COMBO, nullptr, kLayout) {}

CDlgCombo::~CDlgCombo() { m_hook.Release(); }

// The steps run in a set order: the hook library is loaded, the hook is installed for this window,
// and only then is posting turned on. WM_HOOK_KEY messages therefore start only once the window
// that receives them exists.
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

void CDlgCombo::InitLayout() { InitPanel(); }

void CDlgCombo::LoadHookLibrary() { m_hook.Load(); }

CString CDlgCombo::GetComboText() const { return combo::GetComboText(m_Modifiers, m_Key1, m_Key2); }

void CDlgCombo::PaintSkin(HDC hdc, SIZE size) {
    combo::PaintPanel(hdc, size, m_pImgNormal, g_LanguageTexts[L"tc_combo_tittle"], g_LanguageTexts[L"tc_combo_tips"],
                      GetComboText());
}

// combo::OnHookKey folds each hooked key into m_capture and says whether the text changed. The
// three members are copied on every key so that GetComboText and the caller always read the
// capture. Only the text band is repainted, and only when the text changed.
LRESULT CDlgCombo::OnHookKey(WPARAM wParam, LPARAM lParam) {
    bool repaint = combo::OnHookKey(m_capture, wParam, lParam);
    m_Modifiers = m_capture.modifiers;
    m_Key1 = m_capture.key1;
    m_Key2 = m_capture.key2;
    if (repaint) InvalidateRect(&combo::kTextBand, TRUE);
    return 0;
}

// Key messages that combo::SwallowsKeyMessage picks are consumed here and never reach CDialog's
// dialog-key handling. All other messages pass on unchanged.
BOOL CDlgCombo::PreTranslateMessage(MSG* pMsg) {
    if (combo::SwallowsKeyMessage(pMsg->message, pMsg->wParam, pMsg->lParam)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CDlgCombo::DestroyWindow() {
    // Posting off and the hook removed once, when the window goes (the
    // destructor finds nothing left to do).
    m_hook.Release();
    return CSkinPanelDlg::DestroyWindow();
}
