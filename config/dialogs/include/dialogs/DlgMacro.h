// CDlgMacro: the macro editor. A page opens it for the macro function with
// the macro number its button has now; after IDOK the caller reads
// m_nMacroIndex (-1: none). The editor shows the library's macros and the
// steps of the selected one, adds, deletes and renames macros, switches
// looping and the repeat count, changes pauses, and records macros: keys
// through the keyboard-hook library (posting on only while a recording
// runs) and mouse buttons through three mouse pictures. OK writes the
// library ("MacroSetting") and the renumbered button records at once;
// Cancel, the close button and WM_CLOSE leave everything as it was. A
// borderless window drawn from three built-in pictures, window text
// "CDlgMacro".
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>
#include <controls/listboxex.h>
#include <controls/publicdata.h>
#include <controls/skinpanel.h>

#include "dialogs/hooklibrary.h"
#include "dialogs/macroholders.h"
#include "dialogs/macromodel.h"

namespace macrodlg {
constexpr int kWidth = 450;
constexpr int kHeight = 300;
constexpr RECT kOkRect = {283, 270, 343, 296};
constexpr RECT kCancelRect = {363, 270, 421, 296};
constexpr RECT kCloseRect = {415, 0, 441, 26};
constexpr RECT kNewRect = {17, 232, 72, 252};
constexpr RECT kDeleteRect = {73, 232, 127, 252};
constexpr RECT kRecordRect = {291, 220, 431, 246};
constexpr RECT kLoopRect = {292, 47, 304, 59};
constexpr RECT kRecordDelayRect = {292, 69, 304, 81};
constexpr RECT kLoopLabelRect = {308, 47, 362, 61};
constexpr RECT kRecordDelayLabelRect = {308, 69, 437, 84};
constexpr RECT kModifyRect = {292, 89, 359, 110};
constexpr RECT kMouseLeftRect = {322, 150, 353, 203};
constexpr RECT kMouseRightRect = {374, 150, 405, 203};
constexpr RECT kMouseMiddleRect = {354, 150, 373, 203};
constexpr RECT kMacroListRect = {18, 62, 127, 233};
constexpr RECT kStepListRect = {138, 62, 282, 252};
constexpr RECT kRepeatEditRect = {365, 43, 416, 61};
constexpr RECT kDelayEditRect = {365, 90, 414, 110};
// The lists' colours (COLORREF).
constexpr COLORREF kListText = 0x594538;
constexpr COLORREF kListSelText = 0x248DEB;
constexpr COLORREF kListHighlight = 0x141414;
// The edits' colours while enabled.
constexpr COLORREF kEditText = 0x248DEB;
constexpr COLORREF kEditBack = 0x000000;
// ... and while disabled.
constexpr COLORREF kEditDisabledText = 0x676153;
constexpr COLORREF kEditDisabledBack = 0x141414;
constexpr Gdiplus::ARGB kCaptionColour = 0xFF384559;
constexpr float kTextPoints = 8.0f;
const Gdiplus::RectF kTitleLayout(8.0f, 5.0f, 206.0f, 16.0f);
const Gdiplus::RectF kListTitleLayout(18.0f, 44.0f, 110.0f, 21.0f);
const Gdiplus::RectF kPanelTitleLayout(138.0f, 44.0f, 146.0f, 21.0f);
// The warning New shows with 99 macros, and its caption.
extern const WCHAR kLimitText[];
extern const WCHAR kWarningCaption[];

// Paints the dialog's background: the picture (or a plain panel) and the
// three titles.
void PaintPanel(HDC hdc, SIZE size, Gdiplus::Bitmap* pNormal, const CString& strTitle, const CString& strList,
                const CString& strPanel);
}  // namespace macrodlg

class CDlgMacro : public CSkinPanelDlg, public CPublicData {
    DECLARE_DYNAMIC(CDlgMacro)
public:
    // nMacroIndex: the macro the button plays now. The parent is not used:
    // the dialog's owner is the application's main window.
    explicit CDlgMacro(int nMacroIndex, CWnd* pParent = nullptr);
    ~CDlgMacro() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Stops a running recording first: Cancel, the close button, Alt+F4
    // and WM_CLOSE all end here.
    void OnCancel() override;
    // Gives the hook library back, deletes the pictures, destroys the window.
    BOOL DestroyWindow() override;

    void InitLayout();
    void LoadHookLibrary();
    // Shows the editor's state in the controls (only what differs) and
    // switches posting as the state wants it.
    void SyncView();

    int m_nMacroIndex;
    CEdit m_editRepeat;
    CEdit m_editDelay;
    CBitmapBtn m_btnNew, m_btnDelete, m_btnRecord, m_btnLoop, m_btnLoopLabel, m_btnRecordDelay, m_btnRecordDelayLabel,
        m_btnModify, m_btnMouseLeft, m_btnMouseRight, m_btnMouseMiddle;
    CListBoxEx m_listMacros;
    CListBoxEx m_listEvents;
    CHookLibrary m_hook;
    macroedit::MacroEditor m_editor;
    CMacroHolders m_holders;

protected:
    void OnPanelButton(HWND from) override;
    void PaintSkin(HDC hdc, SIZE size) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg LRESULT OnHookKey(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBtnMouseEvent(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListEdited(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListSelChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnChangeLoopCount();
    afx_msg void OnChangeDelay();
    afx_msg void OnSetFocusEdit();
    afx_msg void OnKillFocusEdit();
    DECLARE_MESSAGE_MAP()

private:
    void SaveMacroSetting();
    void SyncMacroRows();
    void SyncStepRows();
    CBrush m_brushEdit;
    CBrush m_brushDisabled;
    bool m_bSyncing = false;
};
