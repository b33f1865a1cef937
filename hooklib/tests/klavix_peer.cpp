// Second process for the hook library's tests.
//   klavix_peer <library file> load|off|hook <event name base>
// load: maps the library and waits. off: also switches its posting off.
// hook: also installs the hook on its own window with posting on and counts
// the F13-F24 events it is sent.
// Signals <base>_ready when set up, stops at <base>_quit. Exit code: the
// count, or 100+ on a failure.
#include <windows.h>

#include <string>

#include "klavix.h"

namespace {
int g_count = 0;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_HOOK_KEY) {
        if (wp >= VK_F13 && wp <= VK_F24) ++g_count;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void Drain() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}
}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 4) return 110;
    std::wstring mode = argv[2], base = argv[3];
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, (base + L"_ready").c_str());
    HANDLE quit = OpenEventW(SYNCHRONIZE, FALSE, (base + L"_quit").c_str());
    if (!ready || !quit) return 111;

    HMODULE lib = LoadLibraryW(argv[1]);
    if (!lib) return 100;
    auto install = reinterpret_cast<PFN_INSTALLHOOK>(
        reinterpret_cast<void*>(GetProcAddress(lib, KLAVIX_INSTALLHOOK)));
    auto remove = reinterpret_cast<PFN_REMOVEHOOK>(
        reinterpret_cast<void*>(GetProcAddress(lib, KLAVIX_REMOVEHOOK)));
    auto setStatus = reinterpret_cast<PFN_SETHOOKSTATUS>(
        reinterpret_cast<void*>(GetProcAddress(lib, KLAVIX_SETHOOKSTATUS)));
    if (!install || !remove || !setStatus) return 101;

    HWND hwnd = nullptr;
    if (mode == L"hook") {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KlavixPeerTarget";
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               wc.hInstance, nullptr);
        if (!hwnd || !install(hwnd)) return 102;
        setStatus(1);
    } else if (mode == L"off") {
        setStatus(0);
    } else if (mode != L"load") {
        return 112;
    }
    SetEvent(ready);

    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &quit, FALSE, 30000, QS_ALLINPUT);
        Drain();
        if (r == WAIT_OBJECT_0) break;
        if (r == WAIT_TIMEOUT) return 103;
    }
    if (hwnd) {
        setStatus(0);
        remove();
        DestroyWindow(hwnd);
    }
    FreeLibrary(lib);
    return g_count;
}
