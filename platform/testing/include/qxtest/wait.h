// Waiting in tests without guessing how long things take: waits for a
// condition with a bound that a loaded machine does not reach while things
// work, and markers that come through a queue behind what a test sent, so
// that a check of "nothing happened" looks only once the message was
// handled.
#pragma once

#include <windows.h>

#include <functional>

namespace qxtest {

// The bound of a wait for something that is to happen. It only runs out
// when that never comes, so it is long: a busy machine can take seconds
// for what takes milliseconds on an idle one.
constexpr DWORD kPatienceMs = 20000;

// Polls pred on the calling thread (without pumping its messages) until it
// holds or ms have passed; pred's last value.
bool WaitUntil(const std::function<bool()>& pred, DWORD ms = kPatienceMs);

// A message-only window on the thread that makes it, counting the markers
// posted to it. A thread's posted messages are handled in the order they
// were posted, so once a marker is handled, everything posted to that
// thread before it has been handled too (its handler has returned).
class QueueMarker {
public:
    QueueMarker();
    ~QueueMarker();
    QueueMarker(const QueueMarker&) = delete;
    QueueMarker& operator=(const QueueMarker&) = delete;

    // From another thread: posts a marker and waits (without pumping) until
    // the window's thread has handled it. Reports a test failure and gives
    // false when it is not handled within ms.
    bool Flush(DWORD ms = kPatienceMs);
    // On the window's own thread: posts a marker and pumps until it is handled.
    bool PumpFlush(DWORD ms = kPatienceMs);

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
    LONG Post();
    HWND hwnd_ = nullptr;
    volatile LONG posted_ = 0;
    volatile LONG handled_ = 0;
};

// A marker in the system's input queue behind the input a test injected
// (SendInput). Input reaches a thread in the order it was sent, so once the
// thread takes the marker out of its queue, every key and mouse event before
// it has been handled, and so has everything its handlers posted (a thread
// takes posted messages before input). The marker is a key (F24) when the
// thread has the foreground window, else a click of the second extra mouse
// button when the pointer is over its window; hooks of that thread count it and
// swallow it: no window ever sees it. With neither on its windows, no input
// goes to the thread and there is nothing to wait for.
class InputMarker {
public:
    // Watches the input of that thread.
    explicit InputMarker(DWORD thread = GetCurrentThreadId());
    ~InputMarker();
    InputMarker(const InputMarker&) = delete;
    InputMarker& operator=(const InputMarker&) = delete;

    // Injects the marker and waits until the thread took it; on the watched
    // thread itself the wait pumps its messages. Reports a test failure and
    // gives false when it does not come through within ms.
    bool Flush(DWORD ms = kPatienceMs);

private:
    static LRESULT CALLBACK KeyHook(int code, WPARAM w, LPARAM l);
    static LRESULT CALLBACK MouseHook(int code, WPARAM w, LPARAM l);
    DWORD thread_;
    HHOOK keys_ = nullptr, mouse_ = nullptr;
};

}  // namespace qxtest
