// Wine's X11 driver waits up to two seconds for a window manager whenever it
// hides a window it handed to the window manager; the virtual display of
// the tests has none. Before the first window exists, this program asks
// for unmanaged windows for itself (its own AppDefaults key).
#include <windows.h>

#include <cwchar>

namespace {

struct UnmanagedWindows {
    UnmanagedWindows() {
        WCHAR path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        const WCHAR* exe = wcsrchr(path, L'\\');
        exe = exe ? exe + 1 : path;
        WCHAR key[MAX_PATH + 64];
        _snwprintf(key, MAX_PATH + 63, L"Software\\Wine\\AppDefaults\\%ls\\X11 Driver", exe);
        key[MAX_PATH + 63] = L'\0';
        HKEY h = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr) == ERROR_SUCCESS) {
            RegSetValueExW(h, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"N"), 2 * sizeof(WCHAR));
            RegCloseKey(h);
        }
    }
} g_unmanaged;

}  // namespace
