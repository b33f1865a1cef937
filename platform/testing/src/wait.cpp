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
// Markers taken out of a queue by a watched thread (the hooks of every
// watched thread count here).
volatile LONG g_markersTaken = 0;
// The mouse marker: a press and release of the second extra button, told
// apart by its extra information. (Not a move: the queue merges a move into
// the one before it, and swallowing it would take that one too.)
const ULONG_PTR kMouseMarker = 0x51A7E3D1;
}  // namespace

InputMarker::InputMarker(DWORD thread) : thread_(thread) {
    keys_ = SetWindowsHookExW(WH_KEYBOARD, KeyHook, nullptr, thread_);
    mouse_ = SetWindowsHookExW(WH_MOUSE, MouseHook, nullptr, thread_);
}

InputMarker::~InputMarker() {
    if (keys_) UnhookWindowsHookEx(keys_);
    if (mouse_) UnhookWindowsHookEx(mouse_);
}

LRESULT CALLBACK InputMarker::KeyHook(int code, WPARAM w, LPARAM l) {
    if (code >= 0 && w == VK_F24) {
        // Counted when taken out of the queue (a look without removing
        // is HC_NOREMOVE); swallowed either way.
        if (code == HC_ACTION && (l & 0x80000000)) InterlockedIncrement(&g_markersTaken);
        return 1;
    }
    return CallNextHookEx(nullptr, code, w, l);
}

LRESULT CALLBACK InputMarker::MouseHook(int code, WPARAM w, LPARAM l) {
    const auto* m = reinterpret_cast<const MOUSEHOOKSTRUCT*>(l);
    if (code >= 0 && m && m->dwExtraInfo == kMouseMarker) {
        if (code == HC_ACTION && (w == WM_XBUTTONUP || w == WM_NCXBUTTONUP)) InterlockedIncrement(&g_markersTaken);
        return 1;
    }
    return CallNextHookEx(nullptr, code, w, l);
}

namespace {
DWORD ThreadOf(HWND h) { return h ? GetWindowThreadProcessId(h, nullptr) : 0; }
}  // namespace

bool InputMarker::Flush(DWORD ms) {
    if (!keys_ || !mouse_) {
        ADD_FAILURE() << "no hooks for the input marker";
        return false;
    }
    const LONG before = InterlockedCompareExchange(&g_markersTaken, 0, 0);
    // Keys go to the thread of the foreground window; the pointer's input
    // to the window that holds the capture or lies under the pointer.
    GUITHREADINFO gti = {};
    gti.cbSize = sizeof gti;
    GetGUIThreadInfo(thread_, &gti);
    POINT at = {};
    GetCursorPos(&at);
    if (ThreadOf(GetForegroundWindow()) == thread_) {
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        in[0].ki.wVk = in[1].ki.wVk = VK_F24;
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof(INPUT));
    } else if (gti.hwndCapture != nullptr || ThreadOf(WindowFromPoint(at)) == thread_) {
        INPUT in[2] = {};
        for (INPUT& i : in) {
            i.type = INPUT_MOUSE;
            i.mi.mouseData = XBUTTON2;
            i.mi.dwExtraInfo = kMouseMarker;
        }
        in[0].mi.dwFlags = MOUSEEVENTF_XDOWN;
        in[1].mi.dwFlags = MOUSEEVENTF_XUP;
        SendInput(2, in, sizeof(INPUT));
    } else {
        // Neither the keyboard nor the pointer is on the thread's windows:
        // no input is on its way to it.
        return true;
    }
    auto through = [&] { return InterlockedCompareExchange(&g_markersTaken, 0, 0) > before; };
    bool ok = thread_ == GetCurrentThreadId() ? PumpUntil(through, ms) : WaitUntil(through, ms);
    EXPECT_TRUE(ok) << "a marker injected behind the input under test did not come through within " << ms << " ms";
    return ok;
}

}  // namespace qxtest
