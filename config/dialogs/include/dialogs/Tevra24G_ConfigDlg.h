// The configuration program's main window. This declaration carries what the
// driver link, the event dispatch and the function engine need; the window
// itself (skin, pages, tray, settings commands) grows around it.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <devlink/driverlink.h>
#include <devlink/usbdriver.h>

// The function engine's social-network component; the window owns one.
#include <engine/FaceBookFunction.h>
#define QX_DLG_HAS_FACEBOOK 1

struct tagBUTTONSETTING;

// Timer of the wheel hold-off (one wheel function per 500 ms on one model).
#define QX_TIMER_WHEEL_HOLDOFF 324
#define QX_WHEEL_HOLDOFF_MS    500

class CTevra24G_ConfigDlg : public CDialog {
public:
    explicit CTevra24G_ConfigDlg(UINT nDeviceId, CWnd* pParent = nullptr);
    virtual ~CTevra24G_ConfigDlg();

    // WM_DRIVER_EVENT: wParam is one driver event word. Keyboard side first
    // for a keyboard or combined model, then the mouse side for a mouse or
    // combined model. Returns 0.
    LRESULT OnDriverEvent(WPARAM wParam, LPARAM lParam);
    // The two dispatchers: each decides (through the pure rules of
    // devlink/dispatch.h) which button the word stands for and runs it.
    void DispatchMouseEvent(DWORD dwEvent);
    void DispatchKeyboardEvent(DWORD dwEvent);

    // Carries out the function assigned to one button (the function engine
    // implements it). Returns when the action is done.
    void ExecuteButtonFunction(const tagBUTTONSETTING& setting);

    CFaceBookFunction m_FaceBook;    // holder of the Zipdock library
    BYTE m_nDeviceType = 0;          // 1 mouse, 2 keyboard, 3 mouse and keyboard
    UINT m_nCurDeviceId = 0;         // id of the current model
    CUSBDriver m_UsbDriver;          // the driver link's hidden window and worker
    DWORD m_dwLastWinMinusTick = 0;  // last arrival of Win + Keypad -
    DWORD m_dwLastWinPlusTick = 0;   // last arrival of Win + Keypad +

protected:
    // Timer 324 ends the wheel hold-off.
    afx_msg void OnTimer(UINT_PTR nIDEvent);

    DECLARE_MESSAGE_MAP()
};

// Builds the driver filters for the main window's model (its device type,
// the running Windows kind) and sends them. FALSE without a window, when the
// link is closed or a request failed.
BOOL UpdateDriverFilters(CTevra24G_ConfigDlg* pDlg);
