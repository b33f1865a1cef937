// Latency of one driver event word: from the fake driver releasing the
// program's semaphore to the dispatcher choosing the button's function,
// through the real event thread, PostMessage and the window's message loop.
// Beside it, in the same run, the round trip of a low-level keyboard hook
// (keybd_event to the hook procedure), the mechanism hook-based remappers use.
#include <dialogs/Tevra24G_ConfigDlg.h>

#include <app/Tevra24G_Config.h>

#include <devlink/dispatch.h>
#include <devlink/driverlink.h>
#include <devlink/driverport.h>
#include <fakedriver.h>
#include <settings/stores.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Filled by QueryPerformanceFrequency at the start of main, before any Micro call divides by it.
LARGE_INTEGER g_freq;
// Each stamp is a QueryPerformanceCounter reading, and 0 means not yet seen. The loops poll for 0,
// so main clears them before each word or key.
LONGLONG g_chosenAt = 0;
LONGLONG g_hookAt = 0;
LONGLONG g_receivedAt = 0;

LONGLONG Now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}
// Turns counter ticks into microseconds. For example, 25 ticks at 10,000,000 ticks per second give
// 25 * 1e6 / 1e7 = 2.5 us.
double Micro(LONGLONG ticks) { return ticks * 1e6 / static_cast<double>(g_freq.QuadPart); }

// Pumps this thread's messages until *stamp is set or timeoutMs passes. The unsigned tick
// difference keeps the timeout correct across a GetTickCount wraparound. An empty queue waits at
// most 5 ms, or until input arrives.
void PumpUntil(const LONGLONG* stamp, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (*stamp == 0 && GetTickCount() - start < timeoutMs) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_DRIVER_EVENT && g_receivedAt == 0) g_receivedAt = Now();
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
}

// The program's own loop: the modal dialog's GetMessage loop. A thread
// timer guards against a word that never comes.
void PumpLikeTheDialog(UINT_PTR guard) {
    MSG msg;
    // GetMessage blocks, so this loop ends only on the choice, WM_QUIT, or the guard timer.
    while (g_chosenAt == 0 && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // A thread timer arrives with no window, so it is matched by its id; any other timer is
        // dispatched as usual.
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == guard) break;
        // Stamped when the message is taken, before dispatch. This stamp splits the post's latency
        // from the window's handling.
        if (msg.message == WM_DRIVER_EVENT && g_receivedAt == 0) g_receivedAt = Now();
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

struct Figures {
    double median, p99, max;
    size_t count;
};

// Takes the vector by value, so sorting leaves the caller's samples alone. With 3000 samples the
// median is v[1500] and p99 is v[2970]. With 100 samples p99 is v[99], the maximum. An empty
// vector gives zeros with count 0.
Figures Summarise(std::vector<double> v) {
    Figures f = {0, 0, 0, v.size()};
    if (v.empty()) return f;
    std::sort(v.begin(), v.end());
    f.median = v[v.size() / 2];
    f.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
    f.max = v.back();
    return f;
}

LRESULT CALLBACK KeyboardHook(int code, WPARAM w, LPARAM l) {
    if (code == HC_ACTION) {
        auto* k = reinterpret_cast<KBDLLHOOKSTRUCT*>(l);
        if (k->vkCode == VK_F24) {
            // Only the first key-down of a round is stamped, so the key-up sent later leaves it
            // unchanged.
            if (w == WM_KEYDOWN && g_hookAt == 0) g_hookAt = Now();
            return 1;  // swallowed: nothing else sees the bench's key
        }
    }
    return CallNextHookEx(nullptr, code, w, l);
}

// A DLGTEMPLATE followed by three zero WORDs: no menu, the default dialog class and an empty
// title. Dialog templates must be DWORD-aligned.
struct alignas(4) MemoryTemplate {
    DLGTEMPLATE dlg;
    WORD menu, windowClass, title;
};

}  // namespace

// The benchmark's own application object (the program's start-up is in its
// own sources).
CTevra24G_ConfigApp theApp;
BOOL CTevra24G_ConfigApp::InitInstance() { return FALSE; }
int CTevra24G_ConfigApp::ExitInstance() { return CWinAppEx::ExitInstance(); }

// The dispatcher's choice ends the measured road.
void CTevra24G_ConfigDlg::ExecuteButtonFunction(const tagBUTTONSETTING&) {
    // Only the first choice of each round is kept. A nonzero stamp ends PumpLikeTheDialog.
    if (g_chosenAt == 0) g_chosenAt = Now();
}

int main(int argc, char** argv) {
    // At least 10 measured words. The loop also runs 50 warm-up rounds, whose figures are dropped.
    int words = argc > 1 ? std::atoi(argv[1]) : 3000;
    if (words < 10) words = 10;
    QueryPerformanceFrequency(&g_freq);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);

    // A mouse model whose tilt runs whenever it arrives.
    std::memset(&g_CurUiInfo, 0, sizeof(g_CurUiInfo));
    std::memset(&g_CurDeviceData, 0, sizeof(g_CurDeviceData));
    // The id matches the one the dialog is constructed with. Both structures describe one button.
    g_CurUiInfo.DeviceId = g_CurDeviceData.DeviceId = 0x100;
    g_CurUiInfo.MouseButtonCount = g_CurDeviceData.MouseButtonCount = 1;
    g_CurUiInfo.MouseButtons[0].ButtonType = 16;
    g_CurDeviceData.MouseButtons[0].Function = 16;

    CFakeDriver fake;
    // The port is set before the dialog and its link start, so they talk to the fake. It is
    // cleared before fake goes out of scope.
    SetDriverPort(&fake);
    CTevra24G_ConfigDlg dlg(0x100);
    MemoryTemplate t = {};
    t.dlg.style = WS_POPUP;
    t.dlg.cx = 10;
    t.dlg.cy = 10;
    // A message-only window: it needs no display, and nothing is shown.
    CWnd messageParent;
    // With HWND_MESSAGE as its parent, the dialog is created message-only. The member is cleared
    // afterwards so this CWnd holds no window when it is destroyed.
    messageParent.m_hWnd = HWND_MESSAGE;
    BOOL created = dlg.CreateIndirect(&t.dlg, &messageParent);
    messageParent.m_hWnd = nullptr;
    if (!created) {
        std::printf("bench_devlink: the main window could not be created\n");
        return 1;
    }
    dlg.m_nDeviceType = 1;
    dlg.m_UsbDriver.Start(dlg.GetSafeHwnd());
    if (!EnsureDriverLink()) {
        std::printf("bench_devlink: the link to the fake driver did not open\n");
        return 1;
    }

    // A low-level hook is called through the installing thread's message loop, so every wait below
    // pumps messages.
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHook, GetModuleHandleW(nullptr), 0);
    std::vector<double> driver, hooked, wake, post, handle;
    for (int i = 0; i < words + 50; ++i) {
        g_chosenAt = 0;
        g_receivedAt = 0;
        // Unblocks PumpLikeTheDialog after 2 s if the word never reaches the choice.
        UINT_PTR guard = SetTimer(nullptr, 0, 2000, nullptr);
        // Taken before Inject, so the road includes the semaphore's release.
        LONGLONG t0 = Now();
        fake.Inject(EVT_TILT_LEFT);
        PumpLikeTheDialog(guard);
        KillTimer(nullptr, guard);
        if (i >= 50 && g_chosenAt) {
            LONGLONG fetched = fake.LastFetchAt();
            driver.push_back(Micro(g_chosenAt - t0));
            // The three parts add up to the total. For example, a wake of 8 us, a post of 12 us
            // and handling of 5 us make a 25 us road.
            wake.push_back(Micro(fetched - t0));
            post.push_back(Micro(g_receivedAt - fetched));
            handle.push_back(Micro(g_chosenAt - g_receivedAt));
        }
        // Also runs at i = 0, before any warm-up word has been measured.
        if (i % 500 == 0) fake.ClearRequests();

        if (hook) {
            g_hookAt = 0;
            LONGLONG h0 = Now();
            keybd_event(VK_F24, 0, 0, 0);
            PumpUntil(&g_hookAt, 2000);
            // The key-up is sent without waiting; the hook swallows it as well.
            keybd_event(VK_F24, 0, KEYEVENTF_KEYUP, 0);
            if (i >= 50 && g_hookAt) hooked.push_back(Micro(g_hookAt - h0));
        }
    }
    if (hook) UnhookWindowsHookEx(hook);
    // The link stops before the window it was started with is destroyed.
    dlg.m_UsbDriver.Stop();
    dlg.DestroyWindow();
    SetDriverPort(nullptr);

    Figures d = Summarise(driver), k = Summarise(hooked), w = Summarise(wake), p = Summarise(post),
            h = Summarise(handle);
    std::printf("driver event to dispatch (semaphore release -> event thread -> PostMessage -> choice)\n");
    std::printf("  words %zu  median %.1f us  p99 %.1f us  max %.1f us\n", d.count, d.median, d.p99, d.max);
    std::printf("    release -> fetch (event thread wakes)  median %.1f us  p99 %.1f us\n", w.median, w.p99);
    std::printf("    fetch -> message taken (post, wake)    median %.1f us  p99 %.1f us\n", p.median, p.p99);
    std::printf("    message -> choice (window, dispatch)   median %.1f us  p99 %.1f us\n", h.median, h.p99);
    if (hook)
        std::printf("low-level keyboard hook round trip (keybd_event -> hook procedure)\n"
                    "  keys %zu  median %.1f us  p99 %.1f us  max %.1f us\n",
                    k.count, k.median, k.p99, k.max);
    else
        std::printf("low-level keyboard hook: could not be installed here\n");
    bool underMs = d.count > 0 && d.p99 < 1000.0;
    // Counted as met when there is no hook or no hook sample. For example, a road p99 of 180 us
    // against a hook p99 of 240 us is met.
    bool notSlower = !hook || k.count == 0 || d.p99 <= k.p99;
    std::printf("goal: p99 below 1 ms: %s; no slower than the hook (p99): %s\n", underMs ? "met" : "NOT met",
                notSlower ? "met" : "NOT met");
    return 0;
}
