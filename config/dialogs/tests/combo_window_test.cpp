// CDlgCombo run modally, found by its window text and driven by a timer:
// combinations from hook messages posted as the hook library posts them,
// from real keys through the real hook, and from keybd_event in a second
// process; Enter, Escape, Space and Alt+F4 neither close nor cancel it; OK
// hands the combination back, the close message ends it as Cancel; the hook
// library is given back exactly once. Screenshot: combo_dialog.png.
#include <dialogs/DlgCombo.h>

#include <settings/records.h>

#include "choice_fixture.h"

namespace {

using choicetest::Script;

class ComboWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { choicetest::LoadSampleTexts(); }
    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        ASSERT_TRUE(gdiplus.IsStarted());
        choicetest::MoveTo({5, 5});
    }
    CGdiplusSession gdiplus;
};

void PostHook(HWND h, BYTE vk, bool up, DWORD extra = 0) {
    PostMessageW(h, WM_HOOK_KEY, vk, (up ? LLKHF_UP : 0) | extra);
}

TEST_F(ComboWindow, PostedHookMessagesGiveCtrlCAndOkHandsItBack) {
    CDlgCombo dlg;
    Script script;
    script.Do([&](HWND h) {
              EXPECT_EQ(h, dlg.m_hWnd);
              RECT r;
              GetWindowRect(h, &r);
              EXPECT_EQ(r.right - r.left, combo::kWidth);
              EXPECT_EQ(r.bottom - r.top, combo::kHeight);
              // As the hook posts them: C first, then Ctrl; the release of
              // C ends the capture, the later one of Ctrl changes nothing.
              PostHook(h, 'C', false);
              PostHook(h, VK_LCONTROL, false);
              PostHook(h, VK_LCONTROL, false);  // auto-repeat
              PostHook(h, 'C', true);
              PostHook(h, VK_LCONTROL, true);
          })
        .Until([&](HWND) { return dlg.m_Key1 == 'C' && !dlg.m_capture.capturing; }, "Ctrl+C captured")
        .Wait(150)
        .Do([&](HWND h) {
            EXPECT_EQ(std::wstring(dlg.GetComboText().GetString()), L"Ctrl+C");
            EXPECT_TRUE(choicetest::Screenshot(h, L"combo_dialog"));
            choicetest::Click(dlg.m_btnOK.m_hWnd);
        });
    EXPECT_EQ(script.Run(dlg, L"CDlgCombo"), IDOK);
    EXPECT_EQ(dlg.m_Modifiers, MOD_BIT_CTRL);
    EXPECT_EQ(dlg.m_Key1, 'C');
    EXPECT_EQ(dlg.m_Key2, 0);
}

TEST_F(ComboWindow, RealKeysAreCapturedAndNoKeyClosesTheDialog) {
    CDlgCombo dlg;
    Script script;
    std::vector<std::wstring> texts;
    auto tapAndRead = [&](std::vector<WORD> down) {
        script.Do([down](HWND h) {
                  choicetest::Activate(h);
                  for (WORD vk : down) choicetest::KeyEvent(vk, false);
                  for (auto it = std::rbegin(down); it != std::rend(down); ++it) choicetest::KeyEvent(*it, true);
              })
            .Until([&](HWND) { return !dlg.m_capture.capturing && dlg.m_capture.lastKey != 0; }, "capture ended")
            .Wait(100)
            .Do([&](HWND) {
                texts.push_back(dlg.GetComboText().GetString());
                dlg.m_capture.lastKey = 0;
            });
    };
    tapAndRead({VK_RETURN});
    tapAndRead({VK_SPACE});
    tapAndRead({VK_ESCAPE});
    tapAndRead({VK_MENU, VK_F4});
    tapAndRead({VK_SHIFT, 'A'});
    script.Do([&](HWND h) {
        EXPECT_TRUE(IsWindowVisible(h));
        choicetest::Click(dlg.m_btnCancel.m_hWnd);
    });
    EXPECT_EQ(script.Run(dlg, L"CDlgCombo"), IDCANCEL);
    std::vector<std::wstring> want = {L"Enter", L"Space", L"Esc", L"Alt+F4", L"Shift+A"};
    EXPECT_EQ(texts, want);
}

TEST_F(ComboWindow, KeysFromASecondProcessAndTheCloseMessageEndIt) {
    // A copy of the library loaded here first: the dialog's load and free
    // must leave exactly this reference, however often its window goes.
    HMODULE mine = LoadLibraryW(qxtest::BesideProgram(L"Klavix.dll").c_str());
    ASSERT_NE(mine, nullptr);
    PROCESS_INFORMATION pi = {};
    {
        CDlgCombo dlg;
        Script script;
        script.Do([&](HWND h) {
                  EXPECT_NE(dlg.m_hook.m_hHookLib, nullptr);
                  EXPECT_TRUE(dlg.m_hook.IsPosting());
                  choicetest::Activate(h);
                  std::wstring cmd = L"\"" + qxtest::BesideProgram(L"dialogs_keys_helper.exe") +
                                     L"\" A1 5A 5Au 58 58u 59 59u A1u";
                  STARTUPINFOW si = {};
                  si.cb = sizeof(si);
                  ASSERT_TRUE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
              })
            .Until([&](HWND) { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }, "helper ended", 8000)
            .Until([&](HWND) { return !dlg.m_capture.capturing && dlg.m_Key2 != 0; }, "Shift+Z+X captured")
            .Do([&](HWND h) { PostMessageW(h, WM_CLOSE, 0, 0); });
        EXPECT_EQ(script.Run(dlg, L"CDlgCombo"), IDCANCEL);
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        // A third key while both slots are taken is ignored.
        EXPECT_EQ(std::wstring(dlg.GetComboText().GetString()), L"Shift+Z+X");
        EXPECT_EQ(dlg.m_hook.m_hHookLib, nullptr);
        dlg.DestroyWindow();  // the window is gone already: nothing more is given back
    }
    EXPECT_EQ(GetModuleHandleW(L"Klavix.dll"), mine);
    FreeLibrary(mine);
    EXPECT_EQ(GetModuleHandleW(L"Klavix.dll"), nullptr);
}

TEST_F(ComboWindow, OkWithoutKeysHandsBackNothing) {
    CDlgCombo dlg;
    Script script;
    script.Do([&](HWND) { choicetest::Click(dlg.m_btnOK.m_hWnd); });
    EXPECT_EQ(script.Run(dlg, L"CDlgCombo"), IDOK);
    EXPECT_EQ(dlg.m_Modifiers | dlg.m_Key1 | dlg.m_Key2, 0);
}

TEST_F(ComboWindow, TheCloseCrossCancels) {
    CDlgCombo dlg;
    Script script;
    script.Do([&](HWND h) { PostHook(h, 'K', false); })
        .Until([&](HWND) { return dlg.m_Key1 == 'K'; }, "K")
        .Do([&](HWND) { choicetest::Click(dlg.m_btnClose.m_hWnd); });
    EXPECT_EQ(script.Run(dlg, L"CDlgCombo"), IDCANCEL);
}

}  // namespace
