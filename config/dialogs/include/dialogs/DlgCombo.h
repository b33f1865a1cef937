// CDlgCombo: the key-combination dialog. A page opens it for the key-
// combination function; the user presses the combination anywhere (the
// keyboard-hook library posts every key of the system to the dialog) and the
// dialog shows it; after IDOK the caller reads m_Modifiers, m_Key1 and
// m_Key2 (the layout of the Modifiers, Key1 and Key2 bytes of a button's
// assignment). A borderless window drawn from three built-in pictures, with
// OK, Cancel and close buttons; its window text is "CDlgCombo".
#pragma once

#include <windows.h>
#include <stdint.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>
#include <controls/skinpanel.h>

#include "dialogs/combomodel.h"
#include "dialogs/hooklibrary.h"

namespace combo {
// The picture size (also the window's when the picture is missing).
constexpr int kWidth = 268;
constexpr int kHeight = 141;
constexpr RECT kOkRect = {118, 103, 190, 131};
constexpr RECT kCancelRect = {191, 103, 263, 131};
constexpr RECT kCloseRect = {237, 5, 258, 22};
// The band the combination is drawn in, repainted on every captured press.
constexpr RECT kTextBand = {25, 66, 243, 90};
constexpr Gdiplus::ARGB kCaptionColour = 0xFF535C6B;
constexpr Gdiplus::ARGB kComboColour = 0xFF000000;
constexpr float kTextPoints = 8.0f;
// Text layouts (x, y, width, height). The tip takes two lines between the
// title band and the field, aligned with the field.
const Gdiplus::RectF kTitleLayout(10.0f, 7.0f, 200.0f, 22.0f);
const Gdiplus::RectF kTipsLayout(25.0f, 35.0f, 222.0f, 29.0f);
const Gdiplus::RectF kComboLayout(50.0f, 70.0f, 190.0f, 17.0f);

// Paints the dialog: the picture (or a plain panel), title, tip and the
// combination's text.
void PaintPanel(HDC hdc, SIZE size, Gdiplus::Bitmap* pNormal, const CString& strTitle, const CString& strTips,
                const CString& strCombo);
}  // namespace combo

class CDlgCombo : public CSkinPanelDlg {
    DECLARE_DYNAMIC(CDlgCombo)
public:
    // The parent (the opening page) is not used: the dialog's owner is the
    // application's main window.
    explicit CDlgCombo(CWnd* pParent = nullptr);
    ~CDlgCombo() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Gives the hook library back, then deletes the pictures still present
    // and destroys the window.
    BOOL DestroyWindow() override;

    void InitLayout();
    void LoadHookLibrary();
    CString GetComboText() const;

    // The captured combination (the result after IDOK).
    uint8_t m_Modifiers = 0;
    uint8_t m_Key1 = 0;
    uint8_t m_Key2 = 0;

    combo::State m_capture;
    CHookLibrary m_hook;

protected:
    void PaintSkin(HDC hdc, SIZE size) override;
    afx_msg LRESULT OnHookKey(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
