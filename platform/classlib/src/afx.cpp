// Globals of the class library: run-time classes of the roots, the
// application pointer, resource handles, window classes, temporary maps,
// modal boxes and message maps of CCmdTarget.
#include <windows.h>

#include <cwchar>
#include <mutex>
#include <set>
#include <string>

#include "classlib/classlib.h"
#include "internal.h"

namespace classlib_internal {

// The one application pointer: CWinApp's constructor sets it and its destructor clears it.
// AfxGetApp, AfxGetMainWnd, AfxGetInstanceHandle and AfxGetAppName all read it, and none of them
// guard it.
CWinApp* g_pApp = nullptr;

// Each thread builds its own state on first use. Run reads nDispatchDepth from it to decide
// whether temporary maps may be freed.
ThreadState& State() {
    thread_local ThreadState s;
    return s;
}

// Per-thread map of temporary objects, keyed by a pair of pointers. Each entry carries its object
// and the function that frees it, and AfxDeleteTempMaps runs those functions.
std::map<std::pair<const void*, const void*>, TempEntry>& TempMap() {
    thread_local std::map<std::pair<const void*, const void*>, TempEntry> m;
    return m;
}

void ReportCallbackException(const wchar_t* where) {
    wchar_t text[160];
    _snwprintf(text, 159, L"classlib: an exception reached the %ls and was stopped there\n", where);
    // _snwprintf writes no terminator when the text fills all 159 slots, so the last slot is set
    // by hand.
    text[159] = L'\0';
    OutputDebugStringW(text);
}

}  // namespace classlib_internal

using namespace classlib_internal;

// --- run-time classes ------------------------------------------------------

const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), nullptr, nullptr};
const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

// --- message maps ----------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // This map holds only the closing entry (null pfn), so DispatchMap's inner loop ends at once
    // for it.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    // There is no base map, so the walk in DispatchMap stops at CCmdTarget.
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::DispatchMap(UINT nKey, UINT nCode, UINT nID, UINT message, WPARAM wParam, LPARAM lParam,
                             LRESULT* pResult) {
    // The walk starts at the object's own map and follows pfnGetBaseMap up the chain. The first
    // entry whose message and code match, and whose range nID..nLastID holds nID, handles the
    // call, and the handler's return is the result. For example, an entry with nID 100 and nLastID
    // 110 takes command 105. Entries earlier in a map, and maps nearer the object, win.
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn != nullptr; ++e) {
            if (e->nMessage == nKey && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID)
                return e->pfn(this, message, wParam, lParam, pResult);
        }
    }
    // FALSE when no map in the chain has a matching entry.
    return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // Commands use WM_COMMAND as the key and the notification code as nCode. This keeps two
    // notifications for the same control id apart.
    return DispatchMap(WM_COMMAND, static_cast<UINT>(nCode), nID, WM_COMMAND, wParam, lParam, pResult);
}

// --- application and resources ---------------------------------------------

namespace {
// Set by AfxSetResourceHandle. While it is null, the instance handle serves for resources.
HINSTANCE g_hResource = nullptr;
}

// The module this copy of the library is linked into: the program, or a DLL
// that links the library itself (whose windows, classes and resources are
// then its own).
extern "C" IMAGE_DOS_HEADER __ImageBase;

CWinApp* AfxGetApp() { return g_pApp; }

CWnd* AfxGetMainWnd() { return g_pApp ? g_pApp->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() {
    // This prefers the handle that RunProgram stored. Before that, or with no application object,
    // it falls back to the base address of the module this code is linked into.
    if (g_pApp && g_pApp->m_hInstance) return g_pApp->m_hInstance;
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

HINSTANCE AfxGetResourceHandle() { return g_hResource ? g_hResource : AfxGetInstanceHandle(); }

void AfxSetResourceHandle(HINSTANCE hInstResource) {
    g_hResource = hInstResource;
    // CString keeps its own copy of the handle, so LoadString reads from the same module. Passing
    // null sends both back to their defaults.
    CString::SetResourceHandle(hInstResource);
}

LPCWSTR AfxGetAppName() {
    // A name the application set wins. Otherwise the executable's file name is used, without its
    // folder and last extension, computed once. For example, C:\Tools\my.tool.exe gives my.tool.
    if (g_pApp && g_pApp->m_pszAppName) return g_pApp->m_pszAppName;
    static std::once_flag once;
    static WCHAR name[MAX_PATH];
    // call_once makes the first caller fill the static buffer while other threads wait; after that
    // it is only read.
    std::call_once(once, [] {
        WCHAR path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        const WCHAR* base = wcsrchr(path, L'\\');
        base = base ? base + 1 : path;
        lstrcpynW(name, base, MAX_PATH);
        WCHAR* dot = wcsrchr(name, L'.');
        if (dot) *dot = L'\0';
    });
    return name;
}

LPCWSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    static std::mutex lock;
    // The set is heap-allocated and never freed, so the c_str pointers handed out stay valid to
    // the end, even after static destructors run. Set nodes do not move when others are inserted.
    static std::set<std::wstring>* names = new std::set<std::wstring>;  // lives for the program
    HINSTANCE hInst = AfxGetInstanceHandle();
    WCHAR name[96];
    // The name encodes the instance, style and the three handles in hex. Equal requests therefore
    // share one class.
    _snwprintf(name, 95, L"Classlib:%p:%x:%p:%p:%p", static_cast<void*>(hInst), nClassStyle,
               static_cast<void*>(hCursor), static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
    name[95] = L'\0';
    std::lock_guard<std::mutex> guard(lock);
    auto it = names->find(name);
    if (it != names->end()) return it->c_str();
    WNDCLASSW wc = {};
    // A class of this name already registered for this instance is reused, not registered again.
    if (!GetClassInfoW(hInst, name, &wc)) {
        wc.style = nClassStyle;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = hInst;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        wc.lpszClassName = name;
        // On failure the name is not cached, so a later call tries again.
        if (!RegisterClassW(&wc)) return nullptr;
    }
    return names->insert(name).first->c_str();
}

void AfxDeleteTempMaps() {
    auto& map = TempMap();
    // The map is moved out before freeing, so a free function that touches temporary objects sees
    // a separate map, not the one being walked. The clear makes sure the moved-from map is empty.
    auto entries = std::move(map);
    map.clear();
    for (auto& e : entries) e.second.pfnFree(e.second.pObject);
}

// This picks the owner for a modal popup: the parent, else the main window. It then climbs past
// child windows and, without a parent, takes that window's last active popup. With phWndTop, it
// disables the root window when that window is enabled and is not the owner, and hands it back so
// the caller can enable it again.
HWND AfxGetSafeOwner(CWnd* pParent, HWND* phWndTop) {
    HWND hParent = pParent->GetSafeHwnd();
    HWND hWnd = hParent;
    if (hWnd == nullptr) hWnd = AfxGetMainWnd()->GetSafeHwnd();
    // A popup cannot be owned by a child window.
    while (hWnd != nullptr && (GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD)) hWnd = GetParent(hWnd);
    HWND hWndTop = hWnd;
    // hWndTop ends at the last non-null window on the GetParent chain.
    for (HWND h = hWnd; h != nullptr; h = GetParent(h)) hWndTop = h;
    // Only the default owner is replaced; an explicit parent stays the owner.
    if (hParent == nullptr && hWnd != nullptr) hWnd = GetLastActivePopup(hWnd);
    if (phWndTop != nullptr) {
        if (hWndTop != nullptr && IsWindowEnabled(hWndTop) && hWndTop != hWnd) {
            *phWndTop = hWndTop;
            EnableWindow(hWndTop, FALSE);
        } else {
            *phWndTop = nullptr;
        }
    }
    return hWnd;
}

// --- modal boxes ------------------------------------------------------------

namespace {

int SystemModalBox(AfxModalBox& box) {
    switch (box.kind) {
    case AfxModalBox::kMessageBox:
        return MessageBoxW(box.hWndOwner, box.lpszText, box.lpszCaption, box.nType);
    case AfxModalBox::kOpenFile:
        // The common dialogs return a BOOL, which is mapped to IDOK or IDCANCEL.
        return GetOpenFileNameW(box.pOfn) ? IDOK : IDCANCEL;
    case AfxModalBox::kSaveFile:
        return GetSaveFileNameW(box.pOfn) ? IDOK : IDCANCEL;
    }
    return IDCANCEL;
}

// Shared by the whole process and not locked.
AfxModalBoxHandler g_pfnModalBox = nullptr;

}  // namespace

AfxModalBoxHandler AfxSetModalBoxHandler(AfxModalBoxHandler pfn) {
    AfxModalBoxHandler old = g_pfnModalBox;
    g_pfnModalBox = pfn;
    // The previous handler comes back so a caller can restore it later.
    return old;
}

// Every modal box of the library goes through this call, so an installed handler can take the
// place of the system boxes.
int AfxShowModalBox(AfxModalBox& box) { return g_pfnModalBox ? g_pfnModalBox(box) : SystemModalBox(box); }

int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT /*nIDHelp*/) {
    // A default icon is added only when the caller chose none. OK and OK/Cancel get an exclamation
    // mark, Yes/No and Yes/No/Cancel a question mark, and other button sets stay plain. For
    // example, MB_YESNO becomes MB_YESNO|MB_ICONQUESTION.
    if ((nType & MB_ICONMASK) == 0) {
        switch (nType & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL:
            nType |= MB_ICONEXCLAMATION;
            break;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            nType |= MB_ICONQUESTION;
            break;
        default:
            break;
        }
    }
    HWND hWndTop = nullptr;
    HWND hOwner = AfxGetSafeOwner(nullptr, &hWndTop);
    // Null text is shown as an empty string, and the caption is the application name. The help id
    // is not used.
    AfxModalBox box = {AfxModalBox::kMessageBox, hOwner, lpszText ? lpszText : L"", AfxGetAppName(), nType, nullptr};
    int result = AfxShowModalBox(box);
    // This re-enables the window that AfxGetSafeOwner disabled, whatever the box returned.
    if (hWndTop != nullptr) EnableWindow(hWndTop, TRUE);
    return result;
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString text;
    text.LoadString(nIDPrompt);
    // A missing resource leaves the text empty. A help id of -1 is replaced by the prompt id.
    return AfxMessageBox(text, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}
