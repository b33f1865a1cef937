// The shipped folder, checked as a user would find it after copying dist/.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "qxtest/qxtest.h"

namespace {

// A file of dist/, as it ships.
std::wstring Dist(const std::wstring& name) { return std::wstring(QX_DIST_DIR_WLIT) + L"\\" + name; }
// A file as this build tree assembles it: dist/ itself in the 32-bit tree;
// the 64-bit test build's own copy, which this program can load, otherwise.
std::wstring Staged(const std::wstring& name) { return std::wstring(QX_STAGE_DIR_WLIT) + L"\\" + name; }

// A directory of that name does not count.
bool FileExists(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// What a PE file says about itself: machine, subsystem, imported DLLs.
struct PeInfo {
    bool valid = false;
    WORD machine = 0;
    WORD subsystem = 0;
    bool dll = false;
    // Names as stored in the import table, lower-cased so checks need not care about case.
    std::set<std::string> imports;  // lower case
};

// Reads the whole file and parses it with bounds checks; at(off, len) is true only when len bytes
// from off lie inside it. Headers are copied out with memcpy rather than cast in place, so
// alignment does not matter. valid stays false on any failure before the section table.
PeInfo ReadPe(const std::wstring& path) {
    PeInfo info;
    std::string b = qxtest::ReadFileBytes(path);
    auto at = [&](size_t off, size_t len) { return off + len <= b.size(); };
    if (!at(0, sizeof(IMAGE_DOS_HEADER))) return info;
    IMAGE_DOS_HEADER dos;
    memcpy(&dos, b.data(), sizeof dos);
    // A negative e_lfanew would wrap when turned into size_t, so it is rejected first.
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0) return info;
    size_t nt = static_cast<size_t>(dos.e_lfanew);
    // Covers the signature, the file header and the two magic bytes read below, before the
    // optional header's size is known.
    if (!at(nt, 4 + sizeof(IMAGE_FILE_HEADER) + 2)) return info;
    DWORD sig;
    memcpy(&sig, b.data() + nt, 4);
    if (sig != IMAGE_NT_SIGNATURE) return info;
    IMAGE_FILE_HEADER fh;
    memcpy(&fh, b.data() + nt + 4, sizeof fh);
    info.machine = fh.Machine;
    info.dll = (fh.Characteristics & IMAGE_FILE_DLL) != 0;
    size_t opt = nt + 4 + sizeof(IMAGE_FILE_HEADER);
    WORD magic;
    memcpy(&magic, b.data() + opt, 2);
    DWORD importRva = 0;
    // The magic picks the 32- or 64-bit optional header layout; each is read only when the whole
    // structure fits.
    if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC && at(opt, sizeof(IMAGE_OPTIONAL_HEADER32))) {
        IMAGE_OPTIONAL_HEADER32 oh;
        memcpy(&oh, b.data() + opt, sizeof oh);
        info.subsystem = oh.Subsystem;
        importRva = oh.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    } else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC && at(opt, sizeof(IMAGE_OPTIONAL_HEADER64))) {
        IMAGE_OPTIONAL_HEADER64 oh;
        memcpy(&oh, b.data() + opt, sizeof oh);
        info.subsystem = oh.Subsystem;
        importRva = oh.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    } else {
        return info;
    }
    // The section table follows the optional header by SizeOfOptionalHeader, which may differ from
    // the structure's size.
    size_t secs = opt + fh.SizeOfOptionalHeader;
    std::vector<IMAGE_SECTION_HEADER> sections(fh.NumberOfSections);
    if (!at(secs, sections.size() * sizeof(IMAGE_SECTION_HEADER))) return info;
    memcpy(sections.data(), b.data() + secs, sections.size() * sizeof(IMAGE_SECTION_HEADER));
    // Turns an RVA into a file offset through the section containing it; a VirtualSize of 0 falls
    // back to the raw size. For example, with a section at RVA 0x2000 and raw data at 0x600, RVA
    // 0x2040 maps to offset 0x640.
    auto fileOffset = [&](DWORD rva, size_t* off) {
        for (const auto& s : sections) {
            DWORD size = s.Misc.VirtualSize ? s.Misc.VirtualSize : s.SizeOfRawData;
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + size) {
                *off = rva - s.VirtualAddress + s.PointerToRawData;
                return true;
            }
        }
        return false;
    };
    // Set before the imports, so an image without an import table is still valid.
    info.valid = true;
    size_t off;
    if (importRva == 0 || !fileOffset(importRva, &off)) return info;
    // Descriptors run until one with a zero Name; reading past the file's end or an unmappable
    // name marks the file invalid.
    for (;; off += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        if (!at(off, sizeof(IMAGE_IMPORT_DESCRIPTOR))) {
            info.valid = false;
            break;
        }
        IMAGE_IMPORT_DESCRIPTOR d;
        memcpy(&d, b.data() + off, sizeof d);
        if (d.Name == 0) break;
        size_t name;
        if (!fileOffset(d.Name, &name) || !at(name, 1)) {
            info.valid = false;
            break;
        }
        // strnlen stops at the file's end if the name lacks a terminator.
        std::string n(b.data() + name, strnlen(b.data() + name, b.size() - name));
        for (auto& c : n) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        info.imports.insert(n);
    }
    return info;
}

struct Image {
    const wchar_t* name;
    WORD machine;
    WORD subsystem;  // 0: any (a DLL runs in its host's subsystem)
    // Rows give false and true here, which become 0 and 1.
    int dll;  // 1 a DLL, 0 a program, -1 either (a kernel image)
};

const Image kImages[] = {
    {L"QXConfig.exe", IMAGE_FILE_MACHINE_I386, IMAGE_SUBSYSTEM_WINDOWS_GUI, false},
    {L"GlimraApp.exe", IMAGE_FILE_MACHINE_I386, IMAGE_SUBSYSTEM_WINDOWS_GUI, false},
    {L"Klavix.dll", IMAGE_FILE_MACHINE_I386, 0, true},
    {L"Glimra.dll", IMAGE_FILE_MACHINE_I386, 0, true},
    {L"Perilink.dll", IMAGE_FILE_MACHINE_I386, 0, true},
    {L"Vove.dll", IMAGE_FILE_MACHINE_I386, 0, true},
    {L"Zipdock.dll", IMAGE_FILE_MACHINE_I386, 0, true},
    {L"Popfold.dll", IMAGE_FILE_MACHINE_I386, 0, true},
    {L"qxwkmdrv.sys", IMAGE_FILE_MACHINE_AMD64, IMAGE_SUBSYSTEM_NATIVE, -1},
    {L"debug\\qxwkmdrv.sys", IMAGE_FILE_MACHINE_AMD64, IMAGE_SUBSYSTEM_NATIVE, -1},
};

TEST(Dist, EveryImageIsThereForItsMachineAndSubsystem) {
    for (const auto& img : kImages) {
        SCOPED_TRACE(qxtest::Narrow(img.name));
        ASSERT_TRUE(FileExists(Dist(img.name)));
        PeInfo pe = ReadPe(Dist(img.name));
        ASSERT_TRUE(pe.valid);
        EXPECT_EQ(pe.machine, img.machine);
        // A subsystem of 0 skips the check, and a dll of -1 skips the DLL flag check.
        if (img.subsystem != 0) {
            EXPECT_EQ(pe.subsystem, img.subsystem);
        }
        if (img.dll >= 0) {
            EXPECT_EQ(pe.dll, img.dll == 1);
        }
    }
}

TEST(Dist, ProgramsAndLibrariesNeedNoCompilerRuntime) {
    // A clean Windows has none of the MinGW runtime DLLs.
    for (const auto& img : kImages) {
        SCOPED_TRACE(qxtest::Narrow(img.name));
        PeInfo pe = ReadPe(Dist(img.name));
        for (const auto& dll : pe.imports) {
            // Each import is searched for these substrings, so versioned names such as a numbered
            // libgcc DLL are caught as well.
            EXPECT_EQ(dll.find("libstdc++"), std::string::npos) << dll;
            EXPECT_EQ(dll.find("libgcc"), std::string::npos) << dll;
            EXPECT_EQ(dll.find("libwinpthread"), std::string::npos) << dll;
        }
    }
}

TEST(Dist, DriverImportsOnlyTheKernelHalAndUsbd) {
    for (const wchar_t* name : {L"qxwkmdrv.sys", L"debug\\qxwkmdrv.sys"}) {
        PeInfo pe = ReadPe(Dist(name));
        ASSERT_TRUE(pe.valid);
        // An empty set would pass the loop below unchecked, so at least one import is required.
        ASSERT_FALSE(pe.imports.empty());
        for (const auto& dll : pe.imports) {
            EXPECT_TRUE(dll == "ntoskrnl.exe" || dll == "hal.dll" || dll == "usbd.sys") << dll;
        }
    }
}

TEST(Dist, TheHookLibraryShipsAsTwoSeparateCopies) {
    std::string klavix = qxtest::ReadFileBytes(Dist(L"Klavix.dll"));
    std::string glimra = qxtest::ReadFileBytes(Dist(L"Glimra.dll"));
    ASSERT_FALSE(klavix.empty());
    // Both files must hold the same bytes.
    EXPECT_EQ(klavix, glimra);
    // Copies, not links: each file has its own identity (and shared section).
    auto index = [](const std::wstring& path) {
        HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        BY_HANDLE_FILE_INFORMATION fi = {};
        if (h != INVALID_HANDLE_VALUE) {
            GetFileInformationByHandle(h, &fi);
            CloseHandle(h);
        }
        // A hard link shares its file index with its target, so different indexes mean separate
        // files. If an open fails, its index reads as 0.
        return (static_cast<unsigned long long>(fi.nFileIndexHigh) << 32) | fi.nFileIndexLow;
    };
    EXPECT_NE(index(Dist(L"Klavix.dll")), index(Dist(L"Glimra.dll")));
}

TEST(Dist, EveryListedModelHasItsLayoutAndTheTextsAreThere) {
    std::wstring ini = Dist(L"QXType.ini");
    ASSERT_TRUE(FileExists(ini));
    ASSERT_TRUE(FileExists(Dist(L"language.xml")));
    // The count comes from DeviceNum, with 0 when the key is missing; each model i then has a
    // NameI entry naming its skins folder.
    UINT count = GetPrivateProfileIntW(L"DEVICE_NUM", L"DeviceNum", 0, ini.c_str());
    ASSERT_GE(count, 3u);
    for (UINT i = 0; i < count; ++i) {
        wchar_t key[16], folder[MAX_PATH] = {};
        // Sixteen characters hold Name plus any UINT.
        swprintf(key, 16, L"Name%u", i);
        GetPrivateProfileStringW(L"DEVICE_NAME", key, L"", folder, MAX_PATH, ini.c_str());
        SCOPED_TRACE(qxtest::Narrow(folder));
        ASSERT_NE(folder[0], L'\0');
        EXPECT_TRUE(FileExists(Dist(std::wstring(L"skins\\") + folder + L"\\DeviceSkn.xml")));
    }
}

// The shipped receiver list and the shipped Perilink work together: with the
// receivers declared present (there is no hardware here), each listed id
// opens, and an id that is not listed does not.
TEST(Dist, ShippedPerilinkOpensTheShippedReceiverIds) {
    // id.dat holds a 4-byte count followed by that many 4-byte ids, read in host byte order.
    std::string ids = qxtest::ReadFileBytes(Dist(L"id.dat"));
    ASSERT_GE(ids.size(), 4u);
    uint32_t count;
    memcpy(&count, ids.data(), 4);
    ASSERT_GE(count, 1u);
    ASSERT_LE(count, 20u);
    ASSERT_GE(ids.size(), 4u + 4u * count);

    std::wstring present;
    std::vector<std::wstring> texts;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id;
        memcpy(&id, ids.data() + 4 + 4 * i, 4);
        wchar_t text[32];
        // The high half is the vendor id and the low half the product id: 0x12345678 gives
        // VID_1234&PID_5678.
        swprintf(text, 32, L"VID_%04X&PID_%04X", id >> 16, id & 0xFFFF);
        texts.push_back(text);
        present += std::wstring(text) + L";";
    }
    // The list is set before the DLL is loaded and is cleared at the end, so it does not carry
    // into other tests.
    SetEnvironmentVariableW(L"PERILINK_PRESENT", present.c_str());
    // The staged copy is used because this test program must be able to load it.
    HMODULE lib = LoadLibraryW(Staged(L"Perilink.dll").c_str());
    ASSERT_NE(lib, nullptr);
    typedef HANDLE(__cdecl * OpenFn)(DWORD, DWORD, LPCWSTR, DWORD, DWORD);
    auto open = reinterpret_cast<OpenFn>(reinterpret_cast<void (*)()>(GetProcAddress(lib, "OpenHidDevice")));
    ASSERT_NE(open, nullptr);
    EXPECT_NE(GetProcAddress(lib, "GetInputReport"), nullptr);
    for (const auto& t : texts) {
        HANDLE h = open(0xFF00, 0x000E, t.c_str(), 0, 0);
        EXPECT_TRUE(h != nullptr && h != INVALID_HANDLE_VALUE) << qxtest::Narrow(t);
        if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    // An id missing from the list must give nullptr.
    EXPECT_EQ(open(0xFF00, 0x000E, L"VID_0000&PID_0001", 0, 0), nullptr);
    FreeLibrary(lib);
    SetEnvironmentVariableW(L"PERILINK_PRESENT", nullptr);
}

// The configuration program asks for administrator rights (its settings are
// under HKEY_LOCAL_MACHINE), binds version 6 of the common controls, is
// DPI-aware and names the Windows versions it knows (Vista, 7, 8), so that
// later ones report themselves as 6.2; its icon is resource 128.
TEST(Dist, TheProgramsManifestAndIcon) {
    // Loading as a data file reads resources without running or binding the program.
    HMODULE exe = LoadLibraryExW(Dist(L"QXConfig.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    // Type 24 is RT_MANIFEST, and id 1 is the manifest a program loads with.
    HRSRC res = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(res, nullptr);
    // The resource is not NUL-terminated, so its length comes from SizeofResource.
    std::string manifest(static_cast<const char*>(LockResource(LoadResource(exe, res))), SizeofResource(exe, res));
    for (const char* part : {"level=\"requireAdministrator\"", "uiAccess=\"false\"",
                             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>",
                             "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    // Windows 8.1 and 10 are not named: they report 6.2 to the program.
    EXPECT_EQ(manifest.find("{1f676c76-80e1-4239-95bb-83d0f6d0da78}"), std::string::npos);
    EXPECT_EQ(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
    EXPECT_NE(FindResourceW(exe, MAKEINTRESOURCEW(128), MAKEINTRESOURCEW(14)), nullptr);  // RT_GROUP_ICON
    EXPECT_NE(FindResourceW(exe, MAKEINTRESOURCEW(102), MAKEINTRESOURCEW(5)), nullptr);   // the main window
    FreeLibrary(exe);
}

// The user guide the Help commands open lies beside the program, a compiled
// HTML help file with the guide's pages in it.
TEST(Dist, TheUserGuideShipsBesideTheProgram) {
    std::string chm = qxtest::ReadFileBytes(Dist(L"help.chm"));
    ASSERT_GE(chm.size(), 4096u);
    // ITSF is the signature at the start of a compiled HTML help file.
    EXPECT_EQ(chm.substr(0, 4), "ITSF");
    // The page names are searched for in the raw bytes of the file.
    for (const char* page : {"/index.html", "/window.html", "/functions.html", "/macros.html", "/tray.html",
                             "/indicator.html"})
        EXPECT_NE(chm.find(page), std::string::npos) << page;
}

}  // namespace
