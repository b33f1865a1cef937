// Shared fixture of the settings tests: a registry sandbox that stands in for
// HKLM "Software\Tevra\VO24D" and "Control Panel\Desktop", and empty stores.
#pragma once

#include <qxtest/qxtest.h>
#include <winternl.h>
#include <settings/records.h>
#include <settings/regstore.h>
#include <settings/stores.h>

#include <initializer_list>
#include <string>
#include <vector>

// Each test gets its own registry sandbox. SetUp points the settings code's registry base and
// wheel-lines key into it and empties the global stores; TearDown empties them again and passes
// null to both setters.
class SettingsSandbox : public ::testing::Test {
public:
    void SetUp() override {
        // Both keys lie under the sandbox path, so ModelKey and MacroKey name HKCU paths inside
        // it.
        base_ = reg_.path() + L"\\VO24D";
        wheel_ = reg_.path() + L"\\Desktop";
        SetSettingsRegistryBase(HKEY_CURRENT_USER, base_.c_str());
        SetWheelScrollLinesKey(HKEY_CURRENT_USER, wheel_.c_str());
        // The stores are globals shared by every test, so they are emptied before each one.
        ResetStores();
    }
    void TearDown() override {
        ResetStores();
        SetSettingsRegistryBase(nullptr, nullptr);
        SetWheelScrollLinesKey(nullptr, nullptr);
    }
    // Empties both arrays, zeroes the current UI, current data, edit data and macro records, and
    // clears the single-device flag.
    static void ResetStores() {
        g_DeviceUiArray.RemoveAll();
        g_DeviceDataArray.RemoveAll();
        ZeroRecord(g_CurUiInfo);
        ZeroRecord(g_CurDeviceData);
        ZeroRecord(g_EditDeviceData);
        ZeroRecord(g_MacroData);
        g_bSingleDevice = false;
    }

    std::wstring ModelKey(const std::wstring& name) const { return base_ + L"\\" + name; }
    std::wstring MacroKey() const { return base_ + L"\\24GMacro"; }

    // Writes a value of any type under HKCU\<path>, creating the key.
    static void Seed(const std::wstring& path, const wchar_t* value, DWORD type, const void* data, DWORD size) {
        // Uses ASSERT inside a void helper: a failure returns from Seed only, and the calling test
        // goes on.
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, value, 0, type, static_cast<const BYTE*>(data), size));
        RegCloseKey(key);
    }
    // Stores the bytes exactly as given: RegSetValueExW terminates text
    // values on some systems, the native call never does.
    static void SeedRaw(const std::wstring& path, const wchar_t* value, DWORD type, const void* data, DWORD size) {
        // NtSetValueKey is looked up in ntdll at run time. It takes the value name as a counted
        // UNICODE_STRING, not as a terminated string.
        typedef LONG(NTAPI * SetValue)(HANDLE, UNICODE_STRING*, ULONG, ULONG, PVOID, ULONG);
        SetValue set = reinterpret_cast<SetValue>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtSetValueKey")));
        ASSERT_NE(nullptr, set);
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        // The name is copied because Buffer needs a writable pointer.
        std::wstring n = value;
        UNICODE_STRING name;
        name.Buffer = &n[0];
        // Length is in bytes and excludes any terminator. For example, L"WheelScrollLines" has 16
        // characters, giving 32.
        name.Length = USHORT(n.size() * sizeof(wchar_t));
        name.MaximumLength = name.Length;
        // 0 is the success status. EXPECT is used rather than ASSERT so the key is still closed on
        // failure.
        EXPECT_EQ(0, set(key, &name, 0, type, const_cast<void*>(data), size));
        RegCloseKey(key);
    }
    static void SeedKey(const std::wstring& path) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        RegCloseKey(key);
    }

    struct Stored {
        bool present = false;
        DWORD type = REG_NONE;
        std::vector<uint8_t> bytes;
    };
    // Returns present as false when the key cannot be opened or the value is absent. The first
    // query gets the size and the second reads the bytes; a present value of size 0 leaves bytes
    // empty.
    static Stored Query(const std::wstring& path, const wchar_t* value) {
        Stored s;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return s;
        DWORD size = 0;
        if (RegQueryValueExW(key, value, nullptr, &s.type, nullptr, &size) == ERROR_SUCCESS) {
            s.present = true;
            s.bytes.resize(size);
            if (size) RegQueryValueExW(key, value, nullptr, &s.type, s.bytes.data(), &size);
        }
        RegCloseKey(key);
        return s;
    }

    // Builds a zeroed layout whose list entries have only ButtonType set, with the counts taken
    // from the list lengths.
    static tagTEVRA24G_UI_INFORMATION Layout(uint32_t id, uint32_t type, const wchar_t* name,
                                             std::initializer_list<uint8_t> mouse,
                                             std::initializer_list<uint8_t> keys) {
        tagTEVRA24G_UI_INFORMATION l;
        ZeroRecord(l);
        l.DeviceId = id;
        l.DeviceType = type;
        // Copies the name with its terminator, bounded by UI_TEXT_CHARS.
        CopyBoundedText(l.Name, UI_TEXT_CHARS, name, wcslen(name) + 1);
        for (uint8_t t : mouse) l.MouseButtons[l.MouseButtonCount++].ButtonType = t;
        for (uint8_t t : keys) l.Keys[l.KeyCount++].ButtonType = t;
        return l;
    }
    static tagTEVRA24G_DATA_ Defaults(const tagTEVRA24G_UI_INFORMATION& l) {
        tagTEVRA24G_DATA_ r;
        // Zeroing first makes the padding and unused entries zero, so records compare byte for
        // byte.
        ZeroRecord(r);
        BuildDefaultsFromLayout(l, &r);
        return r;
    }
    // Gives the raw byte image of a record, padding included, for byte-for-byte comparisons.
    static std::vector<uint8_t> Bytes(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        return std::vector<uint8_t>(b, b + n);
    }
    template <class T>
    static std::vector<uint8_t> Bytes(const T& r) {
        return Bytes(&r, sizeof(T));
    }

    qxtest::RegSandbox reg_;
    std::wstring base_;
    std::wstring wheel_;
};
