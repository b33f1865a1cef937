/*
 * Implements the shared test helpers declared in qxtest.h. Temporary folders and registry
 * sandboxes get names from UniqueName and are removed recursively by RemoveTree and DeleteKeyTree
 * from their destructors. PumpUntil's message loop drives Pump and MovePointerTo. TimerScript
 * keeps one live script in a static pointer, so its timer callback can find it. HasDisplay caches
 * its probe in a static, so the probe window is made once per process.
 */
#include "qxtest/qxtest.h"
#include "qxtest/wait.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace qxtest {

namespace {
// Process id, tick count and an interlocked counter together keep names apart across processes and
// within one tick: prefix "qxt", pid 1200, tick 5000 and the third call give "qxt1200_5000_3".
std::wstring UniqueName(const wchar_t* prefix) {
    static LONG counter = 0;
    wchar_t buf[96];
    swprintf(buf, 96, L"%ls%lu_%lu_%ld", prefix, GetCurrentProcessId(), GetTickCount(),
             InterlockedIncrement(&counter));
    return buf;
}

}  // namespace

TempDir::TempDir() {
    wchar_t base[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, base);
    // GetTempPathW returns the length without the terminator; 0 or MAX_PATH and above means no
    // usable path, so the current folder is used instead.
    std::wstring root = (n > 0 && n < MAX_PATH) ? std::wstring(base, n) : std::wstring(L".\\");
    // The trailing backslash is dropped so that the join below adds exactly one.
    if (!root.empty() && root.back() == L'\\') root.pop_back();
    path_ = root + L"\\" + UniqueName(L"qxt");
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempDir::~TempDir() { RemoveTree(path_); }

std::wstring TempDir::write(const std::wstring& name, const void* data, size_t size) const {
    std::wstring full = file(name);
    // CREATE_ALWAYS replaces any file of that name; the full path is returned whether or not the
    // open or the write succeeded.
    HANDLE h = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr);
        CloseHandle(h);
    }
    return full;
}

bool DeleteKeyTree(HKEY root, const std::wstring& path) {
    LONG r = RegDeleteTreeW(root, path.c_str());
    // A key that is already absent counts as deleted.
    if (r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND) {
        RegDeleteKeyW(root, path.c_str());
        HKEY k;
        // The result comes from this check: true only when the key can no longer be opened.
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
            RegCloseKey(k);
            return false;
        }
        return true;
    }
    return false;
}

RegSandbox::RegSandbox(HKEY root, const std::wstring& path) : root_(root), path_(path) {
    if (path_.empty()) path_ = L"Software\\QxTest\\" + UniqueName(L"sb");
    // A key left at an explicit path by an earlier run is removed first, so the test starts from
    // an empty key; key_ stays null when creation fails.
    DeleteKeyTree(root_, path_);
    RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
}

RegSandbox::~RegSandbox() {
    if (key_) RegCloseKey(key_);
    DeleteKeyTree(root_, path_);
}

bool HasDisplay() {
    // -1 means not probed yet; afterwards 1 or 0 is the cached answer.
    static int known = -1;
    if (known < 0) {
        HWND w = CreateWindowExW(0, L"STATIC", L"qxtest", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        known = (w != nullptr && GetSystemMetrics(SM_CXSCREEN) > 0) ? 1 : 0;
        if (w) DestroyWindow(w);
    }
    return known == 1;
}

std::wstring BesideProgram(const std::wstring& name) {
    WCHAR path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring self(path, n);
    // With no separator, find_last_of gives npos, npos + 1 wraps to 0, and only the name is
    // returned.
    return self.substr(0, self.find_last_of(L"\\/") + 1) + name;
}

const void* SectionOf(HMODULE module, const char* name) {
    if (!module) return nullptr;
    // Section table names are zero-padded to 8 bytes, so the wanted name is padded the same way
    // and compared over all 8: ".text" becomes ".text\0\0\0". Longer names are cut at 8.
    char want[IMAGE_SIZEOF_SHORT_NAME] = {};
    for (int i = 0; i < IMAGE_SIZEOF_SHORT_NAME && name[i]; ++i) want[i] = name[i];
    auto base = reinterpret_cast<const BYTE*>(module);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* sec = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++sec) {
        // VirtualAddress is relative to the loaded image, so it is added to the module base.
        if (std::memcmp(sec->Name, want, IMAGE_SIZEOF_SHORT_NAME) == 0) return base + sec->VirtualAddress;
    }
    return nullptr;
}

void RemoveTree(const std::wstring& dir) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            // "." and ".." name this folder and its parent; following them would recurse forever.
            if (name == L"." || name == L"..") continue;
            std::wstring full = dir + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                // Clearing the read-only attribute lets DeleteFileW remove the file.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    // The folder is removed only after its contents, because RemoveDirectoryW needs it empty.
    RemoveDirectoryW(dir.c_str());
}

void CopyTree(const std::wstring& from, const std::wstring& to) {
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((from + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyTree(from + L"\\" + name, to + L"\\" + name);
        else
            CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

GuardedBlock::GuardedBlock(size_t bytes) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    page_ = si.dwPageSize;
    // Rounded up to whole pages: 5000 bytes with 4096-byte pages gives 8192, and 16384 are
    // allocated with the two guard pages.
    room_ = (bytes + page_ - 1) / page_ * page_;
    base_ = static_cast<BYTE*>(VirtualAlloc(nullptr, room_ + 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    // When either guard page cannot be protected, the whole block is released and ok() reports
    // false.
    if (base_ && !(VirtualProtect(base_, page_, PAGE_NOACCESS, &old) &&
                   VirtualProtect(base_ + page_ + room_, page_, PAGE_NOACCESS, &old))) {
        VirtualFree(base_, 0, MEM_RELEASE);
        base_ = nullptr;
    }
}

GuardedBlock::~GuardedBlock() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
}

std::string ReadFileBytes(const std::wstring& path) {
    std::string out;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return out;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    CloseHandle(h);
    return out;
}

namespace {

struct ProcessWindowSearch {
    DWORD pid;
    const std::function<bool(HWND)>* match;
    HWND found;
};

BOOL CALLBACK FindProcessWindowProc(HWND hwnd, LPARAM p) {
    auto* s = reinterpret_cast<ProcessWindowSearch*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // TRUE keeps EnumWindows going; FALSE stops it at the first window that matches.
    if (pid != s->pid || !(*s->match)(hwnd)) return TRUE;
    s->found = hwnd;
    return FALSE;
}

}  // namespace

HWND FindProcessWindow(DWORD pid, const std::function<bool(HWND)>& match) {
    // match is passed by address through the LPARAM; it lives until EnumWindows returns.
    ProcessWindowSearch search{pid, &match, nullptr};
    EnumWindows(FindProcessWindowProc, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindOwnWindow(const wchar_t* title) {
    return FindProcessWindow(GetCurrentProcessId(), [title](HWND hwnd) {
        wchar_t text[256] = {};
        // Titles are read up to 255 characters, so a longer title is compared cut short.
        GetWindowTextW(hwnd, text, 256);
        return lstrcmpW(text, title) == 0;
    });
}

void Pump(DWORD ms) {
    // The predicate never holds, so this pumps for the whole ms.
    PumpUntil([] { return false; }, ms);
}

TimerScript* TimerScript::s_current = nullptr;

TimerScript::TimerScript(std::vector<std::function<void()>> steps, UINT periodMs) : steps_(std::move(steps)) {
    // Each new script replaces the static pointer, which is why only one runs per process.
    s_current = this;
    // A timer with no window is a thread timer: WM_TIMER reaches Tick through whatever message
    // loop the thread is running.
    id_ = ::SetTimer(nullptr, 0, periodMs, &TimerScript::Tick);
}

TimerScript::~TimerScript() {
    ::KillTimer(nullptr, id_);
    s_current = nullptr;
}

void CALLBACK TimerScript::Tick(HWND, UINT, UINT_PTR, DWORD) {
    TimerScript* s = s_current;
    // busy_ stops re-entry when a step runs a nested loop (a modal dialog) that dispatches the
    // next WM_TIMER.
    if (s == nullptr || s->busy_ || s->Done()) return;
    s->busy_ = true;
    s->again_ = false;
    // next_ moves on before the step runs, so Done() holds during the last step; Again() rewinds
    // it afterwards.
    s->steps_[s->next_++]();
    if (s->again_) --s->next_;
    s->busy_ = false;
}

INPUT MouseEvent(DWORD flags, int x, int y) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_ABSOLUTE) {
        // Rounded up, so that the point comes back exactly from the scale.
        int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        // Rounding up keeps the point exact: x = 1 on a 1920-wide screen gives 35, not 34.
        // LONGLONG keeps x * 65536 from overflowing int once x reaches 32768.
        in.mi.dx = static_cast<LONG>((static_cast<LONGLONG>(x) * 65536 + w - 1) / w);
        in.mi.dy = static_cast<LONG>((static_cast<LONGLONG>(y) * 65536 + h - 1) / h);
    }
    return in;
}

void SendMouse(DWORD flags, int x, int y) {
    INPUT in = MouseEvent(flags, x, y);
    SendInput(1, &in, sizeof(in));
}

bool MovePointerTo(POINT screen, DWORD settleMs) {
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, screen.x, screen.y);
    bool there = PumpUntil(
        [&] {
            POINT p;
            GetCursorPos(&p);
            // The messages pumped while waiting include those the move sets off.
            return p.x == screen.x && p.y == screen.y;
        },
        kPatienceMs);
    if (settleMs) Pump(settleMs);
    return there;
}

void SendEvents(std::initializer_list<INPUT> events) {
    // SendInput takes a pointer to mutable INPUTs, so the list is copied.
    std::vector<INPUT> in(events);
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

void SendKey(WORD vk) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

void SendKeyEvent(WORD vk, bool up) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    // Handlers that read the scan code from lParam see a real one here; SendKey leaves it 0.
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof(in));
}

std::string Narrow(const std::wstring& s) {
    if (s.empty()) return std::string();
    // The first call only measures; the size is passed explicitly, so no terminator is added to
    // out.
    int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &out[0], n, nullptr, nullptr);
    return out;
}

}  // namespace qxtest

namespace qxtest {

DibCanvas::DibCanvas(int width, int height, COLORREF fill) : width_(width), height_(height) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    // A negative height makes row 0 the top row, and 32-bit rows have no padding, so pixel (x, y)
    // sits at index y * width + x.
    bi.bmiHeader.biHeight = -height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<const DWORD*>(bits);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
    this->fill(fill);
}

DibCanvas::~DibCanvas() {
    if (dc_) {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
}

COLORREF DibCanvas::pixel(int x, int y) const {
    if (bits_ == nullptr || x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
    // Drawing that GDI has batched is flushed into the bits before they are read.
    GdiFlush();
    DWORD v = bits_[static_cast<size_t>(y) * width_ + x];  // 0x00RRGGBB in memory order B, G, R
    // The stored 0x00RRGGBB is rebuilt as COLORREF's 0x00BBGGRR.
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void DibCanvas::fill(COLORREF colour) {
    RECT r = {0, 0, width_, height_};
    COLORREF old = SetBkColor(dc_, colour);
    // ExtTextOutW with ETO_OPAQUE and no text paints the whole rectangle in the background colour,
    // which is set just for this call.
    ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc_, old);
    GdiFlush();
}

int GdiObjectCount() {
    DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (counted != 0) return static_cast<int>(counted);
    int n = 0;
    // GetObjectType gives 0 for an index that is not a live GDI handle, so each nonzero answer
    // counts one object.
    for (UINT_PTR index = 1; index < 0x10000; ++index)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++n;
    return n;
}

}  // namespace qxtest
