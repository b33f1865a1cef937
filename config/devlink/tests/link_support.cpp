/*
 * LinkTest routes the link code's driver requests to the fake and its debug output to a
 * process-wide list. It resets the link globals before each test, and afterwards stops the event
 * thread and closes any leftover semaphore. OpenLink creates a semaphore if needed, opens the
 * link, then forgets what the opening sent and printed. EventSink is a message-only window that
 * stores the wParam of each WM_DRIVER_EVENT, and WaitFor pumps messages until enough words have
 * arrived.
 */
#include "link_support.h"

namespace qxlinktest {

std::vector<std::wstring>& DebugTexts() {
    static std::vector<std::wstring> texts;
    return texts;
}

void RecordDebugText(LPCWSTR text) { DebugTexts().push_back(text); }

void LinkTest::SetUp() {
    SetDriverPort(&fake_);
    SetDebugSink(RecordDebugText);
    DebugTexts().clear();
    g_hDriver = nullptr;
    g_hEventSemaphore = nullptr;
    g_hEventThread = nullptr;
    g_hEventWnd = nullptr;
    g_bStopEventThread = 0;
}

void LinkTest::TearDown() {
    StopDriverEventThread();
    if (g_hEventSemaphore) CloseHandle(g_hEventSemaphore);
    g_hEventSemaphore = nullptr;
    SetDebugSink(nullptr);
    SetDriverPort(nullptr);
}

void LinkTest::OpenLink() {
    if (!g_hEventSemaphore) g_hEventSemaphore = CreateSemaphoreW(nullptr, 0, QX_EVENT_SEMAPHORE_MAX, nullptr);
    ASSERT_TRUE(OpenDriverLink());
    fake_.ClearRequests();
    DebugTexts().clear();
}

EventSink::EventSink() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QxEventSink";
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

EventSink::~EventSink() { DestroyWindow(hwnd_); }

bool EventSink::WaitFor(size_t count, DWORD ms) {
    return qxtest::PumpUntil([&] { return words_.size() >= count; }, ms);
}

LRESULT CALLBACK EventSink::Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DRIVER_EVENT) {
        auto* self = reinterpret_cast<EventSink*>(GetWindowLongPtrW(h, GWLP_USERDATA));
        // Messages with a nonzero lParam are not recorded.
        if (self && l == 0) self->words_.push_back(static_cast<DWORD>(w));
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

}  // namespace qxlinktest
