// The parts of the start-up: the id file, the program folder, the outside
// libraries loaded by full path, the tips and the running instance.
#include <program/startup.h>

#include <settings/libslots.h>
#include <qxtest/qxtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace startup;

namespace {

// Builds id-file bytes: the count, then each id, four bytes each in the machine's byte order, with
// cut bytes removed from the end. Example: IdBytes(2, Ids(2), 1) is 4 + 8 - 1 = 11 bytes, one
// short of the second id.
std::string IdBytes(uint32_t count, std::vector<uint32_t> ids, size_t cut = 0) {
    std::string b(reinterpret_cast<const char*>(&count), 4);
    for (uint32_t id : ids) b.append(reinterpret_cast<const char*>(&id), 4);
    if (cut) b.resize(b.size() - cut);
    return b;
}

// Returns n distinct nonzero ids, counting up from one above the base value.
std::vector<uint32_t> Ids(uint32_t n) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < n; ++i) v.push_back(0x2E8A0000u + i + 1);
    return v;
}

}  // namespace

// Each row gives the bytes, the expected result and, on Ok, the first id and the index of the last
// id copied; every other slot must be zero. The huge count is refused as TooMany before the length
// is looked at. A count of 1 followed by three ids copies only the first.
TEST(IdFile, CountsAndLengthsAsTheFileTableSays) {
    const struct {
        const char* what;
        std::string bytes;
        IdFileResult result;
        uint32_t firstId;
        uint32_t lastIndex;  // index of the last id read
    } rows[] = {
        {"count 0", IdBytes(0, {}), IdFileResult::Ok, 0, 0},
        {"one id", IdBytes(1, {0x2E8A1000}), IdFileResult::Ok, 0x2E8A1000, 0},
        {"count 20 read whole", IdBytes(20, Ids(20)), IdFileResult::Ok, 0x2E8A0001, 19},
        {"count 21 refused", IdBytes(21, Ids(21)), IdFileResult::TooMany, 0, 0},
        {"huge count", IdBytes(0xFFFFFFFF, Ids(2)), IdFileResult::TooMany, 0, 0},
        {"no count", std::string("\x01\x00", 2), IdFileResult::Short, 0, 0},
        {"empty", std::string(), IdFileResult::Short, 0, 0},
        {"last id cut", IdBytes(2, Ids(2), 1), IdFileResult::Short, 0, 0},
        {"bytes after the ids ignored", IdBytes(1, Ids(3)), IdFileResult::Ok, 0x2E8A0001, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        DWORD ids[MAX_RECEIVER_IDS];
        // The slots are filled with 0xCC first, so any slot that ParseIdFile fails to write shows
        // up as nonzero.
        memset(ids, 0xCC, sizeof ids);
        EXPECT_EQ(ParseIdFile(r.bytes.data(), r.bytes.size(), ids), r.result);
        EXPECT_EQ(ids[0], r.firstId);
        // Only an Ok row with ids has a last slot that must hold a value.
        if (r.result == IdFileResult::Ok && r.firstId != 0) {
            EXPECT_NE(ids[r.lastIndex], 0u);
        }
        // The list ends at the first 0: nothing after the ids read, nothing on failure.
        for (uint32_t i = (r.result == IdFileResult::Ok && r.firstId ? r.lastIndex + 1 : 0); i < MAX_RECEIVER_IDS; ++i)
            EXPECT_EQ(ids[i], 0u) << i;
    }
}

// The file holds two ids, so the third slot must be zero. The missing file must also clear the
// slots left over from the first read.
TEST(IdFile, ReadFromDiskAndMissingFile) {
    qxtest::TempDir dir;
    std::wstring path = dir.write(L"id.dat", IdBytes(2, {0x2E8A1000, 0x0ABC001A}));
    DWORD ids[MAX_RECEIVER_IDS];
    ASSERT_EQ(ReadIdFile(path.c_str(), ids), IdFileResult::Ok);
    EXPECT_EQ(ids[0], 0x2E8A1000u);
    EXPECT_EQ(ids[1], 0x0ABC001Au);
    EXPECT_EQ(ids[2], 0u);
    // CannotOpen is returned before anything is read, yet ids[0] is zero again because ReadIdFile
    // clears the list first.
    EXPECT_EQ(ReadIdFile(dir.file(L"none.dat").c_str(), ids), IdFileResult::CannotOpen);
    EXPECT_EQ(ids[0], 0u);
}

// A full path yields its folder with the trailing separator. A length equal to the buffer, a zero
// length, or a name with no separator each yields false.
TEST(ProgramFolder, TakenOnlyFromAWholePath) {
    const WCHAR path[] = L"C:\\Program Files\\QX\\QXConfig.exe";
    const DWORD len = static_cast<DWORD>(wcslen(path));
    WCHAR dir[MAX_PATH];
    ASSERT_TRUE(ModuleFolderFromPath(path, len, MAX_PATH, dir));
    EXPECT_STREQ(dir, L"C:\\Program Files\\QX\\");
    // GetModuleFileNameW fills the whole buffer when the path is cut.
    EXPECT_FALSE(ModuleFolderFromPath(path, MAX_PATH, MAX_PATH, dir));
    // The earlier success had filled dir, so this checks that a refused path also empties it.
    EXPECT_STREQ(dir, L"");
    EXPECT_FALSE(ModuleFolderFromPath(path, 0, MAX_PATH, dir));
    EXPECT_FALSE(ModuleFolderFromPath(L"QXConfig.exe", 12, MAX_PATH, dir));
}

// Works in a temporary folder that stands for the program folder, and checks that libraries are
// looked for there and nowhere else.
TEST(OutsideLibraries, LoadedByFullPathFromTheProgramFolderOnly) {
    qxtest::TempDir dir;
    std::wstring folder = dir.path() + L"\\";
    // Nothing beside the "program": Perilink is not taken from anywhere else,
    // even though the test program's own folder holds one.
    ASSERT_TRUE(CopyFileW(qxtest::BesideProgram(L"Perilink.dll").c_str(), dir.file(L"Other.dll").c_str(), FALSE));
    // Only Other.dll is in the folder, so the full-path load fails and the handle global stays
    // null.
    EXPECT_FALSE(BindPerilink(folder.c_str()));
    EXPECT_EQ(g_hPerilink, nullptr);
    // An empty folder gives nullptr rather than a search by bare name.
    EXPECT_EQ(LoadProgramLibrary(L"", L"Perilink.dll"), nullptr);
    // Copied beside it, it binds with both entry points.
    ASSERT_TRUE(CopyFileW(qxtest::BesideProgram(L"Perilink.dll").c_str(), dir.file(L"Perilink.dll").c_str(), FALSE));
    EXPECT_TRUE(BindPerilink(folder.c_str()));
    EXPECT_NE(g_pfnOpenHidDevice, nullptr);
    EXPECT_NE(g_pfnGetInputReport, nullptr);
    WCHAR loaded[MAX_PATH] = {};
    // The loaded module's own path shows that it came from the temporary folder, not from the test
    // program's folder.
    GetModuleFileNameW(g_hPerilink, loaded, MAX_PATH);
    EXPECT_EQ(lstrcmpiW(loaded, dir.file(L"Perilink.dll").c_str()), 0) << qxtest::Narrow(loaded);
    // A library without the entry points: what was found stays bound.
    ASSERT_TRUE(CopyFileW(qxtest::BesideProgram(L"Perilink.dll").c_str(), dir.file(L"Vove.dll").c_str(), FALSE));
    // The copy loads but lacks the entry points BindVove asks for. The call fails while g_hSwap
    // keeps the handle and the missing entry stays null.
    EXPECT_FALSE(BindVove(folder.c_str()));
    EXPECT_NE(g_hSwap, nullptr);
    EXPECT_EQ(g_pfnShowSwapWindow, nullptr);
    // After the free, handles and entry points read null again, including the ones from the
    // successful bind.
    FreeOutsideLibraries();
    EXPECT_EQ(g_hPerilink, nullptr);
    EXPECT_EQ(g_hSwap, nullptr);
    EXPECT_EQ(g_pfnOpenHidDevice, nullptr);
}

// The four fixed tips share the caption "Tips", and the no-receiver tip is checked for several
// language ids.
TEST(Tips, FixedTextsAndTheNoReceiverLanguage) {
    EXPECT_STREQ(kPerilinkTip.text, L"Loading Perilink.dll failed.");
    EXPECT_STREQ(kVoveTip.text, L"Loading Tabspin.dll failed.");
    EXPECT_STREQ(kIdFileTip.text, L"Reading id file failed.");
    EXPECT_STREQ(kPopfoldTip.text, L"Loading Popfold.dll failed.");
    for (const Tip* t : {&kPerilinkTip, &kVoveTip, &kIdFileTip, &kPopfoldTip}) EXPECT_STREQ(t->caption, L"Tips");
    const struct {
        LANGID lang;
        const WCHAR* caption;
        const WCHAR* text;
    } rows[] = {
        {0x0804, L"\x63D0\x793A", L"\x672A\x53D1\x73B0\x6CF0\x6C83\x63A5\x6536\x5668\x8BBE\x5907."},
        {0x0409, L"Tips", L"No Tevra wireless device connected. Application will close now."},
        {0x0404, L"Tips", L"No Tevra wireless device connected. Application will close now."},  // Traditional
        {0x0407, L"Tips", L"No Tevra wireless device connected. Application will close now."},
    };
    // Each language id must give exactly its row's caption and text.
    for (const auto& r : rows) {
        Tip t = NoReceiverTip(r.lang);
        EXPECT_STREQ(t.caption, r.caption) << r.lang;
        EXPECT_STREQ(t.text, r.text) << r.lang;
    }
}

TEST(RunningInstance, NotThisProcessNorAnotherProgram) {
    // A dialog of this process with the title is never taken for another instance.
    HWND own = CreateWindowExW(0, L"#32770", L"Qx Instance Probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    // The window is a hidden dialog-class window of this process with the probe title. The search
    // finds it by class and title but drops it at the process check.
    EXPECT_EQ(FindRunningInstance(L"Qx Instance Probe"), nullptr);
    // Titles compare without case, so this reaches the same window and drops it for the same
    // reason.
    EXPECT_EQ(FindRunningInstance(L"qx instance probe"), nullptr);
    // An empty title is refused before any window is walked.
    EXPECT_EQ(FindRunningInstance(L""), nullptr);
    DestroyWindow(own);
}
