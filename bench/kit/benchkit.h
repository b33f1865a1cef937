// What the footprint benchmarks share: the clock, figures over a set of
// samples, a program folder of its own copied from the shipped one, a child
// process started there, and what can be seen of that process from outside
// (its windows, its tray icon, whether a window has painted, its CPU time,
// memory, GDI objects and wake-ups).
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

// QueryPerformanceCounter ticks (system-wide: comparable between processes).
LONGLONG Now();
double Micro(LONGLONG ticks);
double Milli(LONGLONG ticks);

struct Figures {
    double median = 0, p99 = 0, max = 0, min = 0;
    size_t count = 0;
};
Figures Summarise(std::vector<double> samples);

// A folder under %TEMP% removed with everything in it when it goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};
void CopyTree(const std::wstring& from, const std::wstring& to);

// The folder of the running benchmark program, without the last backslash.
std::wstring OwnFolder();

// The programs keep their settings under HKLM\Software\Tevra (the first
// start writes every model's defaults there). A benchmark that finds no such
// key removes what its runs wrote when it ends; settings that were there
// before stay as they are.
class SettingsSandbox {
public:
    SettingsSandbox();
    ~SettingsSandbox();
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;

private:
    bool existed_ = false;
};

// The main window's private messages, as an outside program sends them.
constexpr UINT kTrayNotify = 0x600;
constexpr UINT kExitRequest = 0x402;

// One run of a program. PERILINK_PRESENT=* declares every receiver present
// (there is no hardware here).
class Child {
public:
    Child(const std::wstring& folder, const std::wstring& exe, const std::wstring& args = L"");
    ~Child();  // a child still running is ended (and said so on stderr)
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return started_; }
    LONGLONG StartedAt() const { return startedAt_; }
    bool Running() const;
    bool WaitExit(DWORD ms) const;
    DWORD pid() const { return pi_.dwProcessId; }
    HANDLE process() const { return pi_.hProcess; }

    // The first top-level window of the child that matches (or null).
    HWND Find(const std::function<bool(HWND)>& match) const;
    HWND Wait(const std::function<bool(HWND)>& match, DWORD ms) const;
    // Every window of the child: top-level, their descendants and
    // message-only windows.
    int WindowCount() const;
    // The same windows by class name (top-level ones marked "top:").
    std::map<std::wstring, int> WindowClasses() const;
    // Asks the program to end through its window (a message, as an outside
    // program would), then waits; false when it did not end.
    bool EndThrough(HWND wnd, UINT message, DWORD ms);

private:
    bool started_ = false;
    LONGLONG startedAt_ = 0;
    PROCESS_INFORMATION pi_ = {};
};

bool IsDialogWindow(HWND h);
std::wstring TitleOf(HWND h);
// Whether the notification area holds the icon (owner, id): a modify that
// changes nothing succeeds only for an icon that is there.
bool TrayIconPresent(HWND owner, UINT id = 0);
// Whether a shown window and every shown window inside it have painted:
// visible, with no part of any of them waiting to be painted.
bool Painted(HWND h);

// What the system tells about a process from outside.
struct Usage {
    double cpuMs = 0;          // kernel + user time
    SIZE_T privateBytes = 0;   // 0: not known here
    SIZE_T workingSet = 0;
    int gdiObjects = -1;       // -1: not known here
    int userObjects = -1;      // GetGuiResources; -1: not known here
    int windows = 0;           // windows counted by enumeration
    int threads = 0;
};
Usage Measure(const Child& child);

// Wake-ups as the host kernel counts them: Wine runs every thread of a
// Windows process as a host thread, whose voluntary context switches are
// its wake-ups from waiting. Summed over the process's threads; -1 where
// the host's /proc cannot be read (found through the program folder named
// on the process's command line).
// Beside them, what the host counts for the process where Wine's figures
// are missing: CPU time of its threads (schedstat, in ns) and its private
// memory (anonymous resident memory, RssAnon).
struct Wakeups {
    long long voluntary = -1, involuntary = -1;
    long long cpuNs = -1;
    long long rssAnonKiB = -1;
    int threads = 0;
    std::vector<std::pair<long long, long long>> perThread;  // voluntary, involuntary
};
Wakeups HostWakeups(const std::wstring& programFolder, const std::wstring& exeName);

void Print(const char* label, const Figures& f, const char* unit);

// The debugger output of every process of the session (the DBWIN protocol),
// read by a thread of its own from construction to destruction: each text
// with the process that wrote it and the moment it arrived. Only one reader
// can listen at a time; Listening() is false when the shared objects could
// not be made.
class DebugOutput {
public:
    struct Line {
        DWORD pid = 0;
        LONGLONG at = 0;
        std::string text;
    };
    DebugOutput();
    ~DebugOutput();
    DebugOutput(const DebugOutput&) = delete;
    DebugOutput& operator=(const DebugOutput&) = delete;

    bool Listening() const { return view_ != nullptr; }
    std::vector<Line> From(DWORD pid) const;
    // Waits until a text of the process starts with the prefix; false when
    // none came within ms.
    bool WaitFor(DWORD pid, const std::string& prefix, DWORD ms) const;

private:
    static DWORD WINAPI Loop(void* self);
    HANDLE buffer_ = nullptr, bufferReady_ = nullptr, dataReady_ = nullptr, stop_ = nullptr, thread_ = nullptr;
    const char* view_ = nullptr;
    mutable CRITICAL_SECTION lock_;
    std::vector<Line> lines_;
};

}  // namespace bench
