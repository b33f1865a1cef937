#include "e2e_support.h"

#include <shellapi.h>

#include <picture_files.h>

#include <cstring>

namespace qxe2e {

const WCHAR kStage[] = QX_STAGE_DIR_WLIT;
const WCHAR kTitle[] = L"Tevra 2.4G Wireless Configuration";
const WCHAR kSettingsKey[] = L"Software\\Tevra\\VO24D";
const WCHAR kMacroKey[] = L"Software\\Tevra\\VO24D\\24GMacro";

std::string IdFile(uint32_t count, uint32_t ids) {
    std::string b(reinterpret_cast<const char*>(&count), 4);
    for (uint32_t i = 0; i < ids; ++i) {
        uint32_t id = 0x2E8A1000u + i;
        b.append(reinterpret_cast<const char*>(&id), 4);
    }
    return b;
}

bool IconPresent(HWND owner, UINT id) {
    NOTIFYICONDATAW nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = owner;
    nid.uID = id;
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

bool WaitIcon(HWND owner, UINT id, bool present, DWORD ms) {
    WaitFor([&] { return IconPresent(owner, id) == present; }, ms);
    return IconPresent(owner, id);
}

std::wstring TitleOf(HWND h) {
    WCHAR t[256] = {};
    GetWindowTextW(h, t, 256);
    return t;
}

std::wstring ClassOf(HWND h) {
    WCHAR c[128] = {};
    GetClassNameW(h, c, 128);
    return c;
}

bool IsDialog(HWND h) { return ClassOf(h) == L"#32770"; }

bool WaitFor(const std::function<bool()>& pred, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        if (pred()) return true;
        if (GetTickCount() - start >= ms) return pred();
        Sleep(50);
    }
}

namespace {

void Buttons(const DWORD* flags, size_t n) {
    std::vector<INPUT> in(n);
    for (size_t i = 0; i < n; ++i) {
        in[i] = INPUT{};
        in[i].type = INPUT_MOUSE;
        in[i].mi.dwFlags = flags[i];
    }
    SendInput(static_cast<UINT>(n), in.data(), sizeof(INPUT));
}

void PointAtCentre(HWND hwnd) {
    RECT r = {};
    GetWindowRect(hwnd, &r);
    POINT c = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    SetCursorPos(c.x, c.y);
    WaitFor(
        [&] {
            POINT now;
            return GetCursorPos(&now) && now.x == c.x && now.y == c.y;
        },
        2000);
}

}  // namespace

void ClickCentre(HWND hwnd) {
    PointAtCentre(hwnd);
    const DWORD f[] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    Buttons(f, 2);
}

void DoubleClickCentre(HWND hwnd) {
    PointAtCentre(hwnd);
    const DWORD f[] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    Buttons(f, 4);
}

void RightClickCentre(HWND hwnd) {
    PointAtCentre(hwnd);
    const DWORD f[] = {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP};
    Buttons(f, 2);
}

TrayIcons::TrayIcons() {
    HWND tray = FindWindowW(L"__winex11_standalone_tray", nullptr);
    for (HWND h = tray ? GetWindow(tray, GW_CHILD) : nullptr; h; h = GetWindow(h, GW_HWNDNEXT))
        if (ClassOf(h) == L"__winex11_tray_icon") icons_.push_back(h);
}

HWND TrayIcons::AddedSince(const TrayIcons& earlier) const {
    for (HWND h : icons_) {
        bool old = false;
        for (HWND e : earlier.icons_) old = old || e == h;
        if (!old) return h;
    }
    return nullptr;
}

namespace {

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

}  // namespace

Program::Program(const std::wstring& dir, const WCHAR* receivers) {
    SetEnvironmentVariableW(L"PERILINK_PRESENT", receivers);
    std::wstring exe = dir + L"\\QXConfig.exe";
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    ok_ = CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi_) != 0;
    SetEnvironmentVariableW(L"PERILINK_PRESENT", nullptr);
}

Program::~Program() {
    if (!ok_) return;
    if (Running()) {
        TerminateProcess(pi_.hProcess, 1);
        WaitForSingleObject(pi_.hProcess, 5000);
    }
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
}

bool Program::Running() const { return ok_ && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }

bool Program::WaitExit(DWORD ms) const { return ok_ && WaitForSingleObject(pi_.hProcess, ms) == WAIT_OBJECT_0; }

HWND Program::WaitWindow(const std::function<bool(HWND)>& match, DWORD ms) const {
    DWORD start = GetTickCount();
    for (;;) {
        Search s{pi_.dwProcessId, match, nullptr};
        EnumWindows(SearchProc, reinterpret_cast<LPARAM>(&s));
        if (s.found) return s.found;
        if (!Running() || GetTickCount() - start > ms) return nullptr;
        Sleep(50);
    }
}

WindowInfo Program::WaitTip(DWORD ms) const {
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

HWND Program::WaitMainWindow(DWORD ms) const {
    return WaitWindow([](HWND h) { return IsDialog(h) && TitleOf(h) == kTitle; }, ms);
}

HWND Program::WaitPicker(DWORD ms) const {
    return WaitWindow([](HWND h) { return IsDialog(h) && IsWindowVisible(h) && GetDlgItem(h, 1002); }, ms);
}

bool Program::AnyWindowLeft() const {
    Search s{pi_.dwProcessId, [](HWND) { return true; }, nullptr};
    EnumWindows(SearchProc, reinterpret_cast<LPARAM>(&s));
    return s.found != nullptr;
}

namespace {
const WCHAR kWineAppKey[] = L"Software\\Wine\\AppDefaults\\QXConfig.exe";
}

WineVersion::WineVersion(const WCHAR* version) {
    RegCreateKeyExW(HKEY_CURRENT_USER, kWineAppKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr);
    if (key_)
        RegSetValueExW(key_, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                       static_cast<DWORD>((wcslen(version) + 1) * sizeof(WCHAR)));
}

WineVersion::~WineVersion() {
    if (key_) {
        RegDeleteValueW(key_, L"Version");
        RegCloseKey(key_);
    }
}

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

ProgramFolder::ProgramFolder() {
    qxtest::CopyTree(kStage, dir_.path());
}

void ProgramFolder::UseFakeDriverBuild() const {
    CopyFileW(qxtest::BesideProgram(L"QXConfig_fakeport.exe").c_str(), file(L"QXConfig.exe").c_str(), FALSE);
}

SharedPort::SharedPort(DWORD pid, DWORD ms) {
    WaitFor(
        [&] {
            mapping_ = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, SharedPortName(pid).c_str());
            return mapping_ != nullptr;
        },
        ms);
    if (!mapping_) return;
    block_ = static_cast<SharedPortBlock*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedPortBlock)));
    inject_ = OpenEventW(EVENT_MODIFY_STATE, FALSE, SharedPortInjectName(pid).c_str());
}

SharedPort::~SharedPort() {
    if (block_) UnmapViewOfFile(block_);
    if (mapping_) CloseHandle(mapping_);
    if (inject_) CloseHandle(inject_);
}

bool SharedPort::Inject(const DWORD* words, LONG count, DWORD ms) {
    if (!block_ || !inject_ || count <= 0 || count > 16) return false;
    if (!WaitFor([&] { return block_->injectCount == 0; }, ms)) return false;
    LONG before = block_->injected;
    for (LONG i = 0; i < count; ++i) block_->inject[i] = words[i];
    InterlockedExchange(&block_->injectCount, count);
    SetEvent(inject_);
    return WaitFor([&] { return block_->injected >= before + count; }, ms);
}

void ProgramFolder::Remove(const WCHAR* name) const { DeleteFileW(file(name).c_str()); }

void ProgramFolder::Write(const WCHAR* name, const std::string& bytes) const {
    HANDLE h = CreateFileW(file(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(h);
}

void ProgramFolder::SetCurDevice(const WCHAR* text) const {
    WritePrivateProfileStringW(L"CUR_DEVICE", text ? L"CurDevice" : nullptr, text, file(L"QXType.ini").c_str());
}

std::wstring ProgramFolder::CurDevice() const {
    WCHAR text[64] = {};
    GetPrivateProfileStringW(L"CUR_DEVICE", L"CurDevice", L"", text, 64, file(L"QXType.ini").c_str());
    return text;
}

SettingsSandbox::SettingsSandbox() { qxtest::DeleteKeyTree(HKEY_LOCAL_MACHINE, kSettingsKey); }

SettingsSandbox::~SettingsSandbox() { qxtest::DeleteKeyTree(HKEY_LOCAL_MACHINE, kSettingsKey); }

bool SettingsSandbox::ValueOf(const std::wstring& key, const WCHAR* value, DWORD* size, DWORD* type) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return false;
    LONG rc = RegQueryValueExW(k, value, nullptr, type, nullptr, size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}

void Journey::SetUp() {
    QX_REQUIRE_DISPLAY();
    ASSERT_NE(GetFileAttributesW(folder_.file(L"QXConfig.exe").c_str()), INVALID_FILE_ATTRIBUTES);
    folder_.SetCurDevice(L"0x3001");
}

void Journey::ExpectGone(const Program& p, HWND main) {
    EXPECT_TRUE(p.WaitExit(15000));
    EXPECT_FALSE(IsWindow(main));
    EXPECT_FALSE(IconPresent(main));
    EXPECT_FALSE(p.AnyWindowLeft());
}

void Journey::ExitAndCheck(Program& p, HWND main) {
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(IconPresent(main));
    PostMessageW(main, kExitRequest, 0, 0);
    ExpectGone(p, main);
}

}  // namespace qxe2e
