// A desktop for tests: records every call of the engine with the time of a
// virtual clock that only Sleep moves, and answers the queries from fields
// the test sets. Install it with CScopedDesktop for the length of a test.
#pragma once

#include <engine/desktop.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct DesktopCall {
    enum Kind { Key, Mouse, Sleep, Shell, Lock, Debug };
    explicit DesktopCall(Kind k) : kind(k) {}
    Kind kind;
    DWORD time = 0;  // virtual clock when the call was made
    // Key
    BYTE vk = 0, scan = 0;
    // Key and Mouse
    DWORD flags = 0;
    ULONG_PTR extra = 0;
    // Mouse
    DWORD dx = 0, dy = 0, data = 0;
    // Sleep
    DWORD ms = 0;
    // Shell
    HWND hwnd = nullptr;
    std::wstring verb, file, params, dir;
    int show = 0;
    // Debug
    std::wstring text;
};

class CRecordingDesktop : public IDesktop {
public:
    CRecordingDesktop() { SetOsVersion(VER_PLATFORM_WIN32_NT, 6, 1); }

    std::vector<DesktopCall> calls;
    DWORD now = 0;               // the virtual clock, in milliseconds
    HWND foreground = nullptr;   // what ForegroundWindow answers
    BOOL lockResult = TRUE;
    BOOL versionResult = TRUE;
    OSVERSIONINFOW version = {};
    // Runs after each recorded call (for example to bring another window to
    // the front while a macro plays).
    std::function<void(const DesktopCall&)> onCall;

    void SetOsVersion(DWORD platform, DWORD major, DWORD minor) {
        version = {};
        version.dwOSVersionInfoSize = sizeof(version);
        version.dwPlatformId = platform;
        version.dwMajorVersion = major;
        version.dwMinorVersion = minor;
    }
    // Windows kinds as GetOsKind gives them: 0 other, 4 XP, 5 Vista, 6 7, 7 8.
    void SetOsKind(int kind) {
        switch (kind) {
        case 1: SetOsVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 10); break;
        case 2: SetOsVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 90); break;
        case 3: SetOsVersion(VER_PLATFORM_WIN32_NT, 5, 0); break;
        case 4: SetOsVersion(VER_PLATFORM_WIN32_NT, 5, 1); break;
        case 5: SetOsVersion(VER_PLATFORM_WIN32_NT, 6, 0); break;
        case 6: SetOsVersion(VER_PLATFORM_WIN32_NT, 6, 1); break;
        case 7: SetOsVersion(VER_PLATFORM_WIN32_NT, 6, 2); break;
        default: SetOsVersion(VER_PLATFORM_WIN32_NT, 10, 0); break;
        }
    }

    void KeybdEvent(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra) override {
        DesktopCall c(DesktopCall::Key);
        c.vk = vk;
        c.scan = scan;
        c.flags = flags;
        c.extra = extra;
        Add(c);
    }
    void MouseEvent(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extra) override {
        DesktopCall c(DesktopCall::Mouse);
        c.flags = flags;
        c.dx = dx;
        c.dy = dy;
        c.data = data;
        c.extra = extra;
        Add(c);
    }
    void Sleep(DWORD ms) override {
        DesktopCall c(DesktopCall::Sleep);
        c.ms = ms;
        now += ms;
        Add(c);
    }
    DWORD TickCount() override { return now; }
    HINSTANCE Shell(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR dir,
                           int show) override {
        DesktopCall c(DesktopCall::Shell);
        c.hwnd = hwnd;
        c.verb = verb ? verb : L"<null>";
        c.file = file ? file : L"<null>";
        c.params = params ? params : L"<null>";
        c.dir = dir ? dir : L"<null>";
        c.show = show;
        Add(c);
        return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
    }
    BOOL LockWorkStation() override {
        Add(DesktopCall(DesktopCall::Lock));
        return lockResult;
    }
    HWND ForegroundWindow() override { return foreground; }
    void DebugOutput(LPCWSTR text) override {
        DesktopCall c(DesktopCall::Debug);
        c.text = text ? text : L"";
        Add(c);
    }
    BOOL GetVersion(OSVERSIONINFOW* info) override {
        if (!versionResult) return FALSE;
        DWORD size = info->dwOSVersionInfoSize;
        *info = version;
        info->dwOSVersionInfoSize = size;
        return TRUE;
    }

    void Clear() {
        calls.clear();
        now = 0;
    }

    // The input calls (keys and mouse) as text, one line per call:
    //   "@50 key 11 down sc1D"            keybd_event, "ext" for KEYEVENTF_EXTENDEDKEY
    //   "@0 mouse LEFTDOWN x5A"           mouse_event flags, then the extra value
    //   "@0 mouse WHEEL data=-120 x5A"    wheel and X-button data, coordinates
    // Shell, lock and debugger calls are listed too when all is true.
    std::vector<std::string> Input(bool all = false) const {
        std::vector<std::string> out;
        for (const DesktopCall& c : calls) {
            std::string line = Describe(c);
            if (!line.empty() && (all || c.kind == DesktopCall::Key || c.kind == DesktopCall::Mouse))
                out.push_back(line);
        }
        return out;
    }

    // Everything the engine did apart from sleeping (shell, lock, debugger too).
    std::vector<std::string> All() const { return Input(true); }

    static std::string Describe(const DesktopCall& c) {
        char buf[512];
        switch (c.kind) {
        case DesktopCall::Key: {
            std::snprintf(buf, sizeof buf, "@%lu key %02X %s sc%02X%s", (unsigned long)c.time, c.vk,
                          (c.flags & KEYEVENTF_KEYUP) ? "up" : "down", c.scan,
                          (c.flags & KEYEVENTF_EXTENDEDKEY) ? " ext" : "");
            std::string s = buf;
            DWORD other = c.flags & ~(DWORD)(KEYEVENTF_KEYUP | KEYEVENTF_EXTENDEDKEY);
            if (other) {
                std::snprintf(buf, sizeof buf, " flags=%lX", (unsigned long)other);
                s += buf;
            }
            if (c.extra) {
                std::snprintf(buf, sizeof buf, " x%lX", (unsigned long)c.extra);
                s += buf;
            }
            return s;
        }
        case DesktopCall::Mouse: {
            static const struct { DWORD flag; const char* name; } names[] = {
                {MOUSEEVENTF_ABSOLUTE, "ABSOLUTE"}, {MOUSEEVENTF_MOVE, "MOVE"},
                {MOUSEEVENTF_LEFTDOWN, "LEFTDOWN"}, {MOUSEEVENTF_LEFTUP, "LEFTUP"},
                {MOUSEEVENTF_RIGHTDOWN, "RIGHTDOWN"}, {MOUSEEVENTF_RIGHTUP, "RIGHTUP"},
                {MOUSEEVENTF_MIDDLEDOWN, "MIDDLEDOWN"}, {MOUSEEVENTF_MIDDLEUP, "MIDDLEUP"},
                {MOUSEEVENTF_XDOWN, "XDOWN"}, {MOUSEEVENTF_XUP, "XUP"},
                {MOUSEEVENTF_WHEEL, "WHEEL"}, {MOUSEEVENTF_HWHEEL, "HWHEEL"},
            };
            std::snprintf(buf, sizeof buf, "@%lu mouse", (unsigned long)c.time);
            std::string s = buf;
            std::string flags;
            DWORD rest = c.flags;
            for (const auto& n : names) {
                if (c.flags & n.flag) {
                    flags += flags.empty() ? " " : "+";
                    flags += n.name;
                    rest &= ~n.flag;
                }
            }
            s += flags;
            if (rest) {
                std::snprintf(buf, sizeof buf, " flags=%lX", (unsigned long)rest);
                s += buf;
            }
            if (c.dx || c.dy) {
                std::snprintf(buf, sizeof buf, " at=%ld,%ld", (long)c.dx, (long)c.dy);
                s += buf;
            }
            if (c.data) {
                std::snprintf(buf, sizeof buf, " data=%ld", (long)(LONG)c.data);
                s += buf;
            }
            std::snprintf(buf, sizeof buf, " x%lX", (unsigned long)c.extra);
            s += buf;
            return s;
        }
        case DesktopCall::Shell:
            // Window handles carry 32 significant bits in either bitness:
            // the line reads the same in the 32- and the 64-bit build.
            std::snprintf(buf, sizeof buf, "@%lu shell hwnd=%08lX %s %s params=%s dir=%s show=%d",
                          (unsigned long)c.time, (unsigned long)(UINT_PTR)c.hwnd, Narrow(c.verb).c_str(),
                          Narrow(c.file).c_str(), Narrow(c.params).c_str(), Narrow(c.dir).c_str(),
                          c.show);
            return buf;
        case DesktopCall::Lock:
            std::snprintf(buf, sizeof buf, "@%lu lock", (unsigned long)c.time);
            return buf;
        case DesktopCall::Debug:
            std::snprintf(buf, sizeof buf, "@%lu debug %s", (unsigned long)c.time,
                          Narrow(c.text).c_str());
            return buf;
        case DesktopCall::Sleep:
            break;
        }
        return std::string();
    }

    static std::string Narrow(const std::wstring& w) {
        std::string s;
        for (wchar_t ch : w) s += (ch < 0x80) ? static_cast<char>(ch) : '?';
        return s;
    }

private:
    void Add(const DesktopCall& call) {
        DesktopCall c = call;
        // A sleep is stamped with the time it started.
        c.time = (c.kind == DesktopCall::Sleep) ? now - c.ms : now;
        calls.push_back(c);
        if (onCall) {
            DesktopCall copy = calls.back();
            onCall(copy);
        }
    }
};

// Installs a desktop for the lifetime of the object.
class CScopedDesktop {
public:
    explicit CScopedDesktop(IDesktop* desktop) : previous_(SetDesktop(desktop)) {}
    ~CScopedDesktop() { SetDesktop(previous_); }
    CScopedDesktop(const CScopedDesktop&) = delete;
    CScopedDesktop& operator=(const CScopedDesktop&) = delete;

private:
    IDesktop* previous_;
};
