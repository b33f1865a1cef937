// Smoke tests with the real desktop: a low-level keyboard and mouse hook in
// this process sees the engine's synthetic input with the scan codes, flags,
// extra values and pauses each convention gives.
#include <engine/actions.h>
#include <engine/desktop.h>
#include <engine/players.h>

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>

#include <mutex>
#include <vector>

namespace {

// One event as a low-level hook reported it; g_Seen keeps them in arrival order.
struct Seen {
    bool mouse;
    DWORD code;   // vkCode, or the wheel data for the mouse
    DWORD scan;
    DWORD flags;
    ULONG_PTR extra;
    DWORD time;   // GetTickCount when the hook saw it
};

// Guards g_Seen, which the hook thread writes and the test thread reads.
std::mutex g_Lock;
std::vector<Seen> g_Seen;

LRESULT CALLBACK KeyboardProc(int code, WPARAM wParam, LPARAM lParam) {
    // Only HC_ACTION carries an event; every call is passed on to the next hook either way.
    if (code == HC_ACTION) {
        const KBDLLHOOKSTRUCT* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        std::lock_guard<std::mutex> lock(g_Lock);
        g_Seen.push_back({false, k->vkCode, k->scanCode, k->flags, k->dwExtraInfo, GetTickCount()});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK MouseProc(int code, WPARAM wParam, LPARAM lParam) {
    // Only wheel events are recorded, so cursor movement during a test adds nothing.
    if (code == HC_ACTION && wParam == WM_MOUSEWHEEL) {
        const MSLLHOOKSTRUCT* m = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
        std::lock_guard<std::mutex> lock(g_Lock);
        // The wheel delta is the signed high word of mouseData stored in a DWORD: -120 becomes
        // 0xFFFFFF88, and the test casts it back to int.
        g_Seen.push_back({true, static_cast<DWORD>(static_cast<short>(HIWORD(m->mouseData))), 0, m->flags,
                          m->dwExtraInfo, GetTickCount()});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The hooks live in a thread of their own that pumps messages.
class HookSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips before any thread or hook is made when there is no display.
        QX_REQUIRE_DISPLAY();
        {
            std::lock_guard<std::mutex> lock(g_Lock);
            // Cleared before the hooks exist, so events left by an earlier test cannot be counted.
            g_Seen.clear();
        }
        // Manual-reset event the hook thread sets once both hooks are installed or have failed;
        // SetUp waits up to five seconds for it.
        ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread = CreateThread(nullptr, 0, HookThread, this, 0, &threadId);
        ASSERT_EQ(WaitForSingleObject(ready, 5000), WAIT_OBJECT_0);
        ASSERT_TRUE(hooked);
        SetDesktop(nullptr);
    }
    void TearDown() override {
        if (thread) {
            // WM_QUIT ends the thread's GetMessageW loop, after which the thread removes its own
            // hooks.
            PostThreadMessageW(threadId, WM_QUIT, 0, 0);
            WaitForSingleObject(thread, 5000);
            CloseHandle(thread);
        }
        if (ready) CloseHandle(ready);
    }
    static DWORD WINAPI HookThread(LPVOID p) {
        HookSmoke* self = static_cast<HookSmoke*>(p);
        MSG msg;
        // Creates this thread's message queue before the hooks exist; PostThreadMessageW from
        // TearDown needs a queue to deliver WM_QUIT.
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        HHOOK kb = SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardProc, GetModuleHandleW(nullptr), 0);
        HHOOK ms = SetWindowsHookExW(WH_MOUSE_LL, MouseProc, GetModuleHandleW(nullptr), 0);
        self->hooked = kb && ms;
        SetEvent(self->ready);
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        if (kb) UnhookWindowsHookEx(kb);
        if (ms) UnhookWindowsHookEx(ms);
        return 0;
    }
    // Polls every 10 ms up to 200 times, about two seconds, and returns a copy; on timeout it may
    // hold fewer than n events, so callers assert the count.
    static std::vector<Seen> WaitFor(size_t n) {
        for (int i = 0; i < 200; ++i) {
            {
                std::lock_guard<std::mutex> lock(g_Lock);
                if (g_Seen.size() >= n) return g_Seen;
            }
            Sleep(10);
        }
        std::lock_guard<std::mutex> lock(g_Lock);
        return g_Seen;
    }
    HANDLE ready = nullptr;
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    bool hooked = false;
};

TEST_F(HookSmoke, CombinationKeysCarryScanCodesAndPauses) {
    const BYTE keys[3] = {0x02, VK_F13, 0};  // Shift+F13
    DWORD start = GetTickCount();
    PlayKeyCombination(keys);
    DWORD took = GetTickCount() - start;
    // Four events are expected: Shift down, F13 down, F13 up, Shift up.
    std::vector<Seen> seen = WaitFor(4);
    ASSERT_EQ(seen.size(), 4u);
    const struct { DWORD vk; bool up; } expected[] = {
        {VK_SHIFT, false}, {VK_F13, false}, {VK_F13, true}, {VK_SHIFT, true}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].code, expected[i].vk) << i;
        EXPECT_EQ(seen[i].scan, MapVirtualKeyW(expected[i].vk, MAPVK_VK_TO_VSC)) << i;
        EXPECT_EQ(seen[i].flags & LLKHF_EXTENDED, 0u) << i;
        EXPECT_EQ((seen[i].flags & LLKHF_UP) != 0, expected[i].up) << i;
        // Input from SendInput is flagged injected, which tells these apart from real keys.
        EXPECT_NE(seen[i].flags & LLKHF_INJECTED, 0u) << i;
    }
    EXPECT_EQ(seen[0].scan, 0x2Au);  // Shift on a US layout
    // Four events, each followed by 50 ms (the clocks here round a little).
    EXPECT_GE(took, 180u);
    // Consecutive events are at least 35 ms apart by the hook's clock, below the 50 ms pause to
    // allow for the coarse tick count.
    for (size_t i = 1; i < 4; ++i) EXPECT_GE(seen[i].time - seen[i - 1].time, 35u) << i;
}

TEST_F(HookSmoke, ExecutorTapsAreExtendedWithoutScanCodeOrPause) {
    DWORD start = GetTickCount();
    engine_input::TapWith(VK_SHIFT, VK_F14);
    DWORD took = GetTickCount() - start;
    std::vector<Seen> seen = WaitFor(4);
    ASSERT_EQ(seen.size(), 4u);
    const DWORD vks[] = {VK_SHIFT, VK_F14, VK_F14, VK_SHIFT};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].code, vks[i]) << i;
        // Unlike a combination, every tap event has no scan code and sets the extended flag.
        EXPECT_EQ(seen[i].scan, 0u) << i;
        EXPECT_NE(seen[i].flags & LLKHF_EXTENDED, 0u) << i;
        EXPECT_EQ((seen[i].flags & LLKHF_UP) != 0, i == 2 || i == 3) << i;
    }
    EXPECT_LT(took, 180u);  // a combination's pauses alone would take 200 ms
}

TEST_F(HookSmoke, MouseEventsCarryTheMessageExtraValue) {
    // Set just before the event, so the wheel input carries this value as its extra info.
    SetMessageExtraInfo(0x5A);
    // One notch of -WHEEL_DELTA cast to DWORD; the hook reads it back as -120.
    engine_input::Mouse(MOUSEEVENTF_WHEEL, static_cast<DWORD>(-WHEEL_DELTA));
    std::vector<Seen> seen = WaitFor(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].mouse);
    EXPECT_EQ(static_cast<int>(seen[0].code), -WHEEL_DELTA);
    EXPECT_EQ(seen[0].extra, 0x5Au);
    EXPECT_NE(seen[0].flags & LLMHF_INJECTED, 0u);
}

}  // namespace
