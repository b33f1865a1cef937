// Perilink.dll.
#define PERILINK_BUILD
#include <perilink/perilink.h>

#include "perilink_core.h"

extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}
#include <setupapi.h>

#include <string>
#include <vector>

namespace {

// Set in DllMain on process attach. ModuleFolder passes it to GetModuleFileNameW so that the path
// found is this library's, not the host program's; a null module would name the program.
HMODULE g_module = nullptr;

// The library's own folder with a trailing backslash, empty if unknown.
std::wstring ModuleFolder() {
    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
    // A return of MAX_PATH or more means the path was cut short, so the folder is treated as
    // unknown rather than built from a truncated path.
    if (n == 0 || n >= MAX_PATH) return std::wstring();
    std::wstring s(path, n);
    size_t slash = s.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : s.substr(0, slash + 1);
}

// The declared list: the environment variable first, else the file.
std::wstring DeclaredReceivers() {
    WCHAR buffer[2048];
    DWORD n = GetEnvironmentVariableW(PERILINK_PRESENT_ENV, buffer, 2048);
    // An unset variable gives 0, and a value too long for the buffer gives the size it needs (2048
    // or more); both fall through to the file.
    if (n > 0 && n < 2048) return std::wstring(buffer, n);
    std::wstring folder = ModuleFolder();
    if (folder.empty()) return std::wstring();
    std::wstring file = folder + PERILINK_SETTINGS_FILE;
    // A missing file, section or key yields the empty default and an n of 0, so the result is an
    // empty list, which names nothing.
    n = GetPrivateProfileStringW(PERILINK_SETTINGS_SECTION, PERILINK_SETTINGS_KEY, L"", buffer, 2048,
                                 file.c_str());
    return std::wstring(buffer, n);
}

// A handle that stands for a declared receiver: the program only closes it.
HANDLE StandInHandle() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// Keeps the handle only when the top-level collection's usage page and usage equal the selectors;
// any other outcome closes it and returns null.
HANDLE OpenMatching(LPCWSTR path, DWORD selector1, DWORD selector2) {
    // Mice and keyboards refuse read access to user mode; the caps need none.
    HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // Both attempts failing gives null, the same result as a mismatch, so the caller moves on to
    // the next interface.
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    PHIDP_PREPARSED_DATA data = nullptr;
    bool match = false;
    // If either query fails, match stays false and the handle is closed below; the preparsed data
    // is freed before that decision either way.
    if (HidD_GetPreparsedData(h, &data)) {
        HIDP_CAPS caps = {};
        if (HidP_GetCaps(data, &caps) == HIDP_STATUS_SUCCESS)
            match = perilink::CapsMatch(caps.UsagePage, caps.Usage, selector1, selector2);
        HidD_FreePreparsedData(data);
    }
    if (match) return h;
    CloseHandle(h);
    return nullptr;
}

// Returns the first present HID interface whose path contains the id text and whose caps match;
// later interfaces are not opened.
HANDLE EnumerateAndOpen(LPCWSTR idText, DWORD selector1, DWORD selector2) {
    GUID hid;
    HidD_GetHidGuid(&hid);
    HDEVINFO set = SetupDiGetClassDevsW(&hid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE found = nullptr;
    SP_DEVICE_INTERFACE_DATA iface = {};
    iface.cbSize = sizeof(iface);
    for (DWORD i = 0; !found && SetupDiEnumDeviceInterfaces(set, nullptr, &hid, i, &iface); ++i) {
        DWORD size = 0;
        // This first call passes no buffer, so it only reports the size the detail needs.
        SetupDiGetDeviceInterfaceDetailW(set, &iface, nullptr, 0, &size, nullptr);
        // Skips interfaces whose reported size is smaller than the fixed detail header or larger
        // than 65536 bytes.
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) || size > 65536) continue;
        // The extra zeroed WCHAR keeps the path terminated even if the reported size leaves no
        // room for it.
        std::vector<BYTE> buffer(size + sizeof(WCHAR), 0);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        // cbSize must hold the fixed structure size, not the buffer size, or the call rejects the
        // structure.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(set, &iface, detail, size, nullptr, nullptr)) continue;
        if (!perilink::PathContainsId(detail->DevicePath, idText)) continue;
        // A null result keeps the loop going; the first non-null handle ends it through the !found
        // test.
        found = OpenMatching(detail->DevicePath, selector1, selector2);
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

}  // namespace

// The reserved parameters are ignored. A null or empty id returns null before the declared list is
// read, so "*" never matches an empty id.
PERILINK_API HANDLE __cdecl OpenHidDevice(DWORD usagePage, DWORD usage, LPCWSTR idText, DWORD, DWORD) {
    if (!idText || !*idText) return nullptr;
    // The list is read again on every call, so a change to the variable or the file takes effect
    // at the next open. A declared id skips enumeration and ignores the selectors.
    if (perilink::ListNamesId(DeclaredReceivers().c_str(), idText)) return StandInHandle();
    return EnumerateAndOpen(idText, usagePage, usage);
}

PERILINK_API BOOL __cdecl GetInputReport(HANDLE device, BYTE* report, DWORD length) {
    // A handle from a declared id passes this check, and the read then fails in
    // HidD_GetInputReport.
    if (!device || device == INVALID_HANDLE_VALUE || !report || length == 0) return FALSE;
    return HidD_GetInputReport(device, report, length) ? TRUE : FALSE;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Records the module for ModuleFolder. Thread notifications are turned off because nothing
        // here keeps per-thread state.
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
