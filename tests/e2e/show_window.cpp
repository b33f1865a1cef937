// tools/run's helper: waits for the configuration program's main window,
// opens it as a double click on its tray icon would, and on request answers
// the device picker with the first model, chooses Copy for the right button
// of the first model (Tevra M3) by real clicks on its caption box and the
// function menu and presses Apply, writes a screenshot of the window (with
// what Apply answered) and asks the program to end. With --apply it prints
// one line: what Apply did.
//   qx_show_window [--pick] [--apply] [--shot file.png] [--exit] [--timeout seconds]
#include <windows.h>

#include <picture_files.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

const WCHAR kTitle[] = L"Tevra 2.4G Wireless Configuration";

bool IsDialog(HWND h) {
    WCHAR c[16] = {};
    GetClassNameW(h, c, 16);
    return wcscmp(c, L"#32770") == 0;
}

struct Found {
    HWND main = nullptr;
    HWND picker = nullptr;
};

BOOL CALLBACK Look(HWND h, LPARAM p) {
    auto* f = reinterpret_cast<Found*>(p);
    if (!IsDialog(h)) return TRUE;
    WCHAR t[128] = {};
    GetWindowTextW(h, t, 128);
    if (wcscmp(t, kTitle) == 0) f->main = h;
    if (IsWindowVisible(h) && GetDlgItem(h, 1002) && GetDlgItem(h, 1003)) f->picker = h;
    return TRUE;
}

// ---- real input, as a user's: the pointer moved, the left button clicked.
bool WaitUntil(bool (*pred)(void*), void* arg, DWORD ms) {
    DWORD start = GetTickCount();
    while (!pred(arg)) {
        if (GetTickCount() - start >= ms) return false;
        Sleep(50);
    }
    return true;
}

void MoveTo(int x, int y) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    in.mi.dx = (x * 65536 + w - 1) / w;
    in.mi.dy = (y * 65536 + h - 1) / h;
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
    POINT want = {x, y};
    WaitUntil(
        [](void* a) {
            POINT p, *w = static_cast<POINT*>(a);
            return GetCursorPos(&p) && p.x == w->x && p.y == w->y;
        },
        &want, 2000);
}

void ClickHere() {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
}

void ClickCentre(HWND h) {
    RECT r = {};
    GetWindowRect(h, &r);
    MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Sleep(50);
    ClickHere();
}

// A visible child whose rectangle in its parent's client area is want.
struct ChildSearch {
    RECT want;
    HWND found;
};
BOOL CALLBACK ChildProc(HWND h, LPARAM p) {
    auto* s = reinterpret_cast<ChildSearch*>(p);
    RECT r = {};
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    if (IsWindowVisible(h) && EqualRect(&r, &s->want)) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}
HWND ChildAt(HWND parent, const RECT& want) {
    ChildSearch s = {want, nullptr};
    EnumChildWindows(parent, ChildProc, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// A visible top-level window of the process of a class (and a title), other
// than `other`; waited for.
struct TopSearch {
    DWORD pid;
    const WCHAR* cls;
    const WCHAR* title;
    HWND other, found;
};
BOOL CALLBACK TopProc(HWND h, LPARAM p) {
    auto* s = reinterpret_cast<TopSearch*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    WCHAR c[64] = {}, t[64] = {};
    GetClassNameW(h, c, 64);
    GetWindowTextW(h, t, 64);
    if (pid == s->pid && h != s->other && IsWindowVisible(h) && wcscmp(c, s->cls) == 0 &&
        (!s->title || wcscmp(t, s->title) == 0)) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}
HWND WaitTop(DWORD pid, const WCHAR* cls, const WCHAR* title, HWND other, DWORD ms) {
    DWORD start = GetTickCount();
    do {
        TopSearch s = {pid, cls, title, other, nullptr};
        EnumWindows(TopProc, reinterpret_cast<LPARAM>(&s));
        if (s.found) return s.found;
        Sleep(50);
    } while (GetTickCount() - start < ms);
    return nullptr;
}

// The main window's Apply and the mouse page's right-button caption box of
// Tevra M3 (client coordinates of their parents); the function menu's rows.
const RECT kApplyButton = {581, 346, 639, 369};
const RECT kRightCaption = {304, 43, 560, 65};
constexpr int kMenuRow = 23, kMenuBorder = 1, kBasicRow = 5, kCopyRow = 1;

POINT RowCentre(HWND menu, int row) {
    RECT r = {};
    GetWindowRect(menu, &r);
    return {(r.left + r.right) / 2, r.top + kMenuBorder + row * kMenuRow + kMenuRow / 2};
}

// Copy for the right button, then Apply; what Apply answered, or why the
// choice could not be made. *box: the warning Apply showed, if any.
std::wstring ChooseAndApply(HWND main, HWND* box) {
    *box = nullptr;
    DWORD pid = 0;
    GetWindowThreadProcessId(main, &pid);
    HWND caption = ChildAt(main, kRightCaption);
    if (!caption) return L"no right-button caption box (not the Tevra M3 mouse page)";
    // The window shown by a message, not by a click, may not be in front
    // yet; a first click then only activates it.
    SetForegroundWindow(main);
    HWND top = nullptr;
    for (int attempt = 0; attempt < 3 && !top; ++attempt) {
        ClickCentre(caption);
        top = WaitTop(pid, L"PopfoldMenu", nullptr, nullptr, 3000);
    }
    if (!top) return L"the function menu did not open";
    POINT basic = RowCentre(top, kBasicRow);
    MoveTo(basic.x, basic.y);
    HWND sub = WaitTop(pid, L"PopfoldMenu", nullptr, top, 5000);
    if (!sub) return L"the function menu's Editing group did not open";
    POINT copy = RowCentre(sub, kCopyRow);
    MoveTo(copy.x, copy.y);
    Sleep(100);
    ClickHere();
    if (!WaitUntil([](void* m) { return !IsWindowVisible(static_cast<HWND>(m)); }, top, 5000))
        return L"the function menu stayed open";
    HWND apply = ChildAt(main, kApplyButton);
    if (!apply) return L"no Apply button";
    ClickCentre(apply);
    // Apply either stores the choice quietly or shows its warning.
    *box = WaitTop(pid, L"#32770", L"Warning", nullptr, 3000);
    if (!*box) return L"Copy chosen for the right button and applied";
    WCHAR text[128] = {};
    for (HWND c = GetWindow(*box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        WCHAR t[128] = {};
        GetWindowTextW(c, t, 128);
        if (wcsstr(t, L"Error")) wcsncpy(text, t, 127);
    }
    std::wstring said = text;
    while (!said.empty() && said.front() == L' ') said.erase(said.begin());
    while (!said.empty() && said.back() == L' ') said.pop_back();
    return L"Copy chosen for the right button; Apply answered \"" + said + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    bool pick = false, exitAfter = false, applyChoice = false;
    std::wstring shot;
    DWORD timeout = 120;
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        if (a == L"--pick") pick = true;
        else if (a == L"--exit") exitAfter = true;
        else if (a == L"--apply") applyChoice = true;
        else if (a == L"--shot" && i + 1 < argc) shot = argv[++i];
        else if (a == L"--timeout" && i + 1 < argc) timeout = static_cast<DWORD>(_wtoi(argv[++i]));
    }
    DWORD start = GetTickCount();
    Found f;
    bool picked = false;
    while (GetTickCount() - start < timeout * 1000) {
        f = Found();
        EnumWindows(Look, reinterpret_cast<LPARAM>(&f));
        if (f.main) break;
        if (pick && f.picker && !picked) {
            HWND combo = GetDlgItem(f.picker, 1002);
            SendMessageW(combo, CB_SETCURSEL, 0, 0);
            SendMessageW(f.picker, WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(f.picker, 1003)));
            picked = true;
        }
        Sleep(200);
    }
    if (!f.main) {
        fwprintf(stderr, L"qx_show_window: the main window did not appear\n");
        return 1;
    }
    // The tray icon's double click.
    PostMessageW(f.main, 0x600, 0, WM_LBUTTONDBLCLK);
    for (int i = 0; i < 50 && !IsWindowVisible(f.main); ++i) Sleep(100);
    Sleep(800);
    int rc = 0;
    HWND box = nullptr;
    if (applyChoice) {
        std::wstring said = ChooseAndApply(f.main, &box);
        wprintf(L"%ls\n", said.c_str());
        fflush(stdout);
        Sleep(300);
    }
    if (!shot.empty()) {
        RECT r;
        GetWindowRect(f.main, &r);
        HBITMAP b = popfold_test::CaptureScreen(r);
        if (!b || !popfold_test::SavePng(b, shot)) rc = 1;
        if (b) DeleteObject(b);
    }
    if (box) {
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        WaitUntil([](void* b) { return !IsWindow(static_cast<HWND>(b)); }, box, 5000);
    }
    if (exitAfter) PostMessageW(f.main, 0x402, 0, 0);
    return rc;
}
