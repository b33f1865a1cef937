// The lock-key indicator as a user runs it: the real GlimraApp.exe from
// dist/, observed from this process through its window, the notification
// area, the hook library's shared section and its debugger output.
#include <gtest/gtest.h>

#include <algorithm>

#include "indicator_harness.h"
#include "lock_keys_env.h"
#include "qxtest/qxtest.h"

using namespace indtest;

namespace {

struct Lock {
    BYTE vk;
    UINT icon;
};
constexpr Lock kLocks[] = {{VK_CAPITAL, kCapsIcon}, {VK_NUMLOCK, kNumIcon}, {VK_SCROLL, kScrollIcon}};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new LockKeysEnvironment);

std::wstring DistExe() { return DistDir() + L"\\GlimraApp.exe"; }
std::wstring DistLib() { return DistDir() + L"\\Glimra.dll"; }

class Indicator : public ::testing::Test {
protected:
    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        ASSERT_NE(GetFileAttributesW(DistExe().c_str()), INVALID_FILE_ATTRIBUTES) << "dist/GlimraApp.exe missing";
        // Every test starts with the three locks off.
        for (const Lock& l : kLocks) ASSERT_TRUE(SetLock(l.vk, false));
    }

    // Starts the program and waits until its hook is installed.
    HWND Start(Process& p, SectionView& section) {
        if (!p.started()) return nullptr;
        HWND hwnd = p.WaitWindow();
        if (!hwnd || !section.WaitHookFor(hwnd)) return nullptr;
        return hwnd;
    }

    // Starts it and turns every lock on, which its icons show.
    HWND StartWithEveryLockOn(Process& p, SectionView& section) {
        HWND hwnd = Start(p, section);
        if (!hwnd) return nullptr;
        for (const Lock& l : kLocks) TapKey(l.vk);
        ExpectIcons(hwnd, true, true, true);
        return hwnd;
    }

    static void ExpectIcons(HWND hwnd, bool caps, bool num, bool scroll) {
        EXPECT_EQ(WaitIcon(hwnd, kCapsIcon, caps), caps) << "Caps Lock icon";
        EXPECT_EQ(WaitIcon(hwnd, kNumIcon, num), num) << "Num Lock icon";
        EXPECT_EQ(WaitIcon(hwnd, kScrollIcon, scroll), scroll) << "Scroll Lock icon";
    }
};

TEST_F(Indicator, IconsFollowTheLockKeys) {
    SectionView section(DistLib());
    ASSERT_TRUE(section.ok());
    Process app(DistExe());
    HWND hwnd = Start(app, section);
    ASSERT_NE(hwnd, nullptr);
    // A hidden 1 x 1 popup at (1, 1), without owner or menu. (Its own icon
    // is checked in-process: Wine answers WM_GETICON from another process
    // with 0.)
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & (WS_POPUP | WS_VISIBLE | WS_CAPTION), WS_POPUP);
    EXPECT_EQ(GetWindowLongW(hwnd, GWL_EXSTYLE), 0);
    RECT rc{};
    ASSERT_TRUE(GetWindowRect(hwnd, &rc));
    EXPECT_EQ(rc.left, 1);
    EXPECT_EQ(rc.top, 1);
    EXPECT_EQ(rc.right - rc.left, 1);
    EXPECT_EQ(rc.bottom - rc.top, 1);
    EXPECT_EQ(GetParent(hwnd), nullptr);
    EXPECT_EQ(GetWindow(hwnd, GW_OWNER), nullptr);
    EXPECT_EQ(GetMenu(hwnd), nullptr);
    // Class style 0. (Wine gives another process no class cursor, brush or
    // icon to look at.)
    EXPECT_EQ(GetClassLongW(hwnd, GCL_STYLE), 0u);
    EXPECT_FALSE(IconPresent(hwnd, kCapsIcon));
    EXPECT_FALSE(IconPresent(hwnd, kNumIcon));
    EXPECT_FALSE(IconPresent(hwnd, kScrollIcon));

    // On, one after the other, then off in another order.
    const struct {
        BYTE vk;
        bool caps, num, scroll;
    } steps[] = {
        {VK_CAPITAL, true, false, false}, {VK_NUMLOCK, true, true, false}, {VK_SCROLL, true, true, true},
        {VK_NUMLOCK, true, false, true},  {VK_CAPITAL, false, false, true}, {VK_NUMLOCK, false, true, true},
        {VK_SCROLL, false, true, false},  {VK_NUMLOCK, false, false, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "after vk 0x" << std::hex << int(s.vk));
        TapKey(s.vk);
        ExpectIcons(hwnd, s.caps, s.num, s.scroll);
    }
}

TEST_F(Indicator, OtherKeysChangeNothing) {
    SectionView section(DistLib());
    Process app(DistExe());
    HWND hwnd = Start(app, section);
    ASSERT_NE(hwnd, nullptr);
    TapKey(VK_NUMLOCK);
    ASSERT_TRUE(WaitIcon(hwnd, kNumIcon, true));
    // Hook messages are handled in order: once the Scroll Lock icon shows,
    // the keys before it have been handled too.
    for (BYTE vk : {BYTE(VK_F13), BYTE(VK_SHIFT), BYTE(VK_F14), BYTE(VK_CONTROL)}) TapKey(vk);
    TapKey(VK_SCROLL);
    ASSERT_TRUE(WaitIcon(hwnd, kScrollIcon, true));
    EXPECT_TRUE(IconPresent(hwnd, kNumIcon));
    EXPECT_FALSE(IconPresent(hwnd, kCapsIcon));
}

TEST_F(Indicator, NoopIsAnsweredWithZeroAndChangesNothing) {
    SectionView section(DistLib());
    Process app(DistExe());
    HWND hwnd = Start(app, section);
    ASSERT_NE(hwnd, nullptr);
    TapKey(VK_CAPITAL);
    ASSERT_TRUE(WaitIcon(hwnd, kCapsIcon, true));

    for (auto [wp, lp] : {std::pair<WPARAM, LPARAM>{0, 0}, {1, 2}, {~WPARAM(0), ~LPARAM(0)}}) {
        DWORD_PTR result = 12345;
        ASSERT_TRUE(SendMessageTimeoutW(hwnd, WM_INDICATOR_NOOP, wp, lp, SMTO_ABORTIFHUNG, 10000, &result));
        EXPECT_EQ(result, 0u);
    }
    EXPECT_TRUE(app.Running());
    EXPECT_TRUE(IconPresent(hwnd, kCapsIcon));
    EXPECT_FALSE(IconPresent(hwnd, kNumIcon));
    EXPECT_FALSE(IconPresent(hwnd, kScrollIcon));
}

TEST_F(Indicator, ASecondInstanceEndsAtOnceAndLeavesTheFirstAlone) {
    SectionView section(DistLib());
    Process first(DistExe());
    HWND hwnd = Start(first, section);
    ASSERT_NE(hwnd, nullptr);
    TapKey(VK_SCROLL);
    ASSERT_TRUE(WaitIcon(hwnd, kScrollIcon, true));
    const DWORD hook = section.hook();

    DWORD start = GetTickCount();
    Process second(DistExe());
    ASSERT_TRUE(second.started());
    EXPECT_NE(second.WaitExit(10000), static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_LT(GetTickCount() - start, 10000u);
    // It never loaded the library: the section still shows the first's hook.
    EXPECT_EQ(section.hook(), hook);
    EXPECT_EQ(section.target(), static_cast<DWORD>(reinterpret_cast<UINT_PTR>(hwnd)));

    EXPECT_TRUE(first.Running());
    EXPECT_EQ(FindWindowW(nullptr, kWindowTitle), hwnd);
    EXPECT_TRUE(IconPresent(hwnd, kScrollIcon));
    // And the first still follows the keys.
    TapKey(VK_SCROLL);
    EXPECT_FALSE(WaitIcon(hwnd, kScrollIcon, false));
}

TEST_F(Indicator, CloseRequestEndsItWithEveryIconGone) {
    DebugListener debug;
    ASSERT_TRUE(debug.ok());
    SectionView section(DistLib());
    Process app(DistExe());
    HWND hwnd = StartWithEveryLockOn(app, section);
    ASSERT_NE(hwnd, nullptr);

    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(hwnd, WM_INDICATOR_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 10000, &result));
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(app.WaitExit(30000), 0u);
    EXPECT_FALSE(IsWindow(hwnd));
    for (const Lock& l : kLocks) EXPECT_FALSE(IconPresent(hwnd, l.icon)) << l.icon;
    // The hook is gone and the section says so.
    EXPECT_EQ(section.hook(), 0u);

    auto destroyed = [](const std::vector<std::string>& texts) {
        return std::find(texts.begin(), texts.end(), "Glimra DestoryWindow") != texts.end();
    };
    EXPECT_TRUE(destroyed(debug.WaitFrom(app.pid(), destroyed)));

    // The mutex went with it: a new start runs.
    Process again(DistExe());
    SectionView section2(DistLib());
    EXPECT_NE(Start(again, section2), nullptr);
}

// The destroy handling on its own, while the window still exists (the tray
// drops the icons of a window that is gone by itself, so only a live window
// shows that the program removed them).
TEST_F(Indicator, DestroyHandlingRemovesTheIconsAndTheHook) {
    DebugListener debug;
    ASSERT_TRUE(debug.ok());
    SectionView section(DistLib());
    Process app(DistExe());
    HWND hwnd = StartWithEveryLockOn(app, section);
    ASSERT_NE(hwnd, nullptr);

    DWORD_PTR result = 1;
    ASSERT_TRUE(SendMessageTimeoutW(hwnd, WM_DESTROY, 0, 0, SMTO_ABORTIFHUNG, 20000, &result));
    ASSERT_TRUE(IsWindow(hwnd));
    // The tray takes the removals in its own time when the machine is busy.
    for (const Lock& l : kLocks) EXPECT_FALSE(WaitIcon(hwnd, l.icon, false, 5000)) << l.icon;
    EXPECT_EQ(section.hook(), 0u);
    EXPECT_EQ(debug.WaitFrom(app.pid(), [](const std::vector<std::string>& texts) { return !texts.empty(); }),
              std::vector<std::string>{"Glimra DestoryWindow"});

    // No hook any more: the keys change nothing.
    TapKey(VK_CAPITAL);
    Sleep(1000);
    EXPECT_FALSE(IconPresent(hwnd, kCapsIcon));

    ASSERT_TRUE(PostMessageW(hwnd, WM_INDICATOR_CLOSE, 0, 0));
    EXPECT_EQ(app.WaitExit(30000), 0u);
}

// Without a usable Glimra.dll beside it the program runs on with the icons of
// its start. A library that lacks one of the entry points is not used at all:
// a hook it installed could not be removed before the library is freed.
TEST_F(Indicator, WithoutAUsableLibraryTheIconsKeepTheirStartStates) {
    const struct {
        const char* what;
        const wchar_t* dll;  // beside this test, copied as Glimra.dll
    } cases[] = {
        {"no library", nullptr},
        {"library without RemoveHook", L"glimra_no_remove.dll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Lock& l : kLocks) ASSERT_TRUE(SetLock(l.vk, false));
        qxtest::TempDir dir;
        const std::wstring exe = dir.file(L"GlimraApp.exe");
        ASSERT_TRUE(CopyFileW(DistExe().c_str(), exe.c_str(), FALSE));
        const std::wstring lib = dir.file(L"Glimra.dll");
        if (c.dll) {
            ASSERT_TRUE(CopyFileW(qxtest::BesideProgram(c.dll).c_str(), lib.c_str(), FALSE));
        }
        SectionView section(c.dll ? lib : DistLib());

        Process app(exe);
        ASSERT_TRUE(app.started());
        HWND hwnd = app.WaitWindow();
        ASSERT_NE(hwnd, nullptr);
        DWORD_PTR result = 1;
        ASSERT_TRUE(SendMessageTimeoutW(hwnd, WM_INDICATOR_NOOP, 0, 0, SMTO_ABORTIFHUNG, 10000, &result));

        for (const Lock& l : kLocks) TapKey(l.vk);
        Sleep(1500);
        for (const Lock& l : kLocks) EXPECT_FALSE(IconPresent(hwnd, l.icon)) << l.icon;
        EXPECT_TRUE(app.Running());
        // No hook went in through the file beside the program.
        if (c.dll) {
            EXPECT_EQ(section.hook(), 0u);
        }

        ASSERT_TRUE(PostMessageW(hwnd, WM_INDICATOR_CLOSE, 0, 0));
        EXPECT_EQ(app.WaitExit(30000), 0u);
    }
}

}  // namespace
