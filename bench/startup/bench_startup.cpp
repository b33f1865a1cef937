// Start-up of the configuration program as it ships (the tree's stage
// folder: dist/ in the 32-bit tree), beside the floor of this platform: a
// minimal dialog program of the same class library (qx_floor_dialog.exe).
//
// Each run copies the shipped folder into a program folder of its own (with
// the model 0x3001 chosen, so no device picker comes), starts the program
// with every receiver declared present (PERILINK_PRESENT=*) and watches it
// from outside, changing nothing in it:
//  - process start: just before CreateProcess;
//  - tray icon: the first moment Shell_NotifyIcon(NIM_MODIFY) for the icon
//    of one of the program's windows succeeds (a modify that changes
//    nothing, which the notification area grants only for an icon it holds);
//  - first paint: the program starts hidden in the tray, so the benchmark
//    asks for the main window the way a double click on the icon does (the
//    icon's message, posted the moment the icon is there), and the first
//    paint is the first moment the window and every shown window inside it
//    are visible with nothing left to paint (GetUpdateRect empty: BeginPaint
//    and EndPaint ran for all of them);
//  - window open: on a settled program (1 s after its icon came), the same
//    double click to the painted window again, after hiding it.
// Polling runs every millisecond. The floor program shows its dialog at
// once; its first paint and its tray icon are watched the same way.
// Each run ends with the program's exit request, its tray icon gone and no
// process left.
//   bench_startup [runs]   (default 9; 1 gives a quick check)
#include "benchkit.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const WCHAR kStage[] = QX_STAGE_DIR_WLIT;
const WCHAR kTitle[] = L"Tevra 2.4G Wireless Configuration";

struct Run {
    double tray = -1, paint = -1, open = -1;
};

void Prepare(const std::wstring& folder) {
    bench::CopyTree(kStage, folder);
    WritePrivateProfileStringW(L"CUR_DEVICE", L"CurDevice", L"0x3001", (folder + L"\\QXType.ini").c_str());
}

// Waits for the first window of the child that has its tray icon; the time
// of that moment in *at.
HWND WaitTrayIcon(const bench::Child& c, LONGLONG* at, DWORD ms) {
    HWND owner = c.Wait(
        [](HWND h) { return bench::IsDialogWindow(h) && bench::TrayIconPresent(h); }, ms);
    *at = bench::Now();
    return owner;
}

bool WaitPainted(HWND h, LONGLONG* at, DWORD ms) {
    DWORD start = GetTickCount();
    while (!bench::Painted(h)) {
        if (!IsWindow(h) || GetTickCount() - start > ms) return false;
        Sleep(1);
    }
    *at = bench::Now();
    return true;
}

bool EndAndCheck(bench::Child& c, HWND main) {
    bool ended = c.EndThrough(main, bench::kExitRequest, 15000);
    bool iconGone = !bench::TrayIconPresent(main);
    if (!ended || !iconGone) std::fprintf(stderr, "bench_startup: a run did not end cleanly\n");
    return ended && iconGone;
}

Run RunProgram() {
    Run r;
    bench::TempFolder folder;
    Prepare(folder.path());
    bench::Child c(folder.path(), L"QXConfig.exe");
    if (!c.Started()) return r;
    LONGLONG trayAt = 0, paintAt = 0;
    HWND main = WaitTrayIcon(c, &trayAt, 30000);
    if (main == nullptr) return r;
    r.tray = bench::Milli(trayAt - c.StartedAt());
    PostMessageW(main, bench::kTrayNotify, 0, WM_LBUTTONDBLCLK);
    if (WaitPainted(main, &paintAt, 30000)) r.paint = bench::Milli(paintAt - c.StartedAt());
    // Once more on a settled program: hidden, then opened again.
    ShowWindow(main, SW_HIDE);
    Sleep(1000);
    LONGLONG clickAt = bench::Now();
    PostMessageW(main, bench::kTrayNotify, 0, WM_LBUTTONDBLCLK);
    if (WaitPainted(main, &paintAt, 30000)) r.open = bench::Milli(paintAt - clickAt);
    if (bench::TitleOf(main) != kTitle) std::fprintf(stderr, "bench_startup: the window watched is not the main window\n");
    EndAndCheck(c, main);
    return r;
}

Run RunFloor() {
    Run r;
    bench::Child c(bench::OwnFolder(), L"qx_floor_dialog.exe");
    if (!c.Started()) return r;
    LONGLONG trayAt = 0, paintAt = 0;
    HWND dlg = WaitTrayIcon(c, &trayAt, 30000);
    if (dlg == nullptr) return r;
    r.tray = bench::Milli(trayAt - c.StartedAt());
    if (WaitPainted(dlg, &paintAt, 30000)) r.paint = bench::Milli(paintAt - c.StartedAt());
    ShowWindow(dlg, SW_HIDE);
    Sleep(1000);
    LONGLONG showAt = bench::Now();
    ShowWindow(dlg, SW_SHOW);
    if (WaitPainted(dlg, &paintAt, 30000)) r.open = bench::Milli(paintAt - showAt);
    EndAndCheck(c, dlg);
    return r;
}

void Report(const char* what, const std::vector<Run>& runs, const char* openLabel) {
    std::vector<double> tray, paint, open;
    for (const Run& r : runs) {
        if (r.tray >= 0) tray.push_back(r.tray);
        if (r.paint >= 0) paint.push_back(r.paint);
        if (r.open >= 0) open.push_back(r.open);
    }
    std::printf("%s\n", what);
    bench::Print("process start -> tray icon", bench::Summarise(tray), "ms");
    bench::Print("process start -> main window first paint", bench::Summarise(paint), "ms");
    bench::Print(openLabel, bench::Summarise(open), "ms");
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 9;
    if (runs < 1) runs = 1;
    bench::SettingsSandbox sandbox;
    std::vector<Run> program, floor;
    // Alternating, so that both see the same machine; one start of each
    // first, unmeasured, fills the file cache.
    RunProgram();
    RunFloor();
    for (int i = 0; i < runs; ++i) {
        program.push_back(RunProgram());
        floor.push_back(RunFloor());
    }
    std::printf("start-up, %d runs each (ms from just before CreateProcess)\n", runs);
    Report("QXConfig.exe (as shipped, hidden start; window asked for by the tray icon's double click)", program,
           "double click on the icon -> window painted");
    Report("floor: qx_floor_dialog.exe (same class library, dialog shown at once, tray icon)", floor,
           "ShowWindow -> window painted");
    bool complete = true;
    for (const Run& r : program) complete = complete && r.tray >= 0 && r.paint >= 0;
    for (const Run& r : floor) complete = complete && r.tray >= 0 && r.paint >= 0;
    if (!complete) std::printf("some runs saw no tray icon or no paint: see above\n");
    return complete ? 0 : 1;
}
