// CDlgMacro run modally, found by its window text and driven by a timer
// with real clicks and keys: macros added, renamed in place and deleted,
// the refusal for a macro a button plays, the renumbering of every holder
// of macro numbers written with the library at OK and not at all after
// Cancel; pauses changed through the delay field; recordings of keys and
// mouse pictures with delays, stopped by the record button, by Escape, by
// closing the dialog and by Alt+F4, with nothing appended after the stop.
// Screenshots: macro_dialog, macro_recording.
#include <dialogs/DlgMacro.h>

#include <settings/regstore.h>
#include <settings/stores.h>

#include "choice_fixture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

namespace {

using choicetest::Script;

// Reads a value under HKEY_CURRENT_USER in two steps: one query for the size, then one read into a
// buffer of that size. It returns an empty vector when the key or the value is missing.
std::vector<uint8_t> RegBytes(const std::wstring& path, const wchar_t* value) {
    std::vector<uint8_t> bytes;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return bytes;
    DWORD size = 0, type = 0;
    if (RegQueryValueExW(key, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        bytes.resize(size);
        RegQueryValueExW(key, value, nullptr, &type, bytes.data(), &size);
    }
    RegCloseKey(key);
    return bytes;
}

// Returns a zeroed macro with the given name and one event per step, with EventCount counting
// them.
tagMACROINFO MakeMacro(const wchar_t* name, std::vector<tagMACROEVENT> steps) {
    tagMACROINFO m;
    ZeroRecord(m);
    macroedit::SetMacroName(m, name);
    for (const tagMACROEVENT& e : steps) m.Events[m.EventCount++] = e;
    return m;
}

// One key event. A nonzero DelayMs shows in the event list as a pause row after the key, as M0
// reads "A,50 ms,A".
tagMACROEVENT Step(BYTE key, bool up, uint32_t delay = 0) {
    tagMACROEVENT e = {};
    e.Key = key;
    e.Released = up ? 1 : 0;
    e.DelayMs = delay;
    return e;
}

// The fixture redirects the settings to a sandbox registry key and sets up two models whose
// buttons hold macro numbers. It writes a six-macro library and both button records, then
// snapshots the stored bytes and the in-memory records, so each test can tell what OK or Cancel
// changed.
class MacroWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { choicetest::LoadSampleTexts(); }
    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        ASSERT_TRUE(gdiplus.IsStarted());
        choicetest::MoveTo({5, 5});
        // Every stored value goes under the sandbox key, never under the user's real settings.
        base_ = reg_.path() + L"\\VO24D";
        SetSettingsRegistryBase(HKEY_CURRENT_USER, base_.c_str());
        // Clears the globals left by an earlier test before they are filled again.
        ResetStores();
        // Two models: A (current, a mouse) and B (a keyboard).
        tagTEVRA24G_UI_INFORMATION a = Layout(0x1001, DEVICE_TYPE_MOUSE, L"Model A", 5, 0);
        // Model B has no mouse buttons and three keys, so its holders are Keys entries.
        tagTEVRA24G_UI_INFORMATION b = Layout(0x2002, DEVICE_TYPE_KEYBOARD, L"Model B", 0, 3);
        g_DeviceUiArray.Add(a);
        g_DeviceUiArray.Add(b);
        tagTEVRA24G_DATA_ ra, rb;
        ZeroRecord(ra);
        ZeroRecord(rb);
        // Defaults come from each layout first; Play then turns chosen buttons into macro holders.
        BuildDefaultsFromLayout(a, &ra);
        BuildDefaultsFromLayout(b, &rb);
        // The holders are macro 3 (A's applied MouseButtons[1]), macros 5 and 1 (B's Keys[0] and
        // Keys[2]), and macro 4 (MouseButtons[2] of the edited record only). The tests check their
        // renumbering against these values.
        Play(ra.MouseButtons[1], 3);  // applied and stored: macro 3
        Play(rb.Keys[0], 5);          // the other model: macros 5 and 1
        Play(rb.Keys[2], 1);
        g_DeviceDataArray.Add(ra);
        g_DeviceDataArray.Add(rb);
        g_CurUiInfo = a;
        g_CurDeviceData = ra;
        g_EditDeviceData = ra;
        Play(g_EditDeviceData.MouseButtons[2], 4);  // chosen on the page, not applied yet
        ASSERT_TRUE(WriteButtonSetting(L"Model A", ra));
        ASSERT_TRUE(WriteButtonSetting(L"Model B", rb));
        ZeroRecord(g_MacroData);
        // M0 is a press with a 50 ms pause, then a release. M1 to M5 are a plain press and release
        // of 'B'.
        g_MacroData.Macros[0] = MakeMacro(L"M0", {Step('A', false, 50), Step('A', true)});
        for (int i = 1; i < 6; ++i) {
            std::wstring name = L"M" + std::to_wstring(i);
            g_MacroData.Macros[i] = MakeMacro(name.c_str(), {Step('B', false), Step('B', true)});
        }
        g_MacroData.MacroCount = 6;
        // The library is written before the snapshot, so storedMacros_ is the state a Cancel must
        // leave.
        ASSERT_TRUE(WriteMacroSetting(g_MacroData));
        storedMacros_ = Stored(L"24GMacro", L"MacroSetting");
        storedA_ = Stored(L"Model A", L"ButtonSetting");
        storedB_ = Stored(L"Model B", L"ButtonSetting");
        // The stored size must be exactly sizeof(tagMACROSETTING), the same check StoredLibrary
        // makes before copying.
        ASSERT_EQ(storedMacros_.size(), sizeof(tagMACROSETTING));
        // Copies of the applied and edited records, compared after Cancel.
        applied_ = g_CurDeviceData;
        working_ = g_EditDeviceData;
    }
    // Empties the globals and the macro list, then calls SetSettingsRegistryBase with nulls, in
    // place of the sandbox key SetUp passed.
    void TearDown() override {
        ResetStores();
        g_MacroList.RemoveAll();
        SetSettingsRegistryBase(nullptr, nullptr);
    }
    static void ResetStores() {
        g_DeviceUiArray.RemoveAll();
        g_DeviceDataArray.RemoveAll();
        ZeroRecord(g_CurUiInfo);
        ZeroRecord(g_CurDeviceData);
        ZeroRecord(g_EditDeviceData);
        ZeroRecord(g_MacroData);
    }
    // Mouse buttons get types from 1 and keys from 110. The name is copied with its terminator
    // (wcslen + 1) and bounded to UI_TEXT_CHARS.
    static tagTEVRA24G_UI_INFORMATION Layout(uint32_t id, uint32_t type, const wchar_t* name, int mouse, int keys) {
        tagTEVRA24G_UI_INFORMATION l;
        ZeroRecord(l);
        l.DeviceId = id;
        l.DeviceType = type;
        CopyBoundedText(l.Name, UI_TEXT_CHARS, name, wcslen(name) + 1);
        for (int i = 0; i < mouse; ++i) l.MouseButtons[l.MouseButtonCount++].ButtonType = static_cast<uint8_t>(1 + i);
        for (int i = 0; i < keys; ++i) l.Keys[l.KeyCount++].ButtonType = static_cast<uint8_t>(110 + i);
        return l;
    }
    // Makes b a holder of macro number `macro`: function 20, as these tests use it, together with
    // the macro index.
    static void Play(tagBUTTONSETTING& b, int macro) {
        b.Function = 20;
        b.MacroIndex = static_cast<uint8_t>(macro);
    }
    std::vector<uint8_t> Stored(const wchar_t* key, const wchar_t* value) const {
        return RegBytes(base_ + L"\\" + key, value);
    }
    // Returns a zeroed library when the stored value is missing or has another size, so a missing
    // value reads as MacroCount 0.
    tagMACROSETTING StoredLibrary() const {
        tagMACROSETTING lib;
        ZeroRecord(lib);
        std::vector<uint8_t> b = Stored(L"24GMacro", L"MacroSetting");
        if (b.size() == sizeof(lib)) memcpy(&lib, b.data(), sizeof(lib));
        return lib;
    }
    tagTEVRA24G_DATA_ StoredRecord(const wchar_t* model) const {
        tagTEVRA24G_DATA_ r;
        ZeroRecord(r);
        std::vector<uint8_t> b = Stored(model, L"ButtonSetting");
        if (b.size() == sizeof(r)) memcpy(&r, b.data(), sizeof(r));
        return r;
    }
    // True only when all three stored values are byte for byte the snapshots taken in SetUp.
    bool StoredUnchanged() const {
        return Stored(L"24GMacro", L"MacroSetting") == storedMacros_ && Stored(L"Model A", L"ButtonSetting") == storedA_ &&
               Stored(L"Model B", L"ButtonSetting") == storedB_;
    }

    CGdiplusSession gdiplus;
    qxtest::RegSandbox reg_;
    std::wstring base_;
    std::vector<uint8_t> storedMacros_, storedA_, storedB_;
    tagTEVRA24G_DATA_ applied_, working_;
    choicetest::Boxes boxes_;
};

std::vector<std::wstring> Rows(const CListBox& list) {
    std::vector<std::wstring> rows;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString t;
        list.GetText(i, t);
        rows.push_back(t.GetString());
    }
    return rows;
}

std::wstring Joined(const CListBox& list) {
    std::wstring s;
    for (const std::wstring& r : Rows(list)) s += (s.empty() ? L"" : L",") + r;
    return s;
}

// The centre of the row's rectangle, converted from list-client coordinates to screen coordinates
// for a real click.
POINT RowPoint(const CListBox& list, int row) {
    RECT r = {};
    list.GetItemRect(row, &r);
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list.m_hWnd, &p);
    return p;
}

void ClickRow(const CListBox& list, int row) { choicetest::ClickAt(RowPoint(list, row)); }

// Two press-release pairs at one spot with no wait between them, so the system sees a double
// click.
void DoubleClickRow(const CListBox& list, int row) {
    choicetest::MoveTo(RowPoint(list, row));
    for (int i = 0; i < 2; ++i) {
        choicetest::SendMouse(MOUSEEVENTF_LEFTDOWN);
        choicetest::SendMouse(MOUSEEVENTF_LEFTUP);
    }
}

// Narrows the text so gtest failures print it readably.
std::string Text(const std::wstring& s) { return qxtest::Narrow(s); }

TEST_F(MacroWindow, AddRenameDeleteAndOkWriteTheLibraryWithEveryRenumberedHolder) {
    // Opened on macro 1, so row 1 (M1) starts selected and its steps "B,B" are listed.
    CDlgMacro dlg(1);
    dlg.m_listEvents.m_strFolder = CString(QX_STAGE_DIR_WLIT) + L"\\";
    Script script;
    script.Do([&](HWND h) {
              RECT r;
              GetWindowRect(h, &r);
              EXPECT_EQ(r.right - r.left, macrodlg::kWidth);
              EXPECT_EQ(r.bottom - r.top, macrodlg::kHeight);
              EXPECT_EQ(Text(Joined(dlg.m_listMacros)), "M0,M1,M2,M3,M4,M5");
              EXPECT_EQ(dlg.m_listMacros.GetCurSel(), 1);
              EXPECT_EQ(Text(Joined(dlg.m_listEvents)), "B,B");
              choicetest::Click(dlg.m_btnNew.m_hWnd);
          })
        .Until([&](HWND) { return dlg.m_listMacros.GetCount() == 7; }, "a new macro")
        .Do([&](HWND) {
            // The new macro is appended as number 6 and selected, and m_nMacroIndex follows the
            // selection.
            EXPECT_EQ(dlg.m_listMacros.GetCurSel(), 6);
            EXPECT_EQ(dlg.m_nMacroIndex, 6);
            DoubleClickRow(dlg.m_listMacros, 6);
        })
        .Until([&](HWND) { return dlg.m_listMacros.IsEditing(); }, "the rename field")
        .Do([&](HWND) {
            choicetest::TypeText("mail");
            choicetest::Tap(VK_SPACE);  // never typed into a name
            choicetest::Tap(VK_RETURN);
        })
        .Until([&](HWND) { return !dlg.m_listMacros.IsEditing() && Rows(dlg.m_listMacros)[6] == L"mail"; },
               "the rename committed")
        .Do([&](HWND) {
            // The rename reaches the editor's macro record, not only the list row.
            EXPECT_EQ(Text(macroedit::MacroName(*dlg.m_editor.GetMacroAt(6)).GetString()), "mail");
            ClickRow(dlg.m_listMacros, 2);
        })
        .Until([&](HWND) { return dlg.m_editor.SelectedMacro() == 2; }, "M2 selected")
        .Do([&](HWND) { choicetest::Click(dlg.m_btnDelete.m_hWnd); })
        .Until([&](HWND) { return dlg.m_listMacros.GetCount() == 6; }, "M2 deleted")
        .Do([&](HWND) {
            EXPECT_EQ(Text(Joined(dlg.m_listMacros)), "M0,M1,M3,M4,M5,mail");
            // After M2 is deleted, the selection stays on row 2, which is now M3.
            EXPECT_EQ(dlg.m_listMacros.GetCurSel(), 2);
            // The first delete shows no box because no record holds macro 2 (M2).
            EXPECT_TRUE(boxes_.Shown().empty());
            // M3 is now number 2, which the applied record plays: refused.
            choicetest::Click(dlg.m_btnDelete.m_hWnd);
        })
        .Until([&](HWND) { return !boxes_.Shown().empty(); }, "the refusal")
        .Wait(100)
        .Do([&](HWND h) {
            // The refusal uses the language text "tc_macro_msg3", and the list is left as it was.
            EXPECT_EQ(boxes_.Shown()[0].text, std::wstring(g_LanguageTexts[L"tc_macro_msg3"].GetString()));
            EXPECT_EQ(Text(Joined(dlg.m_listMacros)), "M0,M1,M3,M4,M5,mail");
            // Nothing is stored before OK, and the stores are untouched.
            EXPECT_TRUE(StoredUnchanged());
            // Before OK, even the applied record in memory is untouched.
            EXPECT_EQ(memcmp(&g_CurDeviceData, &applied_, sizeof(applied_)), 0);
            EXPECT_TRUE(choicetest::Screenshot(h, L"macro_dialog"));
            choicetest::Click(dlg.m_btnOK.m_hWnd);
        });
    EXPECT_EQ(script.Run(dlg, L"CDlgMacro"), IDOK);
    // At OK, m_nMacroIndex is the selected row, which is 2.
    EXPECT_EQ(dlg.m_nMacroIndex, 2);

    tagMACROSETTING lib = StoredLibrary();
    ASSERT_EQ(lib.MacroCount, 6u);
    const char* names[] = {"M0", "M1", "M3", "M4", "M5", "mail"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Text(macroedit::MacroName(lib.Macros[i]).GetString()), names[i]);
    // The library in memory is the same as the stored one.
    EXPECT_EQ(memcmp(&lib, &g_MacroData, sizeof(lib)), 0);
    // Every holder moved down past the deleted macro 2; numbers below stay.
    tagTEVRA24G_DATA_ a = StoredRecord(L"Model A"), b = StoredRecord(L"Model B");
    // Holders above the deleted number drop by one (3→2, 5→4, and 4→3 in the edited record), while
    // macro 1 stays. This holds in the stored records, the device array and both current records.
    EXPECT_EQ(a.MouseButtons[1].MacroIndex, 2);
    EXPECT_EQ(b.Keys[0].MacroIndex, 4);
    EXPECT_EQ(b.Keys[2].MacroIndex, 1);
    EXPECT_EQ(g_CurDeviceData.MouseButtons[1].MacroIndex, 2);
    EXPECT_EQ(g_EditDeviceData.MouseButtons[1].MacroIndex, 2);
    EXPECT_EQ(g_EditDeviceData.MouseButtons[2].MacroIndex, 3);
    EXPECT_EQ(g_DeviceDataArray[0].MouseButtons[1].MacroIndex, 2);
    EXPECT_EQ(g_DeviceDataArray[1].Keys[0].MacroIndex, 4);
    EXPECT_EQ(g_DeviceDataArray[1].Keys[2].MacroIndex, 1);
    // Apart from the numbers the records are byte for byte as they were.
    tagTEVRA24G_DATA_ wantA;
    // The expected record is the SetUp snapshot with only the one macro number changed.
    memcpy(&wantA, storedA_.data(), sizeof(wantA));
    wantA.MouseButtons[1].MacroIndex = 2;
    EXPECT_EQ(memcmp(&a, &wantA, sizeof(a)), 0);
}

TEST_F(MacroWindow, CancelAfterAddingAndDeletingLeavesEverythingAsItWas) {
    // Held by a pointer so that a second dialog can be made after the first one closes.
    std::unique_ptr<CDlgMacro> dlg(new CDlgMacro(0));
    Script script;
    script.Do([&](HWND) { choicetest::Click(dlg->m_btnNew.m_hWnd); })
        .Until([&](HWND) { return dlg->m_listMacros.GetCount() == 7; }, "first new")
        .Do([&](HWND) { choicetest::Click(dlg->m_btnNew.m_hWnd); })
        .Until([&](HWND) { return dlg->m_listMacros.GetCount() == 8; }, "second new")
        .Do([&](HWND) { choicetest::Click(dlg->m_btnNew.m_hWnd); })
        .Until([&](HWND) { return dlg->m_listMacros.GetCount() == 9; }, "third new")
        .Do([&](HWND) { ClickRow(dlg->m_listMacros, 2); })
        .Until([&](HWND) { return dlg->m_editor.SelectedMacro() == 2; }, "M2 selected")
        .Do([&](HWND) { choicetest::Click(dlg->m_btnDelete.m_hWnd); })
        .Until([&](HWND) { return dlg->m_listMacros.GetCount() == 8; }, "M2 deleted")
        .Do([&](HWND) { choicetest::Click(dlg->m_btnCancel.m_hWnd); });
    EXPECT_EQ(script.Run(*dlg, L"CDlgMacro"), IDCANCEL);
    // After three additions and a deletion, Cancel stores nothing and leaves every record in
    // memory as it was. B's holder still reads 5.
    EXPECT_TRUE(StoredUnchanged());
    EXPECT_EQ(memcmp(&g_CurDeviceData, &applied_, sizeof(applied_)), 0);
    EXPECT_EQ(memcmp(&g_EditDeviceData, &working_, sizeof(working_)), 0);
    EXPECT_EQ(g_DeviceDataArray[1].Keys[0].MacroIndex, 5);
    // The library in memory is compared as raw bytes with the stored snapshot, whose size SetUp
    // checked.
    std::vector<uint8_t> now(reinterpret_cast<uint8_t*>(&g_MacroData),
                             reinterpret_cast<uint8_t*>(&g_MacroData) + sizeof(g_MacroData));
    EXPECT_EQ(now, storedMacros_);

    // The next opening shows the stored library again.
    dlg.reset(new CDlgMacro(7));
    Script again;
    // A new dialog loads the stored library again, not what the cancelled one held.
    again.Do([&](HWND h) {
        EXPECT_EQ(Text(Joined(dlg->m_listMacros)), "M0,M1,M2,M3,M4,M5");
        EXPECT_EQ(dlg->m_listMacros.GetCurSel(), -1);  // 7 has no row
        PostMessageW(h, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(again.Run(*dlg, L"CDlgMacro"), IDCANCEL);
    // Closing keeps the index the dialog was given, even one with no row.
    EXPECT_EQ(dlg->m_nMacroIndex, 7);
    EXPECT_TRUE(StoredUnchanged());
}

// Changes M0's 50 ms pause through the delay field and Modify. Typed "0" and a pasted "abc" both
// become "1 ms". The field keeps only six digits, so larger input ends as "999999 ms". The last
// entry leaves 999999 ms in the stored library.
TEST_F(MacroWindow, PausesChangeThroughTheDelayField) {
    CDlgMacro dlg(0);
    Script script;
    struct Entry {
        const char* typed;        // real keys into the empty field
        const wchar_t* pasted;    // or the text as a paste puts it
        const char* row;
    };
    const Entry entries[] = {
        {"0", nullptr, "1 ms"},
        {"250", nullptr, "250 ms"},
        {"9999999", nullptr, "999999 ms"},  // the field takes six digits
        {nullptr, L"abc", "1 ms"},
        {nullptr, L"99999999999", "999999 ms"},
        {"999999", nullptr, "999999 ms"},
    };
    // With a key row selected, Modify leaves the list "A,50 ms,A" as it was.
    script.Do([&](HWND) {
              EXPECT_EQ(Text(Joined(dlg.m_listEvents)), "A,50 ms,A");
              // A key row selected: Modify changes nothing.
              ClickRow(dlg.m_listEvents, 0);
          })
        .Until([&](HWND) { return dlg.m_editor.SelectedRow() == 0; }, "a key row selected")
        .Do([&](HWND) { choicetest::Click(dlg.m_btnModify.m_hWnd); })
        .Wait(150)
        .Do([&](HWND) {
            EXPECT_EQ(Text(Joined(dlg.m_listEvents)), "A,50 ms,A");
            ClickRow(dlg.m_listEvents, 1);
        })
        .Until([&](HWND) { return dlg.m_editor.SelectedRow() == 1; }, "the pause row selected");
    for (const Entry& e : entries) {
        script.Do([&, e](HWND) {
                  // The field is emptied, or set to the pasted text, before any typing, so typed
                  // digits never append to an earlier value.
                  dlg.m_editDelay.SetWindowText(e.pasted ? e.pasted : L"");
                  if (e.typed) {
                      choicetest::Click(dlg.m_editDelay.m_hWnd);
                      choicetest::TypeText(e.typed);
                  }
              })
            .Wait(150)
            .Do([&](HWND) {
                if (e.typed) {
                    CString field;
                    dlg.m_editDelay.GetWindowText(field);
                    // Typed text past six digits is dropped in the field itself: "9999999" reads
                    // "999999".
                    EXPECT_EQ(Text(field.GetString()), std::string(e.typed).substr(0, 6));
                }
                ClickRow(dlg.m_listEvents, 1);
            })
            .Until([&](HWND) { return dlg.m_editor.SelectedRow() == 1; }, "the pause row again")
            .Do([&](HWND) { choicetest::Click(dlg.m_btnModify.m_hWnd); })
            .Until([&, e](HWND) { return Rows(dlg.m_listEvents).size() == 3 && Text(Rows(dlg.m_listEvents)[1]) == e.row; },
                   e.row)
            .Do([&](HWND) { EXPECT_EQ(dlg.m_listEvents.GetCurSel(), 1); });
    }
    script.Do([&](HWND) { choicetest::Click(dlg.m_btnOK.m_hWnd); });
    EXPECT_EQ(script.Run(dlg, L"CDlgMacro"), IDOK);
    // The pause belongs to event 0, the press of 'A', and the release keeps no pause.
    EXPECT_EQ(StoredLibrary().Macros[0].Events[0].DelayMs, 999999u);
    EXPECT_EQ(StoredLibrary().Macros[0].Events[1].DelayMs, 0u);
}

// The steps of a macro as "key+" / "key-" with pauses in brackets.
std::string Steps(const tagMACROINFO& m, bool withDelays = false) {
    // Each event appears as its key in two hex digits with "+" for a press and "-" for a release;
    // 'Q' pressed gives "51+". With withDelays, a nonzero pause follows in brackets.
    std::string s;
    for (int i = 0; i < m.EventCount; ++i) {
        char buf[32];
        snprintf(buf, sizeof(buf), "%s%02X%c", s.empty() ? "" : " ", m.Events[i].Key, m.Events[i].Released ? '-' : '+');
        s += buf;
        if (withDelays && m.Events[i].DelayMs) s += "(" + std::to_string(m.Events[i].DelayMs) + ")";
    }
    return s;
}

// Starting a recording empties M1's list. Q is recorded with no pause. Once the delay switch is
// on, a press, a 200 ms wait and a release of W give five rows, and two clicks on the left-button
// picture add four events, eight in all. The record button stops the recording, and later keys and
// clicks add nothing.
TEST_F(MacroWindow, ARecordingOfKeysAndMouseButtonsWithDelaysStopsWithTheButton) {
    CDlgMacro dlg(1);
    dlg.m_listEvents.m_strFolder = CString(QX_STAGE_DIR_WLIT) + L"\\";
    Script script;
    script.Do([&](HWND) { choicetest::Click(dlg.m_btnRecord.m_hWnd); })
        .Until([&](HWND) { return dlg.m_editor.Recording() && dlg.m_hook.IsPosting(); }, "recording")
        .Do([&](HWND h) {
            EXPECT_TRUE(dlg.m_btnRecord.GetCheck());
            EXPECT_EQ(dlg.m_listEvents.GetCount(), 0);
            choicetest::Activate(h);
            choicetest::Tap('Q');
        })
        .Until([&](HWND) { return dlg.m_listEvents.GetCount() == 2; }, "Q recorded")
        .Do([&](HWND) { choicetest::Click(dlg.m_btnRecordDelay.m_hWnd); })
        .Until([&](HWND) { return dlg.m_editor.RecordDelayChecked(); }, "the delay switch on")
        .Do([&](HWND) { choicetest::KeyEvent('W', false); })
        .Until([&](HWND) { return dlg.m_listEvents.GetCount() == 3; }, "W pressed")
        .Wait(200)
        .Do([&](HWND) { choicetest::KeyEvent('W', true); })
        .Until([&](HWND) { return dlg.m_editor.Rows().size() == 5; }, "W released, with its pause")
        .Do([&](HWND) {
            // Each click on the picture records a press and a release of the same key, raising the
            // event count from 4 to 8.
            choicetest::Click(dlg.m_btnMouseLeft.m_hWnd);
            choicetest::Click(dlg.m_btnMouseLeft.m_hWnd);
        })
        .Until([&](HWND) { return dlg.m_editor.GetMacroAt(1)->EventCount == 8; }, "two clicks recorded")
        .Wait(100)
        .Do([&](HWND h) {
            EXPECT_TRUE(choicetest::Screenshot(h, L"macro_recording"));
            choicetest::Click(dlg.m_btnRecord.m_hWnd);
        })
        .Until([&](HWND) { return !dlg.m_editor.Recording() && !dlg.m_hook.IsPosting(); }, "stopped")
        .Do([&](HWND) {
            EXPECT_FALSE(dlg.m_btnRecord.GetCheck());
            // Stopping also turns the delay switch off.
            EXPECT_FALSE(dlg.m_btnRecordDelay.GetCheck());
            choicetest::Tap('Z');
            choicetest::Click(dlg.m_btnMouseRight.m_hWnd);
        })
        .Wait(300)
        .Do([&](HWND) {
            EXPECT_EQ(dlg.m_editor.GetMacroAt(1)->EventCount, 8);  // nothing after the stop
            choicetest::Click(dlg.m_btnOK.m_hWnd);
        });
    EXPECT_EQ(script.Run(dlg, L"CDlgMacro"), IDOK);
    tagMACROSETTING lib = StoredLibrary();
    EXPECT_EQ(Steps(lib.Macros[1]), "51+ 51- 57+ 57- C1+ C1- C1+ C1-");
    EXPECT_EQ(lib.Macros[1].Events[0].DelayMs, 0u);  // before the switch: no pauses
    // The measured pause after W's press must be at least 150 ms and under 3000 ms, allowing for
    // the 200 ms wait.
    EXPECT_GE(lib.Macros[1].Events[2].DelayMs, 150u) << Steps(lib.Macros[1], true);
    EXPECT_LT(lib.Macros[1].Events[2].DelayMs, 3000u);
    // The delay switch state is stored with the macro as RecordDelay.
    EXPECT_EQ(lib.Macros[1].RecordDelay, 1u);
    EXPECT_EQ(Text(macroedit::MacroName(lib.Macros[1]).GetString()), "M1");
}

// Escape ends the recording without being recorded and without closing the dialog. An R tapped
// afterwards is not recorded either, so only E's press and release are stored.
TEST_F(MacroWindow, EscapeStopsTheRecordingAndLeavesTheDialogOpen) {
    CDlgMacro dlg(1);
    Script script;
    script.Do([&](HWND) { choicetest::Click(dlg.m_btnRecord.m_hWnd); })
        .Until([&](HWND) { return dlg.m_editor.Recording(); }, "recording")
        .Do([&](HWND h) {
            choicetest::Activate(h);
            choicetest::Tap('E');
        })
        .Until([&](HWND) { return dlg.m_listEvents.GetCount() == 2; }, "E recorded")
        .Do([&](HWND) { choicetest::Tap(VK_ESCAPE); })
        .Until([&](HWND) { return !dlg.m_editor.Recording() && !dlg.m_hook.IsPosting(); }, "stopped by Escape")
        .Do([&](HWND) { choicetest::Tap('R'); })
        .Wait(300)
        .Do([&](HWND h) {
            EXPECT_TRUE(IsWindowVisible(h));
            EXPECT_EQ(Text(Joined(dlg.m_listEvents)), "E,E");
            choicetest::Click(dlg.m_btnOK.m_hWnd);
        });
    EXPECT_EQ(script.Run(dlg, L"CDlgMacro"), IDOK);
    EXPECT_EQ(Steps(StoredLibrary().Macros[1]), "45+ 45-");
}

TEST_F(MacroWindow, DigitsTypedIntoAFieldDuringARecordingAreNotRecorded) {
    CDlgMacro dlg(1);
    Script script;
    // Clicking the delay field turns the hook's posting off. The "25" typed there goes into the
    // field and adds no step, and a click in the macro list ends the recording.
    script.Do([&](HWND) { choicetest::Click(dlg.m_btnRecord.m_hWnd); })
        .Until([&](HWND) { return dlg.m_editor.Recording(); }, "recording")
        .Do([&](HWND) { choicetest::Click(dlg.m_editDelay.m_hWnd); })
        .Until([&](HWND) { return !dlg.m_hook.IsPosting(); }, "posting off in the field")
        .Do([&](HWND) { choicetest::TypeText("25"); })
        .Wait(200)
        .Do([&](HWND) {
            EXPECT_EQ(dlg.m_listEvents.GetCount(), 0);
            EXPECT_TRUE(dlg.m_editor.Recording());
            ClickRow(dlg.m_listMacros, 1);  // the field loses the focus (and a click in the list stops)
        })
        .Until([&](HWND) { return !dlg.m_editor.Recording(); }, "stopped by the list")
        .Do([&](HWND) {
            CString field;
            dlg.m_editDelay.GetWindowText(field);
            // The field already held "100", and the typed digits were appended to it.
            EXPECT_EQ(Text(field.GetString()), "10025");
            choicetest::Click(dlg.m_btnOK.m_hWnd);
        });
    EXPECT_EQ(script.Run(dlg, L"CDlgMacro"), IDOK);
    // The recording emptied M1's two steps and nothing was recorded, so 0 events are stored.
    EXPECT_EQ(StoredLibrary().Macros[1].EventCount, 0);
}

TEST_F(MacroWindow, ClosingTheDialogStopsTheRecordingAndStoresNothing) {
    CDlgMacro dlg(1);
    Script script;
    script.Do([&](HWND) { choicetest::Click(dlg.m_btnRecord.m_hWnd); })
        .Until([&](HWND) { return dlg.m_editor.Recording(); }, "recording")
        .Do([&](HWND h) {
            choicetest::Activate(h);
            choicetest::Tap('T');
        })
        .Until([&](HWND) { return dlg.m_listEvents.GetCount() == 2; }, "T recorded")
        .Do([&](HWND h) {
            // As the main window closes it at exit.
            PostMessageW(h, WM_CLOSE, 0, 0);
            // The hook key posted after WM_CLOSE must not be recorded or stored.
            PostMessageW(h, WM_HOOK_KEY, 'U', 0);
        });
    EXPECT_EQ(script.Run(dlg, L"CDlgMacro"), IDCANCEL);
    EXPECT_FALSE(dlg.m_editor.Recording());
    // After the close, the hook's library handle is null.
    EXPECT_EQ(dlg.m_hook.m_hHookLib, nullptr);
    EXPECT_TRUE(StoredUnchanged());
}

TEST_F(MacroWindow, AltF4ClosesTheDialogAndStopsTheRecording) {
    CDlgMacro dlg(1);
    Script script;
    script.Do([&](HWND) { choicetest::Click(dlg.m_btnRecord.m_hWnd); })
        .Until([&](HWND) { return dlg.m_editor.Recording(); }, "recording")
        .Do([&](HWND h) {
            choicetest::Activate(h);
            choicetest::Tap('Y');
        })
        .Until([&](HWND) { return dlg.m_listEvents.GetCount() == 2; }, "Y recorded")
        .Do([&](HWND) {
            // Alt+F4 pressed as real key events closes the dialog with IDCANCEL, stops the
            // recording, and stores nothing.
            choicetest::KeyEvent(VK_MENU, false);
            choicetest::KeyEvent(VK_F4, false);
            choicetest::KeyEvent(VK_F4, true);
            choicetest::KeyEvent(VK_MENU, true);
        });
    EXPECT_EQ(script.Run(dlg, L"CDlgMacro"), IDCANCEL);
    EXPECT_FALSE(dlg.m_editor.Recording());
    EXPECT_TRUE(StoredUnchanged());
}

TEST_F(MacroWindow, NinetyNineMacrosRefuseANewOne) {
    // Fills the library to 99 macros, the most the dialog accepts.
    for (int i = 6; i < 99; ++i) g_MacroData.Macros[i] = MakeMacro(L"X", {});
    g_MacroData.MacroCount = 99;
    CDlgMacro dlg(-1);
    Script script;
    script.Do([&](HWND) {
              EXPECT_EQ(dlg.m_listMacros.GetCount(), 99);
              choicetest::Click(dlg.m_btnNew.m_hWnd);
          })
        .Until([&](HWND) { return !boxes_.Shown().empty(); }, "the warning")
        .Do([&](HWND h) {
            // The warning has the text macrodlg::kLimitText and the caption "Warning", and no row
            // is added.
            EXPECT_EQ(boxes_.Shown()[0].text, std::wstring(macrodlg::kLimitText));
            EXPECT_EQ(boxes_.Shown()[0].caption, L"Warning");
            EXPECT_EQ(dlg.m_listMacros.GetCount(), 99);
            PostMessageW(h, WM_CLOSE, 0, 0);
        });
    EXPECT_EQ(script.Run(dlg, L"CDlgMacro"), IDCANCEL);
    EXPECT_EQ(dlg.m_nMacroIndex, -1);
}

// A damaged "MacroSetting" of the right size (every byte 0xFF, or random
// bytes from a fixed seed) is shown and stored as the editor could have
// written it: pauses up to the delay field's 999999 ms, repeat counts up to
// its two digits, at most 200 steps and 99 macros, names terminated.
struct Damage {
    // Names the case and picks its screenshot file.
    const char* name;
    // Overwrites the whole library in place.
    void (*fill)(tagMACROSETTING&);
};

// Reuses MacroWindow's sandbox and records for each kind of damage.
class MacroDamagedLibrary : public MacroWindow, public ::testing::WithParamInterface<Damage> {};

TEST_P(MacroDamagedLibrary, IsShownAndStoredWithinTheEditorsBounds) {
    // The damaged library is written before the dialog opens, so the dialog loads it from the
    // store.
    GetParam().fill(g_MacroData);
    ASSERT_TRUE(WriteMacroSetting(g_MacroData));
    // No macro is played by a button here: the holders stay out of it.
    CDlgMacro dlg(0);
    // Totals across every macro looked at: pause rows, pauses at the maximum, and repeat fields at
    // the maximum.
    int pauses = 0, longest = 0, mostRepeats = 0;
    auto look = [&](HWND) {
        // Each step shows as at most two rows, a key and a pause.
        EXPECT_LE(dlg.m_listEvents.GetCount(), 2 * MAX_MACRO_EVENTS);
        for (const std::wstring& row : Rows(dlg.m_listEvents)) {
            unsigned ms = 0;
            // A row counts as a pause only when it parses as a number followed by " ms", so key
            // rows that begin with digits are not counted.
            if (swscanf(row.c_str(), L"%u ms", &ms) == 1 && row.find(L" ms") != std::wstring::npos) {
                ++pauses;
                EXPECT_LE(ms, MAX_MACRO_DELAY_MS) << Text(row);
                if (ms == MAX_MACRO_DELAY_MS) ++longest;
            }
        }
        CString repeat;
        dlg.m_editRepeat.GetWindowText(repeat);
        // The repeat field shows a value from 1 to MAX_MACRO_REPEAT, even when the stored count is
        // 0 or out of range.
        const int n = _wtoi(repeat);
        EXPECT_GE(n, 1) << Text(repeat.GetString());
        EXPECT_LE(n, MAX_MACRO_REPEAT) << Text(repeat.GetString());
        if (n == MAX_MACRO_REPEAT) ++mostRepeats;
    };
    Script script;
    script.Do([&](HWND h) {
        // A damaged count shows as MAX_USED_MACROS rows.
        EXPECT_EQ(dlg.m_listMacros.GetCount(), MAX_USED_MACROS);
        look(h);
        // The next macros through the list's own selection message.
        for (int row = 1; row < 12; ++row) {
            // SetCurSel does not notify, so the dialog's own selection message is sent for each of
            // rows 1–11.
            dlg.m_listMacros.SetCurSel(row);
            SendMessageW(h, WM_LISTBOX_SELCHANGED, 256, 0);
            EXPECT_EQ(dlg.m_editor.SelectedMacro(), row);
            look(h);
        }
        EXPECT_TRUE(choicetest::Screenshot(h, std::string(GetParam().name) == "ff" ? L"macro_damaged_ff" : L"macro_damaged_random"));
        choicetest::Click(dlg.m_btnOK.m_hWnd);
    });
    EXPECT_EQ(script.Run(dlg, L"CDlgMacro"), IDOK);
    if (std::string(GetParam().name) == "random") {
        // The random steps have names and pauses far beyond the field.
        EXPECT_GT(longest, 0);
        EXPECT_GT(mostRepeats, 0);
    }
    // Every pause at the maximum was also counted as a pause.
    EXPECT_GE(pauses, longest);

    std::vector<uint8_t> bytes = Stored(L"24GMacro", L"MacroSetting");
    ASSERT_EQ(bytes.size(), sizeof(tagMACROSETTING));
    std::unique_ptr<tagMACROSETTING> lib(new tagMACROSETTING);
    memcpy(lib.get(), bytes.data(), sizeof(tagMACROSETTING));
    // The stored count is MAX_USED_MACROS, and every used macro lies within the editor's bounds.
    EXPECT_EQ(lib->MacroCount, uint32_t(MAX_USED_MACROS));
    for (int i = 0; i < MAX_USED_MACROS; ++i) {
        SCOPED_TRACE(i);
        const tagMACROINFO& m = lib->Macros[i];
        EXPECT_LE(m.EventCount, MAX_MACRO_EVENTS);
        EXPECT_GE(m.RepeatCount, 0);
        EXPECT_LE(m.RepeatCount, MAX_MACRO_REPEAT);
        for (const tagMACROEVENT& e : m.Events) EXPECT_LE(e.DelayMs, MAX_MACRO_DELAY_MS);
        // Each name needs a zero unit within MACRO_NAME_CHARS.
        EXPECT_NE(std::find(m.Name, m.Name + MACRO_NAME_CHARS, L'\0'), m.Name + MACRO_NAME_CHARS) << "a terminated name";
    }
    // The slot after the last used macro is stored as all zeros.
    const uint8_t* slot99 = reinterpret_cast<const uint8_t*>(&lib->Macros[MAX_USED_MACROS]);
    EXPECT_EQ(std::count(slot99, slot99 + sizeof(tagMACROINFO), 0), long(sizeof(tagMACROINFO)));
    // The stored bytes equal the library in memory after OK.
    EXPECT_EQ(memcmp(lib.get(), &g_MacroData, sizeof(tagMACROSETTING)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, MacroDamagedLibrary,
    ::testing::Values(Damage{"ff", [](tagMACROSETTING& lib) { memset(&lib, 0xFF, sizeof lib); }},
                      Damage{"random",
                             [](tagMACROSETTING& lib) {
                                 // The fixed seed 24 gives the same bytes on every run, so
                                 // failures repeat. Each byte is the low 8 bits of one draw.
                                 std::mt19937 gen(24);
                                 auto* b = reinterpret_cast<uint8_t*>(&lib);
                                 for (size_t i = 0; i < sizeof lib; ++i) b[i] = static_cast<uint8_t>(gen());
                             }}),
    [](const ::testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });

}  // namespace
