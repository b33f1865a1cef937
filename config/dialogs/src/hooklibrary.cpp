// Loading and releasing the keyboard-hook library for the dialogs.
#include "dialogs/hooklibrary.h"

namespace {

template <class T>
T Bind(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

CString ComposeHookLibraryPath(const WCHAR* modulePath, DWORD nLength, DWORD nCapacity) {
    if (modulePath == nullptr || nLength == 0 || nLength >= nCapacity) return CString();
    // Drive and folder: everything up to the last separator (or the drive's
    // colon), then the library's name and extension.
    int end = 0;
    for (DWORD i = 0; i < nLength && modulePath[i] != 0; ++i)
        if (modulePath[i] == L'\\' || modulePath[i] == L'/' || modulePath[i] == L':') end = static_cast<int>(i) + 1;
    CString path(modulePath, end);
    path += L"Klavix";
    path += L".";
    path += L"dll";
    if (path.GetLength() >= MAX_PATH) return CString();
    return path;
}

bool CHookLibrary::Load() {
    if (m_hHookLib != nullptr) return true;
    WCHAR module[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH);
    CString path = ComposeHookLibraryPath(module, n, MAX_PATH);
    if (path.IsEmpty()) return false;
    m_hHookLib = LoadLibraryW(path);
    if (m_hHookLib == nullptr) return false;
    m_pfnInstallHook = Bind<PFN_INSTALLHOOK>(m_hHookLib, KLAVIX_INSTALLHOOK);
    m_pfnRemoveHook = Bind<PFN_REMOVEHOOK>(m_hHookLib, KLAVIX_REMOVEHOOK);
    m_pfnSetHookStatus = Bind<PFN_SETHOOKSTATUS>(m_hHookLib, KLAVIX_SETHOOKSTATUS);
    return true;
}

bool CHookLibrary::Install(HWND hWndTarget) {
    if (m_pfnInstallHook == nullptr || m_bInstalled) return false;
    // One RemoveHook follows every InstallHook, whatever it answered: the
    // library keeps its handle either way.
    m_bInstalled = true;
    return m_pfnInstallHook(hWndTarget) != FALSE;
}

void CHookLibrary::SetStatus(bool bOn) {
    if (m_pfnSetHookStatus == nullptr) return;
    m_pfnSetHookStatus(bOn ? 1 : 0);
    m_bPosting = bOn;
}

void CHookLibrary::Release() {
    if (m_pfnSetHookStatus != nullptr) m_pfnSetHookStatus(0);
    m_bPosting = false;
    if (m_bInstalled && m_pfnRemoveHook != nullptr) m_pfnRemoveHook();
    m_bInstalled = false;
    m_pfnInstallHook = nullptr;
    m_pfnRemoveHook = nullptr;
    m_pfnSetHookStatus = nullptr;
    if (m_hHookLib != nullptr) FreeLibrary(m_hHookLib);
    m_hHookLib = nullptr;
}
