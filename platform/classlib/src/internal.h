// Shared internals of the class library: per-thread state and the
// temporary-object maps behind the FromHandle functions.
#pragma once

#include <windows.h>

#include <map>
#include <utility>

class CWnd;
class CWinApp;

namespace classlib_internal {

struct ThreadState {
    const MSG* pCurMsg = nullptr;      // the message being handled (for Default)
    CWnd* pWndInit = nullptr;          // the window being created (creation hook)
    CWnd* pWndLastCreated = nullptr;   // the last window the hook attached
    HHOOK hHookCbt = nullptr;
    int nHookDepth = 0;
    int nDispatchDepth = 0;            // window procedures running on this thread
    HMENU hTrackingMenu = nullptr;     // CMenu::TrackPopupMenu running
    HWND hTrackingWnd = nullptr;
    HMENU hLastPopup = nullptr;        // the last WM_INITMENUPOPUP
};
ThreadState& State();

extern CWinApp* g_pApp;

// Temporary wrapper objects keyed by type and handle; they never own the
// handle and are freed by AfxDeleteTempMaps.
struct TempEntry {
    void* pObject;
    void (*pfnFree)(void*);
};
std::map<std::pair<const void*, const void*>, TempEntry>& TempMap();

template <class T>
struct TempTag {
    static const char tag;
};
template <class T>
const char TempTag<T>::tag = 0;

// Finds or makes the temporary T for h; set(T*, h) stores the handle,
// clear(T*) takes it out again before the object is deleted.
template <class T, class H>
T* TempFromHandle(H h, void (*set)(T*, H), void (*clear)(T*)) {
    auto key = std::make_pair(static_cast<const void*>(&TempTag<T>::tag), static_cast<const void*>(h));
    auto& map = TempMap();
    auto it = map.find(key);
    if (it != map.end()) return static_cast<T*>(it->second.pObject);
    T* p = new T;
    set(p, h);
    static void (*s_clear)(T*) = clear;
    map.emplace(key, TempEntry{p, [](void* o) {
                                   T* t = static_cast<T*>(o);
                                   s_clear(t);
                                   delete t;
                               }});
    return p;
}

// Reports an exception that reached a window or dialog procedure.
void ReportCallbackException(const wchar_t* where);

}  // namespace classlib_internal
