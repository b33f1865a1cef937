// The Zipdock stand-in: its seven exports and the page each one opens.
#include <zipdock/pages.h>

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>

#include <string>

namespace {

TEST(Zipdock, ExportsTheSevenEntryPoints) {
    // The DLL is loaded from beside the test program, and each name must resolve undecorated.
    HMODULE lib = LoadLibraryW(qxtest::BesideProgram(L"Zipdock.dll").c_str());
    ASSERT_TRUE(lib);
    for (const char* name : g_ZipdockEntryPoints) EXPECT_TRUE(GetProcAddress(lib, name)) << name;
    FreeLibrary(lib);
}

TEST(Zipdock, EachEntryPointHasItsOwnHttpsPage) {
    std::wstring base = QX_SOCIAL_BASE_URL_FOR_TEST;
    std::vector<std::wstring> seen;
    for (const char* name : g_ZipdockEntryPoints) {
        LPCWSTR page = ZipdockPageFor(name);
        ASSERT_TRUE(page) << name;
        std::wstring p = page;
        EXPECT_EQ(p.compare(0, base.size(), base), 0) << name;
        EXPECT_EQ(p.compare(0, 8, L"https://"), 0) << name;
        for (const std::wstring& other : seen) EXPECT_NE(p, other) << name;
        seen.push_back(p);
    }
    // Unknown and null names both give nullptr.
    EXPECT_EQ(ZipdockPageFor("OpenSomethingElse"), nullptr);
    EXPECT_EQ(ZipdockPageFor(nullptr), nullptr);
}

}  // namespace
