/*
 * Helpers for the indicator's tests: setting lock keys by synthesized taps, polling for
 * notification-area icons, a child-process wrapper that finds the indicator's window and closes it
 * when destroyed, a view of the hook library's .HOOKDAT section, and a listener for debug-string
 * output. Most waits poll with Sleep and compare the unsigned GetTickCount difference with a
 * timeout, so a tick-count wraparound does not end them early. Icon presence is probed with an
 * empty NIM_MODIFY, which succeeds only while the shell holds an icon with that owner and id.
 */
#include "indicator_harness.h"

#include <shellapi.h>

#include <cstring>

#include <qxtest/qxtest.h>

namespace indtest {

std::wstring DistDir() { return QX_TEST_DIST_DIR; }

bool LockOn(BYTE vk) { return (GetKeyState(vk) & 1) != 0; }

void TapKey(BYTE vk) {
    const BYTE scan = static_cast<BYTE>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    // A press and then a release, so the key is not left down.
    keybd_event(vk, scan, 0, 0);
    keybd_event(vk, scan, KEYEVENTF_KEYUP, 0);
}

// Polls this thread's key state every 10 ms; false once ms have passed without a match.
static bool WaitLock(BYTE vk, bool on, DWORD ms) {
    DWORD start = GetTickCount();
    while (LockOn(vk) != on) {
        if (GetTickCount() - start > ms) return false;
        Sleep(10);
    }
    return true;
}

// No tap when the lock already matches; otherwise one tap and up to 3 s for the new state to be
// seen.
bool SetLock(BYTE vk, bool on) {
    if (LockOn(vk) == on) return true;
    TapKey(vk);
    return WaitLock(vk, on, 3000);
}

void SyncLocks() {
    for (BYTE vk : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL}) {
        // Two taps leave each lock where it was, and the Sleep gives the events time to arrive
        // before the read.
        TapKey(vk);
        TapKey(vk);
        Sleep(50);
        GetKeyState(vk);
    }
}

bool IconPresent(HWND owner, UINT id) {
    NOTIFYICONDATAW nid;
    ZeroMemory(&nid, sizeof nid);
    nid.cbSize = sizeof nid;
    nid.hWnd = owner;
    nid.uID = id;
    // No flags are set, so the call changes nothing and its result only tells whether the icon
    // exists.
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

// Returns the last state seen, not whether it matched: wanting present and timing out while absent
// gives false.
bool WaitIcon(HWND owner, UINT id, bool present, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        bool now = IconPresent(owner, id);
        if (now == present || GetTickCount() - start > ms) return now;
        Sleep(50);
    }
}

Process::Process(const std::wstring& exe) {
    // Without a backslash find_last_of gives npos and the whole string is kept as the folder.
    std::wstring dir = exe.substr(0, exe.find_last_of(L'\\'));
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // A folder too long to be a current directory is left to the system.
    LPCWSTR cwd = dir.size() < MAX_PATH - 1 ? dir.c_str() : nullptr;
    // On failure pi_ is zeroed, so Running, WaitExit and the destructor see no process.
    if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, cwd, &si, &pi_))
        pi_ = PROCESS_INFORMATION{};
}

Process::~Process() {
    if (!pi_.hProcess) return;
    if (Running()) {
        // Ask it to close as a user's tool would; end it if it does not.
        if (HWND hwnd = WaitWindow(0)) PostMessageW(hwnd, WM_INDICATOR_CLOSE, 0, 0);
        // Twenty seconds to exit after the close request, then a forced end with code 1 and up to
        // 5 s more.
        if (WaitExit(20000) == STILL_ACTIVE) {
            TerminateProcess(pi_.hProcess, 1);
            WaitForSingleObject(pi_.hProcess, 5000);
        }
    }
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
}

// A zero-timeout wait that times out means the process has not ended.
bool Process::Running() const { return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }

DWORD Process::WaitExit(DWORD ms) {
    // STILL_ACTIVE stands for both no process and not ended within ms.
    if (!pi_.hProcess || WaitForSingleObject(pi_.hProcess, ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
}

namespace {
struct FindData {
    DWORD pid;
    HWND found;
};
// Returning FALSE stops the enumeration at the first window of the process with the wanted title.
BOOL CALLBACK FindProc(HWND hwnd, LPARAM lp) {
    auto fd = reinterpret_cast<FindData*>(lp);
    wchar_t title[64];
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == fd->pid && GetWindowTextW(hwnd, title, 64) && wcscmp(title, kWindowTitle) == 0) {
        fd->found = hwnd;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

HWND Process::WaitWindow(DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        // Found by its title, as any outside tool would; then checked to be ours.
        HWND hwnd = FindWindowW(nullptr, kWindowTitle);
        DWORD pid = 0;
        if (hwnd) GetWindowThreadProcessId(hwnd, &pid);
        // FindWindowW returns one window with the title, which can belong to another process; then
        // every top-level window is searched for one of ours.
        if (hwnd && pid == pi_.dwProcessId) return hwnd;
        if (hwnd) {
            FindData fd{pi_.dwProcessId, nullptr};
            EnumWindows(FindProc, reinterpret_cast<LPARAM>(&fd));
            if (fd.found) return fd.found;
        }
        // With ms 0 the elapsed check is always true, so WaitWindow(0) makes one pass.
        if (!Running() || GetTickCount() - start >= ms) return nullptr;
        Sleep(20);
    }
}

SectionView::SectionView(const std::wstring& dll) {
    // DONT_RESOLVE_DLL_REFERENCES maps the file without calling its entry point or loading its
    // imports.
    module_ = LoadLibraryExW(dll.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!module_) return;
    words_ = static_cast<const volatile DWORD*>(qxtest::SectionOf(module_, ".HOOKDAT"));
}

SectionView::~SectionView() {
    if (module_) FreeLibrary(module_);
}

bool SectionView::WaitHookFor(HWND hwnd, DWORD ms) const {
    const DWORD want = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(hwnd));
    DWORD start = GetTickCount();
    for (;;) {
        // volatile makes each pass reread the words; word 2 is compared with the window handle cut
        // to 32 bits.
        if (words_ && words_[0] != 0 && words_[2] == want) return true;
        if (GetTickCount() - start >= ms) return false;
        Sleep(10);
    }
}

DebugListener::DebugListener() {
    InitializeCriticalSection(&lock_);
    buffer_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER");
    bufferReady_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
    dataReady_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
    if (buffer_ && bufferReady_ && dataReady_)
        view_ = static_cast<const char*>(MapViewOfFile(buffer_, FILE_MAP_READ, 0, 0, 4096));
    ok_ = view_ != nullptr;
    // The thread starts last, after view_ and the events it uses are set.
    if (ok_) thread_ = std::thread([this] { Loop(); });
}

DebugListener::~DebugListener() {
    // Loop checks stop_ at least every 50 ms, so the join does not wait long.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (view_) UnmapViewOfFile(view_);
    for (HANDLE h : {buffer_, bufferReady_, dataReady_})
        if (h) CloseHandle(h);
    DeleteCriticalSection(&lock_);
}

void DebugListener::Loop() {
    // Signals that the buffer is free; after each message is copied the same signal lets the next
    // writer in.
    SetEvent(bufferReady_);
    while (!stop_) {
        if (WaitForSingleObject(dataReady_, 50) != WAIT_OBJECT_0) continue;
        DWORD pid;
        std::memcpy(&pid, view_, sizeof pid);
        // The buffer holds the writer's process id, then the text; strnlen caps the read at the
        // 4092 bytes left in the mapping.
        std::string text(view_ + sizeof pid, strnlen(view_ + sizeof pid, 4096 - sizeof pid));
        EnterCriticalSection(&lock_);
        seen_.emplace_back(pid, text);
        LeaveCriticalSection(&lock_);
        SetEvent(bufferReady_);
    }
}

// Copies the matching texts under the lock, since Loop appends from its own thread.
std::vector<std::string> DebugListener::From(DWORD pid) {
    std::vector<std::string> out;
    EnterCriticalSection(&lock_);
    for (const auto& [p, text] : seen_)
        if (p == pid) out.push_back(text);
    LeaveCriticalSection(&lock_);
    return out;
}

std::vector<std::string> DebugListener::WaitFrom(DWORD pid,
                                                const std::function<bool(const std::vector<std::string>&)>& done,
                                                DWORD ms) {
    const DWORD start = GetTickCount();
    std::vector<std::string> texts = From(pid);
    // done sees at least one snapshot; the last one is returned whether or not done accepted it.
    while (!done(texts) && GetTickCount() - start < ms) {
        Sleep(20);
        texts = From(pid);
    }
    return texts;
}

}  // namespace indtest
