// The main window: construction, initialisation, the skin, painting,
// dragging, the hidden start and the message map.
#include <dialogs/Tevra24G_ConfigDlg.h>

#include <app/Tevra24G_Config.h>
#include <app/startmarks.h>
#include <controls/picture.h>
#include <devlink/dispatch.h>
#include <dialogs/mainwnd_paint.h>
#include <dialogs/skinpictures.h>
#include <engine/actions.h>
#include <resource.h>
#include <settings/devicelist.h>
#include <settings/language.h>
#include <settings/libslots.h>
#include <settings/oskind.h>
#include <settings/stores.h>

#include <initguid.h>
#include <usbiodef.h>

#include <cwchar>

// Set once OnInitDialog has built the controls; the destructor clears it only while it still
// points at that window.
CTevra24G_ConfigDlg* g_pMainDlg = nullptr;
// Registration of this window for WM_DEVICECHANGE notices about USB device interfaces, made in
// OnInitDialog.
HDEVNOTIFY g_hDevNotify = nullptr;

IMPLEMENT_DYNAMIC(CTevra24G_ConfigDlg, CDialog)

CTevra24G_ConfigDlg::CTevra24G_ConfigDlg(UINT nDeviceId, CWnd*)
    : CDialog(IDD_TEVRA24G_CONFIG_DIALOG, nullptr), m_nCurDeviceId(nDeviceId) {
    // The same icon is set as both the big and the small icon and is drawn in OnPaint while the
    // window is minimized.
    m_hIcon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
    // The driver link starts closed; a link that runs already (its thread
    // started) keeps its handles, which its stop sequence still needs.
    if (g_hEventThread == nullptr) {
        g_hDriver = nullptr;
        g_hEventSemaphore = nullptr;
        g_bStopEventThread = 0;
    }
}

CTevra24G_ConfigDlg::~CTevra24G_ConfigDlg() {
    // The pointer is cleared only when it is still this window, so a later main window's
    // registration stays in place.
    if (g_pMainDlg == this) g_pMainDlg = nullptr;
}

BEGIN_MESSAGE_MAP(CTevra24G_ConfigDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_SKIN_NO_ERASE()
    ON_WM_LBUTTONDOWN()
    ON_WM_ACTIVATEAPP()
    ON_SKIN_NO_HELP()
    ON_WM_DEVICECHANGE()
    ON_MESSAGE(WM_DRIVER_EVENT, &CTevra24G_ConfigDlg::OnDriverEvent)
    ON_MESSAGE(WM_TRAY_NOTIFY, &CTevra24G_ConfigDlg::OnTrayNotify)
    ON_COMMAND(ID_TRAY_CONFIG, &CTevra24G_ConfigDlg::OnTrayConfig)
    ON_COMMAND(ID_TRAY_EXIT, &CTevra24G_ConfigDlg::OnTrayExit)
    ON_COMMAND(ID_TRAY_HELP, &CTevra24G_ConfigDlg::OnTrayHelp)
    ON_COMMAND(ID_TRAY_WEBSITE, &CTevra24G_ConfigDlg::OnTrayWebSite)
    ON_COMMAND(ID_TRAY_ABOUT, &CTevra24G_ConfigDlg::OnTrayAbout)
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

// Lets WM_EXIT_REQUEST through the message filter for this window only;
// where the per-window call is missing, the process-wide one of the first
// Windows versions that filter messages.
void AllowExitRequest(HWND hWnd) {
    // user32 is loaded already: every window of the program comes from it.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return;
    typedef BOOL(WINAPI * PFN_FILTER_EX)(HWND, UINT, DWORD, void*);
    typedef BOOL(WINAPI * PFN_FILTER)(UINT, DWORD);
    auto filterEx = reinterpret_cast<PFN_FILTER_EX>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "ChangeWindowMessageFilterEx")));
    if (filterEx != nullptr) {
        filterEx(hWnd, WM_EXIT_REQUEST, 1 /* MSGFLT_ALLOW */, nullptr);
    } else {
        auto filter = reinterpret_cast<PFN_FILTER>(
            reinterpret_cast<void (*)()>(GetProcAddress(user32, "ChangeWindowMessageFilter")));
        if (filter != nullptr) filter(WM_EXIT_REQUEST, 1 /* MSGFLT_ADD */);
    }
}

// "<program folder><rest>" into a buffer of MAX_PATH characters; false when
// it does not fit.
bool ProgramPath(WCHAR (&buf)[MAX_PATH], const WCHAR* format) {
    // _snwprintf returns a negative value on overflow and returns MAX_PATH without a terminator on
    // an exact fit, so both cases are rejected; e.g. an expansion of exactly MAX_PATH characters
    // gives n == MAX_PATH.
    int n = _snwprintf(buf, MAX_PATH, format, theApp.m_szModuleDir);
    if (n < 0 || n >= MAX_PATH) {
        // A failed expansion leaves an empty string rather than unterminated text.
        buf[0] = 0;
        return false;
    }
    return true;
}


}  // namespace

BOOL CTevra24G_ConfigDlg::OnInitDialog() {
    StartupMark("window created");
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = GUID_DEVINTERFACE_USB_DEVICE;
    g_hDevNotify = RegisterDeviceNotificationW(m_hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);

    AddTrayIcon();

    StartupMark("tray icon added");
    // The device data and layout are selected before InitData, which reads g_CurUiInfo for the
    // registry path, and before CreateSkinControls, which lays pages out by m_nDeviceType.
    SelectDeviceData(m_nCurDeviceId);
    m_nDeviceType = g_CurDeviceData.DeviceType;
    SelectDeviceUi(m_nCurDeviceId);
    // This overwrites the type taken from the device data; the layout's low byte is the value
    // every later step uses.
    m_nDeviceType = static_cast<BYTE>(g_CurUiInfo.DeviceType & 0xFF);

    static_cast<CPublicData*>(this)->InitData();
    CreateSkinControls();
    mainwnd::PageLayout layout = mainwnd::LayoutForType(m_nDeviceType);
    ShowPages(layout.showMousePage, layout.showKeyboardPage);

    // The global is set only after the skin controls and pages exist.
    g_pMainDlg = this;
    SetWindowText(g_LanguageTexts[L"tc_mouse_title"]);

    m_UsbDriver.Start(m_hWnd);
    // The USB driver is started before the first attempt to open the link.
    StartLinkOrRetry();
    m_FaceBook.LoadZipdock();
    if (g_pfnInitEnumWindow != nullptr) g_pfnInitEnumWindow(m_hWnd);
    // The exit-request filter is lifted only when the OS kind is OS_KIND_WIN8.
    if (GetOsKind() == OS_KIND_WIN8) AllowExitRequest(m_hWnd);
    StartupMark("initialisation done");
    return TRUE;
}

// On failure a retry timer starts, and OnTimer kills it once the link opens.
void CTevra24G_ConfigDlg::StartLinkOrRetry() {
    if (EnsureDriverLink())
        UpdateDriverFilters(this);
    else
        SetTimer(QX_TIMER_LINK_RETRY, QX_LINK_RETRY_MS);
}

void CTevra24G_ConfigDlg::InitData() {
    CString name = LayoutModelName(g_CurUiInfo);
    // E.g. a model name "X" gives Software\Tevra\VO24D\X; a name too long for MAX_PATH leaves a
    // truncated but terminated path.
    int n = _snwprintf(m_szRegPath, MAX_PATH, L"Software\\Tevra\\VO24D\\%s", static_cast<LPCWSTR>(name));
    if (n < 0 || n >= MAX_PATH) m_szRegPath[MAX_PATH - 1] = 0;
    mainwnd::BuildDeviceList(g_DeviceUiArray.GetData(), static_cast<int>(g_DeviceUiArray.GetSize()), m_DeviceList);
}

void CTevra24G_ConfigDlg::CreateSkinControls() {
    // The first picture goes in slot A, and LoadDevicePicture alternates between the two slots
    // afterwards.
    m_pDevicePicA = LoadModelDevicePicture();
    m_bDevicePicInA = 1;

    m_bmpNormal.LoadBitmap(IDB_MAIN_NORMAL);
    m_bmpOver.LoadBitmap(IDB_MAIN_OVER);
    m_bmpDown.LoadBitmap(IDB_MAIN_DOWN);
    m_pLogoImage = LoadPngResource(AfxGetResourceHandle(), IDB_LOGO);
    StartupMark("window pictures decoded");

    // The window takes the normal bitmap's size when it loads, and kWidth by kHeight otherwise.
    int width = mainwnd::kWidth, height = mainwnd::kHeight;
    BITMAP bm = {};
    if (m_bmpNormal.GetSafeHandle() != nullptr && m_bmpNormal.GetBitmap(&bm)) {
        width = bm.bmWidth;
        height = bm.bmHeight;
    }
    // Centres the window on the full-screen area; e.g. an area 1920 wide and a window 800 wide
    // give x = 560.
    MoveWindow((GetSystemMetrics(SM_CXFULLSCREEN) - width) / 2, (GetSystemMetrics(SM_CYFULLSCREEN) - height) / 2,
               width, height, TRUE);

    auto create = [&](const mainwnd::ButtonPlace& place) {
        CGDIBitmapBtn* button = SkinButton(place.button);
        // A button whose Create fails gets no images or caption.
        if (!button->Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, place.rect, this, 0)) return;
        button->SetImages(m_bmpNormal, m_bmpOver, m_bmpDown, m_bmpNormal, place.rect);
        if (place.textKey != nullptr) {
            button->m_crHover = mainwnd::kCaptionHover;
            button->m_crNormal = mainwnd::kCaptionNormal;
            button->m_crPressed = mainwnd::kCaptionPressed;
            button->SetButtonText(g_LanguageTexts[place.textKey]);
        }
    };
    // Places 0 to 4 are created before the tabs and places 5 to 7 after them.
    for (int i = 0; i < 5; ++i) create(mainwnd::kButtonPlaces[i]);  // up to Restore

    // The page tabs show whole tab pictures of their own.
    SharedSkinPictures tabPictures(L"device_button_normal.png", L"device_button_over.png", L"device_button_down.png");
    struct {
        CBitmapBtn* tab;
        RECT rect;
        const WCHAR* textKey;
    } tabs[] = {{&m_btnMouseTab, mainwnd::kFirstTabRect, L"tc_mouse"},
                {&m_btnKeyboardTab, mainwnd::kSecondTabRect, L"tc_keyboard"}};
    for (auto& t : tabs) {
        if (!t.tab->Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, t.rect, this, 0)) continue;
        // Each tab shows the whole shared picture, from 0,0 at its full size.
        t.tab->SetImages(0, 0, tabPictures.size.cx, tabPictures.size.cy, tabPictures.normal, tabPictures.over,
                         tabPictures.down, tabPictures.normal);
        t.tab->m_crNormal = mainwnd::kCaptionNormal;
        t.tab->m_crHover = mainwnd::kCaptionHover;
        t.tab->m_crPressed = mainwnd::kCaptionPressed;
        t.tab->Invalidate();
        t.tab->SetButtonText(g_LanguageTexts[t.textKey], 1);
    }
    mainwnd::PageLayout layout = mainwnd::LayoutForType(m_nDeviceType);
    PlaceTabs(layout);

    for (int i = 5; i < 8; ++i) create(mainwnd::kButtonPlaces[i]);  // OK, Cancel, Apply
    StartupMark("window buttons and tabs created");

    // The page shown first now; the one behind it once the window is idle.
    if (layout.mousePage && layout.showMousePage) CreateMousePage();
    if (layout.keyboardPage && layout.showKeyboardPage) CreateKeyboardPage();
    // A page that exists in the layout but is hidden is created later, on a one-shot timer, by
    // CreateLaterPages.
    if ((layout.mousePage && !layout.showMousePage) || (layout.keyboardPage && !layout.showKeyboardPage))
        SetTimer(QX_TIMER_LATER_PAGE, USER_TIMER_MINIMUM);
    // ShowPages runs again now that the first page exists.
    ShowPages(layout.showMousePage, layout.showKeyboardPage);
}

void CTevra24G_ConfigDlg::PlaceTabs(const mainwnd::PageLayout& layout) {
    // Tabs whose Create failed are skipped, and hidden tabs keep their old position because only
    // shown tabs are moved.
    auto place = [](CBitmapBtn& tab, const RECT& r, bool shown) {
        if (tab.GetSafeHwnd() == nullptr) return;
        if (shown) tab.MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        tab.ShowWindow(shown ? SW_SHOW : SW_HIDE);
    };
    place(m_btnMouseTab, layout.mouseTab, layout.mouseTabShown);
    place(m_btnKeyboardTab, layout.keyboardTab, layout.keyboardTabShown);
}

// m_bDevicePicInA says which slot holds the current picture; e.g. with the picture in A, the new
// one goes in B, the flag becomes 0, and A is deleted and nulled.
void CTevra24G_ConfigDlg::LoadDevicePicture() {
    Gdiplus::Bitmap* picture = LoadModelDevicePicture();
    // The new picture is in place before the old one goes.
    if (m_bDevicePicInA) {
        m_pDevicePicB = picture;
        m_bDevicePicInA = 0;
        delete m_pDevicePicA;
        m_pDevicePicA = nullptr;
    } else {
        m_pDevicePicA = picture;
        m_bDevicePicInA = 1;
        delete m_pDevicePicB;
        m_pDevicePicB = nullptr;
    }
}

// Maps each skin button to its member; any other value, such as None or a tab, gives nullptr.
CGDIBitmapBtn* CTevra24G_ConfigDlg::SkinButton(mainwnd::Button button) {
    switch (button) {
    case mainwnd::Button::Minimize: return &m_btnMinimize;
    case mainwnd::Button::Hide: return &m_btnHide;
    case mainwnd::Button::Help: return &m_btnHelp;
    case mainwnd::Button::Device: return &m_btnDevice;
    case mainwnd::Button::Restore: return &m_btnRestore;
    case mainwnd::Button::OK: return &m_btnOK;
    case mainwnd::Button::Cancel: return &m_btnCancel;
    case mainwnd::Button::Apply: return &m_btnApply;
    default: return nullptr;
    }
}

mainwnd::Button CTevra24G_ConfigDlg::ButtonOf(HWND hWnd) const {
    // The early return matters because a button that was never created has a null m_hWnd and would
    // otherwise match.
    if (hWnd == nullptr) return mainwnd::Button::None;
    // In the order the commands compare them.
    const struct {
        const CWnd* wnd;
        mainwnd::Button button;
    } order[] = {{&m_btnHide, mainwnd::Button::Hide},         {&m_btnMinimize, mainwnd::Button::Minimize},
                 {&m_btnMouseTab, mainwnd::Button::MouseTab}, {&m_btnKeyboardTab, mainwnd::Button::KeyboardTab},
                 {&m_btnRestore, mainwnd::Button::Restore},   {&m_btnOK, mainwnd::Button::OK},
                 {&m_btnCancel, mainwnd::Button::Cancel},     {&m_btnApply, mainwnd::Button::Apply},
                 {&m_btnHelp, mainwnd::Button::Help},         {&m_btnDevice, mainwnd::Button::Device}};
    for (const auto& o : order)
        if (o.wnd->m_hWnd == hWnd) return o.button;
    return mainwnd::Button::None;
}

// Collects the logo, banner, single-device flag and translated texts for mainwnd::PaintMainWindow,
// which draws over the given background.
void CTevra24G_ConfigDlg::PaintClient(HDC hdc, HBITMAP background) {
    mainwnd::PaintInput in;
    in.background = background;
    in.logo = m_pLogoImage;
    in.banner = CurrentBanner();
    in.singleDevice = g_bSingleDevice;
    in.deviceSel = g_LanguageTexts[L"tc_device_sel"];
    in.version = g_LanguageTexts[L"tc_version"];
    mainwnd::PaintMainWindow(hdc, in);
}

void CTevra24G_ConfigDlg::OnPaint() {
    CPaintDC dc(this);
    if (IsIconic()) {
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
        CRect rc;
        GetClientRect(&rc);
        // Centres the icon in the client area; e.g. a client 32 wide and an icon 32 wide give x =
        // (32 - 32 + 1) / 2 = 0.
        int x = (rc.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
        int y = (rc.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
        DrawIcon(dc.m_hDC, x, y, m_hIcon);
        return;
    }
    PaintClient(dc.m_hDC, static_cast<HBITMAP>(m_bmpNormal.GetSafeHandle()));
    // The start-up mark is recorded on the first paint only.
    if (!m_bPaintedOnce) StartupMark("main window painted");
    m_bPaintedOnce = true;
}

HCURSOR CTevra24G_ConfigDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CTevra24G_ConfigDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // System commands that IgnoresSysCommand picks are dropped before the default handling.
    if (mainwnd::IgnoresSysCommand(nID)) return;
    CDialog::OnSysCommand(nID, lParam);
}

void CTevra24G_ConfigDlg::CloseMenus() {
    ClosePopupMenu();
    if (g_pfnDestroyPopfold == nullptr) return;
    // g_pfnDestroyPopfold is called once for each page that exists, so it is called twice when
    // both pages exist.
    if (m_pDlgMouse != nullptr) g_pfnDestroyPopfold();
    if (m_pDlgKeyBoard != nullptr) g_pfnDestroyPopfold();
}

void CTevra24G_ConfigDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    CloseMenus();
    // Any left click in the client area first closes the menus, then starts a window drag from the
    // click point packed as lParam.
    SkinBeginDrag(this, MAKELPARAM(point.x, point.y));
    CDialog::OnLButtonDown(nFlags, point);
}

void CTevra24G_ConfigDlg::OnWindowPosChanging(WINDOWPOS* lpwndpos) {
    // While m_bShowAllowed does not permit it, FilterShowFlags can strip show flags, which keeps
    // the window hidden.
    lpwndpos->flags = mainwnd::FilterShowFlags(m_bShowAllowed, lpwndpos->flags);
    CDialog::OnWindowPosChanging(lpwndpos);
}

BOOL CTevra24G_ConfigDlg::PreTranslateMessage(MSG* pMsg) {
    // Returning TRUE for keys that SwallowsKey picks keeps them from the dialog's own key
    // handling.
    if (mainwnd::SwallowsKey(pMsg->message, pMsg->wParam)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CTevra24G_ConfigDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == QX_TIMER_LINK_RETRY) {
        // The retry timer keeps firing every QX_LINK_RETRY_MS until a link opens, and only then is
        // it killed.
        if (EnsureDriverLink()) {
            UpdateDriverFilters(this);
            KillTimer(QX_TIMER_LINK_RETRY);
        }
    } else if (nIDEvent == QX_TIMER_TRAY_RETRY) {
        OnTrayIconEvent(mainwnd::TrayEvent::RetryTick);
    } else if (nIDEvent == QX_TIMER_WHEEL_HOLDOFF) {
        // The wheel hold-off is one-shot: the flag is cleared and the timer stopped on its first
        // tick.
        g_bWheelHoldOff = FALSE;
        KillTimer(QX_TIMER_WHEEL_HOLDOFF);
    } else if (nIDEvent == QX_TIMER_LATER_PAGE) {
        // The timer is killed before the work, so only one tick creates the deferred pages.
        KillTimer(QX_TIMER_LATER_PAGE);
        // A window shown a moment ago may still have children to paint
        // (timers can come before their paints): they paint first.
        RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        CreateLaterPages();
    }
    // Every timer, ours or not, also gets the default handling.
    CDialog::OnTimer(nIDEvent);
}

void CTevra24G_ConfigDlg::OpenHelpFile() {
    WCHAR path[MAX_PATH];
    // Opens help.chm from the program folder, and does nothing when the path would exceed
    // MAX_PATH.
    if (!ProgramPath(path, L"%shelp.chm")) return;
    ShellExecuteW(nullptr, L"open", path, nullptr, nullptr, SW_SHOWNORMAL);
}
