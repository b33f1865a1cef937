// The indicator's hidden window: shows the Caps Lock, Num Lock and Scroll
// Lock states as notification-area icons and follows them through the
// keyboard-hook library (Glimra.dll beside the program).
#pragma once

#include <classlib/classlib.h>
#include <classlib/trayport.h>

#include "indicator_messages.h"
#include "lock_model.h"

// The retry timer: adds a missing lock icon again every second.
#define GLIMRA_TIMER_ICON_RETRY 1
#define GLIMRA_ICON_RETRY_MS 1000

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
    CTrayPort m_SystemTray;                  // the shell's notification area
    CTrayPort* m_pTrayPort = &m_SystemTray;  // every tray call goes here (a test may point it elsewhere)
    lockicons::State m_Locks;                // the locks and their icons as this window knows them
    UINT m_nTaskbarCreated = 0;              // the registered "TaskbarCreated" message, 0 without one

    // Loads Glimra.dll from the program's folder and binds its entry points;
    // a library that is missing, does not load or lacks any of the three
    // leaves all of them unset.
    void LoadHookLibrary();

    // The notification-area icon (and icon resource) of a lock key; 0 for
    // any other key.
    static UINT IconIdForKey(UINT vk);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnIgnoredMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHookKey(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCloseRequest(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR nIDEvent);

    DECLARE_MESSAGE_MAP()

private:
    // One notification-area call for the icon id: NIM_ADD shows the lock's
    // icon, NIM_DELETE removes it. Its result.
    BOOL NotifyIcon(DWORD dwMessage, UINT nID);
    // Adds the icons that lockicons::IconsToAdd names for the event, then
    // runs or stops the retry timer.
    void AddIcons(lockicons::Event event);
    // One add of a lock's icon, its result handed to the model.
    void AddIcon(lockicons::Lock lock);
    void UpdateRetryTimer();
};
