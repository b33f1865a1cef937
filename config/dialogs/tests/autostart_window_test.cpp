// CDlgAutoStart run modally, found by its window text and driven by a
// timer: the path it was opened with comes back after OK; the system's
// file-open dialog (driven by the same timer) chooses an existing program,
// and refuses a missing one, which leaves the choice as it was; the file
// dialog is asked for executables only, an existing file in an existing
// folder and the extension without its dot. Screenshots: autostart_dialog,
// autostart_chosen.
#include <dialogs/DlgAutoStart.h>

#include "choice_fixture.h"

namespace {

using choicetest::Script;

class AutoStartWindow : public ::testing::Test {
protected:
    // Loads the sample language texts once for the whole suite, so the dialog's captions come from
    // them.
    static void SetUpTestSuite() { choicetest::LoadSampleTexts(); }
    void SetUp() override {
        // Skips the test when no display is available. The cursor is parked near the screen corner
        // so that it starts away from the dialog's controls.
        QX_REQUIRE_DISPLAY();
        ASSERT_TRUE(gdiplus.IsStarted());
        choicetest::MoveTo({5, 5});
    }
    // Holds GDI+ open for each test, because the skin pictures and the screenshots need it.
    CGdiplusSession gdiplus;
};

std::wstring ClassOf(HWND h) {
    wchar_t name[64] = {};
    GetClassNameW(h, name, 64);
    return name;
}

struct FindDialog {
    std::vector<HWND> skip;
    HWND found = nullptr;
    static BOOL CALLBACK Visit(HWND h, LPARAM p) {
        auto* f = reinterpret_cast<FindDialog*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        // This accepts only visible standard dialog-box windows of this process; returning TRUE
        // moves on to the next window.
        if (pid != GetCurrentProcessId() || !IsWindowVisible(h) || ClassOf(h) != L"#32770") return TRUE;
        for (HWND s : f->skip)
            if (s == h) return TRUE;
        // Returning FALSE stops EnumWindows at the first match.
        f->found = h;
        return FALSE;
    }
};

// A visible dialog window of this process other than the ones given.
HWND OtherDialog(std::initializer_list<HWND> not_) {
    // The windows to skip are copied in, so the caller can exclude the main dialog, or the main
    // dialog and the file dialog.
    FindDialog f{std::vector<HWND>(not_)};
    EnumWindows(&FindDialog::Visit, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

// Types a name into the file dialog's name field and presses its Open button.
void ChooseInFileDialog(HWND fd, const std::wstring& name) {
    // The text goes into whichever of these two controls exists in the file dialog; a missing one
    // is skipped.
    for (int id : {0x47C, 0x480}) {
        HWND field = GetDlgItem(fd, id);
        if (field) SetWindowTextW(field, name.c_str());
    }
    // The click is posted rather than sent, so the timer step returns at once and the file dialog
    // handles OK in its own loop.
    PostMessageW(fd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(fd, IDOK)));
}

TEST_F(AutoStartWindow, OkWithoutBrowsingHandsBackThePathItWasOpenedWith) {
    CDlgAutoStart dlg(L"C:\\Tools\\run.exe");
    // The constructor alone already splits the file-name part from the given path.
    EXPECT_EQ(std::wstring(dlg.m_strFileName.GetString()), L"run.exe");
    Script script;
    script.Do([&](HWND h) {
              RECT r;
              GetWindowRect(h, &r);
              // The outer window size must equal the fixed autostart::kWidth by
              // autostart::kHeight.
              EXPECT_EQ(r.right - r.left, autostart::kWidth);
              EXPECT_EQ(r.bottom - r.top, autostart::kHeight);
          })
        .Wait(150)
        .Do([&](HWND h) {
            EXPECT_TRUE(choicetest::Screenshot(h, L"autostart_dialog"));
            choicetest::Click(dlg.m_btnOK.m_hWnd);
        });
    // Run returns what DoModal returned, so IDOK proves the OK button ended the dialog.
    EXPECT_EQ(script.Run(dlg, L"CDlgAutoStart"), IDOK);
    EXPECT_EQ(std::wstring(dlg.m_strPath.GetString()), L"C:\\Tools\\run.exe");
}

TEST_F(AutoStartWindow, WithoutAProgramOkHandsBackNothing) {
    // With an empty starting path, OK must still close with IDOK and leave the path empty.
    CDlgAutoStart dlg(L"");
    Script script;
    script.Do([&](HWND) { choicetest::Click(dlg.m_btnOK.m_hWnd); });
    EXPECT_EQ(script.Run(dlg, L"CDlgAutoStart"), IDOK);
    EXPECT_TRUE(dlg.m_strPath.IsEmpty());
}

TEST_F(AutoStartWindow, TheFileDialogChoosesAnExistingProgram) {
    qxtest::TempDir dir;
    // The file is written with real content so that it exists for the file dialog's must-exist
    // check.
    std::wstring program = dir.write(L"Very long program name for a narrow field.exe", "MZ");
    CDlgAutoStart dlg(L"C:\\Tools\\run.exe");
    HWND fd = nullptr;
    Script script;
    script.Do([&](HWND) { choicetest::Click(dlg.m_btnBrowse.m_hWnd); })
        .Until([&](HWND h) { return (fd = OtherDialog({h})) != nullptr; }, "the file dialog")
        .Wait(200)
        .Do([&](HWND) { ChooseInFileDialog(fd, program); })
        .Until([&](HWND) { return !IsWindow(fd) && dlg.m_strPath != L"C:\\Tools\\run.exe"; }, "the choice")
        .Wait(200)
        .Do([&](HWND h) {
            EXPECT_TRUE(choicetest::Screenshot(h, L"autostart_chosen"));
            choicetest::Click(dlg.m_btnOK.m_hWnd);
        });
    EXPECT_EQ(script.Run(dlg, L"CDlgAutoStart"), IDOK);
    // The path is compared without regard to case; on failure, the actual path is printed.
    EXPECT_EQ(_wcsicmp(dlg.m_strPath.GetString(), program.c_str()), 0) << qxtest::Narrow(dlg.m_strPath.GetString());
    EXPECT_EQ(std::wstring(dlg.m_strFileName.GetString()), L"Very long program name for a narrow field.exe");
}

TEST_F(AutoStartWindow, AMissingProgramIsRefusedAndTheChoiceStays) {
    qxtest::TempDir dir;
    std::wstring missing = dir.file(L"not there.exe");
    std::wstring missingFolder = dir.file(L"no folder\\tool.exe");
    CDlgAutoStart dlg(L"C:\\Tools\\run.exe");
    HWND fd = nullptr, box = nullptr;
    Script script;
    script.Do([&](HWND) { choicetest::Click(dlg.m_btnBrowse.m_hWnd); })
        .Until([&](HWND h) { return (fd = OtherDialog({h})) != nullptr; }, "the file dialog")
        .Wait(200);
    // This loops over two refusals: a missing file in an existing folder, and a file in a missing
    // folder. Each must raise a message box while the file dialog stays open.
    for (const std::wstring* name : {&missing, &missingFolder}) {
        script.Do([&, name](HWND) { ChooseInFileDialog(fd, *name); })
            .Until([&](HWND h) { return (box = OtherDialog({h, fd})) != nullptr; }, "the file dialog's refusal")
            .Do([&](HWND) {
                EXPECT_TRUE(IsWindow(fd));  // still open: nothing was chosen
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            })
            .Until([&](HWND) { return !IsWindow(box); }, "the refusal closed");
    }
    // Cancelling the file dialog must leave the earlier choice in place.
    script.Do([&](HWND) { PostMessageW(fd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); })
        .Until([&](HWND) { return !IsWindow(fd); }, "the file dialog cancelled")
        .Do([&](HWND) {
            EXPECT_EQ(std::wstring(dlg.m_strPath.GetString()), L"C:\\Tools\\run.exe");
            choicetest::Click(dlg.m_btnClose.m_hWnd);
        });
    EXPECT_EQ(script.Run(dlg, L"CDlgAutoStart"), IDCANCEL);
    EXPECT_EQ(std::wstring(dlg.m_strPath.GetString()), L"C:\\Tools\\run.exe");
    EXPECT_EQ(std::wstring(dlg.m_strFileName.GetString()), L"run.exe");
}

struct Asked {
    static inline DWORD flags = 0;
    static inline std::wstring ext, filter, name;
    // Handles every modal box while installed. An open-file request is only recorded and then
    // answered IDCANCEL, so no real file dialog appears. The fields are static because the handler
    // is a plain function.
    static int Answer(AfxModalBox& box) {
        if (box.kind != AfxModalBox::kOpenFile) return IDCANCEL;
        flags = box.pOfn->Flags;
        ext = box.pOfn->lpstrDefExt ? box.pOfn->lpstrDefExt : L"(none)";
        name = box.pOfn->lpstrFile;
        filter.clear();
        // The filter is a run of null-terminated strings ended by an empty one. For example,
        // "exe(*.exe)" and "*.exe" give "exe(*.exe)|*.exe|".
        for (const wchar_t* p = box.pOfn->lpstrFilter; p && *p; p += wcslen(p) + 1) filter += std::wstring(p) + L"|";
        return IDCANCEL;
    }
};

TEST_F(AutoStartWindow, TheFileDialogIsAskedForAnExistingExecutable) {
    // The handler is swapped for this test and the old one is restored once the dialog has closed.
    AfxModalBoxHandler old = AfxSetModalBoxHandler(&Asked::Answer);
    CDlgAutoStart dlg(L"C:\\Tools\\run.exe");
    Script script;
    script.Do([&](HWND) { choicetest::Click(dlg.m_btnBrowse.m_hWnd); })
        .Until([&](HWND) { return Asked::flags != 0; }, "the file dialog asked")
        .Do([&](HWND) { PostMessageW(dlg.m_hWnd, WM_CLOSE, 0, 0); });
    EXPECT_EQ(script.Run(dlg, L"CDlgAutoStart"), IDCANCEL);
    AfxSetModalBoxHandler(old);
    EXPECT_EQ(Asked::flags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST), DWORD(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST));
    EXPECT_EQ(Asked::ext, L"exe");
    EXPECT_EQ(Asked::name, L"*.exe");
    EXPECT_EQ(Asked::filter, L"exe(*.exe)|*.exe|");
    // Because the request was cancelled, the path stays as it was opened.
    EXPECT_EQ(std::wstring(dlg.m_strPath.GetString()), L"C:\\Tools\\run.exe");
}

}  // namespace
