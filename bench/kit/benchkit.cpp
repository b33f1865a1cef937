/*
 * Implements the benchmark kit: performance-counter timing with median/p99 summaries, a scratch
 * folder and a settings key cleaned up by destructors, and a Child that launches a program and is
 * then observed only from outside. The measurement functions work from the child's handle and pid:
 * window enumeration, process times and memory counters, the GDI handle table found through its
 * PEB, a thread snapshot, and host /proc files matched through the program folder on the command
 * line. DebugOutput runs a reader thread for the DBWIN protocol, appending lines under a critical
 * section that From and WaitFor copy out of while the thread runs.
 */
#include "benchkit.h"

#include <qxtest/qxtest.h>

#include <psapi.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace bench {

namespace {

// The counter frequency is fixed while the system runs, so it is queried once; the function-local
// static is initialised only on first use.
LONGLONG Frequency() {
    static LONGLONG f = [] {
        LARGE_INTEGER q;
        QueryPerformanceFrequency(&q);
        return q.QuadPart;
    }();
    return f;
}

struct Count {
    DWORD pid;
    int n;
};
// Reached through EnumChildWindows, which walks all descendants, so only the pid filter decides
// what is counted.
BOOL CALLBACK CountChild(HWND h, LPARAM p) {
    auto* c = reinterpret_cast<Count*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == c->pid) ++c->n;
    return TRUE;
}
BOOL CALLBACK CountTop(HWND h, LPARAM p) {
    auto* c = reinterpret_cast<Count*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == c->pid) {
        ++c->n;
        EnumChildWindows(h, CountChild, p);  // every descendant
    }
    return TRUE;
}

// Visible and with an empty update region; a hidden window counts as not painted.
bool NothingToPaint(HWND h) { return IsWindowVisible(h) && !GetUpdateRect(h, nullptr, FALSE); }
// Stops the enumeration at the first visible child that still has something to paint and clears
// the caller's flag.
BOOL CALLBACK ChildPainted(HWND h, LPARAM p) {
    if (IsWindowVisible(h) && GetUpdateRect(h, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(p) = false;
        return FALSE;
    }
    return TRUE;
}

// GDI objects of another process, counted the way Windows tools count them:
// the process's GDI handle table is mapped into it and named by its PEB;
// entries whose type is set and that are no stock objects are its objects.
struct GdiEntry {
    UINT64 object;
    ULONG owner;
    USHORT unique;
    UCHAR type;
    UCHAR stock;
    UINT64 user;
};
// The entries are read as raw bytes from the other process, so the layout must be exactly 24
// bytes.
static_assert(sizeof(GdiEntry) == 24, "the GDI handle table's entry");
constexpr size_t kGdiEntries = 0x10000;

// Returns -1 when ntdll's query, the PEB read or the table read fails, so Usage keeps its "not
// known" value.
int GdiObjectsOf(HANDLE process) {
    typedef LONG(NTAPI * PFN_QUERY)(HANDLE, int, void*, ULONG, ULONG*);
    auto query = reinterpret_cast<PFN_QUERY>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    if (query == nullptr) return -1;
    PROCESS_BASIC_INFORMATION info = {};
    if (query(process, 0 /* ProcessBasicInformation */, &info, sizeof info, nullptr) != 0) return -1;
#ifdef _WIN64
    const SIZE_T tableOffset = 0xF8;
#else
    const SIZE_T tableOffset = 0x94;
#endif
    void* table = nullptr;
    SIZE_T got = 0;
    if (!ReadProcessMemory(process, static_cast<BYTE*>(static_cast<void*>(info.PebBaseAddress)) + tableOffset,
                           &table, sizeof table, &got) ||
        table == nullptr)
        return -1;
    // Reads a buffer of 0x10000 entries (65536 × 24 bytes); only the count reported in got is
    // scanned.
    std::vector<GdiEntry> entries(kGdiEntries);
    if (!ReadProcessMemory(process, table, entries.data(), entries.size() * sizeof(GdiEntry), &got)) return -1;
    int n = 0;
    for (size_t i = 0; i < got / sizeof(GdiEntry); ++i)
        if (entries[i].type != 0 && entries[i].stock == 0) ++n;
    return n;
}

// Empty on open failure; reads in 4 KiB pieces until ReadFile fails or returns 0 bytes. Write
// sharing lets files held open for writing by others still be read.
std::string ReadSmallFile(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    std::string text;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) text.append(buf, n);
    CloseHandle(h);
    return text;
}

// The value must follow the name directly; atoll skips leading blanks and stops at the unit, so
// "\nRssAnon:\t 1234 kB" gives 1234. Returns -1 when the name is absent.
long long Field(const std::string& status, const char* name) {
    size_t at = status.find(name);
    if (at == std::string::npos) return -1;
    return std::atoll(status.c_str() + at + std::strlen(name));
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Narrow(const std::wstring& w) {
    std::string s;
    // Characters from 128 upward become '?', so the result is plain ASCII.
    for (wchar_t c : w) s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

}  // namespace

LONGLONG Now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}
// Ticks divided by the frequency; for example 5,000,000 ticks at 10,000,000 per second gives
// 500,000 µs.
double Micro(LONGLONG ticks) { return ticks * 1e6 / static_cast<double>(Frequency()); }
double Milli(LONGLONG ticks) { return ticks * 1e3 / static_cast<double>(Frequency()); }

Figures Summarise(std::vector<double> v) {
    Figures f;
    f.count = v.size();
    if (v.empty()) return f;
    std::sort(v.begin(), v.end());
    // With an even count the two middle values are averaged: {1,2,3,4} gives 2.5.
    f.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    // Index ceil(n·0.99) − 1: n = 10 gives (990+99)/100 − 1 = 9, the maximum; n = 200 gives 197.
    f.p99 = v[std::min(v.size() - 1, (v.size() * 99 + 99) / 100 - 1)];
    f.max = v.back();
    f.min = v.front();
    return f;
}

void Print(const char* label, const Figures& f, const char* unit) {
    if (f.count == 0) {
        std::printf("  %-44s no samples\n", label);
        return;
    }
    std::printf("  %-44s median %8.1f %s  p99 %8.1f %s  min %8.1f  max %8.1f  (n=%zu)\n", label, f.median, unit,
                f.p99, unit, f.min, f.max, f.count);
}

TempFolder::TempFolder() {
    WCHAR base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    // The serial is shared by every TempFolder of the process, so names differ within one run; an
    // existing name just moves on to the next serial.
    static unsigned serial = 0;
    for (;;) {
        WCHAR name[64];
        std::swprintf(name, 64, L"qxbench-%lu-%u", GetCurrentProcessId(), ++serial);
        path_ = std::wstring(base) + name;
        if (CreateDirectoryW(path_.c_str(), nullptr)) break;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
}
TempFolder::~TempFolder() { qxtest::RemoveTree(path_); }

SettingsSandbox::SettingsSandbox() {
    HKEY key;
    // Only records whether the key existed; it is opened read-only and closed at once.
    existed_ = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Tevra", 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (existed_) RegCloseKey(key);
}
SettingsSandbox::~SettingsSandbox() {
    // Removes the whole key tree only when it was absent at construction, so settings present
    // before the benchmark are left untouched.
    if (!existed_) RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Tevra");
}

void CopyTree(const std::wstring& from, const std::wstring& to) { qxtest::CopyTree(from, to); }

std::wstring OwnFolder() {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    // When the path has no backslash, find_last_of gives npos and the whole path is returned.
    return p.substr(0, p.find_last_of(L'\\'));
}

Child::Child(const std::wstring& folder, const std::wstring& exe, const std::wstring& args) {
    // The child is created with a null environment and so inherits this process's variables; the
    // variable is set just around CreateProcessW and cleared afterwards so that it does not stay
    // set in the benchmark itself.
    SetEnvironmentVariableW(L"PERILINK_PRESENT", L"*");
    std::wstring path = folder + L"\\" + exe;
    std::wstring cmd = L"\"" + path + L"\"" + (args.empty() ? L"" : L" " + args);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    // Taken before CreateProcessW, so StartedAt covers process creation too.
    startedAt_ = Now();
    started_ = CreateProcessW(path.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si,
                              &pi_) != 0;
    SetEnvironmentVariableW(L"PERILINK_PRESENT", nullptr);
}

Child::~Child() {
    if (!started_) return;
    if (Running()) {
        std::fprintf(stderr, "bench: a child that did not end was terminated\n");
        TerminateProcess(pi_.hProcess, 1);
        // Waits for termination to finish (at most 5 s) before the handles are closed.
        WaitForSingleObject(pi_.hProcess, 5000);
    }
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
}

bool Child::Running() const { return started_ && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
bool Child::WaitExit(DWORD ms) const { return started_ && WaitForSingleObject(pi_.hProcess, ms) == WAIT_OBJECT_0; }

HWND Child::Find(const std::function<bool(HWND)>& match) const {
    return qxtest::FindProcessWindow(pi_.dwProcessId, match);
}

// Polls every millisecond; returns null as soon as the child has ended or ms have passed. The
// unsigned tick difference stays correct across a GetTickCount wrap.
HWND Child::Wait(const std::function<bool(HWND)>& match, DWORD ms) const {
    DWORD start = GetTickCount();
    for (;;) {
        if (HWND h = Find(match)) return h;
        if (!Running() || GetTickCount() - start > ms) return nullptr;
        Sleep(1);
    }
}

int Child::WindowCount() const {
    Count c{pi_.dwProcessId, 0};
    EnumWindows(CountTop, reinterpret_cast<LPARAM>(&c));
    // EnumWindows does not list message-only windows, so they are walked separately under
    // HWND_MESSAGE and counted with their descendants.
    for (HWND h = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); h;
         h = FindWindowExW(HWND_MESSAGE, h, nullptr, nullptr))
        CountTop(h, reinterpret_cast<LPARAM>(&c));
    return c.n;
}

namespace {
struct Classes {
    DWORD pid;
    std::map<std::wstring, int>* out;
    bool top;
};
BOOL CALLBACK ClassOf(HWND h, LPARAM p) {
    auto* c = reinterpret_cast<Classes*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != c->pid) return TRUE;
    WCHAR name[128] = {};
    GetClassNameW(h, name, 128);
    // Names are cut to 127 characters. Message-only windows also pass through with top set, so
    // they are keyed with "top:" too.
    ++(*c->out)[(c->top ? L"top:" : L"") + std::wstring(name)];
    if (c->top) {
        Classes inner{c->pid, c->out, false};
        EnumChildWindows(h, ClassOf, reinterpret_cast<LPARAM>(&inner));
    }
    return TRUE;
}
}  // namespace

std::map<std::wstring, int> Child::WindowClasses() const {
    std::map<std::wstring, int> out;
    Classes c{pi_.dwProcessId, &out, true};
    EnumWindows(ClassOf, reinterpret_cast<LPARAM>(&c));
    for (HWND h = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); h;
         h = FindWindowExW(HWND_MESSAGE, h, nullptr, nullptr))
        ClassOf(h, reinterpret_cast<LPARAM>(&c));
    return out;
}

bool Child::EndThrough(HWND wnd, UINT message, DWORD ms) {
    // A child that has already exited counts as ended; a null window sends nothing and only waits.
    if (!Running()) return true;
    if (wnd != nullptr) PostMessageW(wnd, message, 0, 0);
    return WaitExit(ms);
}

bool IsDialogWindow(HWND h) {
    WCHAR c[16] = {};
    GetClassNameW(h, c, 16);
    // "#32770" is the system dialog class; the 16-character buffer is enough for it.
    return wcscmp(c, L"#32770") == 0;
}

std::wstring TitleOf(HWND h) {
    WCHAR t[256] = {};
    GetWindowTextW(h, t, 256);
    return t;
}

bool TrayIconPresent(HWND owner, UINT id) {
    NOTIFYICONDATAW nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = owner;
    nid.uID = id;
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

bool Painted(HWND h) {
    // The parent is checked first; the children matter only once it is visible and fully painted.
    if (!NothingToPaint(h)) return false;
    bool all = true;
    EnumChildWindows(h, ChildPainted, reinterpret_cast<LPARAM>(&all));
    return all;
}

Usage Measure(const Child& child) {
    Usage u;
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(child.process(), &created, &exited, &kernel, &user)) {
        // FILETIME counts 100 ns units, so dividing by 10,000 gives ms: 25,000,000 units is 2,500
        // ms.
        auto ms = [](const FILETIME& f) {
            return ((static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0;
        };
        u.cpuMs = ms(kernel) + ms(user);
    }
    PROCESS_MEMORY_COUNTERS_EX mem = {};
    mem.cb = sizeof mem;
    if (GetProcessMemoryInfo(child.process(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&mem), sizeof mem)) {
        u.privateBytes = mem.PrivateUsage;
        u.workingSet = mem.WorkingSetSize;
    }
    u.gdiObjects = GdiObjectsOf(child.process());
    SetLastError(0);
    DWORD userObjects = GetGuiResources(child.process(), GR_USEROBJECTS);
    // GetGuiResources returns 0 on failure, so 0 leaves the field at -1 ("not known").
    if (userObjects != 0) u.userObjects = static_cast<int>(userObjects);
    u.windows = child.WindowCount();
    // The snapshot holds the threads of the whole system; only those whose owner is the child's
    // pid are counted.
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap != INVALID_HANDLE_VALUE) {
        THREADENTRY32 te = {};
        te.dwSize = sizeof te;
        for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te))
            if (te.th32OwnerProcessID == child.pid()) ++u.threads;
        CloseHandle(snap);
    }
    return u;
}

Wakeups HostWakeups(const std::wstring& programFolder, const std::wstring& exeName) {
    Wakeups w;
    // The folder's own name is unique to the run (qxbench-<pid>-<n>).
    std::wstring leaf = programFolder.substr(programFolder.find_last_of(L'\\') + 1);
    // The temporary folder's leaf and the exe name, lowercased, are matched against each host
    // process's command line.
    std::string want = Lower(Narrow(leaf + L"\\" + exeName));
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(L"Z:\\proc\\*", &fd);
    if (h == INVALID_HANDLE_VALUE) return w;
    std::wstring found;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !iswdigit(fd.cFileName[0])) continue;
        std::string cmd = ReadSmallFile(std::wstring(L"Z:\\proc\\") + fd.cFileName + L"\\cmdline");
        // cmdline separates arguments with NULs and may use '/'; both are normalised so that the
        // backslashed, lowercased pattern can match.
        std::replace(cmd.begin(), cmd.end(), '\0', ' ');
        std::replace(cmd.begin(), cmd.end(), '/', '\\');
        if (Lower(cmd).find(want) != std::string::npos) {
            found = fd.cFileName;
            break;
        }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    if (found.empty()) return w;
    w.rssAnonKiB = Field(ReadSmallFile(L"Z:\\proc\\" + found + L"\\status"), "\nRssAnon:");
    std::wstring tasks = L"Z:\\proc\\" + found + L"\\task";
    h = FindFirstFileW((tasks + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return w;
    // The totals move from -1 to 0 only once the process's task folder could be listed.
    w.voluntary = w.involuntary = w.cpuNs = 0;
    do {
        if (!iswdigit(fd.cFileName[0])) continue;
        std::string status = ReadSmallFile(tasks + L"\\" + fd.cFileName + L"\\status");
        long long v = Field(status, "\nvoluntary_ctxt_switches:");
        long long n = Field(status, "\nnonvoluntary_ctxt_switches:");
        // A task without the voluntary field (for example one that ended between listing and
        // reading) is left out of every total.
        if (v < 0) continue;
        ++w.threads;
        std::string sched = ReadSmallFile(tasks + L"\\" + fd.cFileName + L"\\schedstat");
        // The first schedstat field is the thread's time on the CPU in ns; atoll reads just that.
        w.cpuNs += std::atoll(sched.c_str());
        w.voluntary += v;
        w.involuntary += n < 0 ? 0 : n;
        // The involuntary figure is stored as read and may be -1, unlike the total above.
        w.perThread.emplace_back(v, n);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return w;
}

DebugOutput::DebugOutput() {
    InitializeCriticalSection(&lock_);
    buffer_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER");
    bufferReady_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
    dataReady_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
    // Manual-reset, so once signalled the stop stays visible to the loop whatever it is waiting
    // for.
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (buffer_ && bufferReady_ && dataReady_ && stop_)
        view_ = static_cast<const char*>(MapViewOfFile(buffer_, FILE_MAP_READ, 0, 0, 4096));
    if (view_ != nullptr) thread_ = CreateThread(nullptr, 0, &DebugOutput::Loop, this, 0, nullptr);
    // Without a reader thread nothing would set BUFFER_READY, so the view is released and
    // Listening() reports false.
    if (thread_ == nullptr && view_ != nullptr) {
        UnmapViewOfFile(view_);
        view_ = nullptr;
    }
}

DebugOutput::~DebugOutput() {
    if (thread_ != nullptr) {
        SetEvent(stop_);
        WaitForSingleObject(thread_, 10000);
        CloseHandle(thread_);
    }
    if (view_ != nullptr) UnmapViewOfFile(view_);
    for (HANDLE h : {buffer_, bufferReady_, dataReady_, stop_})
        if (h != nullptr) CloseHandle(h);
    DeleteCriticalSection(&lock_);
}

DWORD WINAPI DebugOutput::Loop(void* p) {
    auto* self = static_cast<DebugOutput*>(p);
    // Signalling BUFFER_READY tells writers that the shared buffer may be filled; it is signalled
    // again after each line is copied out.
    SetEvent(self->bufferReady_);
    HANDLE wait[] = {self->stop_, self->dataReady_};
    // Stop is listed first, so when both events are signalled the stop wins; the loop also ends on
    // a wait failure.
    while (WaitForMultipleObjects(2, wait, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        Line line;
        line.at = Now();
        // The buffer begins with the writer's pid (a DWORD), followed by the text.
        std::memcpy(&line.pid, self->view_, sizeof line.pid);
        const char* text = self->view_ + sizeof line.pid;
        // strnlen is bounded by the mapped 4096 bytes, so a text without a terminator does not
        // read past the view.
        line.text.assign(text, strnlen(text, 4096 - sizeof line.pid));
        EnterCriticalSection(&self->lock_);
        self->lines_.push_back(std::move(line));
        LeaveCriticalSection(&self->lock_);
        SetEvent(self->bufferReady_);
    }
    return 0;
}

// Returns a copy taken under the lock, so the reader thread can keep appending while the caller
// uses it.
std::vector<DebugOutput::Line> DebugOutput::From(DWORD pid) const {
    std::vector<Line> out;
    EnterCriticalSection(&lock_);
    for (const Line& l : lines_)
        if (l.pid == pid) out.push_back(l);
    LeaveCriticalSection(&lock_);
    return out;
}

// Polls every 2 ms and rescans all lines each time; an empty prefix matches any line from the
// process.
bool DebugOutput::WaitFor(DWORD pid, const std::string& prefix, DWORD ms) const {
    const DWORD start = GetTickCount();
    for (;;) {
        for (const Line& l : From(pid))
            if (l.text.compare(0, prefix.size(), prefix) == 0) return true;
        if (GetTickCount() - start > ms) return false;
        Sleep(2);
    }
}

}  // namespace bench
