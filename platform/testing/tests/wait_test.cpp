// The shared waits: a marker comes through only once everything sent before
// it has been handled, by the key route and by the pointer route, and a
// wait that runs out says so.
#include <qxtest/qxtest.h>
#include <qxtest/wait.h>

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <atomic>
#include <thread>

namespace {

// A visible window of this thread counting what reaches it. Each message
// takes a while, so that a marker that overtook them would see fewer.
struct Counter {
    // Each counter is a function-local static, so it outlives any one window and test; SetUp calls
    // Reset before a new window can receive anything.
    static std::atomic<int>& posted() { static std::atomic<int> n{0}; return n; }
    static std::atomic<int>& keys() { static std::atomic<int> n{0}; return n; }
    static std::atomic<int>& clicks() { static std::atomic<int> n{0}; return n; }
    static std::atomic<int>& others() { static std::atomic<int> n{0}; return n; }
    // Runs on the thread that made the window. WM_APP, 'Q' key-downs and left-button releases each
    // sleep 5 ms before counting, so 20 posted messages need at least 100 ms to drain. Any other
    // key-down and any X-button message counts in others, which the input tests expect to stay 0.
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        switch (m) {
        case WM_APP: Sleep(5); ++posted(); return 0;
        case WM_KEYDOWN:
            Sleep(5);
            if (w == 'Q') ++keys(); else ++others();
            return 0;
        case WM_LBUTTONUP: Sleep(5); ++clicks(); return 0;
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP:
        case WM_XBUTTONDBLCLK: ++others(); return 0;
        }
        return DefWindowProcW(h, m, w, l);
    }
    // From the second test on, RegisterClassW fails because the class exists; the result is
    // ignored and CreateWindowExW uses the existing class of that name and instance.
    static HWND Make(int x, int y) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"QxWaitTestCounter";
        RegisterClassW(&wc);
        return CreateWindowExW(0, wc.lpszClassName, L"counter", WS_POPUP | WS_VISIBLE, x, y, 200, 150, nullptr,
                               nullptr, wc.hInstance, nullptr);
    }
    static void Reset() { posted() = keys() = clicks() = others() = 0; }
};

// GetCursorPos is polled because the new position may not show at once; the poll gives up after
// kPatienceMs and its result is not checked.
void MoveTo(int x, int y) {
    SetCursorPos(x, y);
    qxtest::PumpUntil([&] {
        POINT p;
        GetCursorPos(&p);
        return p.x == x && p.y == y;
    }, qxtest::kPatienceMs);
}

class Waits : public ::testing::Test {
protected:
    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        Counter::Reset();
        wnd_ = Counter::Make(200, 200);
        ASSERT_NE(wnd_, nullptr);
        // Keys go to the foreground window's focus, so SetUp waits until this window is in front
        // before any test sends them.
        SetForegroundWindow(wnd_);
        SetFocus(wnd_);
        ASSERT_TRUE(qxtest::PumpUntil([&] { return GetForegroundWindow() == wnd_; }, qxtest::kPatienceMs));
    }
    void TearDown() override {
        if (wnd_) DestroyWindow(wnd_);
    }
    HWND wnd_ = nullptr;
};

}  // namespace

TEST_F(Waits, AQueueMarkerFromAnotherThreadComesBehindWhatWasPosted) {
    qxtest::QueueMarker marker;
    std::atomic<bool> done{false};
    int seen = -1;
    // The helper posts to a window owned by the main thread and flushes from its own thread while
    // the main thread pumps. seen is 20 only if the marker was handled after all 20 WM_APP
    // messages.
    std::thread helper([&] {
        for (int i = 0; i < 20; ++i) PostMessageW(wnd_, WM_APP, 0, 0);
        EXPECT_TRUE(marker.Flush());
        seen = Counter::posted();
        done = true;
    });
    qxtest::PumpUntil([&] { return done.load(); }, qxtest::kPatienceMs);
    // Joining before reading seen makes the helper's write visible here.
    helper.join();
    EXPECT_EQ(seen, 20);
}

TEST_F(Waits, AQueueMarkerNobodyHandlesRunsOutWithAFailure) {
    qxtest::QueueMarker marker;  // this thread pumps nothing meanwhile
    bool ok = true;
    // The failure is reported on the helper thread, which is why the _ON_ALL_THREADS form is
    // needed. The main thread only joins and pumps nothing, so the marker stays unhandled and
    // Flush(200) runs out.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            std::thread helper([&] { ok = marker.Flush(200); });
            helper.join();
        },
        "did not handle a marker");
    EXPECT_FALSE(ok);
}

TEST_F(Waits, AKeyMarkerComesBehindTheKeysAndReachesNoWindow) {
    qxtest::InputMarker marker;
    // Even entries press 'Q' and odd ones release it, giving 20 presses, so keys() must reach 20.
    INPUT in[40] = {};
    for (int i = 0; i < 40; ++i) {
        in[i].type = INPUT_KEYBOARD;
        in[i].ki.wVk = 'Q';
        in[i].ki.dwFlags = i % 2 ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(40, in, sizeof(INPUT));
    ASSERT_TRUE(marker.Flush());
    EXPECT_EQ(Counter::keys(), 20);
    EXPECT_EQ(Counter::others(), 0) << "the marker key reached the window";
}

namespace {
// Another thread's window in front, as another program's.
DWORD WINAPI Front(LPVOID p) {
    auto* ready = static_cast<std::atomic<HWND>*>(p);
    HWND h = CreateWindowExW(0, L"STATIC", L"front", WS_POPUP | WS_VISIBLE, 600, 600, 50, 50, nullptr, nullptr,
                             nullptr, nullptr);
    SetForegroundWindow(h);
    qxtest::PumpUntil([&] { return GetForegroundWindow() == h; }, qxtest::kPatienceMs);
    *ready = h;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    DestroyWindow(h);
    return 0;
}
}  // namespace

TEST_F(Waits, WithoutTheKeyboardAPointerMarkerComesBehindTheClicks) {
    std::atomic<HWND> front{nullptr};
    DWORD id = 0;
    // The other thread's window takes the foreground, so the counter window has no keyboard focus
    // and only the pointer route is left.
    HANDLE thread = CreateThread(nullptr, 0, Front, &front, 0, &id);
    ASSERT_TRUE(qxtest::WaitUntil([&] { return front.load() != nullptr; }));
    ASSERT_NE(GetForegroundWindow(), wnd_);
    // (300, 250) lies inside the counter window at (200, 200), which is 200 by 150. The mouse
    // inputs carry no move flag, so each click lands there.
    MoveTo(300, 250);
    {
        qxtest::InputMarker marker;
        INPUT in[20] = {};
        // Down and up alternate: 10 releases, hence clicks() of 10.
        for (int i = 0; i < 20; ++i) {
            in[i].type = INPUT_MOUSE;
            in[i].mi.dwFlags = i % 2 ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
        }
        SendInput(20, in, sizeof(INPUT));
        EXPECT_TRUE(marker.Flush());
        EXPECT_EQ(Counter::clicks(), 10);
        EXPECT_EQ(Counter::others(), 0) << "the marker click reached the window";
    }
    // WM_QUIT ends Front's GetMessageW loop, after which Front destroys its window on its own
    // thread.
    PostThreadMessageW(id, WM_QUIT, 0, 0);
    WaitForSingleObject(thread, qxtest::kPatienceMs);
    CloseHandle(thread);
}

TEST_F(Waits, WaitUntilGivesThePredicatesLastValue) {
    int calls = 0;
    // The predicate first returns true on its third call; calls of 3 shows WaitUntil stops at the
    // first true value.
    EXPECT_TRUE(qxtest::WaitUntil([&] { return ++calls == 3; }));
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(qxtest::WaitUntil([] { return false; }, 50));
}
