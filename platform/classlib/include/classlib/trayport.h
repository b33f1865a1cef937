// The notification area as a window reaches it: Shell_NotifyIconW behind one
// virtual call. A window holds a CTrayPort and calls through a pointer to
// it, which a test points at its own port (one that fails an add, or counts
// the calls) before the window is created.
#pragma once

#include <windows.h>
#include <shellapi.h>

class CTrayPort {
public:
    virtual ~CTrayPort() = default;
    virtual BOOL Notify(DWORD dwMessage, NOTIFYICONDATAW* pData) { return Shell_NotifyIconW(dwMessage, pData); }
};

// The message a new notification area sends to every top-level window when
// it starts (the shell started, or started again after it ended): it holds
// none of the icons of before. 0 when it cannot be registered.
inline UINT TaskbarCreatedMessage() { return RegisterWindowMessageW(L"TaskbarCreated"); }

// Whether the notification area holds the icon (hWnd, uID): NIM_MODIFY with no
// flags succeeds only for an icon that is there, and changes nothing.
inline bool TrayIconPresent(CTrayPort& port, HWND hWnd, UINT uID) {
    NOTIFYICONDATAW nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = hWnd;
    nid.uID = uID;
    return port.Notify(NIM_MODIFY, &nid) != FALSE;
}
