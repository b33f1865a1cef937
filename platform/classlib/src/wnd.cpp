// CWnd: the handle map, attachment at creation, the window procedure,
// message routing with reflection, and the common operations.
#include <windows.h>

#include <cwchar>
#include <unordered_map>

#include "classlib/classlib.h"
#include "internal.h"

using namespace classlib_internal;

namespace {

// Protects WndMap across threads; it is held only for a single look-up or update.
SRWLOCK g_wndLock = SRWLOCK_INIT;

std::unordered_map<HWND, CWnd*>& WndMap() {
    static auto* m = new std::unordered_map<HWND, CWnd*>;  // outlives every global CWnd
    return *m;
}

// The creation hook skips windows of these classes, so a pending object is never attached to one.
bool IsImeWindow(HWND hWnd) {
    WCHAR cls[32] = {};
    // Class names longer than 31 characters are truncated; the match is case-insensitive.
    GetClassNameW(hWnd, cls, 32);
    return _wcsicmp(cls, L"IME") == 0 || _wcsicmp(cls, L"MSCTFIME UI") == 0;
}

// The menu, under root, that holds the item with this id (a submenu item's
// id is its submenu handle).
HMENU FindItemOwner(HMENU root, UINT itemID, int depth = 0) {
    // Searches depth-first and returns the first match; items more than eight submenu levels below
    // root are not found.
    if (root == nullptr || depth > 8) return nullptr;
    int n = GetMenuItemCount(root);
    for (int i = 0; i < n; ++i) {
        HMENU sub = GetSubMenu(root, i);
        if (sub != nullptr) {
            // A submenu item is matched by comparing its submenu handle, cut to UINT, with the id.
            if (static_cast<UINT>(reinterpret_cast<UINT_PTR>(sub)) == itemID) return root;
            if (HMENU h = FindItemOwner(sub, itemID, depth + 1)) return h;
        } else if (GetMenuItemID(root, i) == itemID) {
            return root;
        }
    }
    return nullptr;
}

CMenu* MenuForMeasure(HWND hWnd, UINT itemID) {
    ThreadState& t = State();
    // Looks in three places, in order: the popup last announced by WM_INITMENUPOPUP, the menu
    // CMenu::TrackPopupMenu is tracking for this window, and the window's menu bar.
    HMENU starts[3] = {t.hLastPopup, t.hTrackingWnd == hWnd ? t.hTrackingMenu : nullptr, GetMenu(hWnd)};
    for (HMENU start : starts) {
        if (start == nullptr || !IsMenu(start)) continue;
        HMENU owner = FindItemOwner(start, itemID);
        if (owner == nullptr) continue;
        // The object attached to the submenu that holds the item is preferred; otherwise the
        // object attached to the whole menu being searched is used.
        if (CMenu* m = CMenu::FromHandlePermanent(owner)) return m;
        if (CMenu* m = CMenu::FromHandlePermanent(start)) return m;
    }
    return nullptr;
}

// Temporary CWnd wrappers only set and clear the handle; they never touch the window.
void SetTempWnd(CWnd* p, HWND h) { p->m_hWnd = h; }
void ClearTempWnd(CWnd* p) { p->m_hWnd = nullptr; }

}  // namespace

// Access to CWnd's private parts for the creation hook.
struct ClasslibWndAccess {
    static void AttachAtCreate(CWnd* pWnd, HWND hWnd) {
        // Attach fails if the object already has a window or the handle is already owned, and the
        // window is then left unsubclassed.
        if (!pWnd->Attach(hWnd)) return;
        // Recorded so OnMeasureItem can find a control that measures itself during its own
        // creation.
        State().pWndLastCreated = pWnd;
        // PreSubclassWindow runs before the window procedure is replaced.
        pWnd->PreSubclassWindow();
        WNDPROC old = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
        // When the class already uses AfxWndProc, no super procedure is kept, since DefWindowProc
        // calling it would loop back into AfxWndProc.
        if (old != &AfxWndProc) pWnd->m_pfnSuper = old;
    }
};

namespace {

LRESULT CALLBACK CbtHook(int nCode, WPARAM wParam, LPARAM lParam) {
    ThreadState& t = State();
    // HCBT_CREATEWND arrives before the window's first message, so the object is already in the
    // map for WM_NCCREATE and WM_CREATE.
    if (nCode == HCBT_CREATEWND && t.pWndInit != nullptr) {
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        if (!IsImeWindow(hWnd)) {
            CWnd* pWnd = t.pWndInit;
            // Cleared on the first window, so windows created while this one is being created are
            // not attached to the same object.
            t.pWndInit = nullptr;
            try {
                ClasslibWndAccess::AttachAtCreate(pWnd, hWnd);
            } catch (...) {
                // The exception is reported and not let through the system's callback.
                ReportCallbackException(L"window creation hook");
            }
        }
    }
    // The next hook always runs, including for windows not handled here.
    return CallNextHookEx(t.hHookCbt, nCode, wParam, lParam);
}

}  // namespace

void AfxHookWindowCreate(CWnd* pWnd) {
    ThreadState& t = State();
    // One CBT hook per thread serves nested creations; the depth count keeps it installed until
    // the outermost creation unhooks.
    if (t.nHookDepth++ == 0 && t.hHookCbt == nullptr)
        t.hHookCbt = SetWindowsHookExW(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
    // A nested call replaces the pending object rather than stacking it.
    t.pWndInit = pWnd;
}

BOOL AfxUnhookWindowCreate() {
    ThreadState& t = State();
    // TRUE means the hook consumed the pending object during creation.
    BOOL attached = t.pWndInit == nullptr;
    t.pWndInit = nullptr;
    if (t.nHookDepth > 0 && --t.nHookDepth == 0 && t.hHookCbt != nullptr) {
        UnhookWindowsHookEx(t.hHookCbt);
        t.hHookCbt = nullptr;
    }
    return attached;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    // A window with no permanent object, for example one whose object has already let go, gets
    // default processing.
    if (pWnd == nullptr) return DefWindowProcW(hWnd, message, wParam, lParam);
    ThreadState& t = State();
    MSG cur = {};
    cur.hwnd = hWnd;
    cur.message = message;
    cur.wParam = wParam;
    cur.lParam = lParam;
    // The current message is saved and restored around the call, so Default sees the right message
    // in nested messages and after them.
    const MSG* saved = t.pCurMsg;
    t.pCurMsg = &cur;
    // Counts running window procedures, so DoModal frees temporary objects only when none is on
    // the stack.
    ++t.nDispatchDepth;
    LRESULT result = 0;
    try {
        result = pWnd->WindowProc(message, wParam, lParam);
    } catch (...) {
        ReportCallbackException(L"window procedure");
        // -1 from WM_CREATE makes window creation fail; every other message reports 0.
        result = message == WM_CREATE ? -1 : 0;
    }
    --t.nDispatchDepth;
    t.pCurMsg = saved;
    // After the final message, the object is detached and given PostNcDestroy, unless a handler
    // already detached it or another object took over the handle.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == pWnd) pWnd->FinishNcDestroy();
    return result;
}

// --- CWnd -------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP);
// These marker objects hold their HWND_ values without Attach, so they never enter the map and
// their destructors leave them alone.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

// Owner-draw, compare, delete and control-colour messages go through handlers that first reflect
// them to the child control's own object.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_CTLCOLOR()
    ON_MESSAGE(WM_COMPAREITEM, &CWnd::OnCompareItemMsg)
    ON_MESSAGE(WM_DELETEITEM, &CWnd::OnDeleteItemMsg)
END_MESSAGE_MAP()

CWnd::CWnd() noexcept = default;

CWnd::CWnd(HWND hWndMarker) noexcept : m_hWnd(hWndMarker) {}

CWnd::~CWnd() {
    // Clears the application's main-window pointer, so it is not left pointing at a destroyed
    // object.
    if (g_pApp && g_pApp->m_pMainWnd == this) g_pApp->m_pMainWnd = nullptr;
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
        // The object goes before its window: destroy the window (its
        // messages now reach only this class's handlers), or let it go.
        HWND h = m_hWnd;
        // A window of another thread is only detached, as is one DestroyWindow cannot destroy.
        // After a successful destroy, the WM_NCDESTROY path has normally detached the object
        // already, and the check below catches anything left.
        if (GetWindowThreadProcessId(h, nullptr) != GetCurrentThreadId() || !::DestroyWindow(h)) Detach();
        if (m_hWnd != nullptr) Detach();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    if (hWnd == nullptr) return nullptr;
    AcquireSRWLockShared(&g_wndLock);
    auto& map = WndMap();
    auto it = map.find(hWnd);
    CWnd* p = it == map.end() ? nullptr : it->second;
    ReleaseSRWLockShared(&g_wndLock);
    return p;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    if (hWnd == nullptr) return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd)) return p;
    // A handle with no permanent object gets a temporary wrapper that lives until
    // AfxDeleteTempMaps.
    return TempFromHandle<CWnd, HWND>(hWnd, SetTempWnd, ClearTempWnd);
}

BOOL CWnd::Attach(HWND hWnd) {
    if (hWnd == nullptr || m_hWnd != nullptr) return FALSE;
    AcquireSRWLockExclusive(&g_wndLock);
    auto& map = WndMap();
    // A handle belongs to one object at most, so a second Attach for it fails.
    bool ok = map.find(hWnd) == map.end();
    if (ok) map[hWnd] = this;
    ReleaseSRWLockExclusive(&g_wndLock);
    if (ok) m_hWnd = hWnd;
    return ok;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h != nullptr) {
        AcquireSRWLockExclusive(&g_wndLock);
        auto& map = WndMap();
        auto it = map.find(h);
        // Erases only its own entry, so an object whose handle was taken over does not remove the
        // new owner's entry.
        if (it != map.end() && it->second == this) map.erase(it);
        ReleaseSRWLockExclusive(&g_wndLock);
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!Attach(hWnd)) return FALSE;
    PreSubclassWindow();
    WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // A null previous procedure is taken as failure, and the attach is undone.
    if (old == nullptr) {
        Detach();
        return FALSE;
    }
    // As at creation, AfxWndProc is never kept as its own super procedure.
    if (old != &AfxWndProc) m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND h = ::GetDlgItem(pParent->GetSafeHwnd(), static_cast<int>(nID));
    return h != nullptr && SubclassWindow(h);
}

HWND CWnd::UnsubclassWindow() {
    if (m_hWnd == nullptr) return nullptr;
    // Puts back the procedure replaced by SubclassWindow or by the hook, then lets go of the
    // window without destroying it.
    if (m_pfnSuper != nullptr) SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

void CWnd::FinishNcDestroy() {
    if (g_pApp && g_pApp->m_pMainWnd == this) {
        g_pApp->m_pMainWnd = nullptr;
        // Destroying the main window ends the thread's message loop with exit code 0.
        PostQuitMessage(0);
    }
    if (m_pfnSuper != nullptr) {
        // The old procedure is restored only while AfxWndProc is still installed, so a procedure
        // set by later subclassing is not overwritten.
        if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC)) == &AfxWndProc)
            SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        m_pfnSuper = nullptr;
    }
    if (State().pWndLastCreated == this) State().pWndLastCreated = nullptr;
    Detach();
    // PostNcDestroy runs last, after the object is detached, so an override may delete the object.
    PostNcDestroy();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW& cs) {
    // A missing class name gets a registered default class with double-click messages and the
    // arrow cursor; a failed registration fails the creation.
    if (cs.lpszClass == nullptr) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW));
    return cs.lpszClass != nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    if (m_hWnd != nullptr) return FALSE;
    CREATESTRUCTW cs = {};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    // PreCreateWindow can adjust any field or veto creation by returning FALSE.
    if (!PreCreateWindow(cs)) return FALSE;
    AfxHookWindowCreate(this);
    HWND h = CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                             cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    AfxUnhookWindowCreate();
    // As in CDialog, success needs the hook to have attached this very object.
    return h != nullptr && m_hWnd == h;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    // Example: the rectangle 10,20,110,70 becomes x 10, y 20, width 100 and height 50; the control
    // id travels in the menu parameter.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd->GetSafeHwnd(),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID) {
    // WS_CHILD is always added.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr) return FALSE;
    // Checked before destroying, because the WM_NCDESTROY path detaches a permanent object while
    // ::DestroyWindow runs.
    bool permanent = FromHandlePermanent(m_hWnd) == this;
    HWND h = m_hWnd;
    BOOL ok = ::DestroyWindow(h);
    if (!permanent) m_hWnd = nullptr;  // a temporary object just lets go
    return ok;
}

void CWnd::PostNcDestroy() {}
void CWnd::PreSubclassWindow() {}
void CWnd::DoDataExchange(CDataExchange*) {}
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Unhandled messages fall through to DefWindowProc, which calls a subclassed window's old
    // procedure.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper != nullptr) return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    const MSG* m = State().pCurMsg;
    // Outside any message handled through AfxWndProc there is nothing to forward, so 0 is
    // returned.
    if (m == nullptr) return 0;
    return DefWindowProc(m->message, m->wParam, m->lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
    case WM_COMMAND:
        // WM_COMMAND and WM_NOTIFY are routed only through OnCommand and OnNotify, never looked up
        // under their own message number.
        if (OnCommand(wParam, lParam)) {
            *pResult = 0;
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        LRESULT r = 0;
        if (OnNotify(wParam, lParam, &r)) {
            *pResult = r;
            return TRUE;
        }
        return FALSE;
    }
    case WM_INITMENUPOPUP:
        // Recorded for MenuForMeasure, then dispatched through the map as usual.
        State().hLastPopup = reinterpret_cast<HMENU>(wParam);
        break;
    default:
        break;
    }
    UINT key = message;
    // Example: WM_CTLCOLOREDIT is looked up first under its own number, then under WM_CTLCOLOR.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        // An ON_MESSAGE entry for the very message first, then the
        // ON_WM_CTLCOLOR entries that take every kind.
        if (DispatchMap(message, 0, 0, message, wParam, lParam, pResult)) return TRUE;
        key = WM_CTLCOLOR;
    }
    return DispatchMap(key, 0, 0, message, wParam, lParam, pResult);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    HWND hCtl = reinterpret_cast<HWND>(lParam);
    if (hCtl == nullptr) {
        if (nCode == 1) nCode = 0;  // accelerators count as menu commands
    } else {
        LRESULT r = 0;
        // The control's own object gets the notification first, through reflection; if it handles
        // it, the parent's map is not consulted.
        if (hCtl != m_hWnd && ReflectChildNotify(hCtl, WM_COMMAND, wParam, lParam, &r)) return TRUE;
    }
    // Controls with id 0 are told apart by handle, in an OnCommand override.
    if (nID == 0) return FALSE;
    LRESULT r = 0;
    return OnCmdMsg(nID, nCode, wParam, lParam, &r);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    if (pNMHDR == nullptr) return FALSE;
    if (pNMHDR->hwndFrom != nullptr && pNMHDR->hwndFrom != m_hWnd &&
        ReflectChildNotify(pNMHDR->hwndFrom, WM_NOTIFY, wParam, lParam, pResult))
        return TRUE;
    // Notify entries are keyed by notification code and the sender's id.
    return DispatchMap(WM_NOTIFY, pNMHDR->code, static_cast<UINT>(pNMHDR->idFrom), WM_NOTIFY, wParam, lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
    case WM_COMMAND:
        // Reflected messages are keyed by WM_REFLECT_BASE plus the message. Commands are also
        // keyed by notification code and notifies by the NMHDR code; all control-colour messages
        // share one key.
        return DispatchMap(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0, message, wParam, lParam, pResult);
    case WM_NOTIFY:
        return DispatchMap(WM_REFLECT_BASE + WM_NOTIFY, reinterpret_cast<NMHDR*>(lParam)->code, 0, message, wParam,
                           lParam, pResult);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return DispatchMap(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, message, wParam, lParam, pResult);
    default:
        return DispatchMap(WM_REFLECT_BASE + message, 0, 0, message, wParam, lParam, pResult);
    }
}

BOOL CWnd::ReflectChildNotify(HWND hChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    CWnd* pChild = FromHandlePermanent(hChild);
    // A control without a permanent object cannot receive reflected messages.
    if (pChild == nullptr) return FALSE;
    return pChild->OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    // Walks from the target window up through its parents, asking each permanent object in turn.
    // The walk stops after hWndStop, or at the top when hWndStop is not an ancestor.
    for (HWND h = pMsg->hwnd; h != nullptr; h = ::GetParent(h)) {
        CWnd* pWnd = FromHandlePermanent(h);
        if (pWnd != nullptr && pWnd->PreTranslateMessage(pMsg)) return TRUE;
        if (h == hWndStop) break;
    }
    return FALSE;
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    // Every DDX call in DoDataExchange runs even after one fails, and the result is FALSE if any
    // failed.
    DoDataExchange(&dx);
    return !dx.m_bFail;
}

void CWnd::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS) {
    if (lpDIS->CtlType == ODT_MENU) {
        // For menus, hwndItem carries the menu handle; only a permanent CMenu draws the item, and
        // anything else gets default handling.
        if (CMenu* pMenu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(lpDIS->hwndItem))) {
            pMenu->DrawItem(lpDIS);
            return;
        }
    } else {
        LRESULT r = 0;
        if (ReflectChildNotify(lpDIS->hwndItem, WM_DRAWITEM, static_cast<WPARAM>(nIDCtl),
                               reinterpret_cast<LPARAM>(lpDIS), &r))
            return;
    }
    Default();
}

void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS) {
    if (lpMIS->CtlType == ODT_MENU) {
        if (CMenu* pMenu = MenuForMeasure(m_hWnd, lpMIS->itemID)) {
            pMenu->MeasureItem(lpMIS);
            return;
        }
    } else {
        // MEASUREITEMSTRUCT has no control handle, so the control is found from its id under this
        // window.
        CWnd* pChild = FromHandlePermanent(::GetDlgItem(m_hWnd, static_cast<int>(lpMIS->CtlID)));
        if (pChild == nullptr) {
            // A control measures itself while it is being created.
            CWnd* last = State().pWndLastCreated;
            // The last window the hook attached stands in when the id look-up finds no object and
            // that window's parent and id match.
            if (last != nullptr && last->m_hWnd != nullptr && ::GetParent(last->m_hWnd) == m_hWnd &&
                static_cast<UINT>(::GetDlgCtrlID(last->m_hWnd)) == lpMIS->CtlID)
                pChild = last;
        }
        LRESULT r = 0;
        if (pChild != nullptr && pChild->OnChildNotify(WM_MEASUREITEM, static_cast<WPARAM>(nIDCtl),
                                                       reinterpret_cast<LPARAM>(lpMIS), &r))
            return;
    }
    Default();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
    const MSG* m = State().pCurMsg;
    // Reflection is skipped when the colour message concerns this window itself.
    if (pWnd != nullptr && pWnd->m_hWnd != m_hWnd && m != nullptr) {
        LRESULT r = 0;
        // The brush returned by the child's reflected handler is used as is.
        if (ReflectChildNotify(pWnd->m_hWnd, m->message, m->wParam, m->lParam, &r)) return reinterpret_cast<HBRUSH>(r);
    }
    return reinterpret_cast<HBRUSH>(Default());
}

LRESULT CWnd::OnCompareItemMsg(WPARAM wParam, LPARAM lParam) {
    auto* p = reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam);
    LRESULT r = 0;
    if (p != nullptr && ReflectChildNotify(p->hwndItem, WM_COMPAREITEM, wParam, lParam, &r)) return r;
    return Default();
}

LRESULT CWnd::OnDeleteItemMsg(WPARAM wParam, LPARAM lParam) {
    auto* p = reinterpret_cast<LPDELETEITEMSTRUCT>(lParam);
    LRESULT r = 0;
    // A delete handled by the child always reports TRUE.
    if (p != nullptr && ReflectChildNotify(p->hwndItem, WM_DELETEITEM, wParam, lParam, &r)) return TRUE;
    return Default();
}

// Default handlers
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// Each default handler forwards the current message as it was received, so arguments passed to a
// base call are ignored and the original parameters are used.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
BOOL CWnd::OnDeviceChange(UINT, DWORD_PTR) { return static_cast<BOOL>(Default()); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }

// Operations
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD style = GetStyle();
    DWORD next = (style & ~dwRemove) | dwAdd;
    // No change means no write and FALSE; for example, removing WS_BORDER from a style that lacks
    // it.
    if (style == next) return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(next));
    // Extra flags such as SWP_FRAMECHANGED make the window apply the new style; with 0, nothing is
    // repositioned or redrawn.
    if (nFlags != 0)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD style = GetExStyle();
    DWORD next = (style & ~dwRemove) | dwAdd;
    if (style == next) return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(next));
    if (nFlags != 0)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    RECT rc, area;
    GetWindowRect(&rc);
    // Centres on the alternate owner, else on the parent of a child or the owner of a popup. A
    // hidden or minimised target, or none at all, means the monitor's work area instead.
    HWND hCenter = pAlternateOwner ? pAlternateOwner->m_hWnd : ((GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER));
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
    if (hCenter != nullptr && ::IsWindowVisible(hCenter) && !::IsIconic(hCenter))
        ::GetWindowRect(hCenter, &area);
    else
        area = mi.rcWork;
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // Example: an area from 0 to 1920 and a window 400 wide give x = 960 - 200 = 760.
    int x = (area.left + area.right) / 2 - w / 2;
    int y = (area.top + area.bottom) / 2 - h / 2;
    // Top-level windows are kept inside the nearest monitor's work area. The right and bottom
    // edges are clamped first, so the left and top edges win when the window is larger than the
    // area.
    if (!(GetStyle() & WS_CHILD)) {
        if (x + w > mi.rcWork.right) x = mi.rcWork.right - w;
        if (x < mi.rcWork.left) x = mi.rcWork.left;
        if (y + h > mi.rcWork.bottom) y = mi.rcWork.bottom - h;
        if (y < mi.rcWork.top) y = mi.rcWork.top;
    } else {
        // A child is positioned in its parent's client coordinates.
        POINT p = {x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &p);
        x = p.x;
        y = p.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A RECT is two POINTs in a row, so converting both corners converts the whole rectangle.
void CWnd::ClientToScreen(LPRECT lpRect) const {
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}

void CWnd::GetWindowText(CString& rString) const {
    // The final length is set by the text actually copied, not by the length reported first.
    int n = ::GetWindowTextLengthW(m_hWnd);
    LPWSTR p = rString.GetBuffer(n + 1);
    int got = ::GetWindowTextW(m_hWnd, p, n + 1);
    rString.ReleaseBuffer(got > 0 ? got : 0);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    HWND h = ::GetDlgItem(m_hWnd, nID);
    if (h == nullptr) {
        rString.Empty();
        return 0;
    }
    // A temporary wrapper is made when the control has no object of its own.
    FromHandle(h)->GetWindowText(rString);
    return rString.GetLength();
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pFont->GetSafeHandle()), bRedraw);
}

CFont* CWnd::GetFont() const {
    HFONT h = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    // A window that reports no font, such as one using the system font, gives nullptr.
    return h ? CFont::FromHandle(h) : nullptr;
}

// The returned CDC is temporary and does not own the DC. ReleaseDC must still be called, and the
// wrapper goes away when the temporary maps are cleared.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* pDC) { return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0; }

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }

// An owner stored in m_hWndOwner takes precedence over the parent.
CWnd* CWnd::GetOwner() const { return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent(); }

CWnd* CWnd::GetTopLevelParent() const {
    // Climbs while the WS_CHILD style is set and returns the first window without it.
    HWND h = m_hWnd;
    while (h != nullptr && (::GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    return FromHandle(h);
}

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu->GetSafeHmenu()); }

int CWnd::MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType) {
    // A null text shows as empty, and a null caption falls back to the application name.
    AfxModalBox box = {AfxModalBox::kMessageBox, m_hWnd, lpszText ? lpszText : L"",
                       lpszCaption ? lpszCaption : AfxGetAppName(), nType, nullptr};
    return AfxShowModalBox(box);
}
