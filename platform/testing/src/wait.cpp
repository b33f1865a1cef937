#include "qxtest/wait.h"

#include "qxtest/qxtest.h"

#include <gtest/gtest.h>

namespace qxtest {

bool WaitUntil(const std::function<bool()>& pred, DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (pred()) return true;
        if (GetTickCount() - start >= ms) return pred();
        Sleep(10);
    }
}

namespace {
const WCHAR kMarkerClass[] = L"QxTestQueueMarker";
const UINT kMarker = WM_APP + 0x3A1;
}  // namespace

QueueMarker::QueueMarker() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kMarkerClass;
    RegisterClassW(&wc);  // fails harmlessly when it is registered already
    hwnd_ = CreateWindowExW(0, kMarkerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

QueueMarker::~QueueMarker() {
    if (hwnd_) DestroyWindow(hwnd_);
}

LRESULT CALLBACK QueueMarker::Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == kMarker) {
        auto* self = reinterpret_cast<QueueMarker*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self) InterlockedExchange(&self->handled_, static_cast<LONG>(w));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, w, l);
}

LONG QueueMarker::Post() {
    LONG n = InterlockedIncrement(&posted_);
    PostMessageW(hwnd_, kMarker, static_cast<WPARAM>(n), 0);
    return n;
}

bool QueueMarker::Flush(DWORD ms) {
    const LONG n = Post();
    bool ok = WaitUntil([&] { return InterlockedCompareExchange(&handled_, 0, 0) >= n; }, ms);
    EXPECT_TRUE(ok) << "the window's thread did not handle a marker posted behind the messages under test within "
                    << ms << " ms";
    return ok;
}

bool QueueMarker::PumpFlush(DWORD ms) {
    const LONG n = Post();
    bool ok = PumpUntil([&] { return InterlockedCompareExchange(&handled_, 0, 0) >= n; }, ms);
    EXPECT_TRUE(ok) << "a marker posted behind the messages under test was not handled within " << ms << " ms";
    return ok;
}

namespace {
// Marker keys taken out of a queue by a watched thread (one hook per
// watched thread, all counting here).
volatile LONG g_markersTaken = 0;
}  // namespace

InputMarker::InputMarker(DWORD thread) : thread_(thread) {
    hook_ = SetWindowsHookExW(WH_KEYBOARD, Hook, nullptr, thread_);
}

InputMarker::~InputMarker() {
    if (hook_) UnhookWindowsHookEx(hook_);
}

LRESULT CALLBACK InputMarker::Hook(int code, WPARAM w, LPARAM l) {
    if (code >= 0 && w == VK_F24) {
        // Counted when taken out of the queue (a look without removing
        // is HC_NOREMOVE); swallowed either way.
        if (code == HC_ACTION && (l & 0x80000000)) InterlockedIncrement(&g_markersTaken);
        return 1;
    }
    return CallNextHookEx(nullptr, code, w, l);
}

bool InputMarker::Flush(DWORD ms) {
    if (!hook_) {
        ADD_FAILURE() << "no keyboard hook for the input marker";
        return false;
    }
    const LONG before = InterlockedCompareExchange(&g_markersTaken, 0, 0);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = VK_F24;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
    auto through = [&] { return InterlockedCompareExchange(&g_markersTaken, 0, 0) > before; };
    bool ok = thread_ == GetCurrentThreadId() ? PumpUntil(through, ms) : WaitUntil(through, ms);
    EXPECT_TRUE(ok) << "a marker key injected behind the input under test did not come through within " << ms
                    << " ms";
    return ok;
}

}  // namespace qxtest
