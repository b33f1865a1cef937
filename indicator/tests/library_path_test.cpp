// The hook library's path is built only from a module path that was not cut
// off.
#include <gtest/gtest.h>

#include <string>

#include "library_path.h"

namespace {

std::wstring For(const std::wstring& module, DWORD size = MAX_PATH) {
    // What GetModuleFileNameW leaves: at most size - 1 characters and a
    // count of size when the path did not fit.
    WCHAR buf[MAX_PATH + 1] = {};
    DWORD n = static_cast<DWORD>(module.size());
    if (n >= size) {
        wmemcpy(buf, module.c_str(), size - 1);
        n = size;
    } else {
        wmemcpy(buf, module.c_str(), n);
    }
    return HookLibraryPathFor(buf, n, size);
}

TEST(HookLibraryPath, BesideTheProgram) {
    const struct {
        const wchar_t* module;
        const wchar_t* lib;
    } cases[] = {
        {L"C:\\Program Files\\QX\\GlimraApp.exe", L"C:\\Program Files\\QX\\Glimra.dll"},
        {L"C:\\GlimraApp.exe", L"C:\\Glimra.dll"},
        {L"D:\\a.b\\c d\\Renamed.EXE", L"D:\\a.b\\c d\\Glimra.dll"},
        {L"\\\\server\\share\\tools\\GlimraApp.exe", L"\\\\server\\share\\tools\\Glimra.dll"},
    };
    for (const auto& c : cases) EXPECT_EQ(For(c.module), c.lib);
}

TEST(HookLibraryPath, NothingWhenTheModulePathWasCutOff) {
    // Cut inside the folder part: the folder taken from the cut text would
    // be the parent.
    const std::wstring upper = L"C:\\" + std::wstring(200, L'u');
    const std::wstring module = upper + L"\\" + std::wstring(100, L'l') + L"\\GlimraApp.exe";
    ASSERT_GT(module.size(), static_cast<size_t>(MAX_PATH));
    EXPECT_EQ(For(module), L"");
    // Cut inside the file name only: still refused.
    const std::wstring nameCut = L"C:\\" + std::wstring(245, L'd') + L"\\GlimraApp.exe";
    ASSERT_GT(nameCut.size(), static_cast<size_t>(MAX_PATH - 1));
    EXPECT_EQ(For(nameCut), L"");
    // Exactly filling the buffer is a cut as well.
    EXPECT_EQ(For(L"C:\\QX\\GlimraApp.exe", 19), L"");
    EXPECT_EQ(For(L"C:\\QX\\GlimraApp.exe", 20), L"C:\\QX\\Glimra.dll");
}

TEST(HookLibraryPath, NothingWhenTheCallFailedOrTheResultDoesNotFit) {
    EXPECT_EQ(HookLibraryPathFor(L"", 0, MAX_PATH), L"");
    // 250 characters of folder fit as a module path of 255 ("\\a.exe"), but
    // not with "Glimra.dll" after them.
    const std::wstring dir = L"C:\\" + std::wstring(246, L'x') + L"\\";
    const std::wstring module = dir + L"a.exe";
    ASSERT_LT(module.size(), static_cast<size_t>(MAX_PATH));
    ASSERT_GE(dir.size() + 10, static_cast<size_t>(MAX_PATH));
    EXPECT_EQ(For(module), L"");
}

}  // namespace
