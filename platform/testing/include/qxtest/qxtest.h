// Small helpers shared by the test programs: temporary folders, a sandbox
// registry key, a display check, real input and wide-string printing for
// GoogleTest.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace qxtest {

// A fresh folder under the temporary directory, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::wstring& path() const { return path_; }
    // Full path of a file inside the folder.
    std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }
    // Writes bytes into a file inside the folder; returns its full path.
    std::wstring write(const std::wstring& name, const void* data, size_t size) const;
    std::wstring write(const std::wstring& name, const std::string& bytes) const {
        return write(name, bytes.data(), bytes.size());
    }

private:
    std::wstring path_;
};

// A registry key that exists for the lifetime of the object and is deleted
// with everything below it afterwards. Defaults to a unique key under
// HKCU\Software\QxTest.
class RegSandbox {
public:
    explicit RegSandbox(HKEY root = HKEY_CURRENT_USER, const std::wstring& path = std::wstring());
    ~RegSandbox();
    RegSandbox(const RegSandbox&) = delete;
    RegSandbox& operator=(const RegSandbox&) = delete;

    HKEY root() const { return root_; }
    const std::wstring& path() const { return path_; }
    HKEY key() const { return key_; }

private:
    HKEY root_;
    std::wstring path_;
    HKEY key_ = nullptr;
};

// Deletes a key and everything below it; true if it is gone afterwards.
bool DeleteKeyTree(HKEY root, const std::wstring& path);

// True when windows can be created and shown (a display is there).
bool HasDisplay();

// The first top-level window (hidden ones too) of the process pid for which
// match holds, or nullptr.
HWND FindProcessWindow(DWORD pid, const std::function<bool(HWND)>& match);

// A top-level window of this process with that title (hidden ones too), or
// nullptr. Both builds of a test may run at once, so a test that looks for
// its own window never takes another process's.
HWND FindOwnWindow(const wchar_t* title);

// Full path of a file in the folder of the running test program, where the
// build puts the libraries and helpers a test uses.
std::wstring BesideProgram(const std::wstring& name);

// Start of the section of that name (at most 8 characters, as in the
// section table) of a loaded module; nullptr when it has none.
const void* SectionOf(HMODULE module, const char* name);

// Removes a folder with everything below it (read-only files too).
void RemoveTree(const std::wstring& dir);

// Copies a folder with everything below it into `to` (made as needed).
void CopyTree(const std::wstring& from, const std::wstring& to);

// Committed memory between two pages that can be neither read nor written,
// for readers handed hostile data: a read one byte before the block or one
// byte past its end faults. Released with the object.
class GuardedBlock {
public:
    explicit GuardedBlock(size_t bytes);
    ~GuardedBlock();
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;
    bool ok() const { return base_ != nullptr; }
    // The first byte, right after the lower guard page.
    BYTE* start() const { return base_ + page_; }
    // Where `bytes` bytes start that end right at the upper guard page.
    BYTE* endMinus(size_t bytes) const { return base_ + page_ + room_ - bytes; }

private:
    size_t page_ = 0, room_ = 0;
    BYTE* base_ = nullptr;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);

// Runs the window's message loop of the calling thread for ms milliseconds
// or until pred() is true; returns pred()'s last value.
template <class Pred>
bool PumpUntil(Pred pred, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (pred()) return true;
        if (GetTickCount() - start >= ms) return pred();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}
void Pump(DWORD ms);

// Runs the steps one per tick of a thread timer (every periodMs), from inside
// whatever message loop the thread is running (a modal dialog's, a menu's);
// a step that is still running when the next tick comes is not entered
// again. One script at a time per process; the timer ends with the object.
class TimerScript {
public:
    TimerScript(std::vector<std::function<void()>> steps, UINT periodMs);
    ~TimerScript();
    TimerScript(const TimerScript&) = delete;
    TimerScript& operator=(const TimerScript&) = delete;
    bool Done() const { return next_ >= steps_.size(); }
    // Called from a step: that step runs again at the next tick.
    void Again() { again_ = true; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    static TimerScript* s_current;
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
    bool busy_ = false;
    bool again_ = false;
    UINT_PTR id_ = 0;
};

// Real input through SendInput, left to the caller's message loop (nothing
// here waits for it to arrive). Pointer positions are screen pixels.
//
// One mouse event: with MOUSEEVENTF_ABSOLUTE, (x, y) is the screen point,
// given to SendInput on its 0..65535 scale.
INPUT MouseEvent(DWORD flags, int x = 0, int y = 0);
// One mouse event sent on its own.
void SendMouse(DWORD flags, int x = 0, int y = 0);
// Moves the pointer to a screen point, runs the thread's messages until the
// pointer is there (kPatienceMs at the most; false when it is not), then for
// settleMs more so that what the move sets off is handled.
bool MovePointerTo(POINT screen, DWORD settleMs);
// Several events in one SendInput call, so that nothing comes between them.
void SendEvents(std::initializer_list<INPUT> events);
// A key pressed and released in one SendInput call (the virtual key only).
void SendKey(WORD vk);
// A key going down or up, with its scan code.
void SendKeyEvent(WORD vk, bool up);

// A 32-bit top-down DIB section selected into a memory DC of its own, for
// drawing into and reading the pixels back exactly (no display involved).
class DibCanvas {
public:
    DibCanvas(int width, int height, COLORREF fill = RGB(0, 0, 0));
    ~DibCanvas();
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The pixel as a COLORREF (0x00BBGGRR); CLR_INVALID outside.
    COLORREF pixel(int x, int y) const;
    void fill(COLORREF colour);
    // Pixels inside r (clipped to the canvas) for which pred(colour) holds.
    template <class Pred>
    int countIf(const RECT& r, Pred pred) const {
        int n = 0;
        for (int y = r.top < 0 ? 0 : r.top; y < r.bottom && y < height_; ++y)
            for (int x = r.left < 0 ? 0 : r.left; x < r.right && x < width_; ++x)
                if (pred(pixel(x, y))) ++n;
        return n;
    }
    int count(const RECT& r, COLORREF colour) const {
        return countIf(r, [colour](COLORREF c) { return c == colour; });
    }

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    const DWORD* bits_ = nullptr;
};

// Number of GDI objects the process holds now: GetGuiResources where the
// system counts them; under Wine (whose GetGuiResources answers 0) the live
// entries of the process's GDI handle table, found by probing every handle
// index (Wine accepts a handle without its generation bits).
int GdiObjectCount();

// UTF-8 for GoogleTest messages.
std::string Narrow(const std::wstring& s);

}  // namespace qxtest

#define QX_REQUIRE_DISPLAY()                                          \
    do {                                                              \
        if (!qxtest::HasDisplay()) GTEST_SKIP() << "no display";      \
    } while (0)
