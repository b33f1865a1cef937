// Window and system actions: the Windows kind, the switcher slot, the Start
// screen test and zooming by the class under the cursor.
#include "engine_fixture.h"

#include <engine/actions.h>

#include <settings/libslots.h>

#include <cstdio>

namespace {

// A key line at time 0 with scan code 0 and the extended flag, which is the form the actions' own
// taps take.
std::string K(BYTE vk, bool down) { return KeyLine(0, vk, down); }

// The cases cover the boundaries: 9x minors up to 89 give 1 and 90 gives 2, 9x major 5 gives 0, NT
// 4 gives 0, NT 5.2 counts with 5.1 as 4, NT 6.3 and 10 give 0, and a Win32s platform gives 0.
TEST_F(EngineTest, OsKindTable) {
    const struct { DWORD platform, major, minor; int kind; } cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 1},  {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 89, 1}, {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 2},
        {VER_PLATFORM_WIN32_WINDOWS, 5, 0, 0},  {VER_PLATFORM_WIN32_NT, 4, 0, 0},
        {VER_PLATFORM_WIN32_NT, 5, 0, 3},       {VER_PLATFORM_WIN32_NT, 5, 1, 4},
        {VER_PLATFORM_WIN32_NT, 5, 2, 4},       {VER_PLATFORM_WIN32_NT, 6, 0, 5},
        {VER_PLATFORM_WIN32_NT, 6, 1, 6},       {VER_PLATFORM_WIN32_NT, 6, 2, 7},
        {VER_PLATFORM_WIN32_NT, 6, 3, 0},       {VER_PLATFORM_WIN32_NT, 10, 0, 0},
        {VER_PLATFORM_WIN32s, 6, 1, 0},
    };
    for (const auto& c : cases) {
        desk.SetOsVersion(c.platform, c.major, c.minor);
        EXPECT_EQ(GetOsKind(), c.kind) << c.platform << " " << c.major << "." << c.minor;
    }
    // Makes the recorder's GetVersion fail, which must give kind 0.
    desk.versionResult = FALSE;
    EXPECT_EQ(GetOsKind(), 0);
}

// Uses the real desktop and compares against OsKindFromVersion on the same data, so no fixed kind
// is assumed for the test machine.
TEST(OsKindReal, FollowsTheReportedVersion) {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(RealDesktop().GetVersion(&info));
    EXPECT_EQ(GetOsKind(), OsKindFromVersion(info));
}

// Plain globals, because the bound function pointer carries no context.
DWORD g_SwitcherArgs[5];
int g_SwitcherCalls;
int __cdecl FakeShowSwapWindow(DWORD* a, DWORD* b, DWORD* c, DWORD* d, int e) {
    ++g_SwitcherCalls;
    g_SwitcherArgs[0] = *a;
    g_SwitcherArgs[1] = *b;
    g_SwitcherArgs[2] = *c;
    g_SwitcherArgs[3] = *d;
    g_SwitcherArgs[4] = static_cast<DWORD>(e);
    return 0;
}

// With a switcher bound, ShowWindowSwitcher calls it exactly once with these fixed values and
// sends no input at all.
TEST_F(EngineTest, WindowSwitcherWhenBound) {
    g_SwitcherCalls = 0;
    g_pfnShowSwapWindow = FakeShowSwapWindow;
    ShowWindowSwitcher();
    // Unbound before the checks, because the executor table expects no switcher for codes 8 and
    // 80.
    g_pfnShowSwapWindow = nullptr;
    EXPECT_EQ(g_SwitcherCalls, 1);
    EXPECT_EQ(g_SwitcherArgs[0], 0x000C0601u);
    EXPECT_EQ(g_SwitcherArgs[1], 0x00261E1Bu);
    EXPECT_EQ(g_SwitcherArgs[2], 0x00221101u);
    EXPECT_EQ(g_SwitcherArgs[3], 0x00BCA5A5u);
    EXPECT_EQ(g_SwitcherArgs[4], 0u);
    EXPECT_TRUE(desk.All().empty());
}

// On kind 7, no input is sent when the launcher class is in front. Any other front window, or none
// at all, gets a Win tap.
TEST_F(EngineTest, StartScreenAlreadyInFront) {
    QX_REQUIRE_DISPLAY();
    desk.SetOsKind(7);
    desk.foreground = windows.Create(L"ImmersiveLauncher", WS_POPUP, 0, 0, 10, 10);
    ShowStartScreen();
    EXPECT_TRUE(desk.All().empty());
    desk.foreground = windows.Create(L"SomethingElse", WS_POPUP, 0, 0, 10, 10);
    ShowStartScreen();
    EXPECT_EQ(desk.Input(), (Lines{K(VK_LWIN, true), K(VK_LWIN, false)}));
    desk.Clear();
    desk.foreground = nullptr;
    ShowStartScreen();
    EXPECT_EQ(desk.Input().size(), 2u);
}

// The three listed classes zoom with Ctrl plus 0xBB or 0xBD key taps. Any other class gets Ctrl
// with a wheel turn of plus or minus 120.
TEST_F(EngineTest, ZoomByTheClassUnderTheCursor) {
    QX_REQUIRE_DISPLAY();
    const struct { const wchar_t* cls; bool keys; } cases[] = {
        {L"PSViewC", true}, {L"MozillaWindowClass", true}, {L"AVL_AVView", true},
        {L"QxOtherView", false}};
    for (const auto& c : cases) {
        // Topmost so that it is the window WindowFromPoint finds under the cursor.
        HWND w = windows.Create(c.cls, WS_POPUP | WS_VISIBLE, 300, 300, 100, 100, nullptr, WS_EX_TOPMOST);
        ASSERT_TRUE(w);
        SetCursorPos(350, 350);
        // Stops the round if another window covers the point.
        ASSERT_EQ(WindowFromPoint(POINT{350, 350}), w);
        desk.Clear();
        ZoomInAtCursor();
        ZoomOutAtCursor();
        Lines expected;
        if (c.keys)
            expected = {K(VK_CONTROL, true), K(0xBB, true), K(0xBB, false), K(VK_CONTROL, false),
                        K(VK_CONTROL, true), K(0xBD, true), K(0xBD, false), K(VK_CONTROL, false)};
        else
            expected = {K(VK_CONTROL, true), "@0 mouse WHEEL data=120 x5A", K(VK_CONTROL, false),
                        K(VK_CONTROL, true), "@0 mouse WHEEL data=-120 x5A", K(VK_CONTROL, false)};
        EXPECT_EQ(desk.Input(), expected) << qxtest::Narrow(c.cls);
        // Destroyed each round so the next class's window is the one under the cursor.
        windows.DestroyAll();
    }
}

// The lock is recorded once, at time 0.
TEST_F(EngineTest, LockCallsTheWorkstationLockOnce) {
    LockComputer();
    EXPECT_EQ(desk.All(), (Lines{"@0 lock"}));
}

}  // namespace
