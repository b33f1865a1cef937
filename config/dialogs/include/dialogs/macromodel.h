// The macro editor's behaviour apart from its window: the macro library as
// the editor edits it, the rows of a macro's steps and the steps they stand
// for, the two number fields, the holders of macro numbers, and the
// recorder. The dialog turns messages into calls of MacroEditor and shows
// its state; nothing here touches a window or the registry.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <vector>

#include <classlib/collections.h>
#include <classlib/cstring.h>
#include <settings/records.h>

namespace macroedit {

// Item data of the rows: the icon kinds of the step list.
enum RowKind : DWORD_PTR {
    kRowMacro = 0,     // a macro's name
    kRowReleased = 2,  // a key or mouse button released
    kRowPressed = 3,   // a key or mouse button pressed
    kRowPause = 4,     // the pause after the step above
};

// One row of the step list and the step it belongs to.
struct StepRow {
    DWORD_PTR kind;
    CString text;
    int step;  // index into Events: the key row's step, or the step a pause follows
    bool operator==(const StepRow& o) const { return kind == o.kind && step == o.step && text == o.text; }
};

// The rows of a macro: per used step (at most 200) a row with the key's
// name, then a pause row "%u ms" when its DelayMs is not 0. A step whose key
// has no name (codes 0 and 0xFF) gets no rows; the table still maps every
// row to its own step.
std::vector<StepRow> BuildStepRows(const tagMACROINFO& macro);
// The name of a step's key (VirtualKeyToText: "LButton" ... for 0xC1 to 0xC3).
CString StepKeyName(uint8_t key);

// A stored name, read with its bound (at most 259 characters).
CString MacroName(const tagMACROINFO& macro);
// Sets the name, cut to 259 characters and terminated; the rest of the
// field is zero.
void SetMacroName(tagMACROINFO& macro, const CString& name);

// The longest pause the delay field takes, and its six digits.
enum { kMaxDelayMs = MAX_MACRO_DELAY_MS, kDelayDigits = 6, kRepeatDigits = 2 };
// A number field's text as a number: leading digits only (none gives 0),
// saturating at the largest value of the field instead of overflowing.
int ParseDelayText(const CString& text);
int ParseRepeatText(const CString& text);

// Function 20 with that macro number in any of the record's 15 mouse-button
// and 20 key entries (used or not: a count may be stale, the entry is not).
bool MacroInUse(const tagTEVRA24G_DATA_& record, int macroIndex);
// Lowers every macro number above the deleted one by one; true when the
// record changed.
bool RenumberAfterDelete(tagTEVRA24G_DATA_& record, int deletedIndex);

// The library's list as the editor holds it (g_MacroList in the program).
typedef CList<tagMACROINFO, tagMACROINFO&> MacroList;

// What an operation asks the window to show.
enum class Notice {
    None,
    LibraryFull,  // "The number of macro is up to the maximum" (99 macros)
    MacroInUse,   // tc_macro_msg3: a holder plays the macro, nothing deleted
};

class MacroEditor {
public:
    explicit MacroEditor(MacroList& list) : m_list(list) {}

    // Opening: the list rebuilt from the stored image (at most 99 macros,
    // names and step counts bounded), the rows of macro nMacroIndex shown
    // when it exists. bCanRecord: the hook library's posting switch is bound.
    void Open(const tagMACROSETTING& image, int nMacroIndex, bool bCanRecord);

    // The user's operations, as the dialog's commands and notifications.
    void SelectMacro(int row);                  // a click in the macro list
    void SelectRow(int stepRow);                // a click in the step list
    Notice AddMacro(const CString& newName);    // New (the name of tc_new_macro)
    // Delete: refused while any holder plays the selected macro; else the
    // macro goes and every holder's higher numbers move down by one.
    Notice DeleteMacro(const std::vector<tagTEVRA24G_DATA_*>& holders);
    // A committed rename of row r (the list holds text); an empty text
    // takes defaultName. The row stays selected.
    void RenameMacro(int row, const CString& text, const CString& defaultName);
    void ToggleLoop();
    void SetRepeatText(const CString& text);    // the repeat field changed
    void SetDelayText(const CString& text);     // the delay field changed
    // Modify: the pause of the selected pause row (stepRow) becomes the
    // delay field's value (at least 1 ms).
    void ModifyDelay(int stepRow);
    void ToggleRecordDelay();                   // the record-delay switch
    // The record button: stops a running recording, else starts one.
    void ToggleRecording();
    void StartRecording();
    void StopRecording();
    // A field got (true) or lost the focus: while recording, posting is off
    // so that digits typed there are not recorded.
    void EditFocus(bool bGained);
    // One WM_HOOK_KEY; true when it was recorded. Dropped: no recording runs,
    // an auto-repeat, no macro selected, 199 steps reached. A press of
    // Escape ends the recording instead of being recorded.
    bool HookKey(WPARAM wParam, LPARAM lParam, DWORD now);
    // A press (WM_LBUTTONDOWN) or release (WM_LBUTTONUP) on mouse picture
    // button (0 left, 1 right, 2 middle): the WM_HOOK_KEY to post while a
    // recording runs; false when there is none.
    bool MousePicture(int button, UINT mouseMessage, WPARAM* pCode, LPARAM* pFlags) const;

    // The library as it is saved: the first 99 macros in list order.
    void Save(tagMACROSETTING& image) const;
    // The macro at a row, or null.
    tagMACROINFO* GetMacroAt(int row);
    const tagMACROINFO* GetMacroAt(int row) const;

    // What the window shows.
    int MacroCount() const { return static_cast<int>(m_list.GetCount()); }
    int SelectedMacro() const { return m_nMacroSel; }
    const std::vector<StepRow>& Rows() const { return m_rows; }
    int SelectedRow() const { return m_nRowSel; }
    bool LoopChecked() const { return m_bLoop; }
    bool RecordDelayChecked() const { return m_bRecordDelay; }
    const CString& RepeatText() const { return m_strRepeat; }
    bool RepeatEnabled() const { return m_bLoop; }
    int Delay() const { return m_nDelay; }
    bool Recording() const { return m_bRecording; }
    // Posting should be on: recording, and no field has the focus.
    bool Posting() const { return m_bRecording && !m_bTyping; }
    // The macro number handed back after OK (-1: none).
    int MacroIndex() const { return m_nMacroIndex; }

private:
    void ShowMacro(int n);
    void ClearSwitches();

    MacroList& m_list;
    bool m_bCanRecord = false;
    int m_nMacroSel = -1;
    std::vector<StepRow> m_rows;
    int m_nRowSel = -1;
    bool m_bLoop = false;
    bool m_bRecordDelay = false;
    CString m_strRepeat = L"1";
    int m_nDelay = 1;
    bool m_bRecording = false;
    bool m_bTyping = false;
    int m_nMacroIndex = -1;
    // The recorder's memory of the last recorded step.
    WPARAM m_nLastKey = 0;
    LPARAM m_nLastFlags = 0;
    DWORD m_dwLastTick = 0;
};

}  // namespace macroedit
