// Helpers for driving the real GlimraApp.exe from a test process: lock keys,
// the notification area as seen from outside, the running program, a view
// of a hook library's shared section and a debugger-output listener.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace indtest {

constexpr UINT kCapsIcon = 131, kNumIcon = 30, kScrollIcon = 133;
constexpr UINT WM_INDICATOR_NOOP = WM_USER + 0x100;
constexpr UINT WM_INDICATOR_CLOSE = WM_USER + 0x102;
constexpr const wchar_t* kWindowTitle = L"TevraGlimra";

std::wstring DistDir();

// Lock keys, as this process sees them.
bool LockOn(BYTE vk);
void TapKey(BYTE vk);
// Taps the key until its toggle is as wanted; false if it never gets there.
bool SetLock(BYTE vk, bool on);
// Brings this process's view of the lock keys up to date with the system's
// (two taps each, which leave every lock as it was).
void SyncLocks();

// Whether the notification area holds the icon: the tray answers NIM_MODIFY
// only for an icon that is present. Nothing is changed.
bool IconPresent(HWND owner, UINT id);
// Waits for the icon to be present or absent; its last state.
bool WaitIcon(HWND owner, UINT id, bool present, DWORD ms = 10000);

// A started program.
class Process {
public:
    explicit Process(const std::wstring& exe);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    bool started() const { return pi_.hProcess != nullptr; }
    DWORD pid() const { return pi_.dwProcessId; }
    bool Running() const;
    // Waits for the process to end; its exit code, or STILL_ACTIVE.
    DWORD WaitExit(DWORD ms);
    // The window titled "TevraGlimra" of this process, once it exists.
    HWND WaitWindow(DWORD ms = 15000);

private:
    PROCESS_INFORMATION pi_{};
};

// The three words of a library file's shared section, read through a mapping
// of the file that runs none of its code (so nothing is reset).
class SectionView {
public:
    explicit SectionView(const std::wstring& dll);
    ~SectionView();
    SectionView(const SectionView&) = delete;
    SectionView& operator=(const SectionView&) = delete;
    bool ok() const { return words_ != nullptr; }
    DWORD hook() const { return words_ ? words_[0] : ~0u; }
    DWORD target() const { return words_ ? words_[2] : ~0u; }
    // Waits until the section shows a hook installed for the window.
    bool WaitHookFor(HWND hwnd, DWORD ms = 15000) const;

private:
    HMODULE module_ = nullptr;
    const volatile DWORD* words_ = nullptr;
};

// Collects OutputDebugString texts of other processes (the DBWIN protocol).
class DebugListener {
public:
    DebugListener();
    ~DebugListener();
    DebugListener(const DebugListener&) = delete;
    DebugListener& operator=(const DebugListener&) = delete;
    bool ok() const { return ok_; }
    // Texts seen so far from the process.
    std::vector<std::string> From(DWORD pid);
    // The texts from the process once `done` holds for them, or as they are
    // after `ms` milliseconds.
    std::vector<std::string> WaitFrom(DWORD pid, const std::function<bool(const std::vector<std::string>&)>& done,
                                      DWORD ms = 3000);

private:
    void Loop();
    HANDLE buffer_ = nullptr, bufferReady_ = nullptr, dataReady_ = nullptr;
    const char* view_ = nullptr;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    CRITICAL_SECTION lock_;
    std::vector<std::pair<DWORD, std::string>> seen_;
    std::thread thread_;
};

}  // namespace indtest
