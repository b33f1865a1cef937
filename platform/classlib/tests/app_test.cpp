// Programs that define only theApp get their entry point from the library,
// with and without -municode.
#include <windows.h>

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>

#include <string>

namespace {

// Runs the probe found through qxtest::BesideProgram with the given arguments and returns its exit
// code. The path is quoted so spaces survive. It waits up to 20 seconds. 0xFFFFFFFF means the
// process could not start and 0xFFFFFFFE means it did not end in time; neither matches any
// expected code.
DWORD RunProbe(const wchar_t* exe, const wchar_t* args) {
    std::wstring cmd = L"\"" + qxtest::BesideProgram(exe) + L"\" " + args;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0xFFFFFFFF;
    DWORD code = 0xFFFFFFFE;
    if (WaitForSingleObject(pi.hProcess, 20000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

TEST(ProgramEntry, RunsInitInstanceThenTheLoopOrExitInstance) {
    QX_REQUIRE_DISPLAY();
    // Each probe must exit with 43 for hello, meaning all three checks counted, and with 7 for
    // fail.
    struct { const wchar_t* exe; const wchar_t* args; DWORD expect; } cases[] = {
        {L"classlib_probe_w.exe", L"hello", 43},
        {L"classlib_probe_w.exe", L"fail", 7},
        {L"classlib_probe_a.exe", L"hello", 43},
        {L"classlib_probe_a.exe", L"fail", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expect, RunProbe(c.exe, c.args)) << qxtest::Narrow(c.exe) << " " << qxtest::Narrow(c.args);
}

}  // namespace
