// CMenu and its permanent handle map.
#include <windows.h>

#include <unordered_map>

#include "classlib/classlib.h"
#include "internal.h"

using namespace classlib_internal;

IMPLEMENT_DYNAMIC(CMenu, CObject)

namespace {

// Guards the menu map shared by all threads; it is held only for a single look-up or update.
SRWLOCK g_menuLock = SRWLOCK_INIT;

std::unordered_map<HMENU, CMenu*>& MenuMap() {
    // Allocated once and never freed, so the map still exists when static CMenu objects are
    // destroyed.
    static auto* m = new std::unordered_map<HMENU, CMenu*>;
    return *m;
}

}  // namespace

// A permanent CMenu owns its menu: destruction detaches it and destroys the menu.
CMenu::~CMenu() { DestroyMenu(); }

CMenu* CMenu::FromHandlePermanent(HMENU hMenu) {
    if (hMenu == nullptr) return nullptr;
    AcquireSRWLockShared(&g_menuLock);
    auto& map = MenuMap();
    auto it = map.find(hMenu);
    CMenu* p = it == map.end() ? nullptr : it->second;
    ReleaseSRWLockShared(&g_menuLock);
    return p;
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (hMenu == nullptr) return nullptr;
    if (CMenu* p = FromHandlePermanent(hMenu)) return p;
    // A temporary wrapper only nulls its handle when freed, so the menu itself is not destroyed.
    return TempFromHandle<CMenu, HMENU>(
        hMenu, [](CMenu* p, HMENU h) { p->m_hMenu = h; }, [](CMenu* p) { p->m_hMenu = nullptr; });
}

BOOL CMenu::Attach(HMENU hMenu) {
    if (hMenu == nullptr) return FALSE;
    // Attaching the same handle again does nothing; any other menu held is destroyed first.
    if (m_hMenu == hMenu) return TRUE;
    if (m_hMenu != nullptr) DestroyMenu();
    AcquireSRWLockExclusive(&g_menuLock);
    // Overwrites an entry held by another object. That object's later Detach leaves the new entry
    // alone, because Detach erases only its own.
    MenuMap()[hMenu] = this;
    ReleaseSRWLockExclusive(&g_menuLock);
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    if (h != nullptr) {
        AcquireSRWLockExclusive(&g_menuLock);
        auto& map = MenuMap();
        auto it = map.find(h);
        if (it != map.end() && it->second == this) map.erase(it);
        ReleaseSRWLockExclusive(&g_menuLock);
    }
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::DestroyMenu() {
    if (m_hMenu == nullptr) return FALSE;
    return ::DestroyMenu(Detach());
}

BOOL CMenu::LoadMenu(UINT nIDResource) {
    return Attach(::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource)));
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    // A null buffer asks for the length. The second call gets n + 1 slots for the terminator; for
    // example, a five-character item gets 6.
    int n = ::GetMenuStringW(m_hMenu, nIDItem, nullptr, 0, nFlags);
    if (n <= 0) {
        rString.Empty();
        return 0;
    }
    LPWSTR p = rString.GetBuffer(n + 1);
    int got = ::GetMenuStringW(m_hMenu, nIDItem, p, n + 1, nFlags);
    rString.ReleaseBuffer(got > 0 ? got : 0);
    return rString.GetLength();
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    ThreadState& t = State();
    HMENU savedMenu = t.hTrackingMenu;
    HWND savedWnd = t.hTrackingWnd;
    // The tracked menu and window are published for MenuForMeasure while tracking runs. The
    // previous values are put back afterwards, so a nested call restores the outer state.
    t.hTrackingMenu = m_hMenu;
    t.hTrackingWnd = pWnd->GetSafeHwnd();
    BOOL r = ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, t.hTrackingWnd, lpRect);
    t.hTrackingMenu = savedMenu;
    t.hTrackingWnd = savedWnd;
    return r;
}

// Empty defaults for owner-drawn items, reached through CWnd::OnDrawItem and CWnd::OnMeasureItem.
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
