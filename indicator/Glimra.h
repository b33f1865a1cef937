// The indicator's hidden window: shows the Caps Lock, Num Lock and Scroll
// Lock states as notification-area icons and follows them through the
// keyboard-hook library (Glimra.dll beside the program).
#pragma once

#include <classlib/classlib.h>

#include "indicator_messages.h"

class CGlimra : public CWnd {
    DECLARE_DYNAMIC(CGlimra)
public:
    CGlimra() = default;

    HICON m_hIcon = nullptr;
    HMODULE m_hHookLib = nullptr;
    bool m_bDestroyHandled = false;  // icons and hook removed: key messages change nothing
    PFN_INSTALLHOOK m_pfnInstallHook = nullptr;
    PFN_REMOVEHOOK m_pfnRemoveHook = nullptr;
    PFN_SETHOOKSTATUS m_pfnSetHookStatus = nullptr;

    // Loads Glimra.dll from the program's folder and binds its entry points;
    // a library that is missing, does not load or lacks any of the three
    // leaves all of them unset.
    void LoadHookLibrary();

    // The notification-area icon (and icon resource) of a lock key; 0 for
    // any other key.
    static UINT IconIdForKey(UINT vk);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnIgnoredMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHookKey(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCloseRequest(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // One notification-area call for the icon id: NIM_ADD shows the lock's
    // icon, NIM_DELETE removes it. Failures change nothing and are ignored.
    void NotifyIcon(DWORD dwMessage, UINT nID);
};
