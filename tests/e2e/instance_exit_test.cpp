// One program at a time and the ways out of it: a second start shows the
// first one's window and ends; Exit from the tray icon's menu, WM_CLOSE and
// the outside programs' exit request each end the program with its window
// and its tray icon gone and, seen from the driver's side (the test build
// whose driver port is the fake driver), its link to the driver closed.
#include "e2e_support.h"

#include <string>

using namespace qxe2e;

namespace {

class InstanceExit : public Journey {};

// The link to the driver as the program left it: closed, with the masks,
// the semaphore and the debug mask given back.
void ExpectPortClosed(const SharedPort& port) {
    ASSERT_TRUE(port.ok());
    const SharedPortBlock& s = port.state();
    EXPECT_GE(s.opens, 1);
    EXPECT_EQ(s.closes, s.opens);
    EXPECT_EQ(s.open, 0);
    EXPECT_EQ(s.holdsSemaphore, 0);
    EXPECT_EQ(s.msFilter, 0u);
    EXPECT_EQ(s.kbFilter, 0u);
    EXPECT_EQ(s.debug, 0u);
}

// The running program's link to the driver: open, with its semaphore.
void ExpectPortOpen(const SharedPort& port) {
    ASSERT_TRUE(port.ok());
    EXPECT_TRUE(WaitFor([&] { return port.state().open == 1 && port.state().holdsSemaphore == 1; }));
}

// The tray menu the program opened: a visible menu window of its process.
HWND WaitMenu(const Program& p) {
    return p.WaitWindow([](HWND h) { return ClassOf(h) == L"#32768" && IsWindowVisible(h); }, 10000);
}

}  // namespace

TEST_F(InstanceExit, ASecondStartShowsTheFirstAndEnds) {
    Program first(folder_.dir(), L"*");
    HWND main = first.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(IsWindowVisible(main));
    {
        Program second(folder_.dir(), L"*");
        EXPECT_TRUE(second.WaitExit(15000));
        EXPECT_FALSE(second.AnyWindowLeft());
    }
    // The first instance's window shows, as a double click on its icon shows it.
    DWORD start = GetTickCount();
    while (!IsWindowVisible(main) && GetTickCount() - start < 5000) Sleep(50);
    EXPECT_TRUE(IsWindowVisible(main));
    SaveScreenshot(main, L"program_main_window.png");
    ExitAndCheck(first, main);
}

TEST_F(InstanceExit, ExitRequestEndsInOrderOnEveryWindowsKind) {
    folder_.UseFakeDriverBuild();
    for (const WCHAR* version : {L"win8", L"win7", L"winxp"}) {
        SCOPED_TRACE(qxtest::Narrow(version));
        WineVersion v(version);
        Program p(folder_.dir(), L"*");
        HWND main = p.WaitMainWindow();
        SharedPort port(p.pid());
        ExpectPortOpen(port);
        ExitAndCheck(p, main);
        ExpectPortClosed(port);
    }
}

TEST_F(InstanceExit, TrayExitAndCloseEndTheProgram) {
    {
        Program p(folder_.dir(), L"*");
        HWND main = p.WaitMainWindow();
        ASSERT_NE(main, nullptr);
        PostMessageW(main, WM_COMMAND, 2, 0);  // the tray menu's Exit
        EXPECT_TRUE(p.WaitExit(15000));
        EXPECT_FALSE(IconPresent(main));
        EXPECT_FALSE(p.AnyWindowLeft());
    }
    folder_.UseFakeDriverBuild();
    {
        Program p(folder_.dir(), L"*");
        HWND main = p.WaitMainWindow();
        ASSERT_NE(main, nullptr);
        SharedPort port(p.pid());
        ExpectPortOpen(port);
        PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_TRUE(p.WaitExit(15000));
        EXPECT_FALSE(IconPresent(main));
        ExpectPortClosed(port);
    }
}

TEST_F(InstanceExit, ExitFromTheTrayIconsMenu) {
    folder_.UseFakeDriverBuild();
    TrayIcons before;
    Program p(folder_.dir(), L"*");
    HWND main = p.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    SharedPort port(p.pid());
    ExpectPortOpen(port);
    ASSERT_TRUE(WaitIcon(main, 0, true));
    HWND icon = TrayIcons().AddedSince(before);
    ASSERT_NE(icon, nullptr);
    // A right click on the icon opens the menu; Exit is its last item.
    RightClickCentre(icon);
    HWND menu = WaitMenu(p);
    ASSERT_NE(menu, nullptr);
    SaveScreenshot(menu, L"tray_menu.png");
    RECT r = {};
    GetWindowRect(menu, &r);
    EXPECT_GT(r.bottom - r.top, 7 * 16);  // banner and six items
    SetCursorPos((r.left + r.right) / 2, r.bottom - 8);
    Sleep(200);
    qxtest::SendEvents({qxtest::MouseEvent(MOUSEEVENTF_LEFTDOWN), qxtest::MouseEvent(MOUSEEVENTF_LEFTUP)});
    ExpectGone(p, main);
    EXPECT_EQ(TrayIcons().AddedSince(before), nullptr);
    ExpectPortClosed(port);
}
