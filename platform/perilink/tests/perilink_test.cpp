// Perilink: the setting that declares receivers present, the enumeration
// path (which finds no HID device under Wine) and the matching rules.
#include <perilink/perilink.h>
#include <qxtest/qxtest.h>

#include "perilink_core.h"

#include <string>

namespace {

// These match the exported C-convention signatures, so the tests reach the entry points by name
// through GetProcAddress.
typedef HANDLE(__cdecl* OpenFn)(DWORD, DWORD, LPCWSTR, DWORD, DWORD);
typedef BOOL(__cdecl* ReportFn)(HANDLE, BYTE*, DWORD);

// Loads a DLL for one scope and frees it in the destructor; open and report stay null when the
// load or a lookup fails, which the tests assert.
struct Library {
    explicit Library(const std::wstring& path) : module(LoadLibraryW(path.c_str())) {
        if (module) {
            // The cast goes through void* because GetProcAddress returns a generic function
            // pointer of another type.
            open = reinterpret_cast<OpenFn>(reinterpret_cast<void*>(GetProcAddress(module, "OpenHidDevice")));
            report = reinterpret_cast<ReportFn>(reinterpret_cast<void*>(GetProcAddress(module, "GetInputReport")));
        }
    }
    ~Library() {
        if (module) FreeLibrary(module);
    }
    HMODULE module;
    OpenFn open = nullptr;
    ReportFn report = nullptr;
};

// GetHandleInformation succeeds only on a handle open in this process, so this checks that the
// value is live, not just non-null.
bool IsHandle(HANDLE h) {
    DWORD flags = 0;
    return h && h != INVALID_HANDLE_VALUE && GetHandleInformation(h, &flags);
}

class PerilinkTest : public ::testing::Test {
protected:
    // Clearing the variable before and after each test stops a list declared by one test from
    // changing what another test finds.
    void SetUp() override { SetEnvironmentVariableW(PERILINK_PRESENT_ENV, nullptr); }
    void TearDown() override { SetEnvironmentVariableW(PERILINK_PRESENT_ENV, nullptr); }
};

}  // namespace

TEST_F(PerilinkTest, BothEntryPointsAreExportedByName) {
    Library lib(qxtest::BesideProgram(L"Perilink.dll"));
    ASSERT_NE(lib.module, nullptr);
    EXPECT_NE(lib.open, nullptr);
    EXPECT_NE(lib.report, nullptr);
}

TEST_F(PerilinkTest, EnumerationFindsNoReceiverWhereThereIsNone) {
    Library lib(qxtest::BesideProgram(L"Perilink.dll"));
    ASSERT_NE(lib.open, nullptr);
    // Ids that nothing declares go through enumeration, find no matching device and give null.
    EXPECT_EQ(lib.open(0xFF00, 0x000E, L"VID_1234&PID_5678", 0, 0), nullptr);
    EXPECT_EQ(lib.open(0xF1F2, 0xF1F2, L"VID_2E8A&PID_1000", 0, 0), nullptr);
    // Empty and null ids are refused before any lookup.
    EXPECT_EQ(lib.open(0xFF00, 0x000E, L"", 0, 0), nullptr);
    EXPECT_EQ(lib.open(0xFF00, 0x000E, nullptr, 0, 0), nullptr);
}

TEST_F(PerilinkTest, EnvironmentDeclaresReceiversPresent) {
    Library lib(qxtest::BesideProgram(L"Perilink.dll"));
    ASSERT_NE(lib.open, nullptr);
    // The mixed case and the blank after ';' still let both ids match, whatever selectors are
    // passed.
    SetEnvironmentVariableW(PERILINK_PRESENT_ENV, L"VID_0ABC&PID_001A; vid_1234&pid_5678");
    HANDLE a = lib.open(0xFF00, 0x000E, L"VID_0ABC&PID_001A", 0, 0);
    HANDLE b = lib.open(0xF1F2, 0xF1F2, L"VID_1234&PID_5678", 0, 0);
    EXPECT_TRUE(IsHandle(a));
    EXPECT_TRUE(IsHandle(b));
    // PID_001B differs from a declared id by one character, so it is not declared and enumeration
    // returns null.
    EXPECT_EQ(lib.open(0xFF00, 0x000E, L"VID_0ABC&PID_001B", 0, 0), nullptr);
    // The stand-in gives no reports, and the program only closes it.
    BYTE report[8] = {};
    // The handle for a declared id is not a HID device, so reading a report fails.
    EXPECT_FALSE(lib.report(a, report, sizeof(report)));
    EXPECT_TRUE(CloseHandle(a));
    EXPECT_TRUE(CloseHandle(b));
    // The wildcard declares every non-empty id.
    SetEnvironmentVariableW(PERILINK_PRESENT_ENV, L"*");
    HANDLE any = lib.open(0xFF00, 0x000E, L"VID_FFFF&PID_0001", 0, 0);
    EXPECT_TRUE(IsHandle(any));
    CloseHandle(any);
}

TEST_F(PerilinkTest, FileBesideTheLibraryDeclaresReceiversPresent) {
    qxtest::TempDir dir;
    // Loading a copy from a fresh folder points ModuleFolder at that folder, where the settings
    // file is written next.
    std::wstring copy = dir.file(L"PerilinkCopy.dll");
    ASSERT_TRUE(CopyFileW(qxtest::BesideProgram(L"Perilink.dll").c_str(), copy.c_str(), FALSE));
    dir.write(PERILINK_SETTINGS_FILE, std::string("[Receivers]\r\nPresent=VID_2E8A&PID_1000\r\n"));
    {
        Library lib(copy);
        ASSERT_NE(lib.open, nullptr);
        HANDLE h = lib.open(0xF1F2, 0xF1F2, L"VID_2E8A&PID_1000", 0, 0);
        EXPECT_TRUE(IsHandle(h));
        CloseHandle(h);
        // PID_1001 differs from the listed id by one digit, so it falls through to enumeration and
        // gets null.
        EXPECT_EQ(lib.open(0xFF00, 0x000E, L"VID_2E8A&PID_1001", 0, 0), nullptr);
        // The environment wins over the file.
        SetEnvironmentVariableW(PERILINK_PRESENT_ENV, L"VID_0001&PID_0001");
        // Once set, the variable replaces the file entirely, so the id that only the file names is
        // no longer declared; TearDown clears it again.
        EXPECT_EQ(lib.open(0xF1F2, 0xF1F2, L"VID_2E8A&PID_1000", 0, 0), nullptr);
    }
}

TEST(PerilinkRules, IdTextInTheDevicePathIgnoringCase) {
    struct Row {
        const wchar_t* path;
        const wchar_t* id;
        bool match;
    } rows[] = {
        {L"\\\\?\\hid#vid_0abc&pid_001a&mi_01#7&1a2b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
         L"VID_0ABC&PID_001A", true},
        {L"\\\\?\\HID#VID_0ABC&PID_001A#1", L"vid_0abc&pid_001a", true},
        {L"\\\\?\\hid#vid_0abc&pid_001b#1", L"VID_0ABC&PID_001A", false},
        {L"", L"VID_0ABC&PID_001A", false},
        {L"\\\\?\\hid#vid_0abc&pid_001a#1", L"", false},
    };
    // Each row's path is printed on failure to show which case broke.
    for (const Row& r : rows) EXPECT_EQ(perilink::PathContainsId(r.path, r.id), r.match) << qxtest::Narrow(r.path);
}

TEST(PerilinkRules, DeclaredList) {
    EXPECT_TRUE(perilink::ListNamesId(L"VID_1&PID_2", L"vid_1&pid_2"));
    EXPECT_TRUE(perilink::ListNamesId(L"a,VID_1&PID_2", L"VID_1&PID_2"));
    EXPECT_TRUE(perilink::ListNamesId(L" * ", L"VID_1&PID_2"));
    // Items are compared whole, so PID_22 does not match PID_2 even though it starts with it.
    EXPECT_FALSE(perilink::ListNamesId(L"VID_1&PID_22", L"VID_1&PID_2"));
    EXPECT_FALSE(perilink::ListNamesId(L"", L"VID_1&PID_2"));
    EXPECT_FALSE(perilink::ListNamesId(L";;", L"VID_1&PID_2"));
    // "*" does not match an empty id, because the empty id is refused first.
    EXPECT_FALSE(perilink::ListNamesId(L"*", L""));
}

TEST(PerilinkRules, CapsAgainstTheSelectors) {
    EXPECT_TRUE(perilink::CapsMatch(0xFF00, 0x000E, 0xFF00, 0x000E));
    EXPECT_TRUE(perilink::CapsMatch(0xF1F2, 0xF1F2, 0xF1F2, 0xF1F2));
    EXPECT_FALSE(perilink::CapsMatch(0xFF00, 0x0001, 0xFF00, 0x000E));
    EXPECT_FALSE(perilink::CapsMatch(0x0001, 0x000E, 0xFF00, 0x000E));
    EXPECT_TRUE(perilink::CapsMatch(0xFF00, 0x000E, 0x1FF00, 0x1000E));  // 16-bit selectors
}
