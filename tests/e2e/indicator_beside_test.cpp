// The lock-key indicator beside the configuration program, as a user runs
// both from the installed folder: while QXConfig.exe sits in the tray and
// while its main window is in front, GlimraApp.exe's icons follow Caps Lock,
// Num Lock and Scroll Lock, and its own tray icons are apart from
// QXConfig's: ending one leaves the other running with its icon.
#include "e2e_support.h"

#include "indicator_harness.h"
#include "lock_keys_env.h"

using namespace qxe2e;
using indtest::kCapsIcon;
using indtest::kNumIcon;
using indtest::kScrollIcon;

namespace {

const auto* const g_locks = ::testing::AddGlobalTestEnvironment(new indtest::LockKeysEnvironment);

class IndicatorBeside : public Journey {
protected:
    void SetUp() override {
        Journey::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (BYTE vk : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL}) ASSERT_TRUE(indtest::SetLock(vk, false));
    }
    // Starts the folder's GlimraApp.exe and waits until its hook is in.
    HWND StartIndicator(indtest::Process& indicator) {
        indtest::SectionView section(folder_.file(L"Glimra.dll"));
        if (!section.ok() || !indicator.started()) return nullptr;
        HWND glimra = indicator.WaitWindow();
        return glimra && section.WaitHookFor(glimra) ? glimra : nullptr;
    }
    static void ExpectIcons(HWND hwnd, bool caps, bool num, bool scroll) {
        EXPECT_EQ(WaitIcon(hwnd, kCapsIcon, caps), caps) << "Caps Lock icon";
        EXPECT_EQ(WaitIcon(hwnd, kNumIcon, num), num) << "Num Lock icon";
        EXPECT_EQ(WaitIcon(hwnd, kScrollIcon, scroll), scroll) << "Scroll Lock icon";
    }
};

}  // namespace

TEST_F(IndicatorBeside, ShowsTheLockStatesWhileTheProgramRuns) {
    Program config(folder_.dir(), L"*");
    HWND main = config.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitIcon(main, 0, true));

    indtest::Process indicator(folder_.file(L"GlimraApp.exe"));
    HWND glimra = StartIndicator(indicator);
    ASSERT_NE(glimra, nullptr);
    ExpectIcons(glimra, false, false, false);

    // The program in the tray: each lock turned on shows its icon.
    indtest::TapKey(VK_CAPITAL);
    ExpectIcons(glimra, true, false, false);
    indtest::TapKey(VK_SCROLL);
    ExpectIcons(glimra, true, false, true);

    // The main window in front: the keys still reach the indicator.
    PostMessageW(main, kTrayNotify, 0, WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(main) != FALSE; }));
    indtest::TapKey(VK_NUMLOCK);
    ExpectIcons(glimra, true, true, true);
    indtest::TapKey(VK_CAPITAL);
    ExpectIcons(glimra, false, true, true);
    EXPECT_TRUE(config.Running());
    EXPECT_TRUE(IconPresent(main));

    // The indicator's end takes only its own icons away.
    indtest::TapKey(VK_NUMLOCK);
    indtest::TapKey(VK_SCROLL);
    ExpectIcons(glimra, false, false, false);
    indtest::TapKey(VK_CAPITAL);
    ExpectIcons(glimra, true, false, false);
    PostMessageW(glimra, indtest::WM_INDICATOR_CLOSE, 0, 0);
    EXPECT_EQ(indicator.WaitExit(20000), 0u);
    EXPECT_FALSE(IconPresent(glimra, kCapsIcon));
    EXPECT_TRUE(config.Running());
    EXPECT_TRUE(IconPresent(main));
    ExitAndCheck(config, main);
}

TEST_F(IndicatorBeside, KeepsRunningAfterTheProgramEnds) {
    indtest::Process indicator(folder_.file(L"GlimraApp.exe"));
    HWND glimra = StartIndicator(indicator);
    ASSERT_NE(glimra, nullptr);
    indtest::TapKey(VK_NUMLOCK);
    ExpectIcons(glimra, false, true, false);
    {
        Program config(folder_.dir(), L"*");
        HWND main = config.WaitMainWindow();
        ASSERT_NE(main, nullptr);
        ExitAndCheck(config, main);
    }
    EXPECT_TRUE(indicator.Running());
    EXPECT_TRUE(IconPresent(glimra, kNumIcon));
    indtest::TapKey(VK_NUMLOCK);
    ExpectIcons(glimra, false, false, false);
    PostMessageW(glimra, indtest::WM_INDICATOR_CLOSE, 0, 0);
    EXPECT_EQ(indicator.WaitExit(20000), 0u);
}
