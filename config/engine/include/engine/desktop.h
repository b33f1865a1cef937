// The calls through which the function engine acts on the whole desktop:
// synthetic input, pauses, the tick count, the shell, the workstation lock,
// the foreground window, the debugger output and the reported Windows
// version. By default they go straight to Windows; tests put a recorder with
// a virtual clock in their place (engine/desktop_recorder.h).
//
// Everything else the engine does (window lookups, posted and sent messages,
// the cursor, process snapshots) is done with the real calls, because tests
// can drive those with real windows and processes.
#pragma once

#include <windows.h>

class IDesktop {
public:
    virtual ~IDesktop() = default;

    // keybd_event(vk, scan, flags, extra).
    virtual void KeybdEvent(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra) = 0;
    // mouse_event(flags, dx, dy, data, extra).
    virtual void MouseEvent(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extra) = 0;
    virtual void Sleep(DWORD ms) = 0;
    virtual DWORD TickCount() = 0;
    // ShellExecuteW; the result is the shell's instance value.
    virtual HINSTANCE Shell(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR params,
                                   LPCWSTR dir, int show) = 0;
    virtual BOOL LockWorkStation() = 0;
    virtual HWND ForegroundWindow() = 0;
    // OutputDebugStringW.
    virtual void DebugOutput(LPCWSTR text) = 0;
    // GetVersionExW; info->dwOSVersionInfoSize is set by the caller.
    virtual BOOL GetVersion(OSVERSIONINFOW* info) = 0;
};

// The desktop the engine uses now: the real one unless a test set another.
IDesktop& Desktop();
// Makes the engine use desktop (nullptr: the real one again); returns the
// one used before, nullptr for the real one. User-interface thread only.
IDesktop* SetDesktop(IDesktop* desktop);
// The real desktop, whatever is set.
IDesktop& RealDesktop();
