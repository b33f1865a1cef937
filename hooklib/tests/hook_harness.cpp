#include "hook_harness.h"

#include <qxtest/qxtest.h>

#include <cstring>

namespace hooktest {

std::wstring DistDir() { return QX_TEST_DIST_DIR; }
std::wstring ShippedDir() { return QX_TEST_SHIPPED_DIR; }

bool IsTestKey(DWORD vk) { return vk >= VK_F13 && vk <= VK_F24; }

Library::Library(const std::wstring& path) {
    module_ = LoadLibraryW(path.c_str());
    if (!module_) return;
    install = reinterpret_cast<PFN_INSTALLHOOK>(
        reinterpret_cast<void*>(GetProcAddress(module_, KLAVIX_INSTALLHOOK)));
    remove = reinterpret_cast<PFN_REMOVEHOOK>(
        reinterpret_cast<void*>(GetProcAddress(module_, KLAVIX_REMOVEHOOK)));
    setStatus = reinterpret_cast<PFN_SETHOOKSTATUS>(
        reinterpret_cast<void*>(GetProcAddress(module_, KLAVIX_SETHOOKSTATUS)));
}

Library::~Library() {
    if (module_) FreeLibrary(module_);
}

Library::Words Library::Shared() const {
    Words w{~0u, ~0u, ~0u};
    if (!module_) return w;
    auto words = static_cast<const volatile DWORD*>(qxtest::SectionOf(module_, KLAVIX_SHARED_SECTION));
    if (words) {
        w.hook = words[0];
        w.spare = words[1];
        w.target = words[2];
    }
    return w;
}

Target::Target() {
    static ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KlavixTestTarget";
        return RegisterClassW(&wc);
    }();
    hwnd_ = CreateWindowExW(0, MAKEINTATOM(atom), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Target::~Target() {
    if (hwnd_) DestroyWindow(hwnd_);
}

LRESULT CALLBACK Target::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_HOOK_KEY) {
        auto self = reinterpret_cast<Target*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self) self->msgs.push_back({static_cast<DWORD>(wp), static_cast<DWORD>(lp)});
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

namespace {
TailHook* g_tail = nullptr;
}

TailHook::TailHook() {
    g_tail = this;
    hook_ = SetWindowsHookExW(WH_KEYBOARD_LL, Proc, GetModuleHandleW(nullptr), 0);
}

TailHook::~TailHook() {
    if (hook_) UnhookWindowsHookEx(hook_);
    g_tail = nullptr;
}

LRESULT CALLBACK TailHook::Proc(int code, WPARAM wp, LPARAM lp) {
    if (code >= 0 && g_tail) {
        auto ev = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lp);
        if (IsTestKey(ev->vkCode)) g_tail->seen.push_back(*ev);
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

static void Drain() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool InjectAndWait(TailHook& tail, const std::vector<Key>& keys, DWORD timeoutMs) {
    size_t want = tail.seen.size() + keys.size();
    for (const Key& k : keys) {
        DWORD flags = (k.up ? KEYEVENTF_KEYUP : 0) | (k.extended ? KEYEVENTF_EXTENDEDKEY : 0);
        keybd_event(k.vk, static_cast<BYTE>(MapVirtualKeyW(k.vk, MAPVK_VK_TO_VSC)), flags, 0);
        Drain();
    }
    DWORD start = GetTickCount();
    while (tail.seen.size() < want && GetTickCount() - start < timeoutMs) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Drain();
    }
    Drain();
    return tail.seen.size() == want;
}

std::vector<Key> Taps(std::initializer_list<BYTE> vks) {
    std::vector<Key> keys;
    for (BYTE vk : vks) {
        keys.push_back({vk, false});
        keys.push_back({vk, true});
    }
    return keys;
}

Peer::Peer(const std::wstring& dll, const wchar_t* mode) {
    static LONG counter = 0;
    wchar_t name[64];
    swprintf(name, 64, L"KlavixPeer_%lu_%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
    std::wstring base = name;
    readyEv_ = CreateEventW(nullptr, TRUE, FALSE, (base + L"_ready").c_str());
    quitEv_ = CreateEventW(nullptr, TRUE, FALSE, (base + L"_quit").c_str());
    std::wstring exe = qxtest::BesideProgram(L"klavix_peer.exe");
    std::wstring cmd = L"\"" + exe + L"\" \"" + dll + L"\" " + mode + L" " + base;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi_)) {
        return;
    }
    HANDLE both[2] = {readyEv_, pi_.hProcess};
    DWORD start = GetTickCount();
    // Keep this thread's hooks served while the peer starts.
    while (GetTickCount() - start < 20000) {
        DWORD r = MsgWaitForMultipleObjects(2, both, FALSE, 50, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) {
            ready_ = true;
            break;
        }
        if (r == WAIT_OBJECT_0 + 1) break;
        Drain();
    }
}

int Peer::Stop() {
    if (!pi_.hProcess) return -1;
    SetEvent(quitEv_);
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 20000) {
        DWORD r = MsgWaitForMultipleObjects(1, &pi_.hProcess, FALSE, 50, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) break;
        Drain();
    }
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi_.hProcess, &code);
    if (code == STILL_ACTIVE) {
        TerminateProcess(pi_.hProcess, 199);
        WaitForSingleObject(pi_.hProcess, 5000);
        code = static_cast<DWORD>(-1);
    }
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
    pi_ = PROCESS_INFORMATION{};
    return static_cast<int>(code);
}

Peer::~Peer() {
    if (pi_.hProcess) Stop();
    if (readyEv_) CloseHandle(readyEv_);
    if (quitEv_) CloseHandle(quitEv_);
}

std::vector<HookMsg> TestKeys(const std::vector<HookMsg>& all) {
    std::vector<HookMsg> out;
    for (const HookMsg& m : all)
        if (IsTestKey(m.vk)) out.push_back(m);
    return out;
}

}  // namespace hooktest
