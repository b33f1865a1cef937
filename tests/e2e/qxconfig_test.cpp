// The real configuration program as it ships: each case copies the shipped
// folder into a program folder of its own, changes what the case needs and
// runs QXConfig.exe there. The start-up failures show their tips (found by
// their window, caption and text) and end the program; a start that goes
// through leaves the main window hidden in the tray until the program is
// asked to end; a second start hands over to the first. After every run:
// the process has ended, no window of it is left and its tray icon is gone.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <picture_files.h>
#include <qxtest/qxtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const WCHAR kStage[] = QX_STAGE_DIR_WLIT;
const WCHAR kTitle[] = L"Tevra 2.4G Wireless Configuration";
const UINT kTrayNotify = 0x600;
const UINT kExitRequest = 0x402;

void CopyTree(const std::wstring& from, const std::wstring& to) {
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((from + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyTree(from + L"\\" + name, to + L"\\" + name);
        else
            CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

std::string IdFile(uint32_t count, uint32_t ids) {
    std::string b(reinterpret_cast<const char*>(&count), 4);
    for (uint32_t i = 0; i < ids; ++i) {
        uint32_t id = 0x2E8A1000u + i;
        b.append(reinterpret_cast<const char*>(&id), 4);
    }
    return b;
}

bool IconPresent(HWND owner) {
    NOTIFYICONDATAW nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = owner;
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

struct WindowInfo {
    HWND hwnd = nullptr;
    std::wstring title, text;
};

struct Search {
    DWORD pid;
    std::function<bool(HWND)> match;
    HWND found = nullptr;
};
BOOL CALLBACK SearchProc(HWND h, LPARAM p) {
    auto* s = reinterpret_cast<Search*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == s->pid && s->match(h)) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

std::wstring TitleOf(HWND h) {
    WCHAR t[256] = {};
    GetWindowTextW(h, t, 256);
    return t;
}
bool IsDialog(HWND h) {
    WCHAR c[16] = {};
    GetClassNameW(h, c, 16);
    return wcscmp(c, L"#32770") == 0;
}

// One run of the program.
class Program {
public:
    Program(const std::wstring& dir, const WCHAR* receivers) {
        SetEnvironmentVariableW(L"PERILINK_PRESENT", receivers);
        std::wstring exe = dir + L"\\QXConfig.exe";
        std::wstring cmd = L"\"" + exe + L"\"";
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        ok_ = CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi_) != 0;
        SetEnvironmentVariableW(L"PERILINK_PRESENT", nullptr);
    }
    ~Program() {
        if (!ok_) return;
        if (Running()) {
            TerminateProcess(pi_.hProcess, 1);
            WaitForSingleObject(pi_.hProcess, 5000);
        }
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }
    bool Started() const { return ok_; }
    bool Running() const { return ok_ && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
    bool WaitExit(DWORD ms) const { return ok_ && WaitForSingleObject(pi_.hProcess, ms) == WAIT_OBJECT_0; }
    DWORD pid() const { return pi_.dwProcessId; }

    HWND WaitWindow(const std::function<bool(HWND)>& match, DWORD ms = 15000) const {
        DWORD start = GetTickCount();
        for (;;) {
            Search s{pi_.dwProcessId, match, nullptr};
            EnumWindows(SearchProc, reinterpret_cast<LPARAM>(&s));
            if (s.found) return s.found;
            if (!Running() || GetTickCount() - start > ms) return nullptr;
            Sleep(50);
        }
    }
    // The skinned tip: a visible dialog with the text control 0xFFFF.
    WindowInfo WaitTip(DWORD ms = 15000) const {
        WindowInfo info;
        info.hwnd = WaitWindow([](HWND h) { return IsDialog(h) && IsWindowVisible(h) && GetDlgItem(h, 0xFFFF); }, ms);
        if (info.hwnd) {
            info.title = TitleOf(info.hwnd);
            WCHAR t[512] = {};
            GetDlgItemTextW(info.hwnd, 0xFFFF, t, 512);
            info.text = t;
        }
        return info;
    }
    HWND WaitMainWindow(DWORD ms = 15000) const {
        return WaitWindow([](HWND h) { return IsDialog(h) && TitleOf(h) == kTitle; }, ms);
    }
    bool AnyWindowLeft() const {
        Search s{pi_.dwProcessId, [](HWND) { return true; }, nullptr};
        EnumWindows(SearchProc, reinterpret_cast<LPARAM>(&s));
        return s.found != nullptr;
    }

private:
    bool ok_ = false;
    PROCESS_INFORMATION pi_ = {};
};

// The Windows version Wine reports to QXConfig.exe.
class WineVersion {
public:
    explicit WineVersion(const WCHAR* version) {
        RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr);
        if (key_)
            RegSetValueExW(key_, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                           static_cast<DWORD>((wcslen(version) + 1) * sizeof(WCHAR)));
    }
    ~WineVersion() {
        if (key_) {
            RegDeleteValueW(key_, L"Version");
            RegCloseKey(key_);
        }
    }

private:
    static constexpr const WCHAR* kKey = L"Software\\Wine\\AppDefaults\\QXConfig.exe";
    HKEY key_ = nullptr;
};

void SaveScreenshot(HWND hwnd, const WCHAR* name) {
#ifndef _WIN64
    RECT r;
    if (!GetWindowRect(hwnd, &r)) return;
    Sleep(300);
    HBITMAP b = popfold_test::CaptureScreen(r);
    if (b) {
        popfold_test::SavePng(b, std::wstring(QX_SCREENSHOT_DIR_WLIT) + L"\\" + name);
        DeleteObject(b);
    }
#else
    (void)hwnd;
    (void)name;
#endif
}

class QXConfigRun : public ::testing::Test {
public:
    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        dir_ = folder_.path();
        CopyTree(kStage, dir_);
        ASSERT_NE(GetFileAttributesW(file(L"QXConfig.exe").c_str()), INVALID_FILE_ATTRIBUTES);
        SetCurDevice(L"0x3001");
    }
    std::wstring file(const WCHAR* name) const { return dir_ + L"\\" + name; }
    void Remove(const WCHAR* name) { DeleteFileW(file(name).c_str()); }
    void Write(const WCHAR* name, const std::string& bytes) {
        HANDLE h = CreateFileW(file(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
        CloseHandle(h);
    }
    void SetCurDevice(const WCHAR* text) {
        WritePrivateProfileStringW(L"CUR_DEVICE", L"CurDevice", text, file(L"QXType.ini").c_str());
    }
    // Ends a program whose main window runs, the way an outside program would.
    void ExitAndCheck(Program& p, HWND main) {
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(IconPresent(main));
        PostMessageW(main, kExitRequest, 0, 0);
        EXPECT_TRUE(p.WaitExit(15000));
        EXPECT_FALSE(IsWindow(main));
        EXPECT_FALSE(IconPresent(main));
        EXPECT_FALSE(p.AnyWindowLeft());
    }
    qxtest::TempDir folder_;
    std::wstring dir_;
};

}  // namespace

TEST_F(QXConfigRun, StartUpFailuresShowTheirTipAndEnd) {
    const struct {
        const char* what;
        std::function<void(QXConfigRun&)> prepare;
        const WCHAR* receivers;
        const WCHAR* caption;  // nullptr: no tip
        const WCHAR* text;
        bool runs;  // the main window comes up after the tip
    } rows[] = {
        {"Perilink missing", [](QXConfigRun& t) { t.Remove(L"Perilink.dll"); }, L"*", L"Tips",
         L"Loading Perilink.dll failed.", false},
        {"Perilink without its entry points",
         [](QXConfigRun& t) { CopyFileW(t.file(L"Vove.dll").c_str(), t.file(L"Perilink.dll").c_str(), FALSE); },
         L"*", L"Tips", L"Loading Perilink.dll failed.", false},
        {"Vove missing", [](QXConfigRun& t) { t.Remove(L"Vove.dll"); }, L"*", L"Tips", L"Loading Tabspin.dll failed.",
         true},
        {"id file missing", [](QXConfigRun& t) { t.Remove(L"id.dat"); }, L"*", L"Tips", L"Reading id file failed.",
         false},
        {"id file short", [](QXConfigRun& t) { t.Write(L"id.dat", IdFile(3, 2)); }, L"*", L"Tips",
         L"Reading id file failed.", false},
        {"id file with 21 ids", [](QXConfigRun& t) { t.Write(L"id.dat", IdFile(21, 21)); }, L"*", L"Tips",
         L"Reading id file failed.", false},
        {"id file with 0 ids", [](QXConfigRun& t) { t.Write(L"id.dat", IdFile(0, 0)); }, L"*", L"Tips",
         L"No Tevra wireless device connected. Application will close now.", false},
        {"id file with 20 ids", [](QXConfigRun& t) { t.Write(L"id.dat", IdFile(20, 20)); }, L"VID_2E8A&PID_1013",
         nullptr, nullptr, true},
        {"no receiver", [](QXConfigRun&) {}, L"", L"Tips",
         L"No Tevra wireless device connected. Application will close now.", false},
        {"Popfold missing", [](QXConfigRun& t) { t.Remove(L"Popfold.dll"); }, L"*", L"Tips",
         L"Loading Popfold.dll failed.", false},
        {"DeviceNum 0",
         [](QXConfigRun& t) {
             WritePrivateProfileStringW(L"DEVICE_NUM", L"DeviceNum", L"0", t.file(L"QXType.ini").c_str());
         },
         L"*", nullptr, nullptr, false},
        {"DeviceNum missing",
         [](QXConfigRun& t) {
             WritePrivateProfileStringW(L"DEVICE_NUM", nullptr, nullptr, t.file(L"QXType.ini").c_str());
         },
         L"*", nullptr, nullptr, false},
        {"CurDevice naming no model", [](QXConfigRun& t) { t.SetCurDevice(L"0x4242"); }, L"*", nullptr, nullptr,
         true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A folder of its own for each case.
        qxtest::TempDir caseDir;
        CopyTree(kStage, caseDir.path());
        std::wstring saved = dir_;
        dir_ = caseDir.path();
        SetCurDevice(L"0x3001");
        r.prepare(*this);
        Program p(dir_, r.receivers);
        ASSERT_TRUE(p.Started());
        if (r.caption != nullptr) {
            WindowInfo tip = p.WaitTip();
            ASSERT_NE(tip.hwnd, nullptr);
            EXPECT_EQ(tip.title, r.caption);
            EXPECT_EQ(tip.text, r.text);
            if (std::string(r.what) == "no receiver") SaveScreenshot(tip.hwnd, L"tip_no_receiver.png");
            PostMessageW(tip.hwnd, WM_CLOSE, 0, 0);
        }
        if (r.runs) {
            HWND main = p.WaitMainWindow();
            ASSERT_NE(main, nullptr);
            EXPECT_FALSE(IsWindowVisible(main));
            ExitAndCheck(p, main);
        } else {
            EXPECT_TRUE(p.WaitExit(15000));
            EXPECT_FALSE(p.AnyWindowLeft());
        }
        dir_ = saved;
    }
}

TEST_F(QXConfigRun, DevicePickerCancelledEndsAndChosenIsStored) {
    WritePrivateProfileStringW(L"CUR_DEVICE", nullptr, nullptr, file(L"QXType.ini").c_str());
    {
        Program p(dir_, L"*");
        HWND picker = p.WaitWindow([](HWND h) { return IsDialog(h) && IsWindowVisible(h) && GetDlgItem(h, 1002); });
        ASSERT_NE(picker, nullptr);
        SaveScreenshot(picker, L"device_picker.png");
        PostMessageW(picker, WM_CLOSE, 0, 0);
        EXPECT_TRUE(p.WaitExit(15000));
        EXPECT_FALSE(p.AnyWindowLeft());
        EXPECT_EQ(GetPrivateProfileIntW(L"CUR_DEVICE", L"CurDevice", 0, file(L"QXType.ini").c_str()), 0u);
    }
    {
        Program p(dir_, L"*");
        HWND picker = p.WaitWindow([](HWND h) { return IsDialog(h) && IsWindowVisible(h) && GetDlgItem(h, 1002); });
        ASSERT_NE(picker, nullptr);
        HWND combo = GetDlgItem(picker, 1002);
        SendMessageW(combo, CB_SETCURSEL, 1, 0);
        SendMessageW(picker, WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(picker, 1003)));
        HWND main = p.WaitMainWindow();
        WCHAR text[32] = {};
        GetPrivateProfileStringW(L"CUR_DEVICE", L"CurDevice", L"", text, 32, file(L"QXType.ini").c_str());
        EXPECT_STREQ(text, L"0x2001");  // the second model of the list, written as the program writes it
        ExitAndCheck(p, main);
    }
}

TEST_F(QXConfigRun, ASecondStartShowsTheFirstAndEnds) {
    Program first(dir_, L"*");
    HWND main = first.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(IsWindowVisible(main));
    {
        Program second(dir_, L"*");
        EXPECT_TRUE(second.WaitExit(15000));
        EXPECT_FALSE(second.AnyWindowLeft());
    }
    // The first instance's window shows, as a double click on its icon shows it.
    DWORD start = GetTickCount();
    while (!IsWindowVisible(main) && GetTickCount() - start < 5000) Sleep(50);
    EXPECT_TRUE(IsWindowVisible(main));
    SaveScreenshot(main, L"program_main_window.png");
    ExitAndCheck(first, main);
}

TEST_F(QXConfigRun, ExitRequestEndsInOrderOnEveryWindowsKind) {
    for (const WCHAR* version : {L"win8", L"win7", L"winxp"}) {
        SCOPED_TRACE(qxtest::Narrow(version));
        WineVersion v(version);
        Program p(dir_, L"*");
        HWND main = p.WaitMainWindow();
        ExitAndCheck(p, main);
    }
}

TEST_F(QXConfigRun, TrayExitAndCloseEndTheProgram) {
    {
        Program p(dir_, L"*");
        HWND main = p.WaitMainWindow();
        ASSERT_NE(main, nullptr);
        PostMessageW(main, WM_COMMAND, 2, 0);  // the tray menu's Exit
        EXPECT_TRUE(p.WaitExit(15000));
        EXPECT_FALSE(IconPresent(main));
        EXPECT_FALSE(p.AnyWindowLeft());
    }
    {
        Program p(dir_, L"*");
        HWND main = p.WaitMainWindow();
        ASSERT_NE(main, nullptr);
        PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_TRUE(p.WaitExit(15000));
        EXPECT_FALSE(IconPresent(main));
    }
}
