// Horizontal scrolling.
#include <engine/actions.h>
#include <engine/desktop.h>
#include <engine/hscroll.h>

#include <mshtml.h>
#include <oleacc.h>

#include <cwchar>

using namespace engine_input;

// Shared with EnumScrollBarProc, which receives only the search object: FindScrollBarNearCursor
// fills the target rectangle and clears the result before enumerating, and the callback writes the
// bar it finds.
RECT g_rcScrollTarget = {0, 0, 0, 0};
HWND g_hFoundScrollBar = nullptr;

namespace {

bool ClassIs(const WCHAR* name, const WCHAR* const* list, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (wcscmp(name, list[i]) == 0) return true;
    return false;
}

bool HasClass(HWND hwnd, const WCHAR* cls) {
    WCHAR name[260];
    ClassNameOf(hwnd, name);
    return wcscmp(name, cls) == 0;
}

// Both the standard bar control and the NUIScrollbar class count as bar controls throughout.
bool IsScrollBarClass(const WCHAR* name) {
    return wcscmp(name, L"ScrollBar") == 0 || wcscmp(name, L"NUIScrollbar") == 0;
}

// Windows of these classes scroll when WM_HSCROLL reaches the bar's parent; those in
// kArrowKeyClasses scroll with posted arrow keys instead.
const WCHAR* const kBarMessageClasses[] = {
    L"_WwG", L"AVL_AVView", L"paneClassDC", L"VISIOG", L"PSViewC", L"EditControl",
    L"FrontPageEditorDocumentView", L"OGrid", L"OFormSub", L"OPrtPrevPage"};
const WCHAR* const kArrowKeyClasses[] = {L"MozillaWindowClass", L"Chrome_RenderWidgetHostHWND",
                                         L"OperaWindowClass"};

enum Method { kBarMessage, kBarClick, kArrowKeys, kPlain };

// The lists are checked in this order, and a class in none of them, an empty name included, gets
// kPlain.
Method MethodFor(const WCHAR* name) {
    if (ClassIs(name, kBarMessageClasses, sizeof kBarMessageClasses / sizeof *kBarMessageClasses))
        return kBarMessage;
    if (wcscmp(name, L"EXCEL7") == 0) return kBarClick;
    if (ClassIs(name, kArrowKeyClasses, sizeof kArrowKeyClasses / sizeof *kArrowKeyClasses))
        return kArrowKeys;
    return kPlain;
}

// True when the point lies on the bar: on the bar control itself, or inside
// the horizontal bar of a window that draws its own.
bool PointOnScrollBar(HWND bar, POINT pt) {
    // For a bar control, the window under the point must be the bar or one of its children, so a
    // covered bar fails; for any other window the point is tested against that window's own
    // horizontal bar, which must be visible and on screen.
    WCHAR name[260];
    ClassNameOf(bar, name);
    if (IsScrollBarClass(name)) {
        HWND hit = WindowFromPoint(pt);
        return hit == bar || (hit && IsChild(bar, hit));
    }
    SCROLLBARINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetScrollBarInfo(bar, OBJID_HSCROLL, &info)) return false;
    if (info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)) return false;
    return PtInRect(&info.rcScrollBar, pt) != FALSE;
}

void ClickScrollBarArrow(HWND bar, bool left, int steps, POINT restore) {
    RECT r;
    if (!GetWindowRect(bar, &r)) return;
    // Five pixels in from the chosen end and down from the top lands on an arrow button; e.g. a
    // bar at left 100, right 400, top 50 gives (105, 55) for left and (395, 55) for right.
    POINT pt = {left ? r.left + 5 : r.right - 5, r.top + 5};
    // Checked before the cursor moves, so nothing is clicked when the bar is hidden or covered.
    if (!PointOnScrollBar(bar, pt)) {
        Desktop().DebugOutput(L"Scroll bar arrow not under its click point\n");
        return;
    }
    SetCursorPos(pt.x, pt.y);
    // With the buttons swapped the primary button is the right one, so that is what is pressed.
    bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    DWORD down = swapped ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    DWORD up = swapped ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    for (int i = 0; i < steps; ++i) {
        Desktop().MouseEvent(MOUSEEVENTF_ABSOLUTE | down, static_cast<DWORD>(pt.x),
                             static_cast<DWORD>(pt.y), 0, 0);
        Desktop().MouseEvent(MOUSEEVENTF_ABSOLUTE | up, static_cast<DWORD>(pt.x),
                             static_cast<DWORD>(pt.y), 0, 0);
    }
    // The cursor goes back to where the caller found it.
    SetCursorPos(restore.x, restore.y);
}

// The keys are posted straight to the window's queue, so they reach it whether or not it has
// keyboard focus.
void PostArrowKeys(HWND hwnd, bool left) {
    if (left) {
        PostMessageW(hwnd, WM_KEYDOWN, VK_LEFT, 0x014B0001);
        PostMessageW(hwnd, WM_KEYUP, VK_LEFT, static_cast<LPARAM>(0xC14B0001u));
    } else {
        PostMessageW(hwnd, WM_KEYDOWN, VK_RIGHT, 0x014D0001);
        PostMessageW(hwnd, WM_KEYUP, VK_RIGHT, static_cast<LPARAM>(0xC14D0001u));
    }
}

// The accessibility library from the system folder (never by plain name: the
// program runs with administrator rights).
HMODULE LoadOleacc() {
    WCHAR path[MAX_PATH];
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    const WCHAR name[] = L"\\oleacc.dll";
    // n is the length without terminator; e.g. a 19-character system folder plus the 11 characters
    // of the name gives 30, below MAX_PATH, and wcscpy writes the terminator at index 30. A failed
    // query or a path that would not fit loads nothing.
    if (n == 0 || n + wcslen(name) >= MAX_PATH) return nullptr;
    wcscpy(path + n, name);
    return LoadLibraryW(path);
}

}  // namespace

bool HasProgmanAncestor(HWND hwnd) {
    // Walks every ancestor, not only the parent; a null window has none and gives false.
    for (HWND p = hwnd ? GetParent(hwnd) : nullptr; p; p = GetParent(p))
        if (HasClass(p, L"Progman")) return true;
    return false;
}

bool IsScrollTargetWindow(HWND hwnd) {
    // The desktop window and the desktop's icon list, a SysListView32 under Progman, are never
    // scroll targets.
    if (!hwnd || hwnd == GetDesktopWindow()) return false;
    if (HasClass(hwnd, L"SysListView32") && HasProgmanAncestor(hwnd)) return false;
    return true;
}

BEGIN_MESSAGE_MAP(CFindScrollBar, CWnd)
END_MESSAGE_MAP()

bool CFindScrollBar::IsScrollBarCandidate(HWND hwnd) const {
    // An Internet Explorer_Server window always qualifies; other non-bar windows qualify by a
    // horizontal bar in their style; a bar control must be wider than tall and its right edge must
    // lie right of the cursor. e.g. a 300 by 17 bar qualifies, a 17 by 300 one does not.
    WCHAR name[260];
    ClassNameOf(hwnd, name);
    if (wcscmp(name, L"Internet Explorer_Server") == 0) return true;
    if (!IsScrollBarClass(name)) return (::GetWindowLongW(hwnd, GWL_STYLE) & WS_HSCROLL) != 0;
    RECT r;
    if (!::GetWindowRect(hwnd, &r)) return false;
    return (r.right - r.left) > (r.bottom - r.top) && m_ptCursor.x < r.right;
}

// Only the first child is tested directly; the rest of that level goes through
// FindScrollBarAmongSiblings, which goes deeper only into the AfxWnd wrappers.
HWND CFindScrollBar::FindScrollBarInChildren(HWND hwnd) {
    if (!hwnd) return nullptr;
    HWND child = ::GetWindow(hwnd, GW_CHILD);
    if (!child) return nullptr;
    return IsScrollBarCandidate(child) ? child : FindScrollBarAmongSiblings(child);
}

HWND CFindScrollBar::FindScrollBarAmongSiblings(HWND hwnd) {
    WCHAR name[260];
    // A sibling that is a horizontal bar itself, or the wrapper of one.
    auto barOf = [&](HWND s) -> HWND {
        ClassNameOf(s, name);
        if (wcscmp(name, L"AVL_AVScrollBar") == 0) {
            HWND c = ::GetWindow(s, GW_CHILD);
            if (c && HasClass(c, L"ScrollBar") &&
                !(::GetWindowLongW(c, GWL_STYLE) & (SBS_VERT | SBS_SIZEBOX)))
                return c;
        }
        ClassNameOf(s, name);
        if (IsScrollBarClass(name) && IsScrollBarCandidate(s)) return s;
        return nullptr;
    };
    if (hwnd) {
        // Later siblings are searched first, then earlier ones.
        for (HWND s = ::GetWindow(hwnd, GW_HWNDNEXT); s; s = ::GetWindow(s, GW_HWNDNEXT))
            if (HWND bar = barOf(s)) return bar;
    }
    if (!hwnd) return nullptr;
    for (HWND s = ::GetWindow(hwnd, GW_HWNDPREV); s; s = ::GetWindow(s, GW_HWNDPREV)) {
        if (HWND bar = barOf(s)) return bar;
        ClassNameOf(s, name);
        // These wrapper classes hold their bar one level down, so their first child and its
        // siblings are searched in turn; the recursion ends with the window tree.
        if (wcscmp(name, L"AfxWnd70") == 0 || wcscmp(name, L"AfxWnd42") == 0) {
            HWND c = ::GetWindow(s, GW_CHILD);
            if (c) {
                if (IsScrollBarCandidate(c)) return c;
                if (HWND bar = FindScrollBarAmongSiblings(c)) return bar;
            }
        }
    }
    return nullptr;
}

// Finds the bar for the window under the cursor: the child under the cursor or the window itself,
// then special classes, its children and siblings, and last, for two classes, a bar elsewhere
// under the same parent. Returns null when the window is excluded or nothing is found.
HWND CFindScrollBar::FindScrollBarNearCursor(HWND hwnd) {
    if (!IsScrollTargetWindow(hwnd)) return nullptr;
    // ChildWindowFromPoint takes client coordinates, so the saved screen position is converted
    // first; a point outside the window gives no child, and the window itself is used.
    POINT pt = m_ptCursor;
    ::ScreenToClient(hwnd, &pt);
    HWND target = ::ChildWindowFromPoint(hwnd, pt);
    if (!target) target = hwnd;

    HWND result = IsScrollBarCandidate(target) ? target : nullptr;
    WCHAR name[260];
    ClassNameOf(target, name);
    // For this class the parent becomes the result, whatever IsScrollBarCandidate said.
    if (wcscmp(name, L"MozillaWindowClass") == 0) result = ::GetParent(target);
    // Only the first two children are searched, and only while nothing has been found.
    if (wcscmp(name, L"DirectUIHWND") == 0) {
        HWND c1 = ::FindWindowExW(target, nullptr, nullptr, nullptr);
        HWND c2 = c1 ? ::FindWindowExW(target, c1, nullptr, nullptr) : nullptr;
        if (!result) result = FindScrollBarInChildren(c1);
        if (!result) result = FindScrollBarInChildren(c2);
    }
    // When the target is itself a bar control its children and siblings are not searched: either
    // it is the result or nothing is.
    if (wcscmp(name, L"ScrollBar") != 0) {
        if (result) return result;
        result = FindScrollBarInChildren(target);
        if (result) return result;
        result = FindScrollBarAmongSiblings(target);
    }
    if (result) return result;

    if (wcscmp(name, L"paneClassDC") == 0 || wcscmp(name, L"VISIOG") == 0) {
        g_hFoundScrollBar = nullptr;
        // Without a parent there are no neighbours: enumerating the children
        // of none would walk every top-level window.
        HWND parent = ::GetParent(target);
        if (!parent || !::GetWindowRect(target, &g_rcScrollTarget)) return nullptr;
        ::EnumChildWindows(parent, EnumScrollBarProc, reinterpret_cast<LPARAM>(this));
        return g_hFoundScrollBar;
    }
    return nullptr;
}

// Accepts the first qualifying bar whose horizontal extent lies within the target's widened by 25
// pixels each side; e.g. a target from 100 to 600 accepts a bar from 75 to 625. Returning FALSE
// stops the enumeration there.
BOOL CALLBACK EnumScrollBarProc(HWND hwnd, LPARAM lParam) {
    const CFindScrollBar* search = reinterpret_cast<const CFindScrollBar*>(lParam);
    WCHAR name[260];
    ClassNameOf(hwnd, name);
    if (!IsScrollBarClass(name) || !search->IsScrollBarCandidate(hwnd)) return TRUE;
    RECT r;
    if (!GetWindowRect(hwnd, &r)) return TRUE;
    if (r.left >= g_rcScrollTarget.left - 25 && r.right <= g_rcScrollTarget.right + 25) {
        g_hFoundScrollBar = hwnd;
        return FALSE;
    }
    return TRUE;
}

void ScrollIEDocument(bool left) {
    POINT pt;
    // A failed cursor read gives a null window, whose empty class name skips the document work.
    HWND hwnd = GetCursorPos(&pt) ? WindowFromPoint(pt) : nullptr;
    ScrollIEDocument(left, hwnd);
}

void ScrollIEDocument(bool left, HWND hwnd) {
    WCHAR name[260];
    ClassNameOf(hwnd, name);
    // COM is set up for this call and undone only if this call succeeded, which includes the case
    // where the thread already had it.
    HRESULT hrInit = CoInitialize(nullptr);
    HMODULE oleacc = LoadOleacc();
    if (oleacc && wcscmp(name, L"Internet Explorer_Server") == 0) {
        typedef HRESULT(WINAPI * PFN_OBJECT_FROM_LRESULT)(LRESULT, REFIID, WPARAM, void**);
        // The document is reached by asking the window for it through the registered message and
        // converting the reply with ObjectFromLresult; the 1000 ms timeout with SMTO_ABORTIFHUNG
        // keeps a hung window from blocking.
        UINT msg = RegisterWindowMessageW(L"WM_HTML_GETOBJECT");
        DWORD_PTR lresult = 0;
        auto objectFromLresult = reinterpret_cast<PFN_OBJECT_FROM_LRESULT>(
            reinterpret_cast<void*>(GetProcAddress(oleacc, "ObjectFromLresult")));
        IHTMLDocument2* doc = nullptr;
        IDispatch* script = nullptr;
        IHTMLWindow2* window = nullptr;
        if (msg && objectFromLresult &&
            SendMessageTimeoutW(hwnd, msg, 0, 0, SMTO_ABORTIFHUNG, 1000, &lresult) != 0 &&
            SUCCEEDED(objectFromLresult(static_cast<LRESULT>(lresult), IID_IHTMLDocument2, 0,
                                        reinterpret_cast<void**>(&doc))) &&
            doc && SUCCEEDED(doc->get_Script(&script)) && script &&
            SUCCEEDED(script->QueryInterface(IID_IHTMLWindow2, reinterpret_cast<void**>(&window))) &&
            window) {
            // Scrolls the document 10 pixels; any result other than S_OK falls back to a
            // line-scroll message to the window.
            if (window->scrollBy(left ? -10 : 10, 0) != S_OK)
                SendMessageW(hwnd, WM_HSCROLL, left ? SB_LINELEFT : SB_LINERIGHT, 0);
        }
        // Each interface obtained is released, in reverse order, whether or not later steps
        // failed.
        if (window) window->Release();
        if (script) script->Release();
        if (doc) doc->Release();
    }
    if (oleacc) FreeLibrary(oleacc);
    if (SUCCEEDED(hrInit)) CoUninitialize();
}

// count's sign picks the direction and its size the number of steps: 3 scrolls left three times,
// -3 right three times, and 0 sends nothing. The class of the window under the cursor picks the
// method.
void ScrollHorizontal(int count) {
    IDesktop& d = Desktop();
    POINT pt = {0, 0};
    // If the cursor cannot be read the point stays at 0,0.
    GetCursorPos(&pt);
    HWND hwnd = WindowFromPoint(pt);
    WCHAR name[260];
    ClassNameOf(hwnd, name);
    d.DebugOutput(L"ClassName:");
    d.DebugOutput(name);

    // The same exclusions as IsScrollTargetWindow, applied before any method runs.
    if (hwnd && hwnd == GetDesktopWindow()) return;
    if (hwnd && wcscmp(name, L"SysListView32") == 0 && HasProgmanAncestor(hwnd)) return;

    bool left = count > 0;
    int steps = count > 0 ? count : -count;
    Method method = MethodFor(name);

    // Arrow-key windows need no bar, so the search is skipped.
    if (method == kArrowKeys) {
        for (int i = 0; i < steps; ++i) PostArrowKeys(hwnd, left);
        return;
    }

    CFindScrollBar search(pt);
    HWND bar = search.FindScrollBarNearCursor(hwnd);
    if (!bar) {
        d.DebugOutput(L"No scroll bar found\n");
        return;
    }
    switch (method) {
    case kBarMessage: {
        // WM_HSCROLL from a bar control goes to its parent with the bar's handle in lParam.
        HWND parent = GetParent(bar);
        if (!parent) break;  // a bar without a parent has no one to tell
        for (int i = 0; i < steps; ++i)
            PostMessageW(parent, WM_HSCROLL, left ? SB_LINELEFT : SB_LINERIGHT,
                         reinterpret_cast<LPARAM>(bar));
        break;
    }
    case kBarClick:
        if (steps > 0) ClickScrollBarArrow(bar, left, steps, pt);
        break;
    // For plain windows the found bar only confirms there is one; the scroll goes to the window
    // under the cursor, with lParam 0 naming its own standard bar, or through the document object
    // for an Internet Explorer_Server window.
    case kPlain:
        for (int i = 0; i < steps; ++i) {
            if (wcscmp(name, L"Internet Explorer_Server") == 0)
                ScrollIEDocument(left, hwnd);
            else
                PostMessageW(hwnd, WM_HSCROLL, left ? SB_LINELEFT : SB_LINERIGHT, 0);
        }
        break;
    // Handled before the search; listed so the switch covers every method.
    case kArrowKeys:
        break;
    }
}
