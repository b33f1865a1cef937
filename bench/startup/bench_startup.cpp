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
// Where the time goes: both programs write marks of their start-up steps to
// the debugger output ("<program> start-up: <step> <performance counter>",
// read here through the DBWIN protocol); for each step the table gives the
// median time from process start and from the step before, the same steps
// of both programs side by side.
// Each run ends with the program's exit request, its tray icon gone and no
// process left.
//   bench_startup [runs] [program folder]
//   (default 9 runs; 1 gives a quick check. A program folder other than the
//   stage folder, holding a whole installation, compares another build.)
#include "benchkit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const WCHAR kStage[] = QX_STAGE_DIR_WLIT;
const WCHAR kTitle[] = L"Tevra 2.4G Wireless Configuration";

// A step's moment in ms from process start.
typedef std::vector<std::pair<std::string, double>> Steps;

struct Run {
    double tray = -1, paint = -1, open = -1;
    Steps steps;
};

// The start-up marks of the child, in the order written.
Steps StepsOf(const bench::DebugOutput& debug, const bench::Child& c) {
    Steps steps;
    for (const bench::DebugOutput::Line& l : debug.From(c.pid())) {
        size_t at = l.text.find(" start-up: ");
        if (at == std::string::npos) continue;
        std::string rest = l.text.substr(at + 11);
        size_t space = rest.find_last_of(' ');
        if (space == std::string::npos) continue;
        long long counter = std::atoll(rest.c_str() + space + 1);
        if (counter <= 0) continue;
        // A step written again in the same run (a second page, a second
        // paint) is counted apart.
        std::string step = rest.substr(0, space);
        int again = 1;
        for (const auto& s : steps)
            if (s.first == step || s.first.compare(0, step.size() + 2, step + " (") == 0) ++again;
        if (again > 1) step += " (" + std::to_string(again) + ")";
        steps.emplace_back(step, bench::Milli(counter - c.StartedAt()));
    }
    return steps;
}

void Prepare(const std::wstring& from, const std::wstring& folder) {
    bench::CopyTree(from, folder);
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

Run RunProgram(const bench::DebugOutput& debug, const std::wstring& from) {
    Run r;
    bench::TempFolder folder;
    Prepare(from, folder.path());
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
    // The steps of the first opening, and what the program did after it.
    r.steps = StepsOf(debug, c);
    EndAndCheck(c, main);
    return r;
}

Run RunFloor(const bench::DebugOutput& debug) {
    Run r;
    bench::Child c(bench::OwnFolder(), L"qx_floor_dialog.exe");
    if (!c.Started()) return r;
    LONGLONG trayAt = 0, paintAt = 0;
    HWND dlg = WaitTrayIcon(c, &trayAt, 30000);
    if (dlg == nullptr) return r;
    r.tray = bench::Milli(trayAt - c.StartedAt());
    if (WaitPainted(dlg, &paintAt, 30000)) r.paint = bench::Milli(paintAt - c.StartedAt());
    r.steps = StepsOf(debug, c);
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

// The steps in the order the program wrote them, with what the benchmark
// saw from outside (tray icon, every window painted) placed by their
// medians.
void ReportSteps(const std::vector<Run>& program, const std::vector<Run>& floor) {
    auto collect = [](const std::vector<Run>& runs, std::vector<std::string>& order,
                      std::map<std::string, std::vector<double>>& at) {
        for (const Run& r : runs) {
            for (const auto& s : r.steps) {
                if (at.find(s.first) == at.end()) order.push_back(s.first);
                at[s.first].push_back(s.second);
            }
            const std::pair<const char*, double> seen[] = {{"(seen) tray icon", r.tray}, {"(seen) painted", r.paint}};
            for (const auto& s : seen) {
                if (s.second < 0) continue;
                if (at.find(s.first) == at.end()) order.push_back(s.first);
                at[s.first].push_back(s.second);
            }
        }
    };
    std::vector<std::string> order, floorOrder;
    std::map<std::string, std::vector<double>> at, floorAt;
    collect(program, order, at);
    collect(floor, floorOrder, floorAt);
    for (const std::string& s : floorOrder)
        if (at.find(s) == at.end()) order.push_back(s);
    struct Row {
        std::string step;
        double median = -1, min = -1, floorMedian = -1, floorMin = -1;
    };
    std::vector<Row> rows;
    for (const std::string& s : order) {
        Row row;
        row.step = s;
        if (at.count(s)) {
            bench::Figures f = bench::Summarise(at[s]);
            row.median = f.median;
            row.min = f.min;
        }
        if (floorAt.count(s)) {
            bench::Figures f = bench::Summarise(floorAt[s]);
            row.floorMedian = f.median;
            row.floorMin = f.min;
        }
        rows.push_back(row);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        double x = a.median >= 0 ? a.median : a.floorMedian, y = b.median >= 0 ? b.median : b.floorMedian;
        return x < y;
    });
    std::printf("where the time goes (ms from process start, median of the runs; step: since the step before)\n");
    std::printf("  %-34s %9s %8s %8s   %9s %8s\n", "step", "QXConfig", "step", "min", "floor", "min");
    double previous = 0;
    for (const Row& row : rows) {
        std::printf("  %-34s", row.step.c_str());
        if (row.median >= 0) {
            std::printf(" %9.1f %8.1f %8.1f", row.median, row.median - previous, row.min);
            previous = row.median;
        } else {
            std::printf(" %9s %8s %8s", "-", "", "");
        }
        if (row.floorMedian >= 0)
            std::printf("   %9.1f %8.1f\n", row.floorMedian, row.floorMin);
        else
            std::printf("   %9s\n", "-");
    }
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 9;
    if (runs < 1) runs = 1;
    std::wstring from = kStage;
    if (argc > 2) {
        WCHAR given[MAX_PATH] = {};
        MultiByteToWideChar(CP_ACP, 0, argv[2], -1, given, MAX_PATH);
        from = given;
    }
    bench::SettingsSandbox sandbox;
    bench::DebugOutput debug;
    if (!debug.Listening()) std::printf("the debugger output cannot be read here: no start-up steps\n");
    std::vector<Run> program, floor;
    // Alternating, so that both see the same machine; one start of each
    // first, unmeasured, fills the file cache.
    RunProgram(debug, from);
    RunFloor(debug);
    for (int i = 0; i < runs; ++i) {
        program.push_back(RunProgram(debug, from));
        floor.push_back(RunFloor(debug));
    }
    std::printf("start-up, %d runs each (ms from just before CreateProcess)\n", runs);
    if (from != kStage) std::printf("program folder: %ls\n", from.c_str());
    Report("QXConfig.exe (as shipped, hidden start; window asked for by the tray icon's double click)", program,
           "double click on the icon -> window painted");
    Report("floor: qx_floor_dialog.exe (same class library, dialog shown at once, tray icon)", floor,
           "ShowWindow -> window painted");
    ReportSteps(program, floor);
    auto paints = [](const std::vector<Run>& runs) {
        std::vector<double> v;
        for (const Run& r : runs)
            if (r.paint >= 0) v.push_back(r.paint);
        return bench::Summarise(v);
    };
    bench::Figures paint = paints(program), floorPaint = paints(floor);
    if (paint.count > 0 && floorPaint.count > 0 && floorPaint.min > 0)
        std::printf("process start -> first paint: %.2fx the floor's (medians), %.2fx (minima); goal: within 1.5x\n",
                    paint.median / floorPaint.median, paint.min / floorPaint.min);
    bool complete = true;
    for (const Run& r : program) complete = complete && r.tray >= 0 && r.paint >= 0;
    for (const Run& r : floor) complete = complete && r.tray >= 0 && r.paint >= 0;
    if (!complete) std::printf("some runs saw no tray icon or no paint: see above\n");
    return complete ? 0 : 1;
}
