// tools/run's helper: waits for the configuration program's main window,
// opens it as a double click on its tray icon would, and on request answers
// the device picker with the first model, writes a screenshot of the window
// and asks the program to end.
//   qx_show_window [--pick] [--shot file.png] [--exit] [--timeout seconds]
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    bool pick = false, exitAfter = false;
    std::wstring shot;
    DWORD timeout = 120;
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        if (a == L"--pick") pick = true;
        else if (a == L"--exit") exitAfter = true;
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
    if (!shot.empty()) {
        RECT r;
        GetWindowRect(f.main, &r);
        HBITMAP b = popfold_test::CaptureScreen(r);
        if (!b || !popfold_test::SavePng(b, shot)) rc = 1;
        if (b) DeleteObject(b);
    }
    if (exitAfter) PostMessageW(f.main, 0x402, 0, 0);
    return rc;
}
