// The real desktop: every call goes to Windows unchanged.
#include <engine/desktop.h>

#include <shellapi.h>

namespace {

// Forwards each call unchanged to the Windows function it stands for, with no checks of its own.
class CRealDesktop final : public IDesktop {
public:
    void KeybdEvent(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra) override {
        ::keybd_event(vk, scan, flags, extra);
    }
    void MouseEvent(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extra) override {
        ::mouse_event(flags, dx, dy, data, extra);
    }
    void Sleep(DWORD ms) override { ::Sleep(ms); }
    DWORD TickCount() override { return ::GetTickCount(); }
    HINSTANCE Shell(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR dir,
                           int show) override {
        return ::ShellExecuteW(hwnd, verb, file, params, dir, show);
    }
    BOOL LockWorkStation() override { return ::LockWorkStation(); }
    HWND ForegroundWindow() override { return ::GetForegroundWindow(); }
    void DebugOutput(LPCWSTR text) override { ::OutputDebugStringW(text); }
    // GetVersionExW is marked deprecated; the warning is silenced only around this call.
    BOOL GetVersion(OSVERSIONINFOW* info) override {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        return ::GetVersionExW(info);
#pragma GCC diagnostic pop
    }
};

CRealDesktop g_RealDesktop;
// Null means no override, and Desktop() then returns the real desktop.
IDesktop* g_pDesktop = nullptr;

}  // namespace

IDesktop& RealDesktop() { return g_RealDesktop; }

IDesktop& Desktop() { return g_pDesktop ? *g_pDesktop : g_RealDesktop; }

// Stores the pointer without taking ownership and returns the previous one so a caller can put it
// back; passing nullptr returns to the real desktop.
IDesktop* SetDesktop(IDesktop* desktop) {
    IDesktop* previous = g_pDesktop;
    g_pDesktop = desktop;
    return previous;
}
