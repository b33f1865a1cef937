// The macro editor's state and the recorder.
#include "dialogs/macromodel.h"

#include <string.h>

#include <settings/functions.h>

namespace macroedit {

namespace {

// Leading decimal digits of a text, saturating at limit.
int ParseDigits(const CString& text, int limit) {
    // The value is clamped after each digit, so it never exceeds limit and cannot overflow. With
    // limit 99, "123x" runs 1, 12, then 123 clamped to 99, and stops at 'x'. Empty text or text
    // that starts with a non-digit gives 0.
    long long value = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        WCHAR c = text[i];
        if (c < L'0' || c > L'9') break;
        value = value * 10 + (c - L'0');
        if (value > limit) value = limit;
    }
    return static_cast<int>(value);
}

const int kMaxRepeat = MAX_MACRO_REPEAT;

}  // namespace

CString StepKeyName(uint8_t key) { return VirtualKeyToText(key); }

// Each used event whose key has a name yields a pressed or released row, followed by a pause row
// when its delay is non-zero. An event without a name yields no rows, its pause included. Each row
// keeps the index of its event, so rows and events are not one-to-one. For example, {A down, 50
// ms}, {A up, 0} gives the rows pressed A, "50 ms", released A with steps 0, 0, 1.
std::vector<StepRow> BuildStepRows(const tagMACROINFO& macro) {
    std::vector<StepRow> rows;
    uint32_t n = UsedMacroEvents(macro);
    for (uint32_t i = 0; i < n; ++i) {
        const tagMACROEVENT& e = macro.Events[i];
        CString name = StepKeyName(e.Key);
        if (name.IsEmpty()) continue;
        rows.push_back({e.Released ? kRowReleased : kRowPressed, name, static_cast<int>(i)});
        if (e.DelayMs != 0) {
            CString pause;
            pause.Format(L"%u ms", static_cast<unsigned>(e.DelayMs));
            rows.push_back({kRowPause, pause, static_cast<int>(i)});
        }
    }
    return rows;
}

CString MacroName(const tagMACROINFO& macro) {
    // The length is bounded by MACRO_NAME_CHARS, so a name that fills the field without a
    // terminator still ends there.
    return CString(macro.Name, static_cast<int>(BoundedTextLength(macro.Name, MACRO_NAME_CHARS)));
}

void SetMacroName(tagMACROINFO& macro, const CString& name) {
    // The whole field is zeroed first, so every byte past the copied text is zero. The source
    // length passed includes the terminator.
    memset(macro.Name, 0, sizeof(macro.Name));
    CopyBoundedText(macro.Name, MACRO_NAME_CHARS, name.GetString(), static_cast<size_t>(name.GetLength()) + 1);
}

int ParseDelayText(const CString& text) { return ParseDigits(text, kMaxDelayMs); }
int ParseRepeatText(const CString& text) { return ParseDigits(text, kMaxRepeat); }

// A button refers to a macro when its function is 20 and its MacroIndex matches. Both the mouse
// buttons and the keys are searched.
bool MacroInUse(const tagTEVRA24G_DATA_& record, int macroIndex) {
    for (const tagBUTTONSETTING& b : record.MouseButtons)
        if (b.Function == 20 && b.MacroIndex == macroIndex) return true;
    for (const tagBUTTONSETTING& b : record.Keys)
        if (b.Function == 20 && b.MacroIndex == macroIndex) return true;
    return false;
}

// Removing macro deletedIndex shifts every later macro down by one, so each reference above it is
// decremented. For example, after deleting 2, a reference to 3 becomes 2 and a reference to 1 is
// unchanged. References equal to deletedIndex are left as they are.
bool RenumberAfterDelete(tagTEVRA24G_DATA_& record, int deletedIndex) {
    bool changed = false;
    auto renumber = [&](tagBUTTONSETTING& b) {
        if (b.Function == 20 && b.MacroIndex > deletedIndex) {
            --b.MacroIndex;
            changed = true;
        }
    };
    for (tagBUTTONSETTING& b : record.MouseButtons) renumber(b);
    for (tagBUTTONSETTING& b : record.Keys) renumber(b);
    return changed;
}

// ---------------------------------------------------------------------------

tagMACROINFO* MacroEditor::GetMacroAt(int row) {
    // FindIndex gives no position for a row outside the list, including -1, so callers get
    // nullptr.
    POSITION pos = m_list.FindIndex(row);
    return pos ? &m_list.GetAt(pos) : nullptr;
}

const tagMACROINFO* MacroEditor::GetMacroAt(int row) const {
    POSITION pos = m_list.FindIndex(row);
    return pos ? &m_list.GetAt(pos) : nullptr;
}

// Open resets every editing state and copies at most MAX_USED_MACROS macros from the image. A
// macro is shown only when nMacroIndex is a valid row.
void MacroEditor::Open(const tagMACROSETTING& image, int nMacroIndex, bool bCanRecord) {
    m_bCanRecord = bCanRecord;
    m_list.RemoveAll();
    m_rows.clear();
    m_nRowSel = -1;
    m_nMacroSel = -1;
    m_bRecording = m_bTyping = false;
    m_nMacroIndex = nMacroIndex;
    uint32_t n = CapCount(image.MacroCount, MAX_USED_MACROS);
    for (uint32_t i = 0; i < n; ++i) {
        tagMACROINFO m = image.Macros[i];
        // A stored count, name, pause or repeat count beyond what the editor
        // can write is taken as the most it can write.
        m.EventCount = static_cast<uint16_t>(UsedMacroEvents(m));
        // Passing the name through MacroName and SetMacroName leaves it bounded and zero-filled.
        SetMacroName(m, MacroName(image.Macros[i]));
        for (tagMACROEVENT& e : m.Events) e.DelayMs = MacroStepDelay(e);
        m.RepeatCount = MacroRepeatCount(m);
        m_list.AddTail(m);
    }
    if (nMacroIndex >= 0 && nMacroIndex < MacroCount()) {
        m_nMacroSel = nMacroIndex;
        ShowMacro(nMacroIndex);
    }
}

void MacroEditor::ShowMacro(int n) {
    m_rows.clear();
    m_nRowSel = -1;
    tagMACROINFO* m = GetMacroAt(n);
    if (m == nullptr) return;
    m_rows = BuildStepRows(*m);
    // Selection goes to the last row, or -1 when the macro has no rows.
    m_nRowSel = static_cast<int>(m_rows.size()) - 1;
    m_bRecordDelay = m->RecordDelay != 0;
    // The switch shows the stored state, and the repeat field goes with it.
    m_bLoop = m->Loop != 0;
    // The field holds two digits: a count from 2 up shows (up to 99), any
    // other count shows 1.
    int32_t repeat = m->RepeatCount;
    if (repeat >= 2)
        m_strRepeat.Format(L"%d", static_cast<int>(repeat > kMaxRepeat ? kMaxRepeat : repeat));
    else
        m_strRepeat = L"1";
    // The field's change writes the shown number back: a stored 0 becomes 1.
    m->RepeatCount = ParseRepeatText(m_strRepeat);
}

void MacroEditor::ClearSwitches() {
    m_bLoop = false;
    m_bRecordDelay = false;
}

// Recording stops before the selection changes, so later keys cannot go into the newly selected
// macro. An out-of-range row selects nothing and leaves the current rows as they are.
void MacroEditor::SelectMacro(int row) {
    StopRecording();
    m_nMacroSel = row >= 0 && row < MacroCount() ? row : -1;
    m_nMacroIndex = m_nMacroSel;
    if (m_nMacroSel != -1) ShowMacro(m_nMacroSel);
}

void MacroEditor::SelectRow(int stepRow) {
    m_nRowSel = stepRow >= 0 && stepRow < static_cast<int>(m_rows.size()) ? stepRow : -1;
}

// The new macro is zeroed, named and given a repeat count of 1, then selected. Its rows stay empty
// because it has no steps yet.
Notice MacroEditor::AddMacro(const CString& newName) {
    StopRecording();
    if (MacroCount() >= MAX_USED_MACROS) return Notice::LibraryFull;
    m_rows.clear();
    m_nRowSel = -1;
    ClearSwitches();
    tagMACROINFO m;
    ZeroRecord(m);
    SetMacroName(m, newName);
    m.RepeatCount = 1;
    m_list.AddTail(m);
    m_nMacroSel = MacroCount() - 1;
    m_strRepeat = L"1";
    m_nMacroIndex = m_nMacroSel;
    return Notice::None;
}

// Deletion is refused while any holder record still refers to the selected macro, so no reference
// is left pointing at a removed macro. Only after the removal are higher references renumbered in
// every holder. The selection stays on the same row or moves to the new last one: deleting row 4
// of 5 leaves 4 macros and selects row 3.
Notice MacroEditor::DeleteMacro(const std::vector<tagTEVRA24G_DATA_*>& holders) {
    StopRecording();
    int sel = m_nMacroSel;
    POSITION pos = m_list.FindIndex(sel);
    if (pos == nullptr) return Notice::None;
    for (const tagTEVRA24G_DATA_* h : holders)
        if (h != nullptr && MacroInUse(*h, sel)) return Notice::MacroInUse;
    m_list.RemoveAt(pos);
    for (tagTEVRA24G_DATA_* h : holders)
        if (h != nullptr) RenumberAfterDelete(*h, sel);
    m_rows.clear();
    m_nRowSel = -1;
    int count = MacroCount();
    m_nMacroSel = sel < count ? sel : count - 1;
    if (m_nMacroSel >= 0) {
        ShowMacro(m_nMacroSel);
    } else {
        ClearSwitches();
        m_strRepeat = L"1";
    }
    m_nMacroIndex = m_nMacroSel;
    return Notice::None;
}

// Empty text takes the default name. ShowMacro runs even when row is invalid, which clears the
// rows, and recording is stopped after the rename.
void MacroEditor::RenameMacro(int row, const CString& text, const CString& defaultName) {
    m_bRecordDelay = false;
    CString name = text.IsEmpty() ? defaultName : text;
    tagMACROINFO* m = GetMacroAt(row);
    if (m != nullptr) {
        SetMacroName(*m, name);
        m_nMacroSel = row;
    }
    ShowMacro(row);
    StopRecording();
}

void MacroEditor::ToggleLoop() {
    m_bLoop = !m_bLoop;
    // Both the switch and the current repeat field are written into the selected macro.
    if (tagMACROINFO* m = GetMacroAt(m_nMacroSel)) {
        m->Loop = m_bLoop ? 1 : 0;
        m->RepeatCount = ParseRepeatText(m_strRepeat);
    }
}

void MacroEditor::SetRepeatText(const CString& text) {
    m_strRepeat = text;
    if (tagMACROINFO* m = GetMacroAt(m_nMacroSel)) m->RepeatCount = ParseRepeatText(text);
}

void MacroEditor::SetDelayText(const CString& text) { m_nDelay = ParseDelayText(text); }

// Only a pause row is changed. The delay is kept at least 1 ms, because a delay of 0 would make
// BuildStepRows drop the pause row. After the rows are rebuilt, the selection stays on the same
// index, clamped to the new last row.
void MacroEditor::ModifyDelay(int stepRow) {
    StopRecording();
    tagMACROINFO* m = GetMacroAt(m_nMacroSel);
    if (m == nullptr || stepRow < 0 || stepRow >= static_cast<int>(m_rows.size())) return;
    const StepRow& row = m_rows[static_cast<size_t>(stepRow)];
    if (row.kind != kRowPause || row.step < 0 || row.step >= static_cast<int>(UsedMacroEvents(*m))) return;
    m->Events[row.step].DelayMs = static_cast<uint32_t>(m_nDelay < 1 ? 1 : m_nDelay);
    ShowMacro(m_nMacroSel);
    m_nRowSel = stepRow < static_cast<int>(m_rows.size()) ? stepRow : static_cast<int>(m_rows.size()) - 1;
}

void MacroEditor::ToggleRecordDelay() {
    if (m_bRecording) {
        m_bRecordDelay = !m_bRecordDelay;
        // The next step gets no pause before it; pauses count from there.
        m_dwLastTick = 0;
    } else {
        // Outside a recording the switch can only be switched off.
        m_bRecordDelay = false;
    }
}

void MacroEditor::ToggleRecording() {
    if (m_bRecording)
        StopRecording();
    else
        StartRecording();
}

// Only allowed when recording is enabled and a macro is selected. The macro is cleared except for
// its name: events, count, switches and repeat count all go to zero. HookKey writes the switches
// back with each key it records.
void MacroEditor::StartRecording() {
    tagMACROINFO* m = GetMacroAt(m_nMacroSel);
    if (m == nullptr || !m_bCanRecord) return;
    m_bRecording = true;
    m_bTyping = false;
    CString name = MacroName(*m);
    ZeroRecord(*m);
    SetMacroName(*m, name);
    m_rows.clear();
    m_nRowSel = -1;
    // A new recording remembers nothing of an earlier one.
    m_nLastKey = 0;
    m_nLastFlags = 0;
    m_dwLastTick = 0;
}

// When recording is not allowed this does nothing, so the switches keep their values.
void MacroEditor::StopRecording() {
    if (!m_bCanRecord) return;
    m_bRecording = false;
    m_bTyping = false;
    m_bRecordDelay = false;
}

void MacroEditor::EditFocus(bool bGained) {
    // Only during a recording does edit focus mark the editor as typing.
    if (m_bRecording) m_bTyping = bGained;
}

bool MacroEditor::HookKey(WPARAM wParam, LPARAM lParam, DWORD now) {
    // Posting goes off when a recording stops, but what the hook posted
    // before is still queued: it must not reach the macro.
    if (!m_bRecording) return false;
    // Whether the key was released comes from the LLKHF_UP bit of lParam.
    bool released = (lParam & LLKHF_UP) != 0;
    // Pressing Escape ends the recording and is not recorded. Its release then arrives with
    // recording off and is dropped at the first check.
    if ((wParam & 0xFF) == VK_ESCAPE && !released) {
        StopRecording();
        return false;
    }
    // The same key with the same flags as the last recorded event, such as the auto-repeat of a
    // held key, is dropped. Holding a key therefore records one press.
    if (wParam == m_nLastKey && lParam == m_nLastFlags) return false;
    tagMACROINFO* m = GetMacroAt(m_nMacroSel);
    if (m == nullptr) return false;
    // The switches are written on every key, because StartRecording zeroed them in the macro.
    m->RecordDelay = m_bRecordDelay ? 1 : 0;
    m->Loop = m_bLoop ? 1 : 0;
    m->RepeatCount = ParseRepeatText(m_strRepeat);
    // When the macro is full the key is not recorded, but the switches above are still written.
    if (m->EventCount >= MAX_RECORDED_EVENTS) return false;
    // The pause is stored on the previous event, as the time from that event to this one. For
    // example, last tick 1000 and now 1250 give the previous event a DelayMs of 250. An
    // m_dwLastTick of 0 means there is no reference, either at the start or after the switch was
    // toggled. A gap that is negative when read as signed is skipped.
    if (m_bRecordDelay && m_dwLastTick != 0 && m->EventCount >= 1) {
        DWORD gap = now - m_dwLastTick;
        // A pause longer than the delay field takes is stored as its longest.
        if (static_cast<LONG>(gap) > 0)
            m->Events[m->EventCount - 1].DelayMs = gap < MAX_MACRO_DELAY_MS ? gap : MAX_MACRO_DELAY_MS;
    }
    tagMACROEVENT& e = m->Events[m->EventCount];
    e.Key = static_cast<uint8_t>(wParam & 0xFF);
    e.Released = released ? 1 : 0;
    e.Padding1[0] = e.Padding1[1] = 0;
    e.DelayMs = 0;
    ++m->EventCount;
    // The rows are rebuilt and the last row is selected, so the newest step is the one shown.
    m_rows = BuildStepRows(*m);
    m_nRowSel = static_cast<int>(m_rows.size()) - 1;
    m_dwLastTick = now;
    m_nLastKey = wParam;
    m_nLastFlags = lParam;
    return true;
}

// Buttons 0 to 2 map to the left, right and middle macro codes. Only left-button messages count,
// and a button-up message gives LLKHF_UP, so HookKey records it as a release. The outputs are
// written only when the result is true.
bool MacroEditor::MousePicture(int button, UINT mouseMessage, WPARAM* pCode, LPARAM* pFlags) const {
    if (!m_bRecording || button < 0 || button > 2) return false;
    if (mouseMessage != WM_LBUTTONDOWN && mouseMessage != WM_LBUTTONUP) return false;
    static const uint8_t kCodes[3] = {VK_MACRO_LBUTTON, VK_MACRO_RBUTTON, VK_MACRO_MBUTTON};
    *pCode = kCodes[button];
    *pFlags = mouseMessage == WM_LBUTTONUP ? LLKHF_UP : 0;
    return true;
}

void MacroEditor::Save(tagMACROSETTING& image) const {
    // The image is zeroed, then the macros are copied in list order, at most MAX_USED_MACROS of
    // them.
    ZeroRecord(image);
    uint32_t n = 0;
    for (POSITION pos = m_list.GetHeadPosition(); pos != nullptr && n < MAX_USED_MACROS; ++n)
        image.Macros[n] = m_list.GetNext(pos);
    image.MacroCount = n;
}

}  // namespace macroedit
