// Vove.dll: the window switcher.
#define VOVE_BUILD
#include <vove/vove.h>

#include <vector>

namespace {

// Process-wide state shared by the entry points and the window procedures. g_switcher and g_list
// are non-null only while a list is shown. g_listProc is the list box's own procedure, which
// ListProc forwards to.
HINSTANCE g_instance = nullptr;
HWND g_mainWnd = nullptr;
HWND g_switcher = nullptr;
HWND g_list = nullptr;
WNDPROC g_listProc = nullptr;
ATOM g_class = 0;
// Starting colours, kept between calls: a null pointer to ShowSwapWindow leaves the matching
// colour as it was.
COLORREF g_frame = RGB(1, 6, 12), g_background = RGB(27, 30, 38), g_selection = RGB(1, 17, 34),
         g_text = RGB(165, 165, 188);

const int kRowHeight = 26;
const int kWidth = 420;
const int kMaxRows = 12;
const int kMargin = 6;

// Leaves out the window given to InitEnumWindow, the switcher, hidden windows, owned windows, tool
// windows not also marked as app windows, and untitled windows, plus the desktop and taskbar
// classes. The class name is read into 64 characters, which is enough for those two comparisons.
bool IsCandidate(HWND w) {
    if (w == g_mainWnd || w == g_switcher || !IsWindowVisible(w)) return false;
    if (GetWindow(w, GW_OWNER)) return false;
    LONG_PTR ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
    if ((ex & WS_EX_TOOLWINDOW) && !(ex & WS_EX_APPWINDOW)) return false;
    if (GetWindowTextLengthW(w) == 0) return false;
    WCHAR cls[64] = {};
    GetClassNameW(w, cls, 64);
    return lstrcmpW(cls, L"Progman") != 0 && lstrcmpW(cls, L"Shell_TrayWnd") != 0;
}

// EnumWindows callback: the vector arrives through LPARAM, and returning TRUE goes on through
// every top-level window.
BOOL CALLBACK Collect(HWND w, LPARAM p) {
    if (IsCandidate(w)) reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
    return TRUE;
}

// The globals are cleared before destroying. The WM_ACTIVATE and other messages sent during
// destruction then find h unequal to g_switcher, so they do not close again. Destroying the
// switcher also destroys its child list.
void CloseSwitcher() {
    if (g_switcher) {
        HWND w = g_switcher;
        g_switcher = nullptr;
        g_list = nullptr;
        DestroyWindow(w);
    }
}

// The selected handle is read before CloseSwitcher destroys the list that holds it. A target that
// has closed meanwhile is skipped, and a minimised one is restored before it is brought to the
// front.
void Choose() {
    LRESULT sel = SendMessageW(g_list, LB_GETCURSEL, 0, 0);
    HWND target = sel == LB_ERR ? nullptr : reinterpret_cast<HWND>(SendMessageW(g_list, LB_GETITEMDATA, sel, 0));
    CloseSwitcher();
    if (!target || !IsWindow(target)) return;
    if (IsIconic(target)) ShowWindow(target, SW_RESTORE);
    SetForegroundWindow(target);
}

LRESULT CALLBACK ListProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_KEYDOWN && w == VK_RETURN) {
        Choose();
        return 0;
    }
    if (m == WM_KEYDOWN && w == VK_ESCAPE) {
        CloseSwitcher();
        return 0;
    }
    // Claiming all keys keeps a dialog-style loop in the host from taking Enter and Escape before
    // they reach this procedure.
    if (m == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    if (m == WM_LBUTTONUP) {
        // A click on a row chooses it (the list box has selected it on the
        // press); a click below the last row only ends the press.
        LRESULT result = CallWindowProcW(g_listProc, h, m, w, l);
        // The high word is 1 when the point falls outside the client area, as below the last row.
        LRESULT hit = SendMessageW(h, LB_ITEMFROMPOINT, 0, l);
        if (HIWORD(hit) == 0) Choose();
        return result;
    }
    return CallWindowProcW(g_listProc, h, m, w, l);
}

void DrawRow(const DRAWITEMSTRUCT* d) {
    // itemID is -1 when the list is empty and only the focus would be drawn.
    if (d->itemID == static_cast<UINT>(-1)) return;
    bool selected = (d->itemState & ODS_SELECTED) != 0;
    HBRUSH brush = CreateSolidBrush(selected ? g_selection : g_background);
    FillRect(d->hDC, &d->rcItem, brush);
    DeleteObject(brush);
    // Titles enter the list from a 256-character buffer in ShowSwapWindow, so LB_GETTEXT fits
    // here.
    WCHAR text[256] = {};
    SendMessageW(d->hwndItem, LB_GETTEXT, d->itemID, reinterpret_cast<LPARAM>(text));
    RECT r = d->rcItem;
    r.left += 10;
    SetBkMode(d->hDC, TRANSPARENT);
    SetTextColor(d->hDC, g_text);
    DrawTextW(d->hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

LRESULT CALLBACK SwitcherProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_MEASUREITEM:
        // Sent while the fixed owner-draw list is created: every row is kRowHeight pixels high.
        reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = kRowHeight;
        return TRUE;
    case WM_DRAWITEM:
        DrawRow(reinterpret_cast<DRAWITEMSTRUCT*>(l));
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(w) == LBN_DBLCLK) Choose();
        return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(h, &r);
        HBRUSH frame = CreateSolidBrush(g_frame);
        // Fills the whole client area; the list covers all but the kMargin border, which keeps the
        // frame colour.
        FillRect(reinterpret_cast<HDC>(w), &r, frame);
        DeleteObject(frame);
        return TRUE;
    }
    case WM_ACTIVATE:
        // A click elsewhere closes the list.
        if (LOWORD(w) == WA_INACTIVE && h == g_switcher) PostMessageW(h, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        if (h == g_switcher) CloseSwitcher();
        return 0;
    default:
        return DefWindowProcW(h, m, w, l);
    }
}

bool RegisterSwitcherClass() {
    // Registered once per load; DllMain unregisters the class on unload.
    if (g_class) return true;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = SwitcherProc;
    wc.hInstance = g_instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = VOVE_WINDOW_CLASS;
    g_class = RegisterClassW(&wc);
    return g_class != 0;
}

}  // namespace

VOVE_API int __cdecl InitEnumWindow(HWND mainWnd) {
    g_mainWnd = mainWnd;
    return 1;
}

VOVE_API int __cdecl ShowSwapWindow(DWORD* frame, DWORD* background, DWORD* selection, DWORD* text, int) {
    // The colours live in the caller's frame only for this call.
    if (frame) g_frame = *frame;
    if (background) g_background = *background;
    if (selection) g_selection = *selection;
    if (text) g_text = *text;
    // At most one switcher exists: any open one goes before enumeration, which also keeps it out
    // of the new list.
    CloseSwitcher();
    std::vector<HWND> targets;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&targets));
    // Returns 0 and shows nothing when no window qualifies.
    if (targets.empty() || !RegisterSwitcherClass()) return 0;

    // At most kMaxRows rows show. With 15 windows, rows is 12, height is 12 * 26 + 2 * 6 = 324,
    // and the list gets a scroll bar. With 3 windows the height is 90. On a 1920-pixel-wide
    // screen, x is (1920 - 420) / 2 = 750.
    int rows = static_cast<int>(targets.size()) < kMaxRows ? static_cast<int>(targets.size()) : kMaxRows;
    int height = rows * kRowHeight + 2 * kMargin;
    int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    g_switcher = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, VOVE_WINDOW_CLASS, L"", WS_POPUP, x, y, kWidth,
                                 height, nullptr, nullptr, g_instance, nullptr);
    if (!g_switcher) return 0;
    g_list = CreateWindowExW(0, L"LISTBOX", L"",
                             WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY |
                                 LBS_NOINTEGRALHEIGHT | (targets.size() > kMaxRows ? WS_VSCROLL : 0),
                             kMargin, kMargin, kWidth - 2 * kMargin, rows * kRowHeight, g_switcher, nullptr,
                             g_instance, nullptr);
    // The old procedure is saved before anything is added, since ListProc forwards every unhandled
    // message to it.
    g_listProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(g_list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc)));
    // Without LBS_SORT each string is appended, so row i holds targets[i], whose handle is stored
    // as item data for Choose. Titles longer than 255 characters are cut.
    for (HWND t : targets) {
        WCHAR title[256] = {};
        GetWindowTextW(t, title, 256);
        LRESULT i = SendMessageW(g_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title));
        SendMessageW(g_list, LB_SETITEMDATA, i, reinterpret_cast<LPARAM>(t));
    }
    // EnumWindows goes from the top of the z-order: the next window is row 1.
    SendMessageW(g_list, LB_SETCURSEL, targets.size() > 1 && targets[0] == GetForegroundWindow() ? 1 : 0, 0);
    ShowWindow(g_switcher, SW_SHOW);
    SetForegroundWindow(g_switcher);
    // Focus goes to the list so its keys reach ListProc.
    SetFocus(g_list);
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        CloseSwitcher();
        if (g_class) UnregisterClassW(VOVE_WINDOW_CLASS, g_instance);
    }
    return TRUE;
}
