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

// The icon of each lock, in the model's order.
const UINT kLockIconIds[lockicons::kLockCount] = {IDI_CAPSLOCK, IDI_NUMLOCK, IDI_SCROLLLOCK};
const int kLockKeys[lockicons::kLockCount] = {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL};

}  // namespace

IMPLEMENT_DYNAMIC(CGlimra, CWnd)

BEGIN_MESSAGE_MAP(CGlimra, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_INDICATOR_NOOP, &CGlimra::OnIgnoredMessage)
    ON_MESSAGE(WM_HOOK_KEY, &CGlimra::OnHookKey)
    ON_MESSAGE(WM_INDICATOR_CLOSE, &CGlimra::OnCloseRequest)
    ON_WM_TIMER()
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

    for (int l = 0; l < lockicons::kLockCount; ++l) m_Locks.on[l] = (GetKeyState(kLockKeys[l]) & 1) != 0;
    m_nTaskbarCreated = TaskbarCreatedMessage();
    AddIcons(lockicons::Event::Create);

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
    lockicons::Lock lock = lockicons::kCaps;
    for (int l = 0; l < lockicons::kLockCount; ++l)
        if (kLockIconIds[l] == id) lock = static_cast<lockicons::Lock>(l);
    if (lockicons::TakeKey(m_Locks, lock, on))
        AddIcon(lock);
    else
        NotifyIcon(NIM_DELETE, id);
    UpdateRetryTimer();
    return 1;
}

LRESULT CGlimra::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_nTaskbarCreated != 0 && message == m_nTaskbarCreated) {
        if (!m_bDestroyHandled) AddIcons(lockicons::Event::TaskbarCreated);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CGlimra::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == GLIMRA_TIMER_ICON_RETRY && !m_bDestroyHandled) AddIcons(lockicons::Event::RetryTick);
    CWnd::OnTimer(nIDEvent);
}

void CGlimra::AddIcons(lockicons::Event event) {
    const unsigned bits = lockicons::IconsToAdd(event, m_Locks);
    for (int l = 0; l < lockicons::kLockCount; ++l)
        if (bits & (1u << l)) AddIcon(static_cast<lockicons::Lock>(l));
    UpdateRetryTimer();
}

void CGlimra::AddIcon(lockicons::Lock lock) {
    const UINT id = kLockIconIds[lock];
    const bool added = NotifyIcon(NIM_ADD, id) != FALSE;
    const bool present = !added && TrayIconPresent(*m_pTrayPort, m_hWnd, id);
    lockicons::AfterAdd(m_Locks, lock, added, present);
}

void CGlimra::UpdateRetryTimer() {
    if (lockicons::NeedsRetry(m_Locks))
        SetTimer(GLIMRA_TIMER_ICON_RETRY, GLIMRA_ICON_RETRY_MS, nullptr);
    else
        KillTimer(GLIMRA_TIMER_ICON_RETRY);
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
    KillTimer(GLIMRA_TIMER_ICON_RETRY);

    NotifyIcon(NIM_DELETE, IDI_CAPSLOCK);
    NotifyIcon(NIM_DELETE, IDI_NUMLOCK);
    NotifyIcon(NIM_DELETE, IDI_SCROLLLOCK);
    m_Locks = lockicons::State();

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

BOOL CGlimra::NotifyIcon(DWORD dwMessage, UINT nID) {
    NOTIFYICONDATAW nid;
    ZeroMemory(&nid, sizeof nid);
    nid.cbSize = sizeof nid;
    nid.hWnd = m_hWnd;
    nid.uID = nID;
    if (dwMessage == NIM_ADD) {
        nid.uFlags = NIF_ICON;
        nid.hIcon = LoadLockIcon(AfxGetResourceHandle(), nID);
    }
    return m_pTrayPort->Notify(dwMessage, &nid);
}
