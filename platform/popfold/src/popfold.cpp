// Popfold.dll: the entry points, the menu's windows and the hooks that give
// the menu the keys and the clicks elsewhere while the caller's message loop
// runs. The menu's behaviour is MenuState's; its looks are PaintLevel's.
#define POPFOLD_BUILD
#include <popfold/popfold.h>

#include <classlib/cstring.h>
#include <classlib/wnd.h>

#include "model.h"
#include "paint.h"

namespace popfold {
namespace {

// Set in DllMain, and used to register the window class and to create the menu's windows.
HINSTANCE g_instance = nullptr;
// Nonzero once the class is registered; reset when the library is unloaded.
ATOM g_class = 0;
class Session;
// The open menu (one at a time), null when none is open.
Session* g_session = nullptr;

// Timer ID on the top-level window, used for the hover delay.
const UINT_PTR kHoverTimer = 1;

// Uses the work area of the monitor nearest the point, or the primary screen's size if the monitor
// cannot be queried.
RECT WorkAreaAt(POINT pt) {
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    HMONITOR mon = MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST);
    if (mon && GetMonitorInfoW(mon, &mi)) return mi.rcWork;
    RECT r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return r;
}

UINT HoverDelay() {
    UINT delay = 0;
    // Uses the system's menu show delay, or 400 ms if that cannot be read, capped at 1000 ms.
    if (!SystemParametersInfoW(SPI_GETMENUSHOWDELAY, 0, &delay, 0)) delay = 400;
    return delay > 1000 ? 1000 : delay;
}

void CloseMenu();

class Session {
public:
    // state keeps model's address. Open later assigns to model in place, and the class cannot be
    // copied, so that address holds for the session's life.
    Session() : state(model) {}
    ~Session() {
        if (font) DeleteObject(font);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    MenuModel model;
    MenuState state;
    Skin skin;
    HFONT font = nullptr;
    HWND owner = nullptr;  // gets the choice
    // Activation changes on this window close the menu.
    HWND root = nullptr;   // owns the menu's windows
    // wnd[1] is created only when some top-level row opens a submenu.
    HWND wnd[2] = {};
    LevelLayout layout[2];
    HHOOK msgHook = nullptr, wndHook = nullptr;
    // The submenu currently placed on screen; compared with the state's open row to decide when
    // wnd[1] must move.
    int shownSub = -1;
    // The hover target the running timer was started for, -1 when no timer runs.
    int timerTarget = -1;
    // Set once the owner is destroyed; Apply then posts nothing.
    bool ownerGone = false;
    // Frames of this session's code on the stack, and whether the menu
    // was closed meanwhile (then the last frame deletes the session).
    int depth = 0;
    bool dead = false;

    int LevelOf(HWND h) const { return h == wnd[0] ? 0 : h == wnd[1] ? 1 : -1; }
    bool IsOurs(HWND h) const { return h != nullptr && (h == wnd[0] || h == wnd[1]); }

    // Hooks go first so no later message reaches this session. The submenu window is destroyed
    // before the top one. CloseMenu sets dead before calling this, so the WM_DESTROY these calls
    // send goes to DefWindowProcW.
    void Teardown() {
        if (msgHook) UnhookWindowsHookEx(msgHook);
        if (wndHook) UnhookWindowsHookEx(wndHook);
        msgHook = wndHook = nullptr;
        for (int i = 1; i >= 0; --i) {
            HWND h = wnd[i];
            if (h && IsWindow(h)) {
                KillTimer(h, kHoverTimer);
                DestroyWindow(h);
            }
            wnd[i] = nullptr;
        }
    }

    // A snapshot of every row's look on one level, compared before and after an event to decide
    // whether to repaint.
    std::vector<Look> Looks(int level) const {
        std::vector<Look> looks(model.RowCount(level, state.OpenRow()));
        for (size_t i = 0; i < looks.size(); ++i) looks[i] = state.LookOf(level, static_cast<int>(i));
        return looks;
    }

    // wnd[1] is only hidden or moved, never recreated. shownSub follows the state even when no
    // wnd[1] exists.
    void SyncSubmenu() {
        int open = state.OpenRow();
        if (open == shownSub) return;
        shownSub = open;
        if (!wnd[1]) return;
        if (open < 0) {
            ShowWindow(wnd[1], SW_HIDE);
            return;
        }
        HDC screen = GetDC(nullptr);
        layout[1].rows = static_cast<int>(model.subs[open].size());
        layout[1].width = MeasureLevelWidth(screen, font, model.subs[open], layout[1].border);
        ReleaseDC(nullptr, screen);
        RECT parent = {};
        GetWindowRect(wnd[0], &parent);
        RECT row = layout[0].RowRect(open);
        // The window has no frame, so its top-left is the client origin; this turns the heading
        // row into screen coordinates.
        OffsetRect(&row, parent.left, parent.top);
        POINT mid = {(row.left + row.right) / 2, (row.top + row.bottom) / 2};
        SIZE size = {layout[1].width, layout[1].Height()};
        // Uses the work area of the monitor that holds the heading row's middle, which may differ
        // from the cursor's.
        RECT r = PlaceSubmenu(parent, row, layout[1].border, size, WorkAreaAt(mid));
        SetWindowPos(wnd[1], HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOACTIVATE | SWP_SHOWWINDOW);
        InvalidateRect(wnd[1], nullptr, FALSE);
    }

    // The timer restarts only when the target changes, so small moves within one row do not keep
    // postponing it.
    void SyncTimer() {
        int target = state.HoverTarget();
        if (target == timerTarget || !wnd[0]) return;
        KillTimer(wnd[0], kHoverTimer);
        timerTarget = target;
        if (target >= 0) SetTimer(wnd[0], kHoverTimer, HoverDelay(), nullptr);
    }

    // Brings the windows in line with the state after an event and carries
    // out the event's action.
    void Apply(const Action& a, const std::vector<Look> before[2], int openBefore) {
        if (a.kind == Action::Close) {
            CloseMenu();
            return;
        }
        if (a.kind == Action::Choose) {
            HWND target = owner;
            bool post = !ownerGone && IsWindow(target);
            CloseMenu();
            if (post) PostMessageW(target, POPFOLD_WM_MENUITEM_CHOSEN, a.wParam, a.lParam);
            return;
        }
        SyncSubmenu();
        SyncTimer();
        // Repaints only a level whose looks or open row changed.
        if (state.OpenRow() != openBefore || Looks(0) != before[0]) InvalidateRect(wnd[0], nullptr, FALSE);
        if (wnd[1] && (state.OpenRow() != openBefore || Looks(1) != before[1]))
            InvalidateRect(wnd[1], nullptr, FALSE);
    }

    // Takes the before-snapshot, runs the event on the state and applies its action; the action is
    // also returned so key handling can read consumed.
    template <class Event>
    Action Run(Event event) {
        std::vector<Look> before[2] = {Looks(0), Looks(1)};
        int openBefore = state.OpenRow();
        Action a = event();
        Apply(a, before, openBefore);
        return a;
    }

    Hit HitAt(int level, LPARAM l) const {
        // The short casts keep coordinates left of or above the window negative.
        POINT pt = {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
        return Hit{level, layout[level].RowAt(pt)};
    }

    // Draws into a memory bitmap and copies it in one BitBlt; with WM_ERASEBKGND returning 1, the
    // window does not flicker.
    void Paint(HWND h, int level) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        const LevelLayout& lay = layout[level];
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bmp = CreateCompatibleBitmap(dc, lay.width, lay.Height());
        HGDIOBJ old = SelectObject(mem, bmp);
        std::vector<RowPaint> rows;
        int open = state.OpenRow();
        int n = model.RowCount(level, open);
        for (int i = 0; i < n; ++i) {
            RowPaint r;
            r.text = &model.RowAt(level, open, i)->text;
            r.sub = level == 0 && model.HasSub(i);
            r.look = state.LookOf(level, i);
            rows.push_back(r);
        }
        PaintLevel(mem, lay, rows, skin, font);
        BitBlt(dc, 0, 0, lay.width, lay.Height(), mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        EndPaint(h, &ps);
    }

    LRESULT Handle(HWND h, UINT m, WPARAM w, LPARAM l) {
        int level = LevelOf(h);
        // Once the session is closed, its windows get default handling only.
        if (level < 0 || dead) return DefWindowProcW(h, m, w, l);
        switch (m) {
            case WM_MOUSEACTIVATE:
                // A click does not take the activation, so the owner's window stays active and its
                // WM_ACTIVATE does not close the menu.
                return MA_NOACTIVATE;
            case WM_ERASEBKGND:
                return 1;
            case WM_PAINT:
                Paint(h, level);
                return 0;
            case WM_MOUSEMOVE: {
                TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, h, 0};
                // Tracking is requested on each move so that WM_MOUSELEAVE arrives.
                TrackMouseEvent(&tme);
                Hit hit = HitAt(level, l);
                bool down = (w & MK_LBUTTON) != 0;
                Run([&] { return state.MouseMove(hit, down); });
                return 0;
            }
            case WM_MOUSELEAVE:
                Run([&] { return state.MouseLeave(level); });
                return 0;
            case WM_LBUTTONDOWN:
            // The second click of a double click counts as a press, so a quick second click is not
            // lost.
            case WM_LBUTTONDBLCLK: {
                Hit hit = HitAt(level, l);
                Run([&] { return state.ButtonDown(hit); });
                return 0;
            }
            case WM_LBUTTONUP: {
                Hit hit = HitAt(level, l);
                Run([&] { return state.ButtonUp(hit); });
                return 0;
            }
            case WM_TIMER:
                if (w == kHoverTimer) {
                    // The timer is one-shot: it is killed first and timerTarget cleared, so
                    // SyncTimer can start a new one.
                    KillTimer(h, kHoverTimer);
                    timerTarget = -1;
                    Run([&] { return state.HoverElapsed(); });
                }
                return 0;
            // This is reached only while the session is not dead, that is, when a window of the
            // menu is destroyed from outside, for example with its owner window.
            case WM_DESTROY:
                // Destroyed along with the window that owns it.
                ownerGone = ownerGone || !IsWindow(owner);
                // The slot is cleared first so Teardown does not destroy the window again.
                wnd[level] = nullptr;
                CloseMenu();
                return 0;
            default:
                return DefWindowProcW(h, m, w, l);
        }
    }

    // A message the caller's loop takes from the queue of this thread.
    void OnQueuedMessage(MSG* msg, bool removed) {
        switch (msg->message) {
            case WM_KEYDOWN: {
                if (!removed) {
                    if (IsMenuKey(msg->wParam)) msg->message = WM_NULL;
                    return;
                }
                UINT vk = static_cast<UINT>(msg->wParam);
                Action a = Run([&] { return state.Key(vk); });
                // Blanking the message to WM_NULL keeps a used key from the caller's window;
                // unused keys pass on unchanged.
                if (a.consumed) msg->message = WM_NULL;
                return;
            }
            case WM_SYSKEYDOWN:
                // An Alt key combination closes the menu and still goes on to the caller.
                if (removed) CloseMenu();
                return;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN:
            case WM_XBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_RBUTTONDBLCLK:
            case WM_MBUTTONDBLCLK:
            case WM_NCLBUTTONDOWN:
            case WM_NCRBUTTONDOWN:
            case WM_NCMBUTTONDOWN:
            case WM_NCXBUTTONDOWN:
                // A click on another window of this thread; it goes on to
                // that window.
                if (removed && !IsOurs(msg->hwnd)) CloseMenu();
                return;
            default:
                return;
        }
    }

    static bool IsMenuKey(WPARAM vk) {
        return vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT || vk == VK_RETURN ||
               vk == VK_ESCAPE || vk == VK_HOME || vk == VK_END;
    }

    // A message sent to a window of this thread.
    void OnSentMessage(const CWPSTRUCT* cwp) {
        switch (cwp->message) {
            case WM_ACTIVATEAPP:
                // wParam FALSE means this application is losing the activation.
                if (!cwp->wParam) CloseMenu();
                return;
            case WM_ACTIVATE:
                if (LOWORD(cwp->wParam) == WA_INACTIVE && cwp->hwnd == root) CloseMenu();
                return;
            case WM_CANCELMODE:
                if (cwp->hwnd == root || cwp->hwnd == owner) CloseMenu();
                return;
            case WM_DESTROY:
                // This also catches the destruction of any ancestor of the owner, whose WM_DESTROY
                // comes before its children's.
                if (cwp->hwnd == owner || IsChild(cwp->hwnd, owner)) {
                    ownerGone = true;
                    CloseMenu();
                }
                return;
            default:
                return;
        }
    }
};

// Keeps a session alive while its code runs; the last frame out deletes a
// session that was closed meanwhile.
class Busy {
public:
    explicit Busy(Session* s) : s_(s) { ++s_->depth; }
    ~Busy() {
        if (--s_->depth == 0 && s_->dead) delete s_;
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    Session* s_;
};

// g_session is cleared first, so a nested or repeated call does nothing and the hooks stop acting.
// Called from DestroyPopfold with no other frame, this function's own Busy deletes the session on
// return.
void CloseMenu() {
    Session* s = g_session;
    if (!s) return;
    g_session = nullptr;
    Busy busy(s);
    s->dead = true;
    s->Teardown();
}

// The session arrives as the create parameter and is kept in GWLP_USERDATA. Messages sent before
// WM_NCCREATE find it null and get default handling. Clearing it at WM_NCDESTROY keeps a later
// message from reaching a deleted session.
LRESULT CALLBACK MenuProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(l);
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* s = reinterpret_cast<Session*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (m == WM_NCDESTROY) SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    if (!s || m == WM_NCCREATE || m == WM_NCDESTROY) return DefWindowProcW(h, m, w, l);
    Busy busy(s);
    return s->Handle(h, m, w, l);
}

LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
    Session* s = g_session;
    // Both hooks check dead and always pass the message down the chain.
    if (code == HC_ACTION && s && !s->dead) {
        Busy busy(s);
        s->OnQueuedMessage(reinterpret_cast<MSG*>(lParam), wParam == PM_REMOVE);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK SentMessageHook(int code, WPARAM wParam, LPARAM lParam) {
    Session* s = g_session;
    if (code == HC_ACTION && s && !s->dead) {
        Busy busy(s);
        s->OnSentMessage(reinterpret_cast<const CWPSTRUCT*>(lParam));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Registers the class once per load. CS_DROPSHADOW gives the drop shadow; no background brush is
// set because Paint covers the whole client area.
bool RegisterMenuClass() {
    if (g_class) return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DROPSHADOW;
    wc.lpfnWndProc = &MenuProc;
    wc.hInstance = g_instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = POPFOLD_WINDOW_CLASS;
    g_class = RegisterClassExW(&wc);
    return g_class != 0;
}

// A null pointer or text gives an empty path, which LoadPictureFile rejects.
std::wstring PathOf(const CString* s) {
    if (s == nullptr) return std::wstring();
    LPCWSTR text = *s;
    return text ? std::wstring(text) : std::wstring();
}

// The windows are owned by the root window, so they stay above it and are destroyed with it; the
// session travels as the create parameter to MenuProc.
HWND CreateLevelWindow(Session* s, const RECT& r) {
    return CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, POPFOLD_WINDOW_CLASS, L"",
                           WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top, s->root, nullptr,
                           g_instance, s);
}

int Open(CWnd* ownerWnd, int rowHeight, const CString* const paths[8], const tagFUNCMENUITEM* items) {
    CloseMenu();
    HWND owner = ownerWnd ? ownerWnd->GetSafeHwnd() : nullptr;
    // The hooks are thread hooks and window ownership is set here, so an owner on another thread
    // is refused.
    if (!owner || !IsWindow(owner) || GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId())
        return 0;
    Session* s = new Session;
    s->model = ReadItemTable(items);
    // A table with no top-level rows shows nothing and returns 0.
    if (s->model.top.empty() || !RegisterMenuClass()) {
        delete s;
        return 0;
    }
    std::wstring files[8];
    for (int i = 0; i < 8; ++i) files[i] = PathOf(paths[i]);
    LoadSkin(files, &s->skin);
    s->font = CreateMenuFont();
    s->owner = owner;
    s->root = GetAncestor(owner, GA_ROOT);
    // Both levels use the same row height.
    for (LevelLayout& lay : s->layout) lay.rowHeight = RowHeightFrom(rowHeight);

    HDC screen = GetDC(nullptr);
    bool anySub = false;
    for (size_t i = 0; i < s->model.top.size(); ++i) anySub = anySub || s->model.HasSub(static_cast<int>(i));
    s->layout[0].rows = static_cast<int>(s->model.top.size());
    s->layout[0].width = MeasureLevelWidth(screen, s->font, s->model.top, s->layout[0].border);
    ReleaseDC(nullptr, screen);

    POINT cursor = {};
    GetCursorPos(&cursor);
    SIZE size = {s->layout[0].width, s->layout[0].Height()};
    RECT r = PlaceMenu(cursor, size, WorkAreaAt(cursor));

    // The session is made current before its windows exist, and Busy keeps it alive if messages
    // sent during creation close it.
    g_session = s;
    Busy busy(s);
    s->wnd[0] = CreateLevelWindow(s, r);
    // The submenu window starts as a hidden 1×1 window; SyncSubmenu sizes and shows it.
    if (anySub) s->wnd[1] = CreateLevelWindow(s, RECT{r.left, r.top, r.left + 1, r.top + 1});
    if (!s->wnd[0]) {
        // This marks the session dead; the Busy above deletes it when Open returns.
        CloseMenu();
        return 0;
    }
    s->msgHook = SetWindowsHookExW(WH_GETMESSAGE, &GetMessageHook, nullptr, GetCurrentThreadId());
    s->wndHook = SetWindowsHookExW(WH_CALLWNDPROC, &SentMessageHook, nullptr, GetCurrentThreadId());
    // The top-level window is shown only after the hooks are in place, and without taking the
    // activation.
    SetWindowPos(s->wnd[0], HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Showing the window can close the menu at once; then 0 is returned, while Busy still keeps s
    // valid for the comparison.
    return g_session == s ? 1 : 0;
}

}  // namespace
}  // namespace popfold

POPFOLD_API int __cdecl CreatePopfold(CWnd* owner, int rowHeight, CString& normal, CString& hover,
                                      CString& pressed, CString& open, CString& subNormal,
                                      CString& subHover, CString& subPressed, CString& subOpen,
                                      const tagFUNCMENUITEM* items) {
    // This order matches LoadSkin's pictures[i/4][i%4]: plain rows first, then rows with a
    // submenu, each as Normal, Hover, Pressed, Open.
    const CString* const paths[8] = {&normal, &hover, &pressed, &open, &subNormal, &subHover, &subPressed, &subOpen};
    return popfold::Open(owner, rowHeight, paths, items);
}

POPFOLD_API int __cdecl DestroyPopfold(void) {
    // Safe when no menu is open: CloseMenu returns at once.
    popfold::CloseMenu();
    return 1;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        popfold::g_instance = instance;
        // Thread attach and detach calls are not needed.
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // FreeLibrary: nothing of ours may outlive the code.
        popfold::CloseMenu();
        // A null reserved means FreeLibrary rather than process exit; the menu is closed and the
        // class unregistered so no window is left pointing at code about to be unloaded.
        if (popfold::g_class) UnregisterClassW(POPFOLD_WINDOW_CLASS, instance);
        popfold::g_class = 0;
    }
    return TRUE;
}
