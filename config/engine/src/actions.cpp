// Window and system actions.
#include <engine/actions.h>
#include <engine/desktop.h>

#include <settings/libslots.h>

#include <cwchar>

namespace engine_input {

// Every key is sent with the extended-key flag, whatever key it is.
void KeyDown(BYTE vk) { Desktop().KeybdEvent(vk, 0, KEYEVENTF_EXTENDEDKEY, 0); }

void KeyUp(BYTE vk) { Desktop().KeybdEvent(vk, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0); }

void Tap(BYTE vk) {
    KeyDown(vk);
    KeyUp(vk);
}

// The modifier goes down before the key and comes up after it, so the target sees the key while
// the modifier is held; e.g. TapWith(VK_CONTROL, 'C') sends Ctrl down, C down, C up, Ctrl up.
void TapWith(BYTE modifier, BYTE vk) {
    KeyDown(modifier);
    Tap(vk);
    KeyUp(modifier);
}

// Modifiers are released in the reverse order of pressing.
void TapWith2(BYTE modifier1, BYTE modifier2, BYTE vk) {
    KeyDown(modifier1);
    KeyDown(modifier2);
    Tap(vk);
    KeyUp(modifier2);
    KeyUp(modifier1);
}

// Position arguments are zero, so only flags and data matter; the extra-info value is that of the
// calling thread's last message.
void Mouse(DWORD flags, DWORD data) {
    Desktop().MouseEvent(flags, 0, 0, data, static_cast<ULONG_PTR>(GetMessageExtraInfo()));
}

void Click(DWORD downFlag, DWORD upFlag) {
    Mouse(downFlag);
    Mouse(upFlag);
}

// Leaves an empty string for a null window or a failed lookup and always terminates the buffer, so
// callers can compare the result with wcscmp at once.
void ClassNameOf(HWND hwnd, WCHAR (&name)[260]) {
    name[0] = 0;
    if (hwnd && GetClassNameW(hwnd, name, 260) <= 0) name[0] = 0;
    name[259] = 0;
}

}  // namespace engine_input

using namespace engine_input;

// e.g. NT 6.1 gives OS_KIND_WIN7 and NT 5.1 or 5.2 gives OS_KIND_WINXP; NT 6.3 and any later major
// version give OS_KIND_OTHER. Callers compare the result with >=, so where OS_KIND_OTHER sits
// among the values decides how such systems are treated.
int OsKindFromVersion(const OSVERSIONINFOW& info) {
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        if (info.dwMajorVersion == 4) return info.dwMinorVersion < 90 ? OS_KIND_WIN9X : OS_KIND_WINME;
        return OS_KIND_OTHER;
    }
    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        if (info.dwMajorVersion == 5) return info.dwMinorVersion == 0 ? OS_KIND_WIN2000 : OS_KIND_WINXP;
        if (info.dwMajorVersion == 6) {
            switch (info.dwMinorVersion) {
            case 0: return OS_KIND_VISTA;
            case 1: return OS_KIND_WIN7;
            case 2: return OS_KIND_WIN8;
            default: return OS_KIND_OTHER;
            }
        }
    }
    return OS_KIND_OTHER;
}

int GetOsKind() {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    // A failed version query gives OS_KIND_OTHER rather than a guess.
    if (!Desktop().GetVersion(&info)) return OS_KIND_OTHER;
    return OsKindFromVersion(info);
}

void ClickXButton2() {
    // For X-button events the data argument names which button, not a wheel amount.
    Mouse(MOUSEEVENTF_XDOWN, XBUTTON2);
    Mouse(MOUSEEVENTF_XUP, XBUTTON2);
}

void ClickXButton1() {
    Mouse(MOUSEEVENTF_XDOWN, XBUTTON1);
    Mouse(MOUSEEVENTF_XUP, XBUTTON1);
}

void DoubleClick() {
    Click(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    Click(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
}

void FlipWindows3D() {
    int kind = GetOsKind();
    // Runs only on the two kinds listed; any other result sends nothing.
    if (kind != OS_KIND_VISTA && kind != OS_KIND_WIN7) return;
    KeyDown(VK_CONTROL);
    KeyDown(VK_LWIN);
    Tap(VK_TAB);
    KeyUp(VK_LWIN);
    KeyUp(VK_CONTROL);
}

// Alt is held across a Tab press that stays down for 100 ms before both are released; on Vista and
// later a further Alt tap follows after another 100 ms.
void SwitchWindowAltTab() {
    IDesktop& d = Desktop();
    d.KeybdEvent(VK_LMENU, 0, KEYEVENTF_EXTENDEDKEY, 0);
    d.KeybdEvent(VK_TAB, 0, 0, 0);
    d.Sleep(100);
    d.KeybdEvent(VK_TAB, 0, KEYEVENTF_KEYUP, 0);
    d.KeybdEvent(VK_LMENU, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
    if (GetOsKind() >= OS_KIND_VISTA) {
        d.Sleep(100);
        Tap(VK_LMENU);
    }
}

void ShowWindowSwitcher() {
    // The switcher from the shared library slot is used when that slot is filled; otherwise the
    // Alt+Tab sequence stands in.
    if (g_pfnShowSwapWindow) {
        DWORD colour1 = 0x000C0601, colour2 = 0x00261E1B, colour3 = 0x00221101, colour4 = 0x00BCA5A5;
        g_pfnShowSwapWindow(&colour1, &colour2, &colour3, &colour4, 0);
        return;
    }
    SwitchWindowAltTab();
}

void CloseForegroundWindow() { TapWith(VK_LMENU, VK_F4); }

void LockComputer() {
    // A 32-bit program on 64-bit Windows switches the file-system redirection
    // off around the call.
    typedef BOOL(WINAPI * PFN_IS_WOW64)(HANDLE, PBOOL);
    typedef BOOL(WINAPI * PFN_DISABLE)(PVOID*);
    typedef BOOL(WINAPI * PFN_REVERT)(PVOID);
    BOOL wow64 = FALSE;
    HMODULE kernel = GetModuleHandleW(L"kernel32");
    // IsWow64Process is looked up by name so the program still runs where kernel32 lacks it; a
    // missing function or a failed call counts as not 64-bit.
    auto isWow64 = kernel ? reinterpret_cast<PFN_IS_WOW64>(
                                reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")))
                          : nullptr;
    if (!isWow64 || !isWow64(GetCurrentProcess(), &wow64)) wow64 = FALSE;
    if (!wow64) {
        Desktop().LockWorkStation();
        return;
    }
    // The extra library reference lets the redirection functions be found; FreeLibrary at the end
    // balances it.
    HMODULE lib = LoadLibraryW(L"Kernel32.dll");
    PFN_DISABLE disable = nullptr;
    PFN_REVERT revert = nullptr;
    if (lib) {
        disable = reinterpret_cast<PFN_DISABLE>(
            reinterpret_cast<void*>(GetProcAddress(lib, "Wow64DisableWow64FsRedirection")));
        revert = reinterpret_cast<PFN_REVERT>(
            reinterpret_cast<void*>(GetProcAddress(lib, "Wow64RevertWow64FsRedirection")));
    }
    PVOID old = nullptr;
    // Redirection is restored only if switching it off succeeded, with the value that call saved.
    BOOL disabled = disable ? disable(&old) : FALSE;
    Desktop().LockWorkStation();
    if (disabled && revert) revert(old);
    if (lib) FreeLibrary(lib);
}

void ShowStartScreen() {
    WCHAR name[260];
    ClassNameOf(Desktop().ForegroundWindow(), name);
    // When the start screen is already in front the Windows key is not tapped again.
    if (wcscmp(name, L"ImmersiveLauncher") == 0) return;
    Tap(VK_LWIN);
}

void MagnifierZoomIn() {
    // From Windows 7 on, the Windows key with the keypad plus drives the system magnifier; earlier
    // systems get the Ctrl zoom at the cursor instead.
    if (GetOsKind() >= OS_KIND_WIN7)
        TapWith(VK_LWIN, VK_ADD);
    else
        ZoomInAtCursor();
}

void MagnifierZoomOut() {
    if (GetOsKind() >= OS_KIND_WIN7)
        TapWith(VK_LWIN, VK_SUBTRACT);
    else
        ZoomOutAtCursor();
}

namespace {

// Programs that zoom with Ctrl and the plus or minus key rather than with
// Ctrl and the wheel.
bool ZoomsWithKeys(HWND hwnd) {
    WCHAR name[260];
    ClassNameOf(hwnd, name);
    return wcscmp(name, L"MozillaWindowClass") == 0 || wcscmp(name, L"AVL_AVView") == 0 ||
           wcscmp(name, L"PSViewC") == 0;
}

// Null when the cursor position cannot be read; ClassNameOf then yields an empty name, so no
// key-zooming class matches.
HWND WindowUnderCursor() {
    POINT pt;
    if (!GetCursorPos(&pt)) return nullptr;
    return WindowFromPoint(pt);
}

void ZoomAtCursor(BYTE key, int wheel) {
    if (ZoomsWithKeys(WindowUnderCursor())) {
        TapWith(VK_CONTROL, key);
        return;
    }
    KeyDown(VK_CONTROL);
    // WHEEL_DELTA is one wheel notch; the negative amount for zooming out passes through DWORD
    // with its bits unchanged and is read back as signed.
    Mouse(MOUSEEVENTF_WHEEL, static_cast<DWORD>(wheel));
    KeyUp(VK_CONTROL);
}

// Acts only on a foreground window other than the desktop whose style carries the matching box, so
// a window without a maximize box is never maximized; SMTO_ABORTIFHUNG and kSysCommandTimeoutMs
// keep a hung window from blocking the caller.
void SysCommandToForeground(LONG box, WPARAM command) {
    HWND hwnd = Desktop().ForegroundWindow();
    if (!hwnd || hwnd == GetDesktopWindow()) return;
    if (!(GetWindowLongW(hwnd, GWL_STYLE) & box)) return;
    DWORD_PTR result = 0;
    SendMessageTimeoutW(hwnd, WM_SYSCOMMAND, command, 0, SMTO_ABORTIFHUNG, kSysCommandTimeoutMs,
                        &result);
}

}  // namespace

void ZoomInAtCursor() { ZoomAtCursor(VK_OEM_PLUS, WHEEL_DELTA); }

void ZoomOutAtCursor() { ZoomAtCursor(VK_OEM_MINUS, -WHEEL_DELTA); }

void MaximizeForegroundWindow() { SysCommandToForeground(WS_MAXIMIZEBOX, SC_MAXIMIZE); }

void MinimizeForegroundWindow() { SysCommandToForeground(WS_MINIMIZEBOX, SC_MINIMIZE); }
