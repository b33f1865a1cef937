// The indicator's window inside this process, where the lock states read at
// creation are this thread's own (a program started under Wine does not see a
// lock toggled before its start until that lock changes again, so the
// out-of-process tests start with every lock off): the icons of the locks
// that are on at creation, the window's icon, and the key messages with and
// without their flags.
#include <gtest/gtest.h>

// The harness first: it names the indicator's messages as constants, which
// the program's header defines as macros.
#include "indicator_harness.h"
#include "lock_keys_env.h"
#include "qxtest/qxtest.h"
#include "qxtest/recording_tray.h"

#include <vector>

#include "Glimra.h"
#include "resource.h"

using namespace indtest;

namespace {

// The application object the window loads its icons through.
CWinApp g_app(L"GlimraWindowTest");

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new LockKeysEnvironment);

struct Locks {
    bool caps, num, scroll;
};

using CRecordingTray = qxtest::RecordingTray;

// What the shell does when it ends: its icons go.
void RemoveIconFromOutside(HWND owner, UINT id) {
    NOTIFYICONDATAW nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = owner;
    nid.uID = id;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
}

class GlimraWindow : public ::testing::Test {
protected:
    void SetUp() override { QX_REQUIRE_DISPLAY(); }

    // Sets the three locks, then creates the window as the program does.
    void CreateWith(const Locks& on) {
        ASSERT_TRUE(SetLock(VK_CAPITAL, on.caps));
        ASSERT_TRUE(SetLock(VK_NUMLOCK, on.num));
        ASSERT_TRUE(SetLock(VK_SCROLL, on.scroll));
        wnd.m_pTrayPort = &tray;
        ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), L"GlimraWindowTest", WS_POPUP, 1, 1, 1, 1, nullptr,
                                 nullptr));
        // No Glimra.dll beside this test: every icon change below comes from
        // the messages the test sends.
        ASSERT_EQ(wnd.m_hHookLib, nullptr);
    }

    void ExpectIcons(const Locks& want) {
        const HWND h = wnd.GetSafeHwnd();
        EXPECT_EQ(WaitIcon(h, kCapsIcon, want.caps), want.caps) << "Caps Lock icon";
        EXPECT_EQ(WaitIcon(h, kNumIcon, want.num), want.num) << "Num Lock icon";
        EXPECT_EQ(WaitIcon(h, kScrollIcon, want.scroll), want.scroll) << "Scroll Lock icon";
    }

    void TearDown() override {
        if (wnd.GetSafeHwnd()) wnd.DestroyWindow();
    }

    CRecordingTray tray;
    CGlimra wnd;
};

class GlimraStart : public GlimraWindow, public ::testing::WithParamInterface<Locks> {};

TEST_P(GlimraStart, ShowsTheIconsOfTheLocksThatAreOn) {
    CreateWith(GetParam());
    ExpectIcons(GetParam());
}

INSTANTIATE_TEST_SUITE_P(LockStates, GlimraStart,
                         ::testing::Values(Locks{true, false, true}, Locks{false, true, false},
                                           Locks{true, true, true}, Locks{false, false, false}));

TEST_F(GlimraWindow, ItsBigIconIsTheNumLockIcon) {
    CreateWith({false, false, false});
    const HICON num = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_NUMLOCK));
    ASSERT_NE(num, nullptr);
    EXPECT_EQ(wnd.m_hIcon, num);
    EXPECT_EQ(reinterpret_cast<HICON>(wnd.SendMessage(WM_GETICON, ICON_BIG, 0)), num);
}

// Each message is handled by the lock's state when it is handled: a press and
// a release alike, whatever the flags say; the key in wParam names the icon.
TEST_F(GlimraWindow, KeyMessagesSetTheIconOfTheirLockFromItsState) {
    CreateWith({false, false, false});
    const struct {
        BYTE lock;   // the lock set first (0: none)
        bool on;     // its state then
        UINT vk;     // wParam of the message
        DWORD flags; // lParam
        Locks icons; // afterwards
    } steps[] = {
        {VK_NUMLOCK, true, VK_NUMLOCK, 0, {false, true, false}},
        {VK_CAPITAL, true, VK_CAPITAL, LLKHF_UP, {true, true, false}},
        {VK_NUMLOCK, false, VK_NUMLOCK, LLKHF_UP | LLKHF_INJECTED, {true, false, false}},
        // The same message again changes nothing.
        {0, false, VK_NUMLOCK, LLKHF_UP | LLKHF_INJECTED, {true, false, false}},
        // A lock that changed without its own key's message keeps its icon.
        {VK_NUMLOCK, true, VK_F13, 0, {true, false, false}},
        {VK_CAPITAL, false, VK_SHIFT, LLKHF_UP, {true, false, false}},
        {VK_SCROLL, true, VK_SCROLL, LLKHF_EXTENDED, {true, false, true}},
        {0, false, VK_CAPITAL, 0, {false, false, true}},
        {0, false, VK_NUMLOCK, LLKHF_UP | LLKHF_ALTDOWN, {false, true, true}},
    };
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(++n);
        if (s.lock) {
            ASSERT_TRUE(SetLock(s.lock, s.on));
        }
        EXPECT_EQ(wnd.SendMessage(WM_HOOK_KEY, s.vk, static_cast<LPARAM>(s.flags)), 1);
        ExpectIcons(s.icons);
    }
}

// A new notification area ("TaskbarCreated", sent as the shell sends it)
// gets the icons of the locks that are on, each once; announced again while
// they are there, nothing is added twice and no retry starts.
TEST_F(GlimraWindow, TaskbarCreatedAddsTheIconsOfTheLocksThatAreOn) {
    CreateWith({true, false, true});
    ExpectIcons({true, false, true});
    const UINT created = RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_NE(created, 0u);
    const HWND h = wnd.GetSafeHwnd();
    RemoveIconFromOutside(h, kCapsIcon);
    RemoveIconFromOutside(h, kScrollIcon);
    ExpectIcons({false, false, false});
    tray.calls.clear();
    // Sent: handled when the call returns.
    EXPECT_EQ(wnd.SendMessage(created, 0, 0), 0);
    EXPECT_TRUE(IconPresent(h, kCapsIcon));
    EXPECT_TRUE(IconPresent(h, kScrollIcon));
    EXPECT_FALSE(IconPresent(h, kNumIcon));
    EXPECT_EQ(tray.Adds(kCapsIcon, true), 1);
    EXPECT_EQ(tray.Adds(kScrollIcon, true), 1);
    EXPECT_EQ(tray.Adds(kNumIcon, true) + tray.Adds(kNumIcon, false), 0);

    tray.calls.clear();
    wnd.SendMessage(created, 0, 0);
    EXPECT_EQ(tray.Adds(kCapsIcon, true) + tray.Adds(kScrollIcon, true), 0);
    EXPECT_EQ(tray.Adds(kCapsIcon, false) + tray.Adds(kScrollIcon, false), 2) << "refused as second icons";
    EXPECT_FALSE(::KillTimer(h, GLIMRA_TIMER_ICON_RETRY)) << "no retry timer runs";
    // One icon each: one removal leaves none.
    RemoveIconFromOutside(h, kCapsIcon);
    RemoveIconFromOutside(h, kScrollIcon);
    ExpectIcons({false, false, false});
}

// An add that fails at creation, and one that fails for a key, are tried
// again on the retry timer until they succeed; then the timer stops.
TEST_F(GlimraWindow, AFailedAddIsTriedAgainOnTheRetryTimer) {
    tray.failAdds = 2;
    CreateWith({false, true, false});
    const HWND h = wnd.GetSafeHwnd();
    EXPECT_EQ(tray.Adds(kNumIcon, false), 1);
    EXPECT_FALSE(IconPresent(h, kNumIcon));
    // The timer runs on this thread's messages.
    EXPECT_TRUE(qxtest::PumpUntil([&] { return IconPresent(h, kNumIcon); }, 15000)) << "the icon never came";
    EXPECT_EQ(tray.Adds(kNumIcon, false), 2);
    EXPECT_EQ(tray.Adds(kNumIcon, true), 1);
    EXPECT_FALSE(::KillTimer(h, GLIMRA_TIMER_ICON_RETRY)) << "the retry timer stopped";

    tray.failAdds = 1;
    ASSERT_TRUE(SetLock(VK_CAPITAL, true));
    EXPECT_EQ(wnd.SendMessage(WM_HOOK_KEY, VK_CAPITAL, 0), 1);
    EXPECT_EQ(tray.Adds(kCapsIcon, false), 1);
    EXPECT_TRUE(qxtest::PumpUntil([&] { return IconPresent(h, kCapsIcon); }, 15000)) << "the icon never came";
    EXPECT_EQ(tray.Adds(kCapsIcon, true), 1);
    EXPECT_FALSE(::KillTimer(h, GLIMRA_TIMER_ICON_RETRY)) << "the retry timer stopped";
    ExpectIcons({true, true, false});
}

}  // namespace
