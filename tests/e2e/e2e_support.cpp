/*
 * Runs the configuration program from outside for end-to-end tests. It copies the stage folder
 * into a temporary one, starts QXConfig.exe there with PERILINK_PRESENT naming the present
 * receivers, and finds the process's windows by polling its top-level windows every 50 ms. Input
 * goes through the system queue: the cursor is moved and the move confirmed, then button events
 * are sent. Tray icons are read as children of Wine's standalone tray window. The fake-driver
 * build shares a mapped block and an event with the test, which SharedPort uses to read state and
 * to inject driver words. ShownProgram chains these steps in order and sets ok_ only when every
 * step held.
 */
#include "e2e_support.h"

#include <shellapi.h>

#include <picture_files.h>

#include <cstring>

namespace qxe2e {

const WCHAR kStage[] = QX_STAGE_DIR_WLIT;
const WCHAR kTitle[] = L"Tevra 2.4G Wireless Configuration";
const WCHAR kSettingsKey[] = L"Software\\Tevra\\VO24D";
const WCHAR kMacroKey[] = L"Software\\Tevra\\VO24D\\24GMacro";

// The count is written as its raw four bytes, not as text. IdFile(3, 2) gives 12 bytes: 3, then
// 0x2E8A1000 and 0x2E8A1001. Because count and ids are independent, a file whose count disagrees
// with its list can be built.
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
    // No flags are set, so NIM_MODIFY changes nothing about the icon; only its success is used.
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

bool WaitIcon(HWND owner, UINT id, bool present, DWORD ms) {
    // WaitFor's result is ignored. The second query reports the state after the wait, so after a
    // timeout the result is the current presence, not whether the wish was met.
    WaitFor([&] { return IconPresent(owner, id) == present; }, ms);
    return IconPresent(owner, id);
}

std::wstring TitleOf(HWND h) {
    WCHAR t[256] = {};
    // The zeroed buffer yields an empty string when the call fails; longer titles are cut to 255
    // characters.
    GetWindowTextW(h, t, 256);
    return t;
}

std::wstring ClassOf(HWND h) {
    WCHAR c[128] = {};
    GetClassNameW(h, c, 128);
    return c;
}

// "#32770" is the system's window class for dialog boxes.
bool IsDialog(HWND h) { return ClassOf(h) == L"#32770"; }

bool WaitFor(const std::function<bool()>& pred, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        if (pred()) return true;
        // The unsigned subtraction stays right across a GetTickCount wrap-around. pred is asked
        // once more at the deadline, so a condition that became true during the last sleep still
        // counts.
        if (GetTickCount() - start >= ms) return pred();
        Sleep(50);
    }
}

namespace {

void PointAtCentre(HWND hwnd) {
    RECT r = {};
    GetWindowRect(hwnd, &r);
    POINT c = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    SetCursorPos(c.x, c.y);
    // The button events that follow would otherwise land where the pointer was before. The wait's
    // result is ignored, so the click still goes ahead after a timeout.
    WaitFor(
        [&] {
            POINT now;
            return GetCursorPos(&now) && now.x == c.x && now.y == c.y;
        },
        qxtest::kPatienceMs);
}

}  // namespace

void ClickCentre(HWND hwnd) {
    PointAtCentre(hwnd);
    qxtest::SendEvents({qxtest::MouseEvent(MOUSEEVENTF_LEFTDOWN), qxtest::MouseEvent(MOUSEEVENTF_LEFTUP)});
}

void DoubleClickCentre(HWND hwnd) {
    PointAtCentre(hwnd);
    // Both clicks go out in one batch, so they fall within the double-click time.
    qxtest::SendEvents({qxtest::MouseEvent(MOUSEEVENTF_LEFTDOWN), qxtest::MouseEvent(MOUSEEVENTF_LEFTUP),
                        qxtest::MouseEvent(MOUSEEVENTF_LEFTDOWN), qxtest::MouseEvent(MOUSEEVENTF_LEFTUP)});
}

void RightClickCentre(HWND hwnd) {
    PointAtCentre(hwnd);
    qxtest::SendEvents({qxtest::MouseEvent(MOUSEEVENTF_RIGHTDOWN), qxtest::MouseEvent(MOUSEEVENTF_RIGHTUP)});
}

TrayIcons::TrayIcons() {
    // When no such window exists, tray is null and the snapshot stays empty.
    HWND tray = FindWindowW(L"__winex11_standalone_tray", nullptr);
    // GW_CHILD and GW_HWNDNEXT walk the children in z order, topmost first, which gives the
    // newest-first order.
    for (HWND h = tray ? GetWindow(tray, GW_CHILD) : nullptr; h; h = GetWindow(h, GW_HWNDNEXT))
        if (ClassOf(h) == L"__winex11_tray_icon") icons_.push_back(h);
}

// icons_ is newest first, so the first handle missing from earlier is the newest one added. The
// result is nullptr when nothing is new.
HWND TrayIcons::AddedSince(const TrayIcons& earlier) const {
    for (HWND h : icons_) {
        bool old = false;
        for (HWND e : earlier.icons_) old = old || e == h;
        if (!old) return h;
    }
    return nullptr;
}

Program::Program(const std::wstring& dir, const WCHAR* receivers) {
    // CreateProcessW is given a null environment, so the child inherits this process's variables.
    // The variable is cleared right after, so later starts do not see it.
    SetEnvironmentVariableW(L"PERILINK_PRESENT", receivers);
    std::wstring exe = dir + L"\\QXConfig.exe";
    // CreateProcessW may write into the command-line buffer, so a writable string is passed. The
    // quotes keep a path with spaces as one argument.
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    // The working directory is the copied folder, so the program's relative files resolve there.
    ok_ = CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi_) != 0;
    if (!ok_) startError_ = GetLastError();
    SetEnvironmentVariableW(L"PERILINK_PRESENT", nullptr);
}

Program::~Program() {
    // Only a started process has handles to close. A live one is terminated and waited on for up
    // to 5 s.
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
        // The search comes before the checks, so a window present at the deadline is still
        // returned. The loop stops early once the process has ended.
        if (HWND h = qxtest::FindProcessWindow(pi_.dwProcessId, match)) return h;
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
        // The tip's text is cut to 511 characters.
        GetDlgItemTextW(info.hwnd, 0xFFFF, t, 512);
        info.text = t;
    }
    return info;
}

HWND Program::WaitMainWindow(DWORD ms) const {
    // Visibility is not required, because the main window exists hidden until the tray icon is
    // double clicked.
    return WaitWindow([](HWND h) { return IsDialog(h) && TitleOf(h) == kTitle; }, ms);
}

HWND Program::WaitPicker(DWORD ms) const {
    return WaitWindow([](HWND h) { return IsDialog(h) && IsWindowVisible(h) && GetDlgItem(h, 1002); }, ms);
}

bool Program::AnyWindowLeft() const {
    // Any top-level window counts, hidden ones too.
    return qxtest::FindProcessWindow(pi_.dwProcessId, [](HWND) { return true; }) != nullptr;
}

namespace {
const WCHAR kWineAppKey[] = L"Software\\Wine\\AppDefaults\\QXConfig.exe";
}

WineVersion::WineVersion(const WCHAR* version) {
    // The key is created under HKEY_CURRENT_USER. If creation fails, key_ stays null and nothing
    // is written or removed. The size is in bytes and includes the terminator: L"win7" gives (4 +
    // 1) * 2 = 10.
    RegCreateKeyExW(HKEY_CURRENT_USER, kWineAppKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr);
    if (key_)
        RegSetValueExW(key_, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                       static_cast<DWORD>((wcslen(version) + 1) * sizeof(WCHAR)));
}

WineVersion::~WineVersion() {
    if (key_) {
        // Only the value goes; the key itself remains.
        RegDeleteValueW(key_, L"Version");
        RegCloseKey(key_);
    }
}

void SaveScreenshot(HWND hwnd, const WCHAR* name) {
#ifndef _WIN64
    RECT r;
    if (!GetWindowRect(hwnd, &r)) return;
    // This gives the window time to finish painting before the capture.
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

namespace {

struct ChildSearch {
    std::function<bool(HWND)> match;
    HWND found = nullptr;
};
// EnumChildWindows visits descendants at any depth; returning FALSE stops it at the first match.
BOOL CALLBACK ChildProc(HWND h, LPARAM p) {
    auto* s = reinterpret_cast<ChildSearch*>(p);
    if (s->match(h)) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

// The rectangle of a child window in its parent's client coordinates.
RECT InParent(HWND h) {
    RECT r = {};
    GetWindowRect(h, &r);
    // With two points, the RECT's corners are mapped from screen coordinates (nullptr) into the
    // parent's client coordinates.
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

const WCHAR kMouseModelId[] = L"0x1001";
const WCHAR kMouseModel[] = L"Tevra M3";
// ChildAt needs exact equality, so a control that moves by one pixel is no longer found.
const RECT kApplyButton = {581, 346, 639, 369};
const RECT kRightCaption = {304, 43, 560, 65};

HWND FindChild(HWND parent, const std::function<bool(HWND)>& match) {
    ChildSearch s{match, nullptr};
    EnumChildWindows(parent, ChildProc, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

HWND ChildAt(HWND window, const RECT& want) {
    return FindChild(window, [&](HWND h) {
        RECT r = InParent(h);
        // Hidden children at the same rectangle are skipped.
        return IsWindowVisible(h) && EqualRect(&r, &want);
    });
}

void MoveTo(int x, int y) {
    qxtest::SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, y);
    WaitFor(
        [&] {
            POINT p;
            return GetCursorPos(&p) && p.x == x && p.y == y;
        },
        qxtest::kPatienceMs);
}

void ClickHere() {
    qxtest::SendEvents({qxtest::MouseEvent(MOUSEEVENTF_LEFTDOWN), qxtest::MouseEvent(MOUSEEVENTF_LEFTUP)});
}

void ClickAt(HWND window, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(window, &p);
    MoveTo(p.x, p.y);
    // This lets the move be handled before the button goes down.
    Sleep(50);
    ClickHere();
}

HWND WaitFunctionMenu(const Program& p, HWND other, DWORD ms) {
    // other excludes the menu already open, so a submenu's window is found instead of its parent.
    return p.WaitWindow([&](HWND h) { return h != other && ClassOf(h) == L"PopfoldMenu" && IsWindowVisible(h); }, ms);
}

POINT RowCentre(HWND menu, int row) {
    RECT r = {};
    GetWindowRect(menu, &r);
    // Row 5 of a menu whose top is at y = 100 gives 100 + 1 + 5 * 23 + 11 = 227; x is the
    // horizontal centre.
    return {(r.left + r.right) / 2, r.top + kMenuBorder + row * kMenuRow + kMenuRow / 2};
}

std::string ChooseCopyInMenu(const Program& p, HWND top) {
    constexpr int kBasicRow = 5, kCopyRow = 1;  // "Editing" (the basic group), and its "Copy"
    POINT basic = RowCentre(top, kBasicRow);
    // Hovering, not clicking, opens the submenu.
    MoveTo(basic.x, basic.y);
    HWND sub = WaitFunctionMenu(p, top);
    if (!sub) return "the basic group did not open";
    POINT copy = RowCentre(sub, kCopyRow);
    MoveTo(copy.x, copy.y);
    Sleep(100);
    ClickHere();
    // Success is judged by the top menu hiding within the default patience.
    if (!WaitFor([&] { return !IsWindowVisible(top); })) return "the menu stays open";
    return {};
}

std::vector<BYTE> StoredValue(const std::wstring& key, const WCHAR* value) {
    HKEY k = nullptr;
    // A failure to open returns an empty vector, the same as a missing value.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return {};
    DWORD size = 0;
    std::vector<BYTE> bytes;
    // The first query has no buffer and asks only for the size; the second fills the resized
    // vector. If the second query fails, the vector is cleared.
    if (RegQueryValueExW(k, value, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
        bytes.resize(size);
        if (RegQueryValueExW(k, value, nullptr, nullptr, bytes.data(), &size) != ERROR_SUCCESS) bytes.clear();
    }
    RegCloseKey(k);
    return bytes;
}

BYTE StoredMouseFunction(const WCHAR* model, int item) {
    std::vector<BYTE> r = StoredValue(std::wstring(kSettingsKey) + L"\\" + model, L"ButtonSetting");
    // tagTEVRA24G_DATA_: 16 bytes of header, then 526-byte button records
    // whose second byte is the function.
    const size_t at = 16 + static_cast<size_t>(item) * 526 + 1;
    // Item 1 reads byte 16 + 526 + 1 = 543. A record of any other size yields 0, so 0 also stands
    // for "none stored".
    return r.size() == 18436 ? r[at] : 0;
}

TargetEdit::TargetEdit(const WCHAR* text) {
    // A topmost popup at the fixed screen spot (40, 600), 300x40, owned by this test process.
    wnd_ = CreateWindowExW(WS_EX_TOPMOST, L"EDIT", text, WS_POPUP | WS_VISIBLE | WS_BORDER, 40, 600, 300, 40,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

TargetEdit::~TargetEdit() {
    if (wnd_) DestroyWindow(wnd_);
}

bool TargetEdit::TakeFocus() {
    // Both foreground and keyboard focus are required.
    auto inFront = [&] { return GetForegroundWindow() == wnd_ && GetFocus() == wnd_; };
    ClickCentre(wnd_);
    if (!qxtest::PumpUntil(inFront, 2000)) {
        // A click does not always take the activation from the tray window
        // that had the last click.
        SetForegroundWindow(wnd_);
        SetFocus(wnd_);
    }
    return qxtest::PumpUntil(inFront, qxtest::kPatienceMs);
}

std::wstring TargetEdit::Text() const { return TitleOf(wnd_); }

namespace {
// The folder made ready for ShownProgram: the fake-driver build, the mouse model.
const std::wstring& ForTheMouseModel(const ProgramFolder& folder) {
    // This runs in program_'s initializer, so the fake build and CurDevice are in place before the
    // process starts.
    folder.UseFakeDriverBuild();
    folder.SetCurDevice(kMouseModelId);
    return folder.dir();
}
}  // namespace

// before_ is declared before program_, so the tray snapshot is taken before the program starts.
// Reordering these members would make AddedSince miss the new icon.
ShownProgram::ShownProgram(const ProgramFolder& folder) : program_(ForTheMouseModel(folder), L"*") {
    main_ = program_.WaitMainWindow();
    if (!main_) return;
    port_.reset(new SharedPort(program_.pid()));
    // The program's side must report the port open and the semaphore held before the tray is
    // touched.
    if (!port_->ok() ||
        !WaitFor([&] { return port_->state().open == 1 && port_->state().holdsSemaphore == 1; }))
        return;
    if (!WaitIcon(main_, 0, true)) return;
    // A fresh snapshot is compared with the one taken before the start.
    HWND icon = TrayIcons().AddedSince(before_);
    if (!icon) return;
    DoubleClickCentre(icon);
    ok_ = WaitFor([&] { return IsWindowVisible(main_) != FALSE; });
    // This pause lets the shown window settle before tests click on it.
    Sleep(300);
}

HWND ShownProgram::OpenMenuOnRightButton() {
    HWND caption = ChildAt(main_, kRightCaption);
    if (!caption) return nullptr;
    ClickCentre(caption);
    return WaitFunctionMenu(program_);
}

bool ShownProgram::ClickApply() {
    HWND apply = ChildAt(main_, kApplyButton);
    if (!apply) return false;
    ClickCentre(apply);
    return true;
}

bool ShownProgram::PressRightButton() {
    // The button's bit in the first word is the press; the zero word after it is the release.
    const DWORD press[] = {0x002u /* the right button's bit */, 0};
    // This is false when the port never opened.
    return port_ && port_->Inject(press, 2);
}

void ProgramFolder::UseFakeDriverBuild() const {
    // FALSE lets the copy overwrite the shipped QXConfig.exe.
    CopyFileW(qxtest::BesideProgram(L"QXConfig_fakeport.exe").c_str(), file(L"QXConfig.exe").c_str(), FALSE);
}

SharedPort::SharedPort(DWORD pid, DWORD ms) {
    WaitFor(
        [&] {
            // The mapping is reopened on each poll until the program has created it under a name
            // derived from the pid.
            mapping_ = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, SharedPortName(pid).c_str());
            return mapping_ != nullptr;
        },
        ms);
    if (!mapping_) return;
    block_ = static_cast<SharedPortBlock*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedPortBlock)));
    // If this open fails, inject_ stays null and every Inject returns false.
    inject_ = OpenEventW(EVENT_MODIFY_STATE, FALSE, SharedPortInjectName(pid).c_str());
}

SharedPort::~SharedPort() {
    if (block_) UnmapViewOfFile(block_);
    if (mapping_) CloseHandle(mapping_);
    if (inject_) CloseHandle(inject_);
}

bool SharedPort::Inject(const DWORD* words, LONG count, DWORD ms) {
    // Counts outside 1..16 are rejected before anything is written.
    if (!block_ || !inject_ || count <= 0 || count > 16) return false;
    // The program must have taken the previous batch, shown by injectCount returning to 0.
    if (!WaitFor([&] { return block_->injectCount == 0; }, ms)) return false;
    LONG before = block_->injected;
    for (LONG i = 0; i < count; ++i) block_->inject[i] = words[i];
    // The words are written first, and the count is published atomically after them, so a nonzero
    // count means complete words; the event then wakes the program.
    InterlockedExchange(&block_->injectCount, count);
    SetEvent(inject_);
    // The call is done once the program's injected counter has advanced by count from its value
    // before.
    return WaitFor([&] { return block_->injected >= before + count; }, ms);
}

void ProgramFolder::Remove(const WCHAR* name) const { DeleteFileW(file(name).c_str()); }

void ProgramFolder::Write(const WCHAR* name, const std::string& bytes) const {
    // CREATE_ALWAYS truncates an existing file.
    HANDLE h = CreateFileW(file(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(h);
}

void ProgramFolder::SetCurDevice(const WCHAR* text) const {
    // A null key name makes WritePrivateProfileStringW delete the whole section.
    WritePrivateProfileStringW(L"CUR_DEVICE", text ? L"CurDevice" : nullptr, text, file(L"QXType.ini").c_str());
}

std::wstring ProgramFolder::CurDevice() const {
    WCHAR text[64] = {};
    // A missing entry gives an empty string; values are cut to 63 characters.
    GetPrivateProfileStringW(L"CUR_DEVICE", L"CurDevice", L"", text, 64, file(L"QXType.ini").c_str());
    return text;
}

// The whole settings tree is deleted on construction and again on destruction.
SettingsSandbox::SettingsSandbox() { qxtest::DeleteKeyTree(HKEY_LOCAL_MACHINE, kSettingsKey); }

SettingsSandbox::~SettingsSandbox() { qxtest::DeleteKeyTree(HKEY_LOCAL_MACHINE, kSettingsKey); }

bool SettingsSandbox::ValueOf(const std::wstring& key, const WCHAR* value, DWORD* size, DWORD* type) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return false;
    // With a null buffer, only the size and type are queried.
    LONG rc = RegQueryValueExW(k, value, nullptr, type, nullptr, size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}

void Journey::SetUp() {
    QX_REQUIRE_DISPLAY();
    ASSERT_NE(GetFileAttributesW(folder_.file(L"QXConfig.exe").c_str()), INVALID_FILE_ATTRIBUTES);
    // This model id replaces whatever the copied QXType.ini held.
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
    // The post is asynchronous; ExpectGone then waits up to 15 s for the process to end.
    PostMessageW(main, kExitRequest, 0, 0);
    ExpectGone(p, main);
}

}  // namespace qxe2e
