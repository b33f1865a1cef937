#include "Glimra.h"

#include <shellapi.h>

#include <string>

#include "library_path.h"
#include "lock_icons.h"
#include "resource.h"

#ifndef _WIN64
static_assert(sizeof(NOTIFYICONDATAW) == 956, "the full notification-area structure");
#endif

namespace {

// An entry point of a loaded library as its own type; none when missing.
// The cast goes through void (*)(), the one function type that converts
// to every other without a warning.
template <class Fn>
Fn BindEntry(HMODULE hLib, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(hLib, name)));
}

}  // namespace

IMPLEMENT_DYNAMIC(CGlimra, CWnd)

BEGIN_MESSAGE_MAP(CGlimra, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_INDICATOR_NOOP, &CGlimra::OnIgnoredMessage)
    ON_MESSAGE(WM_HOOK_KEY, &CGlimra::OnHookKey)
    ON_MESSAGE(WM_INDICATOR_CLOSE, &CGlimra::OnCloseRequest)
END_MESSAGE_MAP()

UINT CGlimra::IconIdForKey(UINT vk) {
    switch (vk) {
    case VK_CAPITAL:
        return IDI_CAPSLOCK;
    case VK_NUMLOCK:
        return IDI_NUMLOCK;
    case VK_SCROLL:
        return IDI_SCROLLLOCK;
    default:
        return 0;
    }
}

int CGlimra::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;

    m_hIcon = AfxGetApp()->LoadIcon(IDI_NUMLOCK);
    SetIcon(m_hIcon, TRUE);

    const bool numOn = (GetKeyState(VK_NUMLOCK) & 1) != 0;
    const bool capsOn = (GetKeyState(VK_CAPITAL) & 1) != 0;
    const bool scrollOn = (GetKeyState(VK_SCROLL) & 1) != 0;
    if (capsOn) NotifyIcon(NIM_ADD, IDI_CAPSLOCK);
    if (numOn) NotifyIcon(NIM_ADD, IDI_NUMLOCK);
    if (scrollOn) NotifyIcon(NIM_ADD, IDI_SCROLLLOCK);

    LoadHookLibrary();
    if (m_pfnInstallHook) m_pfnInstallHook(m_hWnd);
    if (m_pfnSetHookStatus) m_pfnSetHookStatus(1);
    return 0;
}

void CGlimra::LoadHookLibrary() {
    WCHAR path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring lib = HookLibraryPathFor(path, n, MAX_PATH);
    if (lib.empty()) return;

    HMODULE hLib = LoadLibraryW(lib.c_str());
    if (!hLib) return;
    auto install = BindEntry<PFN_INSTALLHOOK>(hLib, KLAVIX_INSTALLHOOK);
    auto remove = BindEntry<PFN_REMOVEHOOK>(hLib, KLAVIX_REMOVEHOOK);
    auto setStatus = BindEntry<PFN_SETHOOKSTATUS>(hLib, KLAVIX_SETHOOKSTATUS);
    // All three or none: a hook installed through a library without
    // RemoveHook would stay installed after the library is freed, with its
    // procedure gone from this process.
    if (!install || !remove || !setStatus) {
        FreeLibrary(hLib);
        return;
    }
    m_hHookLib = hLib;
    m_pfnInstallHook = install;
    m_pfnRemoveHook = remove;
    m_pfnSetHookStatus = setStatus;
}

LRESULT CGlimra::OnHookKey(WPARAM wParam, LPARAM) {
    const UINT id = IconIdForKey(static_cast<UINT>(wParam));
    if (!id) return 1;
    // Key messages still queued when the destroy handling has removed the
    // icons and the hook must not bring an icon back.
    if (m_bDestroyHandled) return 1;
    // Press and release both land here; the state read at the release is
    // the final one, so the flags are not needed.
    const bool on = (GetKeyState(static_cast<int>(wParam)) & 1) != 0;
    NotifyIcon(on ? NIM_ADD : NIM_DELETE, id);
    return 1;
}

LRESULT CGlimra::OnIgnoredMessage(WPARAM, LPARAM) { return 0; }

LRESULT CGlimra::OnCloseRequest(WPARAM, LPARAM) {
    PostMessage(WM_CLOSE);
    return 1;
}

void CGlimra::OnDestroy() {
    CWnd::OnDestroy();
    OutputDebugStringW(L"Glimra DestoryWindow");
    m_bDestroyHandled = true;

    NotifyIcon(NIM_DELETE, IDI_CAPSLOCK);
    NotifyIcon(NIM_DELETE, IDI_NUMLOCK);
    NotifyIcon(NIM_DELETE, IDI_SCROLLLOCK);

    if (m_pfnSetHookStatus) m_pfnSetHookStatus(0);
    if (m_pfnRemoveHook) m_pfnRemoveHook();
    m_pfnInstallHook = nullptr;
    m_pfnRemoveHook = nullptr;
    m_pfnSetHookStatus = nullptr;
    if (m_hHookLib) {
        FreeLibrary(m_hHookLib);
        m_hHookLib = nullptr;
    }
}

void CGlimra::NotifyIcon(DWORD dwMessage, UINT nID) {
    NOTIFYICONDATAW nid;
    ZeroMemory(&nid, sizeof nid);
    nid.cbSize = sizeof nid;
    nid.hWnd = m_hWnd;
    nid.uID = nID;
    if (dwMessage == NIM_ADD) {
        nid.uFlags = NIF_ICON;
        nid.hIcon = LoadLockIcon(AfxGetResourceHandle(), nID);
    }
    Shell_NotifyIconW(dwMessage, &nid);
}
