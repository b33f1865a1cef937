// CDlgMacro, the macro editor and its recorder.
#include "dialogs/DlgMacro.h"

#include <resource.h>

#include <controls/picture.h>
#include <controls/skinpanel.h>
#include <settings/language.h>
#include <settings/regstore.h>
#include <settings/stores.h>

namespace macrodlg {

// Shown as is, spaces included, under kWarningCaption when AddMacro reports that the library is
// full.
const WCHAR kLimitText[] = L"    The number of macro is up to the maximum    ";
const WCHAR kWarningCaption[] = L"Warning";

// Paints the panel picture, then the editor's title and the headings of the macro list and of the
// step panel, all in the caption colour.
void PaintPanel(HDC hdc, SIZE size, Gdiplus::Bitmap* pNormal, const CString& strTitle, const CString& strList,
                const CString& strPanel) {
    PaintSkinPanel(hdc, size, pNormal);
    DrawTextPlus(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strTitle, kCaptionColour, kTitleLayout);
    DrawTextPlus(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strList, kCaptionColour, kListTitleLayout);
    DrawTextPlus(hdc, Gdiplus::StringAlignmentNear, kTextPoints, strPanel, kCaptionColour, kPanelTitleLayout);
}

}  // namespace macrodlg

IMPLEMENT_DYNAMIC(CDlgMacro, CSkinPanelDlg)

BEGIN_MESSAGE_MAP(CDlgMacro, CSkinPanelDlg)
    ON_WM_CREATE()
    ON_SKIN_NO_ERASE()
    ON_WM_CTLCOLOR()
    ON_MESSAGE(WM_HOOK_KEY, &CDlgMacro::OnHookKey)
    ON_MESSAGE(WM_BTN_MOUSE_EVENT, &CDlgMacro::OnBtnMouseEvent)
    ON_MESSAGE(WM_LISTBOX_EDITED, &CDlgMacro::OnListEdited)
    ON_MESSAGE(WM_LISTBOX_SELCHANGED, &CDlgMacro::OnListSelChanged)
    ON_EN_CHANGE(IDC_MACRO_REPEAT, &CDlgMacro::OnChangeLoopCount)
    ON_EN_CHANGE(IDC_MACRO_DELAY, &CDlgMacro::OnChangeDelay)
    ON_EN_KILLFOCUS(IDC_MACRO_REPEAT, &CDlgMacro::OnKillFocusEdit)
    ON_EN_KILLFOCUS(IDC_MACRO_DELAY, &CDlgMacro::OnKillFocusEdit)
    ON_EN_SETFOCUS(IDC_MACRO_REPEAT, &CDlgMacro::OnSetFocusEdit)
    ON_EN_SETFOCUS(IDC_MACRO_DELAY, &CDlgMacro::OnSetFocusEdit)
END_MESSAGE_MAP()

namespace {

// The panel's pictures, size and OK, Cancel and Close rectangles, handed to CSkinPanelDlg.
constexpr SkinPanelLayout kLayout = {IDB_MACRO_NORMAL, IDB_MACRO_HOVER, IDB_MACRO_PRESSED,
                                     {macrodlg::kWidth, macrodlg::kHeight}, macrodlg::kOkRect,
                                     macrodlg::kCancelRect, macrodlg::kCloseRect};

// A label beside a switch: left-aligned, one colour in every look.
void StyleLabel(CBitmapBtn& label, const CString& caption) {
    label.m_bLeftText = TRUE;
    label.m_crNormal = label.m_crHover = label.m_crPressed = 0x676153;
    // The caption also becomes the label's tooltip.
    label.SetToolTipText(&caption);
    label.Invalidate();
}

CString WindowText(const CWnd& wnd) {
    CString text;
    wnd.GetWindowText(text);
    return text;
}

// Converts the rectangle's right and bottom edges into a width and a height, and repaints. For
// example, {10, 20, 60, 40} places a 50 x 20 control at (10, 20).
void SetRect(CWnd& wnd, const RECT& rc) {
    wnd.MoveWindow(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

}  // namespace

// The parent is ignored and the panel gets no owner. The editor works on g_MacroList.
// m_nMacroIndex is the macro to open, and SyncView writes it back.
CDlgMacro::CDlgMacro(int nMacroIndex, CWnd* /*pParent*/)
    : CSkinPanelDlg(IDD_DLG_MACRO, nullptr, kLayout), m_nMacroIndex(nMacroIndex), m_editor(g_MacroList) {}

CDlgMacro::~CDlgMacro() { m_hook.Release(); }

// CDialog::OnInitDialog runs this, so both edit members are attached to the template's fields
// before OnInitDialog moves and fills them.
void CDlgMacro::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MACRO_REPEAT, m_editRepeat);
    DDX_Control(pDX, IDC_MACRO_DELAY, m_editDelay);
}

// The panel buttons and both lists are made here, at WM_CREATE, which comes ahead of OnInitDialog.
int CDlgMacro::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
    InitLayout();
    // Both lists get the same setup apart from their rectangle and id: a black background brush
    // and the skin's text, selected-text and highlight colours.
    for (CListBoxEx* list : {&m_listMacros, &m_listEvents}) {
        const RECT& rc = list == &m_listMacros ? macrodlg::kMacroListRect : macrodlg::kStepListRect;
        list->Create(LISTBOXEX_STYLE, rc, this, list == &m_listMacros ? IDC_MACRO_LIST : IDC_MACRO_STEPS);
        // The old brush is deleted first so that the member can take the new handle.
        list->m_brush.DeleteObject();
        list->m_brush.CreateSolidBrush(RGB(0, 0, 0));
        list->m_crText = macrodlg::kListText;
        list->m_crSelText = macrodlg::kListSelText;
        list->m_crHighlight = macrodlg::kListHighlight;
        list->Invalidate();
    }
    // A double click on a macro's name renames it in place.
    m_listMacros.m_bEditEnabled = TRUE;
    return 0;
}

void CDlgMacro::InitLayout() {
    InitPanel();
    CString add = SkinText(L"tc_macro_new", L"New"), del = SkinText(L"tc_macro_del", L"Delete");
    CString record = SkinText(L"tc_macro_start", L"Record"), modify = SkinText(L"tc_macro_modify", L"Modify");
    CString loop = SkinText(L"tc_macro_loop", L"Loop"), delay = SkinText(L"tc_macro_delay", L"Delay");
    MakePanelButton(m_btnNew, macrodlg::kNewRect, &add);
    MakePanelButton(m_btnDelete, macrodlg::kDeleteRect, &del);
    // Checked while recording: it then shows its pressed look.
    MakePanelButton(m_btnRecord, macrodlg::kRecordRect, &record, true);
    // Loop and record-delay are caption-less switches. Their texts are the separate label buttons
    // made just after them.
    MakePanelButton(m_btnLoop, macrodlg::kLoopRect, nullptr, true);
    MakePanelButton(m_btnRecordDelay, macrodlg::kRecordDelayRect, nullptr, true);
    MakePanelButton(m_btnLoopLabel, macrodlg::kLoopLabelRect, &loop, true);
    StyleLabel(m_btnLoopLabel, loop);
    MakePanelButton(m_btnRecordDelayLabel, macrodlg::kRecordDelayLabelRect, &delay, true);
    StyleLabel(m_btnRecordDelayLabel, delay);
    MakePanelButton(m_btnModify, macrodlg::kModifyRect, &modify, true);
    m_btnModify.SetToolTipText(&modify);
    // With m_bNotifyMouse set, these three buttons report their mouse events as
    // WM_BTN_MOUSE_EVENT, which OnBtnMouseEvent turns into steps.
    for (CBitmapBtn* mouse : {&m_btnMouseLeft, &m_btnMouseRight, &m_btnMouseMiddle}) {
        const RECT& rc = mouse == &m_btnMouseLeft    ? macrodlg::kMouseLeftRect
                         : mouse == &m_btnMouseRight ? macrodlg::kMouseRightRect
                                                     : macrodlg::kMouseMiddleRect;
        MakePanelButton(*mouse, rc, nullptr, true);
        mouse->m_bNotifyMouse = TRUE;
    }
}

BOOL CDlgMacro::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(L"CDlgMacro");
    // The repeat field starts at 1 and is disabled. The delay field starts at 100, and the editor
    // is given that text before Open.
    SetRect(m_editRepeat, macrodlg::kRepeatEditRect);
    m_editRepeat.LimitText(macroedit::kRepeatDigits);
    m_editRepeat.SetWindowText(L"1");
    m_editRepeat.EnableWindow(FALSE);
    SetRect(m_editDelay, macrodlg::kDelayEditRect);
    m_editDelay.LimitText(macroedit::kDelayDigits);
    m_editDelay.SetWindowText(L"100");
    m_editor.SetDelayText(WindowText(m_editDelay));
    InitData();
    LoadHookLibrary();
    m_hook.Install(m_hWnd);
    // The hook is in place, but posts nothing until a recording starts.
    m_hook.SetStatus(false);
    // m_holders.Take runs before the editor opens. Its Records() later go to DeleteMacro, and
    // Commit runs only when the user saves.
    m_holders.Take();
    // Open is told whether the hook can post. SyncView then makes every control match the opened
    // macro.
    m_editor.Open(g_MacroData, m_nMacroIndex, m_hook.CanPost());
    SyncView();
    return TRUE;
}

void CDlgMacro::LoadHookLibrary() { m_hook.Load(); }

// ---------------------------------------------------------------------------
// Showing the editor's state.

void CDlgMacro::SyncMacroRows() {
    // The rows are compared with the editor's names first. The list is rebuilt, with drawing off,
    // only when the count or any name differs. For example, with three rows and three macros of
    // the same names, nothing is rebuilt and only the selection is checked.
    int n = m_editor.MacroCount();
    bool same = m_listMacros.GetCount() == n;
    for (int i = 0; same && i < n; ++i) {
        CString row;
        m_listMacros.GetText(i, row);
        same = row == macroedit::MacroName(*m_editor.GetMacroAt(i));
    }
    if (!same) {
        m_listMacros.SetRedraw(FALSE);
        m_listMacros.ResetContent();
        for (int i = 0; i < n; ++i) m_listMacros.AddItem(macroedit::kRowMacro, macroedit::MacroName(*m_editor.GetMacroAt(i)));
        m_listMacros.SetRedraw(TRUE);
        m_listMacros.Invalidate();
    }
    // The selection is set only when it differs. Any notification this causes is dropped by
    // OnListSelChanged while m_bSyncing is set.
    if (m_listMacros.GetCurSel() != m_editor.SelectedMacro()) m_listMacros.SetCurSel(m_editor.SelectedMacro());
}

// Keeps the longest run of leading rows that match the editor in both text and kind. For example,
// if the list has 4 rows, the editor has 6, and all 4 match, then keep is 4 and two rows are
// added. If row 2 differs, keep (2) is less than have (4), so the list is cleared and all 6 rows
// are added.
void CDlgMacro::SyncStepRows() {
    const std::vector<macroedit::StepRow>& rows = m_editor.Rows();
    int have = m_listEvents.GetCount();
    int want = static_cast<int>(rows.size());
    // The rows the list already shows in order; recording only appends.
    int keep = 0;
    while (keep < have && keep < want) {
        CString text;
        m_listEvents.GetText(keep, text);
        if (text != rows[static_cast<size_t>(keep)].text ||
            m_listEvents.GetItemData(keep) != rows[static_cast<size_t>(keep)].kind)
            break;
        ++keep;
    }
    if (keep < have) {
        m_listEvents.SetRedraw(FALSE);
        m_listEvents.ResetContent();
        keep = 0;
    }
    for (int i = keep; i < want; ++i)
        m_listEvents.AddItem(rows[static_cast<size_t>(i)].kind, rows[static_cast<size_t>(i)].text);
    // This condition holds exactly when the clearing branch above ran, so it pairs SetRedraw(TRUE)
    // with that branch's SetRedraw(FALSE).
    if (have > 0 && keep == 0) {
        m_listEvents.SetRedraw(TRUE);
        m_listEvents.Invalidate();
    }
    if (m_listEvents.GetCurSel() != m_editor.SelectedRow()) m_listEvents.SetCurSel(m_editor.SelectedRow());
}

// Makes every control follow the editor, and every handler calls it after changing the editor. It
// does nothing before the window exists, and m_bSyncing keeps notifications raised by its own
// updates from starting a nested run.
void CDlgMacro::SyncView() {
    if (m_hWnd == nullptr || m_bSyncing) return;
    m_bSyncing = true;
    SyncMacroRows();
    SyncStepRows();
    m_btnLoop.SetCheck(m_editor.LoopChecked());
    m_btnRecordDelay.SetCheck(m_editor.RecordDelayChecked());
    BOOL recording = m_editor.Recording() ? TRUE : FALSE;
    // The record button's check and its Stop or Record caption change only when the recording
    // state flips.
    if (m_btnRecord.GetCheck() != recording) {
        m_btnRecord.SetCheck(recording);
        m_btnRecord.SetButtonText(recording ? SkinText(L"tc_macro_end", L"Stop") : SkinText(L"tc_macro_start", L"Record"), 1);
    }
    // The repeat field is written only when its text differs. SetWindowText raises EN_CHANGE,
    // which feeds the text back through SetRepeatText.
    if (WindowText(m_editRepeat) != m_editor.RepeatText()) m_editRepeat.SetWindowText(m_editor.RepeatText());
    BOOL repeatEnabled = m_editor.RepeatEnabled() ? TRUE : FALSE;
    if ((m_editRepeat.IsWindowEnabled() ? TRUE : FALSE) != repeatEnabled) m_editRepeat.EnableWindow(repeatEnabled);
    // The hook posts exactly while the editor says it is posting, so keys reach OnHookKey only
    // during a recording.
    if (m_hook.IsPosting() != m_editor.Posting()) m_hook.SetStatus(m_editor.Posting());
    // Read back on every sync, so after the dialog closes m_nMacroIndex names the editor's current
    // macro.
    m_nMacroIndex = m_editor.MacroIndex();
    m_bSyncing = false;
}

// ---------------------------------------------------------------------------
// Commands and notifications.

void CDlgMacro::SaveMacroSetting() {
    // The editor writes into g_MacroData, the result is stored, and only then do the holders
    // commit.
    m_editor.Save(g_MacroData);
    // The library and the renumbered button records go together.
    WriteMacroSetting(g_MacroData);
    m_holders.Commit();
}

// Close and Cancel both go through OnCancel. OK first stops any recording and syncs, so a
// recording in progress ends before the library is saved.
void CDlgMacro::OnPanelButton(HWND from) {
    if (from == m_btnClose.m_hWnd || from == m_btnCancel.m_hWnd) {
        OnCancel();
    } else if (from == m_btnOK.m_hWnd) {
        m_editor.StopRecording();
        SyncView();
        SaveMacroSetting();
        OnOK();
    } else if (from == m_btnRecord.m_hWnd) {
        m_editor.ToggleRecording();
        SyncView();
    } else if (from == m_btnNew.m_hWnd) {
        // The warning appears after SyncView, so the list already shows the library's state behind
        // the message box.
        macroedit::Notice notice = m_editor.AddMacro(SkinText(L"tc_new_macro", L"New macro"));
        SyncView();
        if (notice == macroedit::Notice::LibraryFull)
            MessageBox(macrodlg::kLimitText, macrodlg::kWarningCaption, MB_OK);
    } else if (from == m_btnDelete.m_hWnd) {
        // The holders' records go to DeleteMacro. If it reports MacroInUse, the language text is
        // shown with MessageBox's default caption.
        macroedit::Notice notice = m_editor.DeleteMacro(m_holders.Records());
        SyncView();
        if (notice == macroedit::Notice::MacroInUse) MessageBox(g_LanguageTexts[L"tc_macro_msg3"], nullptr, MB_OK);
    } else if (from == m_btnLoop.m_hWnd) {
        m_editor.ToggleLoop();
        SyncView();
    } else if (from == m_btnRecordDelay.m_hWnd) {
        m_editor.ToggleRecordDelay();
        SyncView();
    } else if (from == m_btnModify.m_hWnd) {
        // Uses the step list's current selection, which is -1 when no row is selected.
        m_editor.ModifyDelay(m_listEvents.GetCurSel());
        SyncView();
    }
}

// Stopping the recording and syncing before closing turns the hook's posting off before the window
// goes.
void CDlgMacro::OnCancel() {
    m_editor.StopRecording();
    SyncView();
    CDialog::OnCancel();
}

LRESULT CDlgMacro::OnHookKey(WPARAM wParam, LPARAM lParam) {
    // Each hooked key reaches the editor along with the current tick count.
    m_editor.HookKey(wParam, lParam, GetTickCount());
    SyncView();
    return 0;
}

LRESULT CDlgMacro::OnBtnMouseEvent(WPARAM wParam, LPARAM lParam) {
    HWND from = reinterpret_cast<HWND>(lParam);
    // Maps the source to 0 (left), 1 (right) or 2 (middle); any other source, or none, gives -1.
    // MousePicture decides whether the event becomes a WM_HOOK_KEY pair.
    int button = from == nullptr                  ? -1
                 : from == m_btnMouseLeft.m_hWnd  ? 0
                 : from == m_btnMouseRight.m_hWnd ? 1
                 : from == m_btnMouseMiddle.m_hWnd ? 2
                                                   : -1;
    WPARAM code = 0;
    LPARAM flags = 0;
    // Recorded through the same path as the keys, in the order posted.
    if (m_editor.MousePicture(button, static_cast<UINT>(wParam), &code, &flags)) PostMessage(WM_HOOK_KEY, code, flags);
    return 0;
}

LRESULT CDlgMacro::OnListEdited(WPARAM wParam, LPARAM lParam) {
    // Only the macro list's renames are handled. The row's new text is read back, and is empty for
    // a row out of range. The editor gets the default name to use in its place.
    if (wParam != IDC_MACRO_LIST) return 0;
    int row = static_cast<int>(lParam);
    CString text;
    if (row >= 0 && row < m_listMacros.GetCount()) m_listMacros.GetText(row, text);
    m_editor.RenameMacro(row, text, SkinText(L"tc_new_macro", L"New macro"));
    SyncView();
    return 0;
}

LRESULT CDlgMacro::OnListSelChanged(WPARAM wParam, LPARAM) {
    // Ignored while SyncView runs, so that its own SetCurSel calls are not fed back. A change in
    // the step list only moves the editor's selection; no sync follows.
    if (m_bSyncing) return 0;
    if (wParam == IDC_MACRO_LIST) {
        m_editor.SelectMacro(m_listMacros.GetCurSel());
        SyncView();
    } else if (wParam == IDC_MACRO_STEPS) {
        m_editor.SelectRow(m_listEvents.GetCurSel());
    }
    return 0;
}

void CDlgMacro::OnChangeLoopCount() {
    // Checks that the member is attached first, since the field can notify before DDX_Control has
    // attached it.
    if (m_editRepeat.m_hWnd != nullptr) m_editor.SetRepeatText(WindowText(m_editRepeat));
}

void CDlgMacro::OnChangeDelay() {
    if (m_editDelay.m_hWnd != nullptr) m_editor.SetDelayText(WindowText(m_editDelay));
}

// Focus entering or leaving either field is passed to the editor, followed by a sync.
void CDlgMacro::OnSetFocusEdit() {
    m_editor.EditFocus(true);
    SyncView();
}

void CDlgMacro::OnKillFocusEdit() {
    m_editor.EditFocus(false);
    SyncView();
}

BOOL CDlgMacro::PreTranslateMessage(MSG* pMsg) {
    UINT msg = pMsg->message;
    WPARAM key = pMsg->wParam;
    // Enter, Escape and Space are always consumed, both press and release. During a rename they go
    // to the list's edit field. Otherwise, an Escape press while recording stops the recording.
    if ((msg == WM_KEYDOWN || msg == WM_KEYUP) && (key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE)) {
        // Enter and Escape end a rename (the field acts on their release);
        // they never press OK or Cancel, and Space is never typed into a name.
        if (m_listMacros.IsEditing()) {
            ::SendMessageW(m_listMacros.m_hEdit, msg, key, 0);
        } else if (msg == WM_KEYDOWN && key == VK_ESCAPE && m_editor.Recording()) {
            m_editor.StopRecording();
            SyncView();
        }
        return TRUE;
    }
    // While keys are being recorded they are the macro's, not the dialog's:
    // Tab, arrows or letters would otherwise move the focus or the lists'
    // selection under the recording. Alt+F4 still closes the dialog.
    bool keyboard = msg >= WM_KEYFIRST && msg <= WM_KEYLAST;
    // For example, while posting, WM_KEYDOWN with VK_TAB is swallowed, but WM_SYSKEYDOWN with
    // VK_F4 goes on to CDialog.
    if (keyboard && m_editor.Posting() && !((msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) && key == VK_F4))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

HBRUSH CDlgMacro::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // Only the two edit fields are recoloured; every other control keeps CDialog's brush. Each
    // brush is made once, on first use, and reused until DestroyWindow deletes it.
    bool field = pWnd != nullptr && (pWnd->m_hWnd == m_editRepeat.m_hWnd || pWnd->m_hWnd == m_editDelay.m_hWnd);
    if (!field) return brush;
    if (nCtlColor == CTLCOLOR_EDIT) {
        if (m_brushEdit.GetSafeHandle() == nullptr) m_brushEdit.CreateSolidBrush(macrodlg::kEditBack);
        pDC->SetTextColor(macrodlg::kEditText);
        pDC->SetBkColor(macrodlg::kEditBack);
        return m_brushEdit;
    }
    if (nCtlColor == CTLCOLOR_STATIC) {
        // A disabled field (the repeat count while looping is off) stays
        // dark, with its number in the skin's quiet caption colour.
        if (m_brushDisabled.GetSafeHandle() == nullptr) m_brushDisabled.CreateSolidBrush(macrodlg::kEditDisabledBack);
        pDC->SetTextColor(macrodlg::kEditDisabledText);
        pDC->SetBkColor(macrodlg::kEditDisabledBack);
        return m_brushDisabled;
    }
    return brush;
}

void CDlgMacro::PaintSkin(HDC hdc, SIZE size) {
    macrodlg::PaintPanel(hdc, size, m_pImgNormal, g_LanguageTexts[L"tc_macro_editor"], g_LanguageTexts[L"tc_macro_list"],
                         g_LanguageTexts[L"tc_macro_panel"]);
}

BOOL CDlgMacro::DestroyWindow() {
    // The hook is released and both field brushes are deleted before CSkinPanelDlg destroys the
    // window.
    m_hook.Release();
    m_brushEdit.DeleteObject();
    m_brushDisabled.DeleteObject();
    return CSkinPanelDlg::DestroyWindow();
}
