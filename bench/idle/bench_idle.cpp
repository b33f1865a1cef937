// Idle cost of the shipped programs QXConfig.exe and GlimraApp.exe (the
// tree's stage folder: dist/ in the 32-bit tree), each started in a program
// folder of its own with every receiver declared present.
//
// Idle: once the program is up (its tray icon or indicator window is there,
// plus one settled second) the benchmark leaves it alone for the idle time
// (default 30 s, nothing polled meanwhile) and compares before and after:
//  - CPU time: the host's run time of the program's threads
//    (/proc/<pid>/task/*/schedstat, in ns), beside GetProcessTimes, which
//    Wine counts in 10 ms ticks for another process;
//  - wake-ups: Wine runs each thread of a Windows program as a host thread;
//    its voluntary context switches (the host's /proc/<pid>/task/*/status)
//    are the times it woke from waiting, for a timer, a message or an event.
//    Goal: none while nothing happens (beyond the floor's, see below).
// Footprint: after start and after opening and closing every window the
// benchmark can reach from outside the given number of times (default 50):
//  - QXConfig: the main window (the tray icon's double click, then hidden),
//    the tray menu (the icon's right button, closed with Escape) and the
//    About box (the tray menu's command, closed);
//  - GlimraApp: its lock-key icons, brought and removed by Caps Lock.
//  Private bytes (GetProcessMemoryInfo; Wine leaves them 0 for another
//  process, so the host's anonymous resident memory, RssAnon), GDI objects (the entries the
//  process owns in its GDI handle table, read through its PEB as Windows
//  tools count them; Wine names the table in 64-bit processes only), USER objects (GetGuiResources where the system counts
//  them) and windows (enumerated). Goal: no growth (private bytes within
//  64 KiB, the heap's own slack), counted after each window's first
//  opening, whose keepings (created once, reused) are shown apart.
// First, the floor program of the start-up benchmark idles the same way:
// what any shown dialog with a tray icon costs on this platform (Wine's own
// wake-ups); the goal is no wake-up beyond the floor's.
// QXConfig idles in each state of its driver link:
//  - as shipped, in this prefix: without the driver the link is closed and
//    retried every 500 ms (the program's debugger output tells why);
//  - the link open: the same program with the fake driver behind its driver
//    port (QXConfig_fakeport.exe of the end-to-end tests), which answers as
//    the driver does and wakes nobody;
//  - with "driver" as the third argument (tools/bench, after loading the
//    real driver into the prefix with tools/qxdriver): as shipped beside the
//    real driver, idle only. Whether the control device opens is said first.
// Every program is ended through its own exit message.
//   bench_idle [idle seconds] [cycles] [driver]
//   (defaults 30 50; "1 2" is a quick check)
#include "benchkit.h"

#include <qxioctl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const WCHAR kStage[] = QX_STAGE_DIR_WLIT;
const WCHAR kFakePortBuild[] = QX_FAKEPORT_EXE_WLIT;
const WCHAR kTitle[] = L"Tevra 2.4G Wireless Configuration";
constexpr UINT kIndicatorClose = WM_USER + 0x102;
constexpr UINT kTrayAbout = 3;
constexpr UINT kCapsIcon = 131;  // the indicator's Caps Lock icon

// What is known of the program now: the system's figures, and the host's
// where the system gives none (Wine fills no private bytes for another
// process).
struct Footprint {
    bench::Usage u;
    long long privateKiB = -1;  // private bytes, or else the host's anonymous resident memory
    bool fromHost = false;
    std::map<std::wstring, int> classes;
};

Footprint Take(const bench::Child& c, const std::wstring& folder, const wchar_t* exe) {
    Footprint f;
    f.u = bench::Measure(c);
    f.classes = c.WindowClasses();
    if (f.u.privateBytes != 0) {
        f.privateKiB = static_cast<long long>(f.u.privateBytes / 1024);
    } else {
        f.privateKiB = bench::HostWakeups(folder, exe).rssAnonKiB;
        f.fromHost = true;
    }
    return f;
}

std::string Known(int n) { return n < 0 ? "n/a" : std::to_string(n); }

void PrintUsage(const char* when, const Footprint& f) {
    std::printf("  %-32s private %7lld KiB%s  working set %7.1f KiB  GDI %s  USER %s  windows %3d  threads %d\n",
                when, f.privateKiB, f.fromHost ? " (host RssAnon)" : "", f.u.workingSet / 1024.0,
                Known(f.u.gdiObjects).c_str(), Known(f.u.userObjects).c_str(), f.u.windows, f.u.threads);
}

void PrintGrowth(const Footprint& fa, const Footprint& fb, int cycles, bool judge = true) {
    const bench::Usage &a = fa.u, &b = fb.u;
    long long priv = (fb.privateKiB - fa.privateKiB) * 1024;
    int gdi = b.gdiObjects - a.gdiObjects, wnd = b.windows - a.windows;
    int user = a.userObjects < 0 || b.userObjects < 0 ? 0 : b.userObjects - a.userObjects;
    std::printf("  growth over %d cycles: private %+.1f KiB, GDI %+d, USER %s, windows %+d", cycles, priv / 1024.0, gdi,
                a.userObjects < 0 ? "n/a" : std::to_string(user).c_str(), wnd);
    if (judge)
        std::printf(" -> goal (no growth): %s",
                    (gdi <= 0 && wnd <= 0 && user <= 0 && priv <= 64 * 1024) ? "met" : "NOT met");
    std::printf("\n");
    for (const auto& k : fb.classes) {
        auto was = fa.classes.find(k.first);
        int before = was == fa.classes.end() ? 0 : was->second;
        if (k.second != before)
            std::printf("    windows of class %ls: %d -> %d\n", k.first.c_str(), before, k.second);
    }
}

void PrintFirst(const Footprint& a, const Footprint& b) {
    std::printf("  kept by the first opening: private %+lld KiB, GDI %+d, windows %+d\n", b.privateKiB - a.privateKiB,
                b.u.gdiObjects - a.u.gdiObjects, b.u.windows - a.u.windows);
    for (const auto& k : b.classes) {
        auto was = a.classes.find(k.first);
        int before = was == a.classes.end() ? 0 : was->second;
        if (k.second != before) std::printf("    windows of class %ls: %d -> %d\n", k.first.c_str(), before, k.second);
    }
}

// The floor's wake-ups over the idle time: what Wine itself brings to any
// program with a window and a tray icon (-1: not measured).
long long g_floorWakeups = -1;

// Idles the program and prints its cost; nothing touches it meanwhile.
// Returns the wake-ups (-1: not known).
long long Idle(const bench::Child& c, const std::wstring& folder, const wchar_t* exe, int seconds) {
    bench::Wakeups w0 = bench::HostWakeups(folder, exe);
    bench::Usage u0 = bench::Measure(c);
    LONGLONG t0 = bench::Now();
    Sleep(static_cast<DWORD>(seconds) * 1000);
    LONGLONG t1 = bench::Now();
    bench::Usage u1 = bench::Measure(c);
    bench::Wakeups w1 = bench::HostWakeups(folder, exe);
    double s = bench::Milli(t1 - t0) / 1000.0;
    double cpu = u1.cpuMs - u0.cpuMs;
    const char* source = "GetProcessTimes";
    if (w0.cpuNs >= 0 && w1.cpuNs >= 0) {
        // Wine counts another process's times in 10 ms ticks: the host's
        // count of its threads, in ns, where it can be read.
        std::printf("  idle %.1f s: GetProcessTimes %.0f ms (10 ms ticks)\n", s, cpu);
        cpu = (w1.cpuNs - w0.cpuNs) / 1e6;
        source = "host schedstat";
    }
    std::printf("  idle %.1f s: CPU %.2f ms (%s; %.4f%% of one core)\n", s, cpu, source, cpu / (s * 10.0));
    if (w0.voluntary < 0 || w1.voluntary < 0) {
        std::printf("  wake-ups: the host's thread counters cannot be read here\n");
        return -1;
    }
    long long woke = w1.voluntary - w0.voluntary, pre = w1.involuntary - w0.involuntary;
    const bool met = woke == 0 || (g_floorWakeups >= 0 && woke <= g_floorWakeups);
    std::printf("  wake-ups: %lld (%.1f per second) over %d threads, %lld preemptions", woke, woke / s, w1.threads, pre);
    if (g_floorWakeups < 0)
        std::printf("\n");
    else
        std::printf(" -> goal (none beyond the floor's %lld): %s\n", g_floorWakeups, met ? "met" : "NOT met");
    if (w0.perThread.size() == w1.perThread.size())
        for (size_t i = 0; i < w1.perThread.size(); ++i) {
            long long d = w1.perThread[i].first - w0.perThread[i].first;
            if (d > 0) std::printf("    thread %zu: %lld wake-ups (%.1f per second)\n", i + 1, d, d / s);
        }
    return woke;
}

bool WaitFor(const std::function<bool()>& done, DWORD ms) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        Sleep(2);
    }
    return true;
}

// Whether the driver's control device opens here (the real driver loaded in
// this prefix's kernel host).
bool DriverLoaded() {
    HANDLE h = CreateFileW(QX_USER_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// Whether the driver takes a semaphore from a program here, as the
// program's link needs (IOCTL_SET_USEREVENT); given back at once. Prints why
// not.
void ProbeLink() {
    HANDLE h = CreateFileW(QX_USER_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::printf("  the control device does not open (error %lu)\n", GetLastError());
        return;
    }
    HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 80, nullptr);
    DWORD value = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(semaphore)), returned = 0;
    if (DeviceIoControl(h, IOCTL_SET_USEREVENT, &value, sizeof value, nullptr, 0, &returned, nullptr)) {
        std::printf("  the driver takes a program's semaphore here: the link can open\n");
        DeviceIoControl(h, IOCTL_CLR_USEREVENT, nullptr, 0, nullptr, 0, &returned, nullptr);
    } else {
        std::printf("  the control device opens, but the driver refuses a program's semaphore here "
                    "(IOCTL_SET_USEREVENT: error %lu): the program's link cannot open, and it retries every 500 ms\n",
                    GetLastError());
    }
    if (semaphore != nullptr) CloseHandle(semaphore);
    CloseHandle(h);
}

// What the program wrote to the debugger output while it came up (its driver
// link says there why the link is not open).
void PrintDebugOutput(const bench::DebugOutput& debug, const bench::Child& c) {
    if (!debug.Listening()) return;
    std::map<std::string, int> seen;
    std::vector<std::string> order;
    for (const auto& l : debug.From(c.pid())) {
        if (l.text.find(" start-up: ") != std::string::npos) continue;
        std::string t = l.text;
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
        if (seen[t]++ == 0) order.push_back(t);
    }
    if (order.empty()) std::printf("  debugger output: none\n");
    for (const auto& t : order) std::printf("  debugger output: \"%s\"%s\n", t.c_str(),
                                           seen[t] > 1 ? (" (" + std::to_string(seen[t]) + " times)").c_str() : "");
}

// One run of QXConfig: up, idle, then (footprint) the windows opened and
// closed the given number of times.
int QXConfig(const char* what, bool fakePort, int seconds, int cycles, bool footprint) {
    std::printf("QXConfig.exe (%s)\n", what);
    bench::TempFolder folder;
    bench::CopyTree(kStage, folder.path());
    if (fakePort && !CopyFileW(kFakePortBuild, (folder.path() + L"\\QXConfig.exe").c_str(), FALSE)) {
        std::printf("  the fake-driver build is missing here: not measured\n");
        return 0;
    }
    WritePrivateProfileStringW(L"CUR_DEVICE", L"CurDevice", L"0x3001", (folder.path() + L"\\QXType.ini").c_str());
    // The debugger output is read while the program comes up only: a reader
    // makes every debugger text of the idle time cost more.
    auto debug = std::make_unique<bench::DebugOutput>();
    bench::Child c(folder.path(), L"QXConfig.exe");
    HWND main = c.Wait([](HWND h) { return bench::IsDialogWindow(h) && bench::TrayIconPresent(h); }, 30000);
    if (main == nullptr || !WaitFor([&] { return bench::TitleOf(main) == kTitle; }, 10000)) {
        std::printf("  the program did not come up\n");
        return 1;
    }
    Sleep(1000);
    PrintDebugOutput(*debug, c);
    debug.reset();
    Idle(c, folder.path(), L"QXConfig.exe", seconds);
    if (!footprint) {
        bool ended = c.EndThrough(main, bench::kExitRequest, 15000);
        bool iconGone = !bench::TrayIconPresent(main);
        if (!ended || !iconGone) std::printf("  the program did not end cleanly\n");
        return ended && iconGone ? 0 : 1;
    }

    Footprint first = Take(c, folder.path(), L"QXConfig.exe");
    PrintUsage("after start:", first);
    int failures = 0;
    const struct {
        const char* what;
        std::function<bool()> cycle;
    } kinds[] = {
        {"main window",
         [&] {
             PostMessageW(main, bench::kTrayNotify, 0, WM_LBUTTONDBLCLK);
             bool ok = WaitFor([&] { return bench::Painted(main); }, 10000);
             ShowWindow(main, SW_HIDE);
             return ok;
         }},
        {"tray menu",
         [&] {
             PostMessageW(main, bench::kTrayNotify, 0, WM_RBUTTONDOWN);
             HWND menu = nullptr;
             WaitFor([&] {
                 menu = c.Find([](HWND h) {
                     WCHAR cls[16] = {};
                     GetClassNameW(h, cls, 16);
                     return wcscmp(cls, L"#32768") == 0 && IsWindowVisible(h);
                 });
                 return menu != nullptr;
             }, 10000);
             if (menu == nullptr) return false;
             PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
             if (WaitFor([&] { return !IsWindowVisible(menu); }, 5000)) return true;
             PostMessageW(main, WM_CANCELMODE, 0, 0);
             return WaitFor([&] { return !IsWindowVisible(menu); }, 5000);
         }},
        {"About box",
         [&] {
             PostMessageW(main, WM_COMMAND, kTrayAbout, 0);
             HWND about = c.Wait(
                 [&](HWND h) { return h != main && bench::IsDialogWindow(h) && IsWindowVisible(h); }, 10000);
             if (about == nullptr) return false;
             WaitFor([&] { return bench::Painted(about); }, 5000);
             PostMessageW(about, WM_CLOSE, 0, 0);
             return WaitFor([&] { return !IsWindow(about) || !IsWindowVisible(about); }, 5000);
         }},
    };
    for (const auto& kind : kinds) {
        // The first opening creates what the window keeps for later ones;
        // growth is counted over the cycles after it.
        Footprint before = Take(c, folder.path(), L"QXConfig.exe");
        if (!kind.cycle()) ++failures;
        Sleep(200);
        Footprint warm = Take(c, folder.path(), L"QXConfig.exe");
        for (int i = 0; i < cycles; ++i)
            if (!kind.cycle()) ++failures;
        Sleep(500);
        Footprint after = Take(c, folder.path(), L"QXConfig.exe");
        std::printf("  %s:\n", kind.what);
        PrintUsage("after its first opening:", warm);
        PrintFirst(before, warm);
        PrintUsage("after opening and closing again:", after);
        PrintGrowth(warm, after, cycles);
    }
    Footprint last = Take(c, folder.path(), L"QXConfig.exe");
    std::printf("  all windows, from start (first openings included):\n");
    PrintGrowth(first, last, cycles + 1, false);
    if (failures) std::printf("  %d window steps did not happen as asked\n", failures);
    bool ended = c.EndThrough(main, bench::kExitRequest, 15000);
    bool iconGone = !bench::TrayIconPresent(main);
    if (!ended || !iconGone) std::printf("  the program did not end cleanly\n");
    return failures == 0 && ended && iconGone ? 0 : 1;
}

void TapCaps() {
    keybd_event(VK_CAPITAL, 0x3A, 0, 0);
    keybd_event(VK_CAPITAL, 0x3A, KEYEVENTF_KEYUP, 0);
}

int GlimraApp(int seconds, int cycles) {
    std::printf("GlimraApp.exe\n");
    bench::TempFolder folder;
    bench::CopyTree(kStage, folder.path());
    bench::Child c(folder.path(), L"GlimraApp.exe");
    HWND wnd = c.Wait([](HWND h) { return bench::TitleOf(h) == L"TevraGlimra"; }, 30000);
    if (wnd == nullptr) {
        std::printf("  the indicator did not come up\n");
        return 1;
    }
    Sleep(1000);
    Idle(c, folder.path(), L"GlimraApp.exe", seconds);

    Footprint start = Take(c, folder.path(), L"GlimraApp.exe");
    PrintUsage("after start:", start);
    int failures = 0;
    Footprint before = start;
    for (int i = 0; i < cycles + 1; ++i) {
        if (i == 1) before = Take(c, folder.path(), L"GlimraApp.exe");
        // The icon shows the key's state, whatever it was: one tap turns it
        // over, the next one back.
        const bool shown = bench::TrayIconPresent(wnd, kCapsIcon);
        TapCaps();
        if (!WaitFor([&] { return bench::TrayIconPresent(wnd, kCapsIcon) != shown; }, 5000)) ++failures;
        TapCaps();
        if (!WaitFor([&] { return bench::TrayIconPresent(wnd, kCapsIcon) == shown; }, 5000)) ++failures;
        if (failures) {
            std::printf("  the Caps Lock icon did not follow the key here (cycle %d); cycles stopped\n", i + 1);
            break;
        }
    }
    Sleep(500);
    Footprint after = Take(c, folder.path(), L"GlimraApp.exe");
    PrintUsage("after its first showing:", before);
    PrintFirst(start, before);
    PrintUsage("after showing and removing again:", after);
    PrintGrowth(before, after, cycles);
    if (failures) std::printf("  %d icon steps did not happen as asked\n", failures);
    // Caps Lock is left off, as the icon tells.
    const bool capsOn = bench::TrayIconPresent(wnd, kCapsIcon);
    bool ended = c.EndThrough(wnd, kIndicatorClose, 15000);
    if (!ended) std::printf("  the indicator did not end cleanly\n");
    if (capsOn) TapCaps();
    return failures == 0 && ended ? 0 : 1;
}

// The floor: the start-up benchmark's minimal dialog program of the same
// class library, shown, with its tray icon, idling the same way.
int Floor(int seconds) {
    std::printf("floor: qx_floor_dialog.exe (shown, with a tray icon)\n");
    WCHAR full[MAX_PATH] = {};
    GetFullPathNameW((bench::OwnFolder() + L"\\..\\startup").c_str(), MAX_PATH, full, nullptr);
    std::wstring folder = full;
    bench::Child c(folder, L"qx_floor_dialog.exe");
    HWND dlg = c.Wait([](HWND h) { return bench::IsDialogWindow(h) && bench::TrayIconPresent(h); }, 30000);
    if (dlg == nullptr) {
        std::printf("  the floor program did not come up\n");
        return 1;
    }
    Sleep(1000);
    g_floorWakeups = Idle(c, folder, L"qx_floor_dialog.exe", seconds);
    bool ended = c.EndThrough(dlg, bench::kExitRequest, 15000);
    if (!ended) std::printf("  the floor program did not end cleanly\n");
    return ended ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    int cycles = argc > 2 ? std::atoi(argv[2]) : 50;
    const bool driverRun = argc > 3 && std::strcmp(argv[3], "driver") == 0;
    if (seconds < 1) seconds = 1;
    if (cycles < 0) cycles = 0;
    bench::SettingsSandbox sandbox;
    const bool loaded = DriverLoaded();
    if (driverRun) {
        std::printf("idle cost over %d s with the real driver loaded in this prefix\n", seconds);
        if (!loaded) {
            std::printf("the driver's control device does not open here: the real driver is not loaded; not measured\n");
            return 0;
        }
        ProbeLink();
        int rc = Floor(seconds);
        rc |= QXConfig("as shipped, the real driver loaded", false, seconds, 0, false);
        return rc;
    }
    std::printf("idle cost over %d s and footprint over %d open/close cycles\n", seconds, cycles);
    if (loaded) ProbeLink();
    int rc = Floor(seconds);
    rc |= QXConfig(loaded ? "as shipped, the real driver loaded" : "as shipped, no driver loaded", false, seconds,
                   cycles, true);
    rc |= QXConfig("the link open: the fake driver behind its port", true, seconds, 0, false);
    rc |= GlimraApp(seconds, cycles);
    return rc;
}
