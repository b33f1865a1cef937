// The configuration program's main window: a borderless skinned dialog that
// lives in the notification area. It holds the current model's pages, the
// tray icon and menu, the device menu, the driver link and its event
// thread, and the driver-event dispatchers and the function executor.
//
// Its decisions are the pure functions of dialogs/mainwnd_model.h and its
// painting is dialogs/mainwnd_paint.h; this class translates messages.
#pragma once

#include <windows.h>
#include <dbt.h>
#include <shellapi.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>
#include <classlib/trayport.h>
#include <controls/bitmapbtn.h>
#include <controls/bmppopfold.h>
#include <controls/gdibitmapbtn.h>
#include <controls/publicdata.h>
#include <devlink/driverlink.h>
#include <devlink/usbdriver.h>
#include <dialogs/mainwnd_model.h>

// The function engine's social-network component; the window owns one.
#include <engine/FaceBookFunction.h>
#define QX_DLG_HAS_FACEBOOK 1

struct tagBUTTONSETTING;
class CDlgMouse;
class CDlgKeyBoard;

// Timer of the wheel hold-off (one wheel function per 500 ms on one model).
#define QX_TIMER_WHEEL_HOLDOFF 324
#define QX_WHEEL_HOLDOFF_MS    500
// One-shot timer of the start: the page the model keeps behind the shown
// one is made once the window has nothing else to do, after whatever is
// still to be painted, so that it never delays the first showing.
#define QX_TIMER_LATER_PAGE    326

// The maker's web site, a setting of the build (cmake/QxCommon.cmake).
#ifndef QX_MAKER_WEB_URL
#error "QX_MAKER_WEB_URL comes from the build (cmake/QxCommon.cmake)"
#endif

class CTevra24G_ConfigDlg : public CDialog, public CPublicData {
    DECLARE_DYNAMIC(CTevra24G_ConfigDlg)
public:
    explicit CTevra24G_ConfigDlg(UINT nDeviceId, CWnd* pParent = nullptr);
    virtual ~CTevra24G_ConfigDlg();

    // --- the window's virtual operations
    BOOL DestroyWindow() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    // Ends the dialog; the modal dialogs still open above it are closed
    // first, so that no nested message loop outlives the window.
    void OnCancel() override;
    // CPublicData: the registry path and the device list of the current model.
    void InitData() override;

    // --- creation, skin and pages
    void CreateSkinControls();
    void CreateMousePage();
    void CreateKeyboardPage();
    void LoadDevicePicture();

    // --- settings commands and device switching
    void ApplySettings();
    void SaveDeviceSettings();
    void WriteDeviceSettings();
    void ReloadDeviceSettings();
    void RestoreDefaults();
    void SwitchDevice(UINT nIgnored, UINT nDeviceId);
    void LoadMouseSkinBitmaps(CRect& rc, CBitmap& normal, CBitmap& over, CBitmap& down);
    void LoadKeyboardSkinBitmaps(CRect& rc, CBitmap& normal, CBitmap& over, CBitmap& down);
    void ShowDeviceMenu();
    void ClosePopupMenu();

    // --- tray, arrival, timers and shutdown
    // Adds the tray icon at start; TRUE when it is in the notification area
    // (else the retry timer tries again).
    BOOL AddTrayIcon();
    // Carries out what mainwnd::TrayIconAddsOn and AfterTrayAdd decide for
    // the event.
    void OnTrayIconEvent(mainwnd::TrayEvent event);
    void ShowTrayMenu();
    afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTrayConfig();
    afx_msg void OnTrayExit();
    afx_msg void OnTrayAbout();
    afx_msg void OnTrayHelp();
    afx_msg void OnTrayWebSite();

    // --- the driver events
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

    // --- members
    HICON m_hIcon = nullptr;
    NOTIFYICONDATAW m_TrayIconData = {};
    CTrayPort m_SystemTray;                  // the shell's notification area
    CTrayPort* m_pTrayPort = &m_SystemTray;  // every tray call goes here (a test may point it elsewhere)
    bool m_bTrayIconShown = false;           // the last add or probe found the icon there
    UINT m_nTaskbarCreated = 0;              // the registered "TaskbarCreated" message, 0 without one
    WCHAR m_szRegPath[MAX_PATH] = {};
    CDlgMouse* m_pDlgMouse = nullptr;       // the pages come with their own sources; null while absent
    CDlgKeyBoard* m_pDlgKeyBoard = nullptr;
    CFaceBookFunction m_FaceBook;    // holder of the Zipdock library
    BYTE m_nDeviceType = 0;          // 1 mouse, 2 keyboard, 3 mouse and keyboard
    UINT m_nCurDeviceId = 0;         // id of the current model
    CBmpPopfold* m_pDeviceMenu = nullptr;
    tagDEVICE_ITEM m_DeviceList[mainwnd::kDeviceListSize] = {};
    CBitmap m_bmpNormal, m_bmpOver, m_bmpDown;
    Gdiplus::Bitmap* m_pLogoImage = nullptr;
    int m_bDevicePicInA = 1;
    Gdiplus::Bitmap* m_pDevicePicA = nullptr;
    Gdiplus::Bitmap* m_pDevicePicB = nullptr;
    CBitmapBtn m_btnMouseTab, m_btnKeyboardTab;
    CGDIBitmapBtn m_btnMinimize, m_btnHide, m_btnRestore, m_btnOK, m_btnCancel, m_btnApply, m_btnHelp, m_btnDevice;
    int m_bShowAllowed = 0;
    CUSBDriver m_UsbDriver;          // the driver link's hidden window and worker
    DWORD m_dwLastWinMinusTick = 0;  // last arrival of Win + Keypad -
    DWORD m_dwLastWinPlusTick = 0;   // last arrival of Win + Keypad +

    // The skinned button behind a window handle (Button::None for others).
    mainwnd::Button ButtonOf(HWND hWnd) const;
    // The button object of a place.
    CGDIBitmapBtn* SkinButton(mainwnd::Button button);
    // The banner picture now in use.
    Gdiplus::Bitmap* CurrentBanner() const { return m_bDevicePicInA ? m_pDevicePicA : m_pDevicePicB; }
    // Paints the window's client area in the given look onto a DC.
    void PaintClient(HDC hdc, HBITMAP background);

protected:
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    afx_msg BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
    afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
    // Timer 320 retries the driver link, timer 321 the tray icon; timer 324
    // ends the wheel hold-off; timer 326 makes the page left for later at
    // the start.
    afx_msg void OnTimer(UINT_PTR nIDEvent);

    DECLARE_MESSAGE_MAP()

private:
    // The menus a click, a command or the loss of the activation closes: the
    // device menu and Popfold's function menu of each page that exists.
    void CloseMenus();
    // Posts WM_CLOSE to this thread's dialogs that the exit must close.
    void CloseOpenDialogs(bool bAllModal);
    // The page operations (the pages' own sources provide them). ShowPages
    // makes a page it is to show when it is missing; CreateLaterPages makes
    // every page of the current model that is still missing.
    void ShowPages(bool bMouse, bool bKeyboard);
    void CreateLaterPages();
    void PagesShowButtonData();
    void PagesRestoreDefaults();
    void PagesReloadSkins(const mainwnd::PageLayout& layout);
    void PagesRefreshButtons();
    void DestroyPages();
    void PlaceTabs(const mainwnd::PageLayout& layout);
    void OpenHelpFile();
    void StartLinkOrRetry();
    // The first paint is marked for the start-up benchmark (app/startmarks.h).
    bool m_bPaintedOnce = false;
};

// The main window, set when it initialises.
extern CTevra24G_ConfigDlg* g_pMainDlg;
// The device-interface notification of the main window.
extern HDEVNOTIFY g_hDevNotify;

// Builds the driver filters for the main window's model (its device type,
// the running Windows kind) and sends them. FALSE without a window, when the
// link is closed or a request failed.
BOOL UpdateDriverFilters(CTevra24G_ConfigDlg* pDlg);
// Writes the current model's id as "CurDevice" of "QXType.ini".
void SaveCurrentDeviceId();
