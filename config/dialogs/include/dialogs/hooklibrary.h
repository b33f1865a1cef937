// The keyboard-hook library as the key-combination dialog and the macro
// editor use it: "Klavix.dll" loaded from the program's own folder each time
// a dialog opens, its three entry points bound by name, the hook installed
// with the dialog as target, and everything given back exactly once.
#pragma once

#include <windows.h>

#include <klavix.h>

#include <app/messages.h>

#include <classlib/cstring.h>

// The library's key message reaches the same windows as the program's own.
static_assert(qxmsg::IsFree(WM_HOOK_KEY), "the hook library's key message is none of the program's messages");

// "<drive><folder>Klavix.dll" for the program path modulePath of length
// nLength as GetModuleFileNameW reported it into a buffer of nCapacity
// characters. Empty when the path is empty or was cut to fit the buffer:
// a cut path names another folder, and nothing is loaded from there.
CString ComposeHookLibraryPath(const WCHAR* modulePath, DWORD nLength, DWORD nCapacity);

class CHookLibrary {
public:
    CHookLibrary() = default;
    ~CHookLibrary() { Release(); }
    CHookLibrary(const CHookLibrary&) = delete;
    CHookLibrary& operator=(const CHookLibrary&) = delete;

    // Loads the library beside the program and binds its entries; a missing
    // file or entry leaves the pointers null, without a message. False when
    // the library did not load.
    bool Load();
    // InstallHook(target) when bound (once per load); its result.
    bool Install(HWND hWndTarget);
    // SetHookStatus(on) when bound; the current switch as this object set it.
    void SetStatus(bool bOn);
    bool IsPosting() const { return m_bPosting; }
    // Posting can be switched: SetHookStatus is bound.
    bool CanPost() const { return m_pfnSetHookStatus != nullptr; }
    // Posting off, the hook removed (when this object installed it) and the
    // library freed; a second call does nothing.
    void Release();

    HMODULE m_hHookLib = nullptr;
    PFN_INSTALLHOOK m_pfnInstallHook = nullptr;
    PFN_REMOVEHOOK m_pfnRemoveHook = nullptr;
    PFN_SETHOOKSTATUS m_pfnSetHookStatus = nullptr;

private:
    bool m_bInstalled = false;
    bool m_bPosting = false;
};
