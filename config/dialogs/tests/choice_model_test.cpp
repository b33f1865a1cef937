// The pure parts of the key-combination, macro and program-choice dialogs,
// by tables: the capture of a combination from hook messages and its text,
// the keys the combination dialog keeps to itself, the hook library's path,
// the macro library as the editor edits it (rows and steps, the number
// fields, add / delete / rename with the in-use refusal and the
// renumbering of every holder), and the recorder's state machine.
#include <dialogs/DlgAutoStart.h>
#include <dialogs/combomodel.h>
#include <dialogs/hooklibrary.h>
#include <dialogs/macromodel.h>

#include <settings/functions.h>

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using qxtest::Narrow;

// Narrows a CString so it can be compared against the tables' char literals.
std::string N(const CString& s) { return Narrow(std::wstring(s.GetString())); }

// ---------------------------------------------------------------------------
// Capturing a combination.

struct HookEvent {
    BYTE vk;
    bool up;
    // This value is ORed into the hook flags next to LLKHF_UP.
    DWORD extra = 0;  // further low-level flags (0x01 extended)
};

// The text field is the expected combination text, capturingAfter the capture state after the last
// event, and repaints the number of events for which OnHookKey returned true.
struct ComboCase {
    const char* name;
    std::vector<HookEvent> events;
    const char* text;
    bool capturingAfter;
    int repaints;
};

class ComboCapture : public ::testing::TestWithParam<ComboCase> {};

TEST_P(ComboCapture, GivesTheCombination) {
    const ComboCase& c = GetParam();
    combo::State s;
    int repaints = 0;
    for (const HookEvent& e : c.events)
        if (combo::OnHookKey(s, e.vk, (e.up ? LLKHF_UP : 0) | e.extra)) ++repaints;
    // The text is built from the state's modifiers and its two keys, not from the events.
    EXPECT_EQ(N(combo::GetComboText(s.modifiers, s.key1, s.key2)), c.text);
    EXPECT_EQ(s.capturing, c.capturingAfter);
    EXPECT_EQ(repaints, c.repaints);
}

const BYTE A = 'A', B = 'B', C = 'C', X = 'X';

// Each row feeds its events in order. For example, ThirdKeyIgnored presses Shift, A, B and C, yet
// keeps only "Shift+A+B". In AutoRepeatDropped, three presses of A count as one repaint.
INSTANTIATE_TEST_SUITE_P(
    Table, ComboCapture,
    ::testing::Values(
        ComboCase{"CtrlHeldAroundC", {{VK_LCONTROL, false}, {C, false}, {C, true}, {VK_LCONTROL, true}}, "Ctrl+C",
                  false, 2},
        // The capture ends with the release of C; the later release of Ctrl
        // changes nothing, and modifiers lead the text whatever the order.
        ComboCase{"CFirstThenCtrl", {{C, false}, {VK_LCONTROL, false}, {C, true}, {VK_LCONTROL, true}}, "Ctrl+C",
                  false, 2},
        ComboCase{"AutoRepeatDropped", {{A, false}, {A, false}, {A, false}, {A, true}}, "A", false, 1},
        ComboCase{"ThirdKeyIgnored",
                  {{VK_LSHIFT, false}, {A, false}, {A, true}, {B, false}, {B, true}, {C, false}, {C, true},
                   {VK_LSHIFT, true}},
                  "Shift+A+B", false, 4},
        ComboCase{"SameKeyTwiceStaysFirst",
                  {{VK_LCONTROL, false}, {A, false}, {A, true}, {A, false}, {A, true}, {VK_LCONTROL, true}}, "Ctrl+A",
                  false, 3},
        ComboCase{"RightHandModifiers",
                  {{VK_RCONTROL, false, 1}, {VK_RSHIFT, false}, {VK_RMENU, false, 1}, {VK_RWIN, false, 1},
                   {X, false}},
                  "Ctrl+Alt+Shift+Win+X", true, 5},
        ComboCase{"NewPressAfterTheEndStartsOver", {{A, false}, {A, true}, {VK_LCONTROL, false}}, "Ctrl", true, 2},
        ComboCase{"EnterAndSpaceAreKeys", {{VK_RETURN, false}, {VK_SPACE, false}, {VK_SPACE, true}}, "Enter+Space",
                  true, 2},
        ComboCase{"EmptyNameKeepsItsPlus", {{VK_LCONTROL, false}, {0xFF, false}}, "Ctrl+", true, 2},
        ComboCase{"ReleaseWhileIdleCapturesNothing", {{A, true}}, "", false, 0}),
    [](const ::testing::TestParamInfo<ComboCase>& i) { return std::string(i.param.name); });

TEST(ComboText, MouseCodesTakeTheLayoutsCharacterNotTheButtonNames) {
    // VirtualKeyToText names 0xC1 "LButton"; in a combination the code is a
    // key of some layouts, and the US layout gives no character for it.
    EXPECT_EQ(N(VirtualKeyToText(0xC1)), "LButton");
    for (BYTE vk : {0xC1, 0xC2, 0xC3}) {
        CString name = combo::GetComboKeyName(vk);
        // Each of these codes must give one character or nothing, never a button name.
        EXPECT_TRUE(name.IsEmpty() || name.GetLength() == 1) << int(vk) << " gave " << N(name);
        EXPECT_NE(N(name), "LButton");
    }
    EXPECT_EQ(N(combo::GetComboKeyName('A')), "A");
    EXPECT_EQ(N(combo::GetComboKeyName(VK_F5)), "F5");
    // A key without a name gives empty text, and GetComboText with nothing at all gives "".
    EXPECT_EQ(N(combo::GetComboKeyName(0xFF)), "");
    EXPECT_EQ(N(combo::GetComboText(0x0F, 'A', 0)), "Ctrl+Alt+Shift+Win+A");
    EXPECT_EQ(N(combo::GetComboText(0, VK_F1, VK_F2)), "F1+F2");
    EXPECT_EQ(N(combo::GetComboText(0, 0, 0)), "");
}

struct SwallowCase {
    UINT message;
    WPARAM key;
    LPARAM lParam;
    bool swallowed;
};

TEST(ComboKeys, EnterEscapeSpaceAndAltF4NeverReachTheDialog) {
    // Bit 29 of a key message's lParam is the context code, which is set while Alt is held.
    const LPARAM alt = 1 << 29;
    // Only Enter, Escape and Space, plus Alt+F4 with its context bit, are swallowed. F4 without
    // the bit, WM_CHAR and Alt+Enter still reach the dialog.
    const SwallowCase cases[] = {
        {WM_KEYDOWN, VK_RETURN, 0, true},     {WM_KEYUP, VK_RETURN, 0, true},
        {WM_KEYDOWN, VK_ESCAPE, 0, true},     {WM_KEYUP, VK_SPACE, 0, true},
        {WM_SYSKEYDOWN, VK_F4, alt, true},    {WM_SYSKEYUP, VK_F4, alt, true},
        {WM_SYSKEYDOWN, VK_F4, 0, false},     {WM_KEYDOWN, VK_F4, 0, false},
        {WM_KEYDOWN, 'A', 0, false},          {WM_CHAR, VK_RETURN, 0, false},
        {WM_SYSKEYDOWN, VK_RETURN, alt, false},
    };
    for (const SwallowCase& c : cases)
        EXPECT_EQ(combo::SwallowsKeyMessage(c.message, c.key, c.lParam), c.swallowed)
            << std::hex << c.message << " " << c.key << " " << c.lParam;
}

// ---------------------------------------------------------------------------
// The hook library's path.

TEST(HookLibraryPath, BesideTheProgramAndNothingForACutPath) {
    struct Case {
        const wchar_t* module;
        DWORD length;  // as GetModuleFileNameW reported it; 0 = the text's
        DWORD capacity;
        const wchar_t* path;
    };
    // The library name replaces the part after the last backslash. Forward slashes inside the
    // folder stay, and a bare name or a drive-relative name keeps its form.
    const Case cases[] = {
        {L"C:\\Program Files\\QX\\QXConfig.exe", 0, MAX_PATH, L"C:\\Program Files\\QX\\Klavix.dll"},
        {L"Z:\\a/b\\QXConfig.exe", 0, MAX_PATH, L"Z:\\a/b\\Klavix.dll"},
        {L"QXConfig.exe", 0, MAX_PATH, L"Klavix.dll"},
        {L"D:QXConfig.exe", 0, MAX_PATH, L"D:Klavix.dll"},
        // A path that filled the whole buffer was cut: it names another
        // folder, so nothing is loaded from it.
        {L"C:\\Long\\Folder\\Pro", 19, 19, L""},
        {L"C:\\Long\\Folder\\Pro", 25, 19, L""},
        {L"", 0, MAX_PATH, L""},
    };
    for (const Case& c : cases) {
        // A length of 0 in the table stands for the module text's own length.
        DWORD n = c.length ? c.length : static_cast<DWORD>(wcslen(c.module));
        EXPECT_EQ(std::wstring(ComposeHookLibraryPath(c.module, n, c.capacity).GetString()), c.path)
            << Narrow(c.module);
    }
    CString longFolder;
    for (int i = 0; i < 25; ++i) longFolder += L"\\abcdefghij";
    // The module path is 25 times 11 characters plus 6, which is 281 and well under the 1000
    // capacity, yet no library path may come back.
    longFolder += L"\\Q.exe";  // fits the buffer, but the library's name would not
    EXPECT_TRUE(ComposeHookLibraryPath(longFolder, static_cast<DWORD>(longFolder.GetLength()), 1000).IsEmpty());
}

// ---------------------------------------------------------------------------
// The program choice.

TEST(AutoStartModel, FileNamePartAndBrowseCaption) {
    // Only the part after the last backslash is kept, so a path ending in a backslash gives "".
    EXPECT_EQ(N(FileNamePart(L"C:\\Tools\\run.exe")), "run.exe");
    EXPECT_EQ(N(FileNamePart(L"run.exe")), "run.exe");
    EXPECT_EQ(N(FileNamePart(L"")), "");
    EXPECT_EQ(N(FileNamePart(L"C:\\Tools\\")), "");
    // The three dots are added only when the caption does not already end with them.
    EXPECT_EQ(N(autostart::BrowseCaption(L"Browse")), "Browse...");
    EXPECT_EQ(N(autostart::BrowseCaption(L"Browse...")), "Browse...");
    // The system wants the default extension without its dot, and only an
    // existing file in an existing folder.
    EXPECT_EQ(std::wstring(autostart::kDefaultExt), L"exe");
    EXPECT_EQ(autostart::kFileDialogFlags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST),
              DWORD(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST));
}

// ---------------------------------------------------------------------------
// Macros: rows, fields, library.

tagMACROEVENT Ev(BYTE key, bool up, uint32_t delay = 0) {
    tagMACROEVENT e = {};
    e.Key = key;
    e.Released = up ? 1 : 0;
    e.DelayMs = delay;
    return e;
}

tagMACROINFO Macro(const wchar_t* name, std::vector<tagMACROEVENT> events = {}) {
    tagMACROINFO m;
    ZeroRecord(m);
    macroedit::SetMacroName(m, name);
    // Events are appended with no bound check, so callers pass only a few.
    for (const tagMACROEVENT& e : events) m.Events[m.EventCount++] = e;
    return m;
}

std::string RowsText(const std::vector<macroedit::StepRow>& rows) {
    std::string s;
    for (const macroedit::StepRow& r : rows)
        s += (s.empty() ? "" : "|") + N(r.text) + "/" + std::to_string(r.kind) + "@" + std::to_string(r.step);
    return s;
}

TEST(MacroRows, EveryRowNamesItsOwnStep) {
    // Step 0 gives A/3@0. Step 1 gives a release row and a 120 ms pause row. Step 2 (0xFF) and
    // step 4 (key 0) give no rows, even with a delay of 7, and zero delays give no pause rows.
    tagMACROINFO m = Macro(L"m", {Ev('A', false), Ev('A', true, 120), Ev(0xFF, false, 7), Ev('B', false, 5),
                                  Ev(0, true), Ev(0xC1, false), Ev(0xC3, true)});
    // Steps 2 and 4 have no name and no rows; the rows after them still
    // point at their own steps.
    EXPECT_EQ(RowsText(macroedit::BuildStepRows(m)),
              "A/3@0|A/2@1|120 ms/4@1|B/3@3|5 ms/4@3|LButton/3@5|MButton/2@6");
}

TEST(MacroRows, AStoredCountBeyondTheSlotsShowsTwoHundredSteps) {
    tagMACROINFO m = Macro(L"m");
    for (int i = 0; i < MAX_MACRO_EVENTS; ++i) m.Events[i] = Ev('K', i % 2 == 1);
    // The count goes beyond the slots; rows are built only for the MAX_MACRO_EVENTS slots, one per
    // step, since every delay is 0.
    m.EventCount = 65535;
    EXPECT_EQ(macroedit::BuildStepRows(m).size(), size_t(MAX_MACRO_EVENTS));
}

TEST(MacroFields, DelayAndRepeatParseSaturating) {
    struct Case {
        const wchar_t* text;
        int delay, repeat;
    };
    // Digits are read up to the first non-digit. The delay is capped at 999999 and the repeat at
    // 99, so "12ab" gives 12 and "-5" or "abc" gives 0.
    const Case cases[] = {
        {L"0", 0, 0},
        {L"1", 1, 1},
        {L"250", 250, 99},
        {L"999999", 999999, 99},
        {L"9999999", 999999, 99},
        {L"99999999999999999999999", 999999, 99},
        {L"00000000000000000000042", 42, 42},
        {L"", 0, 0},
        {L"abc", 0, 0},
        {L"12ab", 12, 12},
        {L"-5", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(macroedit::ParseDelayText(c.text), c.delay) << Narrow(c.text);
        EXPECT_EQ(macroedit::ParseRepeatText(c.text), c.repeat) << Narrow(c.text);
    }
}

TEST(MacroNames, ReadAndWrittenWithTheirBound) {
    tagMACROINFO m;
    ZeroRecord(m);
    for (WCHAR& c : m.Name) c = L'x';  // no terminator anywhere
    // Reading stops one short of the array even without a terminator.
    EXPECT_EQ(macroedit::MacroName(m).GetLength(), MACRO_NAME_CHARS - 1);
    CString longName;
    for (int i = 0; i < 400; ++i) longName += L'y';
    // A 400-character name is cut to MACRO_NAME_CHARS - 1 characters and terminated in the last
    // slot.
    macroedit::SetMacroName(m, longName);
    EXPECT_EQ(macroedit::MacroName(m).GetLength(), MACRO_NAME_CHARS - 1);
    EXPECT_EQ(m.Name[MACRO_NAME_CHARS - 1], 0);
}

// A library image with n macros named M0, M1, ...
tagMACROSETTING* Image(int n) {
    // Each call clears and refills the same static object, so a pointer from an earlier call sees
    // the new contents.
    static tagMACROSETTING image;
    ZeroRecord(image);
    for (int i = 0; i < n && i < MAX_MACROS; ++i) {
        std::wstring name = L"M" + std::to_wstring(i);
        image.Macros[i] = Macro(name.c_str(), {Ev('A', false), Ev('A', true)});
    }
    // The stored count is n even beyond MAX_MACROS, so tests can hand the editor an out-of-range
    // count.
    image.MacroCount = static_cast<uint32_t>(n);
    return &image;
}

std::string Names(const macroedit::MacroEditor& ed) {
    std::string s;
    for (int i = 0; i < ed.MacroCount(); ++i) s += (i ? "," : "") + N(macroedit::MacroName(*ed.GetMacroAt(i)));
    return s;
}

class Editor : public ::testing::Test {
protected:
    macroedit::MacroList list;
    // The editor is built on list, which is declared first and so already exists when ed is
    // constructed.
    macroedit::MacroEditor ed{list};
};

TEST_F(Editor, OpensAtMostNinetyNineMacrosWithBoundedNamesAndCounts) {
    tagMACROSETTING* image = Image(100);
    // The image holds 100 macros but claims 150. The editor must stop at 99, bound the first name,
    // and clamp the second macro's 500 events.
    image->MacroCount = 150;
    for (WCHAR& c : image->Macros[0].Name) c = L'n';
    image->Macros[1].EventCount = 500;
    ed.Open(*image, 1, true);
    EXPECT_EQ(ed.MacroCount(), 99);
    EXPECT_EQ(list.GetCount(), 99);
    EXPECT_EQ(macroedit::MacroName(*ed.GetMacroAt(0)).GetLength(), MACRO_NAME_CHARS - 1);
    EXPECT_EQ(ed.GetMacroAt(1)->EventCount, MAX_MACRO_EVENTS);
    EXPECT_EQ(ed.SelectedMacro(), 1);
    // The editor counts the macros it loaded: New is refused at once.
    EXPECT_EQ(ed.AddMacro(L"New macro"), macroedit::Notice::LibraryFull);
    EXPECT_EQ(ed.MacroCount(), 99);
}

TEST_F(Editor, TheNinetyNinthMacroIsTheLast) {
    ed.Open(*Image(98), -1, true);
    EXPECT_EQ(ed.AddMacro(L"New macro"), macroedit::Notice::None);
    EXPECT_EQ(ed.MacroCount(), 99);
    // A new macro becomes the selection at the end, empty, with repeat "1" and the repeat field
    // disabled while looping is off.
    EXPECT_EQ(ed.SelectedMacro(), 98);
    EXPECT_EQ(ed.MacroIndex(), 98);
    EXPECT_TRUE(ed.Rows().empty());
    EXPECT_EQ(N(ed.RepeatText()), "1");
    EXPECT_FALSE(ed.RepeatEnabled());
    EXPECT_EQ(ed.GetMacroAt(98)->RepeatCount, 1);
    EXPECT_EQ(ed.AddMacro(L"New macro"), macroedit::Notice::LibraryFull);
    EXPECT_EQ(ed.MacroCount(), 99);
}

TEST_F(Editor, ANumberBeyondTheListSelectsNothingAndComesBack) {
    ed.Open(*Image(3), 7, true);
    EXPECT_EQ(ed.SelectedMacro(), -1);
    EXPECT_TRUE(ed.Rows().empty());
    // The out-of-range number 7 is kept as the macro index even though no row is selected.
    EXPECT_EQ(ed.MacroIndex(), 7);
}

TEST_F(Editor, ShowingAMacroShowsItsStoredSwitchesAndRepeatCount) {
    tagMACROSETTING* image = Image(3);
    image->Macros[0].RepeatCount = 0;
    image->Macros[1].Loop = 1;
    image->Macros[1].RepeatCount = 5;
    image->Macros[1].RecordDelay = 1;
    // A negative repeat count is shown as 1, like the stored 0 of the first macro.
    image->Macros[2].RepeatCount = -3;
    ed.Open(*image, 0, true);
    EXPECT_EQ(N(ed.RepeatText()), "1");
    EXPECT_EQ(ed.GetMacroAt(0)->RepeatCount, 1);  // a stored 0 becomes 1
    EXPECT_FALSE(ed.LoopChecked());
    ed.SelectMacro(1);
    EXPECT_TRUE(ed.LoopChecked());
    EXPECT_TRUE(ed.RepeatEnabled());
    EXPECT_TRUE(ed.RecordDelayChecked());
    EXPECT_EQ(N(ed.RepeatText()), "5");
    ed.SelectMacro(2);
    EXPECT_FALSE(ed.LoopChecked());
    EXPECT_EQ(N(ed.RepeatText()), "1");
    // The loop switch then follows the user, with the field's number.
    ed.SetRepeatText(L"4");
    ed.ToggleLoop();
    EXPECT_EQ(ed.GetMacroAt(2)->Loop, 1u);
    EXPECT_EQ(ed.GetMacroAt(2)->RepeatCount, 4);
    EXPECT_TRUE(ed.RepeatEnabled());
}

// A record whose function-20 buttons play the given macros (mouse buttons
// first, then keys; a negative number is a key entry).
tagTEVRA24G_DATA_ Holder(std::initializer_list<int> mouseMacros, std::initializer_list<int> keyMacros = {}) {
    tagTEVRA24G_DATA_ r;
    ZeroRecord(r);
    // The counts are 5 and 3, but entries are written outside them too, to prove that holders are
    // searched in every slot.
    r.MouseButtonCount = 5;
    r.KeyCount = 3;
    int i = 0;
    for (int m : mouseMacros) {
        // A negative number becomes a function-19 entry with the same byte, which the macro search
        // must ignore.
        r.MouseButtons[i].Function = m < 0 ? 19 : 20;
        r.MouseButtons[i].MacroIndex = static_cast<uint8_t>(m < 0 ? -m : m);
        ++i;
    }
    i = MAX_KEYS - 1;  // beyond KeyCount: a stale count hides nothing
    for (int m : keyMacros) {
        r.Keys[i].Function = 20;
        r.Keys[i].MacroIndex = static_cast<uint8_t>(m);
        --i;
    }
    return r;
}

// Collects the macro numbers of every function-20 slot, whatever the counts. Key entries are
// offset by 100.
std::vector<int> Plays(const tagTEVRA24G_DATA_& r) {
    std::vector<int> out;
    for (const tagBUTTONSETTING& b : r.MouseButtons)
        if (b.Function == 20) out.push_back(b.MacroIndex);
    for (const tagBUTTONSETTING& b : r.Keys)
        if (b.Function == 20) out.push_back(100 + b.MacroIndex);
    return out;
}

struct DeleteCase {
    const char* name;
    int selected;
    tagTEVRA24G_DATA_ applied, working, otherModel;
    macroedit::Notice notice;
    const char* names;
    std::vector<int> applied2, working2, other2;
    int selectedAfter;
};

class DeleteTable : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteTable, RefusesOrRenumbersEveryHolder) {
    const DeleteCase& c = GetParam();
    macroedit::MacroList list;
    macroedit::MacroEditor ed(list);
    ed.Open(*Image(6), c.selected, true);
    tagTEVRA24G_DATA_ applied = c.applied, working = c.working, other = c.otherModel;
    // The applied record, the working copy and another model's record are all checked and
    // renumbered together.
    EXPECT_EQ(ed.DeleteMacro({&applied, &working, &other}), c.notice);
    EXPECT_EQ(Names(ed), c.names);
    EXPECT_EQ(Plays(applied), c.applied2);
    EXPECT_EQ(Plays(working), c.working2);
    EXPECT_EQ(Plays(other), c.other2);
    EXPECT_EQ(ed.SelectedMacro(), c.selectedAfter);
    // The macro index follows the selection, except when nothing was selected, in which case it
    // keeps its value.
    EXPECT_EQ(ed.MacroIndex(), c.selected < 0 ? c.selected : c.selectedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeleteTable,
    ::testing::Values(
        DeleteCase{"RenumbersAboveKeepsBelow", 2, Holder({3, 5, 1}), Holder({4}), Holder({}, {5, 0}),
                   macroedit::Notice::None, "M0,M1,M3,M4,M5", {2, 4, 1}, {3}, {100, 104}, 2},
        DeleteCase{"AppliedUsesIt", 2, Holder({2}), Holder({}), Holder({}), macroedit::Notice::MacroInUse,
                   "M0,M1,M2,M3,M4,M5", {2}, {}, {}, 2},
        DeleteCase{"WorkingCopyUsesIt", 2, Holder({}), Holder({2, 4}), Holder({}), macroedit::Notice::MacroInUse,
                   "M0,M1,M2,M3,M4,M5", {}, {2, 4}, {}, 2},
        // A key entry beyond the model's key count still holds its number.
        DeleteCase{"AnotherModelsKeyUsesIt", 2, Holder({3}), Holder({}), Holder({}, {2}),
                   macroedit::Notice::MacroInUse, "M0,M1,M2,M3,M4,M5", {3}, {}, {102}, 2},
        // Function 19 with the same byte is no macro.
        DeleteCase{"OtherFunctionsDoNotCount", 2, Holder({-2}), Holder({}), Holder({}), macroedit::Notice::None,
                   "M0,M1,M3,M4,M5", {}, {}, {}, 2},
        DeleteCase{"TheLastRowSelectsTheNewLast", 5, Holder({}), Holder({}), Holder({}), macroedit::Notice::None,
                   "M0,M1,M2,M3,M4", {}, {}, {}, 4},
        DeleteCase{"NothingSelectedChangesNothing", -1, Holder({3}), Holder({}), Holder({}), macroedit::Notice::None,
                   "M0,M1,M2,M3,M4,M5", {3}, {}, {}, -1}),
    [](const ::testing::TestParamInfo<DeleteCase>& i) { return std::string(i.param.name); });

TEST_F(Editor, DeletingTheOnlyMacroLeavesAnEmptyEditor) {
    tagMACROSETTING* image = Image(1);
    image->Macros[0].Loop = 1;
    image->Macros[0].RepeatCount = 3;
    ed.Open(*image, 0, true);
    EXPECT_TRUE(ed.LoopChecked());
    tagTEVRA24G_DATA_ none = Holder({});
    EXPECT_EQ(ed.DeleteMacro({&none}), macroedit::Notice::None);
    EXPECT_EQ(ed.MacroCount(), 0);
    EXPECT_EQ(ed.SelectedMacro(), -1);
    EXPECT_EQ(ed.MacroIndex(), -1);
    EXPECT_TRUE(ed.Rows().empty());
    // With no macro left, every switch reads off and the repeat field shows its default "1".
    EXPECT_FALSE(ed.LoopChecked());
    EXPECT_FALSE(ed.RecordDelayChecked());
    EXPECT_FALSE(ed.RepeatEnabled());
    EXPECT_EQ(N(ed.RepeatText()), "1");
}

TEST_F(Editor, RenameToEmptyTakesTheDefaultAndKeepsTheSelection) {
    ed.Open(*Image(3), 1, true);
    ed.RenameMacro(1, L"", L"New macro");
    EXPECT_EQ(Names(ed), "M0,New macro,M2");
    EXPECT_EQ(ed.SelectedMacro(), 1);
    EXPECT_EQ(ed.MacroIndex(), 1);
    ed.RenameMacro(2, L"Mail", L"New macro");
    EXPECT_EQ(Names(ed), "M0,New macro,Mail");
    EXPECT_EQ(ed.SelectedMacro(), 2);
    // Renaming row 2 moves the selection to it, but the macro index stays at 1.
    EXPECT_EQ(ed.MacroIndex(), 1);  // renaming does not choose a macro
}

TEST_F(Editor, ModifyChangesThePauseOfItsOwnStep) {
    tagMACROSETTING* image = Image(0);
    image->Macros[0] = Macro(L"m", {Ev('A', false, 10), Ev(0xFF, false, 20), Ev('B', false, 30), Ev('B', true)});
    image->MacroCount = 1;
    ed.Open(*image, 0, true);
    // Step 1 has no name, so it has no rows. Row 3 is therefore the pause of step 2, not of step
    // 1.
    ASSERT_EQ(RowsText(ed.Rows()), "A/3@0|10 ms/4@0|B/3@2|30 ms/4@2|B/2@3");
    struct Case {
        const wchar_t* field;
        int row;
        uint32_t delays[4];
    };
    const Case cases[] = {
        {L"250", 2, {10, 20, 30, 0}},    // a key row: nothing
        {L"250", 3, {10, 20, 250, 0}},   // the step after the nameless one
        {L"0", 1, {1, 20, 250, 0}},      // at least 1 ms
        {L"", 3, {1, 20, 1, 0}},
        {L"9999999", 1, {999999, 20, 1, 0}},
        {L"5", -1, {999999, 20, 1, 0}},  // no row selected
        {L"5", 9, {999999, 20, 1, 0}},
    };
    for (const Case& c : cases) {
        ed.SetDelayText(c.field);
        ed.ModifyDelay(c.row);
        const tagMACROINFO* m = ed.GetMacroAt(0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(m->Events[i].DelayMs, c.delays[i]) << Narrow(c.field) << " row " << c.row;
        // After a real change, the selection stays on the modified pause row.
        if (c.row == 1 || c.row == 3) {
            EXPECT_EQ(ed.SelectedRow(), c.row);
        }
    }
}

TEST_F(Editor, SavingWritesAtMostNinetyNineMacrosInListOrder) {
    ed.Open(*Image(99), -1, true);
    ed.SelectMacro(0);
    tagTEVRA24G_DATA_ none = Holder({});
    ed.DeleteMacro({&none});
    ed.AddMacro(L"Last");
    tagMACROSETTING* out = new tagMACROSETTING;
    // The 0xAB fill shows whether Save writes every byte of the unused slots.
    memset(out, 0xAB, sizeof(*out));
    ed.Save(*out);
    EXPECT_EQ(out->MacroCount, 99u);
    // Deleting M0 and adding Last keeps 99 macros, with M1 first and Last in slot 98.
    EXPECT_EQ(N(macroedit::MacroName(out->Macros[0])), "M1");
    EXPECT_EQ(N(macroedit::MacroName(out->Macros[98])), "Last");
    const uint8_t* slot99 = reinterpret_cast<const uint8_t*>(&out->Macros[99]);
    // Slot 99 must come back as all zero bytes.
    EXPECT_EQ(std::count(slot99, slot99 + sizeof(tagMACROINFO), 0), long(sizeof(tagMACROINFO)));
    delete out;
}

// ---------------------------------------------------------------------------
// The recorder.

enum class R { Start, Stop, Key, Toggle, FocusIn, FocusOut, Mouse, Select };
// The vk field also carries the picture's button number for Mouse and the macro number for Select.
struct RecStep {
    R what;
    BYTE vk = 0;
    bool up = false;
    DWORD at = 0;  // tick of a key
};
RecStep K(BYTE vk, bool up, DWORD at = 0) { return {R::Key, vk, up, at}; }
RecStep M(int button, bool up) { return {R::Mouse, static_cast<BYTE>(button), up, 0}; }

struct RecCase {
    const char* name;
    std::vector<RecStep> steps;
    const char* rows;  // the rows afterwards
    bool recordingAfter;
};

class RecorderTable : public ::testing::TestWithParam<RecCase> {};

TEST_P(RecorderTable, RecordsWhatThePartsSay) {
    const RecCase& c = GetParam();
    macroedit::MacroList list;
    macroedit::MacroEditor ed(list);
    tagMACROSETTING* image = Image(2);
    // Macro 0 is selected with the hook switch on, so recording can start.
    ed.Open(*image, 0, true);
    for (const RecStep& s : c.steps) {
        switch (s.what) {
        case R::Start: ed.ToggleRecording(); break;
        case R::Stop: ed.StopRecording(); break;
        case R::Key: ed.HookKey(s.vk, s.up ? LLKHF_UP : 0, s.at); break;
        case R::Toggle: ed.ToggleRecordDelay(); break;
        case R::FocusIn: ed.EditFocus(true); break;
        case R::FocusOut: ed.EditFocus(false); break;
        // For Select, the vk byte is used as the macro number.
        case R::Select: ed.SelectMacro(s.vk); break;
        case R::Mouse: {
            WPARAM code;
            LPARAM flags;
            // The dialog posts what the pictures give, and the hook path
            // records it like a key.
            if (ed.MousePicture(s.vk, s.up ? WM_LBUTTONUP : WM_LBUTTONDOWN, &code, &flags))
                ed.HookKey(code, flags, 0);
            break;
        }
        }
    }
    EXPECT_EQ(RowsText(ed.Rows()), c.rows);
    EXPECT_EQ(ed.Recording(), c.recordingAfter);
    // The rows are always those of the macro's steps.
    if (ed.SelectedMacro() >= 0) {
        EXPECT_EQ(RowsText(macroedit::BuildStepRows(*ed.GetMacroAt(ed.SelectedMacro()))), c.rows);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecorderTable,
    ::testing::Values(
        RecCase{"TypingAWithoutDelays", {{R::Start}, K('A', false, 100), K('A', true, 220)}, "A/3@0|A/2@1", true},
        RecCase{"TypingAWithDelays",
                {{R::Start}, {R::Toggle}, K('A', false, 1000), K('A', true, 1120)}, "A/3@0|120 ms/4@0|A/2@1", true},
        RecCase{"AutoRepeatDropped",
                {{R::Start}, K('A', false, 1), K('A', false, 2), K('A', false, 3), K('A', true, 4)}, "A/3@0|A/2@1",
                true},
        RecCase{"TwoClicksOnTheLeftPicture", {{R::Start}, M(0, false), M(0, true), M(0, false), M(0, true)},
                "LButton/3@0|LButton/2@1|LButton/3@2|LButton/2@3", true},
        RecCase{"RightAndMiddlePictures", {{R::Start}, M(1, false), M(1, true), M(2, false)},
                "RButton/3@0|RButton/2@1|MButton/3@2", true},
        RecCase{"PicturesOutsideARecordingRecordNothing", {M(0, false), M(0, true)}, "A/3@0|A/2@1", false},
        // The switch in the middle: no pause before the next step, pauses
        // from there on.
        RecCase{"DelaySwitchedOnMidway",
                {{R::Start}, K('A', false, 100), K('A', true, 200), {R::Toggle}, K('B', false, 300),
                 K('B', true, 450)},
                "A/3@0|A/2@1|B/3@2|150 ms/4@2|B/2@3", true},
        // A pause longer than the delay field takes is stored as its longest.
        RecCase{"PauseBeyondTheFieldIsItsLongest",
                {{R::Start}, {R::Toggle}, K('A', false, 1000), K('A', true, 1000 + 2000000)},
                "A/3@0|999999 ms/4@0|A/2@1", true},
        RecCase{"SameTickNoPause", {{R::Start}, {R::Toggle}, K('A', false, 500), K('A', true, 500)}, "A/3@0|A/2@1",
                true},
        // Nothing reaches the macro after stop, whatever is still queued.
        RecCase{"DroppedAfterStop", {{R::Start}, K('A', false, 1), {R::Stop}, K('B', false, 2), K('B', true, 3)},
                "A/3@0", false},
        RecCase{"EscapeStopsAndIsNotRecorded",
                {{R::Start}, K('A', false, 1), K(VK_ESCAPE, false, 2), K(VK_ESCAPE, true, 3), K('C', false, 4)},
                "A/3@0", false},
        RecCase{"TheRecordButtonAgainStops", {{R::Start}, K('A', false, 1), {R::Start}, K('B', false, 2)}, "A/3@0",
                false},
        // A new recording forgets the last key of the one before: the same
        // press again is a step, not an auto-repeat.
        RecCase{"StartResetsTheRecordersMemory", {{R::Start}, K('A', false, 1), {R::Stop}, {R::Start}, K('A', false, 9)},
                "A/3@0", true},
        RecCase{"SelectingAnotherMacroStops", {{R::Start}, K('A', false, 1), {R::Select, 1}, K('B', false, 2)},
                "A/3@0|A/2@1", false},
        RecCase{"StopClearsTheDelaySwitch", {{R::Start}, {R::Toggle}, {R::Stop}, {R::Start}, K('A', false, 10),
                                             K('A', true, 90)},
                "A/3@0|A/2@1", true}),
    [](const ::testing::TestParamInfo<RecCase>& i) { return std::string(i.param.name); });

TEST_F(Editor, StartingClearsTheMacroButKeepsItsName) {
    tagMACROSETTING* image = Image(1);
    image->Macros[0].Loop = 1;
    image->Macros[0].RepeatCount = 4;
    image->Macros[0].RecordDelay = 1;
    // Even the Reserved byte must be cleared by starting.
    image->Macros[0].Reserved = 9;
    ed.Open(*image, 0, true);
    ed.StartRecording();
    ed.StopRecording();
    const tagMACROINFO* m = ed.GetMacroAt(0);
    EXPECT_EQ(m->EventCount, 0);
    EXPECT_EQ(m->Loop, 0u);
    EXPECT_EQ(m->RepeatCount, 0);
    EXPECT_EQ(m->RecordDelay, 0u);
    EXPECT_EQ(m->Reserved, 0u);
    EXPECT_EQ(N(macroedit::MacroName(*m)), "M0");
    EXPECT_FALSE(ed.RecordDelayChecked());
}

TEST_F(Editor, RecordingNeedsASelectionAndTheHookSwitch) {
    // With no macro selected, StartRecording does nothing.
    ed.Open(*Image(2), -1, true);
    ed.StartRecording();
    EXPECT_FALSE(ed.Recording());
    macroedit::MacroList list2;
    macroedit::MacroEditor noHook(list2);
    noHook.Open(*Image(2), 0, false);
    noHook.StartRecording();
    EXPECT_FALSE(noHook.Recording());
    // With the hook switch off, starting is refused before the macro is cleared.
    EXPECT_EQ(noHook.GetMacroAt(0)->EventCount, 2);  // not cleared
    WPARAM code;
    LPARAM flags;
    EXPECT_FALSE(noHook.MousePicture(0, WM_LBUTTONDOWN, &code, &flags));
}

TEST_F(Editor, PostingIsOffWhileAFieldHasTheFocus) {
    ed.Open(*Image(2), 0, true);
    // Posting holds only while recording and no edit field has the focus.
    EXPECT_FALSE(ed.Posting());
    ed.StartRecording();
    EXPECT_TRUE(ed.Posting());
    ed.EditFocus(true);
    EXPECT_FALSE(ed.Posting());
    EXPECT_TRUE(ed.Recording());
    ed.EditFocus(false);
    EXPECT_TRUE(ed.Posting());
    ed.StopRecording();
    EXPECT_FALSE(ed.Posting());
    // Losing a focus that was never gained must not turn posting back on after a stop.
    ed.EditFocus(false);
    EXPECT_FALSE(ed.Posting());
}

TEST_F(Editor, TheRecorderStopsAtOneHundredNinetyNineSteps) {
    ed.Open(*Image(1), 0, true);
    ed.StartRecording();
    // Keys alternate between press and release and cycle through twenty letters, so no event
    // repeats the last one and none is dropped as auto-repeat.
    for (int i = 0; i < 250; ++i) ed.HookKey('A' + (i % 20), (i & 1) ? LLKHF_UP : 0, static_cast<DWORD>(i + 1));
    EXPECT_EQ(ed.GetMacroAt(0)->EventCount, MAX_RECORDED_EVENTS);
    EXPECT_EQ(ed.Rows().size(), size_t(MAX_RECORDED_EVENTS));
    // Reaching the limit drops further steps, but the recording stays on.
    EXPECT_TRUE(ed.Recording());
}

TEST_F(Editor, RecordedStepsCarryTheSwitchesAndTheRepeatField) {
    ed.Open(*Image(1), 0, true);
    // The switch and repeat field set before starting are written into the cleared macro with the
    // first recorded step.
    ed.ToggleLoop();
    ed.SetRepeatText(L"7");
    ed.StartRecording();
    ed.ToggleRecordDelay();
    ed.HookKey('Q', 0, 40);
    const tagMACROINFO* m = ed.GetMacroAt(0);
    EXPECT_EQ(m->Loop, 1u);
    EXPECT_EQ(m->RepeatCount, 7);
    EXPECT_EQ(m->RecordDelay, 1u);
    EXPECT_EQ(m->Events[0].Key, 'Q');
    EXPECT_EQ(m->Events[0].Released, 0);
}

}  // namespace
