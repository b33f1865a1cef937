// Real input for the controls' window tests (the pointer, the left button
// and keys through qxtest's senders, each let arrive), and a top-level host
// window that logs what its children tell it.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <qxtest/qxtest.h>
#include <qxtest/wait.h>

#include <vector>

namespace ctltest {

using qxtest::SendKey;
using qxtest::SendMouse;

// Moves the pointer to a client point, left to the caller's message loop.
inline void SendMoveTo(HWND hWnd, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(hWnd, &p);
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, p.x, p.y);
}

// Everything injected so far has been handled by this thread, and what
// its handlers posted too.
inline void Settle() {
    qxtest::InputMarker marker;
    marker.Flush();
}

// Everything posted to this thread so far has been handled.
inline void Posted() {
    qxtest::QueueMarker marker;
    marker.PumpFlush();
}

// Moves the pointer to a screen point and lets the moves arrive.
inline void MoveTo(POINT screen) {
    EXPECT_TRUE(qxtest::MovePointerTo(screen, 0)) << "the pointer reaches " << screen.x << "," << screen.y;
    Settle();
}

inline void MoveTo(HWND hWnd, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(hWnd, &p);
    MoveTo(p);
}

inline void LeftDown() {
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Settle();
}

inline void LeftUp() {
    SendMouse(MOUSEEVENTF_LEFTUP);
    Settle();
}

inline void Click(HWND hWnd, int x, int y) {
    MoveTo(hWnd, x, y);
    LeftDown();
    LeftUp();
}

inline void DoubleClick(HWND hWnd, int x, int y) {
    MoveTo(hWnd, x, y);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    Settle();
}

// A key press and release, handled before the next step.
inline void Key(WORD vk) {
    SendKey(vk);
    Settle();
}

inline void Type(const char* letters) {
    for (const char* p = letters; *p; ++p) SendKey(static_cast<WORD>(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p));
    Settle();
}

// A visible top-level window for the controls; logs the messages the
// controls send it (commands that no reflection took, the controls' own
// messages).
class CHost : public CWnd {
public:
    struct Msg {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Msg> log;
    std::vector<UINT> watched;

    BOOL Open(int x, int y, int width, int height) {
        if (!CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW),
                                             reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)),
                      L"controls host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, width, height, nullptr,
                      nullptr))
            return FALSE;
        Activate();
        return TRUE;
    }
    void Activate() {
        SetForegroundWindow();
        SetActiveWindow();
        EXPECT_TRUE(qxtest::PumpUntil([&] { return ::GetForegroundWindow() == m_hWnd; }, qxtest::kPatienceMs))
            << "the host comes to the front";
    }
    int Count(UINT message, WPARAM wParam = static_cast<WPARAM>(-1)) const {
        int n = 0;
        for (const Msg& m : log)
            if (m.message == message && (wParam == static_cast<WPARAM>(-1) || m.wParam == wParam)) ++n;
        return n;
    }

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        BOOL handled = CWnd::OnWndMsg(message, wParam, lParam, pResult);
        bool watch = message == WM_COMMAND ? !handled : false;
        for (UINT w : watched)
            if (w == message) watch = true;
        if (watch) log.push_back({message, wParam, lParam});
        return handled;
    }
};

}  // namespace ctltest
