// The main window in the notification area: the tray icon and menu, the
// showing of the window, receiver arrivals, the application's deactivation
// and the shutdown.
#include <dialogs/Tevra24G_ConfigDlg.h>

#include <app/Tevra24G_Config.h>
#include <app/startmarks.h>
#include <controls/dlgrestore.h>
#include <controls/xpmenu.h>
#include <devlink/driverlink.h>
#include <devlink/receiver.h>
#include <settings/language.h>
#include <settings/libslots.h>
#include <settings/stores.h>

#include <memory>
#include <string>
#include <vector>

// Fills the icon record, keeps the registered taskbar message, then adds the icon through the same
// path as every later attempt; returns whether the icon is shown now, while a failed add may still
// succeed later by the retry timer.
BOOL CTevra24G_ConfigDlg::AddTrayIcon() {
    // The title is set later in the initialisation: take it from the text table.
    mainwnd::FillTrayIconData(m_TrayIconData, m_hWnd, m_hIcon, g_LanguageTexts[L"tc_mouse_title"]);
    m_nTaskbarCreated = TaskbarCreatedMessage();
    OnTrayIconEvent(mainwnd::TrayEvent::Start);
    return m_bTrayIconShown ? TRUE : FALSE;
}

void CTevra24G_ConfigDlg::OnTrayIconEvent(mainwnd::TrayEvent event) {
    // DestroyWindow sets cbSize to zero, so once shut down no event can put the icon back.
    if (m_TrayIconData.cbSize == 0) return;  // no icon before the start or after the shutdown
    if (!mainwnd::TrayIconAddsOn(event, m_bTrayIconShown)) return;
    const bool added = m_pTrayPort->Notify(NIM_ADD, &m_TrayIconData) != FALSE;
    // Presence is asked only after a failed add, so an icon that is already there still counts as
    // shown.
    const bool present = !added && TrayIconPresent(*m_pTrayPort, m_hWnd, m_TrayIconData.uID);
    const mainwnd::TrayAddOutcome outcome = mainwnd::AfterTrayAdd(added, present);
    m_bTrayIconShown = outcome.shown;
    // A failed add arms the retry timer; a settled outcome stops it.
    if (outcome.retryTimer)
        SetTimer(QX_TIMER_TRAY_RETRY, QX_TRAY_RETRY_MS);
    else
        KillTimer(QX_TIMER_TRAY_RETRY);
}

// Only the two mapped actions do anything; every other tray message is ignored, and the handler
// returns 0 in every case.
LRESULT CTevra24G_ConfigDlg::OnTrayNotify(WPARAM, LPARAM lParam) {
    switch (mainwnd::TrayActionFor(lParam)) {
    case mainwnd::TrayAction::ShowWindow:
        OnTrayConfig();
        SetForegroundWindow();
        break;
    case mainwnd::TrayAction::ShowMenu: ShowTrayMenu(); break;
    default: break;
    }
    return 0;
}

void CTevra24G_ConfigDlg::OnTrayConfig() {
    // The startup mark is written only the first time showing is allowed.
    if (!m_bShowAllowed) StartupMark("window asked for");
    m_bShowAllowed = 1;
    // A minimised window comes back in its place.
    ShowWindow(IsIconic() ? SW_RESTORE : SW_SHOW);
    // The pages show the current record, and the edit copy is reset to it, so changes left unsaved
    // from an earlier showing are dropped.
    PagesShowButtonData();
    g_EditDeviceData = g_CurDeviceData;
}

void CTevra24G_ConfigDlg::ShowTrayMenu() {
    mainwnd::TrayTexts texts;
    texts.config = g_LanguageTexts[L"tc_config"];
    texts.deviceSel = g_LanguageTexts[L"tc_device_sel"];
    texts.help = g_LanguageTexts[L"tc_help"];
    texts.webSite = g_LanguageTexts[L"tc_website"];
    texts.about = g_LanguageTexts[L"tc_about"];
    texts.exit = g_LanguageTexts[L"tc_exit"];
    mainwnd::TrayMenu model = mainwnd::BuildTrayMenu(m_DeviceList, m_nCurDeviceId, g_bSingleDevice, texts);

    // The records live as long as the menu shows.
    auto toRecord = [](const mainwnd::TrayItem& item) {
        tagXPMENUITEM r;
        r.NormalImage = item.image;
        r.HotImage = item.image;
        r.Kind = item.kind;
        r.TextOffset = item.textOffset;
        r.Text = item.text;
        return r;
    };
    std::vector<tagXPMENUITEM> modelRecords, itemRecords;
    // Reserving the exact size keeps push_back from reallocating: each menu item holds a pointer
    // to its record, which a reallocation would leave dangling.
    modelRecords.reserve(model.models.size());
    itemRecords.reserve(model.items.size());
    CXPMenu models, menu;
    // The model submenu is built only when several devices are handled.
    if (!g_bSingleDevice) {
        models.CreatePopupMenu();
        for (const auto& item : model.models) {
            modelRecords.push_back(toRecord(item));
            ::AppendMenuW(models.m_hMenu, MF_OWNERDRAW, item.id,
                          reinterpret_cast<LPCWSTR>(&modelRecords.back()));
        }
    }
    menu.CreatePopupMenu();
    for (const auto& item : model.items) {
        itemRecords.push_back(toRecord(item));
        LPCWSTR data = reinterpret_cast<LPCWSTR>(&itemRecords.back());
        if (item.submenu)
            ::AppendMenuW(menu.m_hMenu, MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(models.m_hMenu), data);
        else
            ::AppendMenuW(menu.m_hMenu, MF_OWNERDRAW, item.id, data);
    }
    POINT pt = {0, 0};
    GetCursorPos(&pt);
    // The window must be in front before TrackPopupMenu, or the menu does not close when the user
    // clicks elsewhere.
    SetForegroundWindow();
    // The call returns only once an item is chosen or the menu is dismissed; the command goes to
    // this window.
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, pt.x, pt.y, this);
    // The menu closes properly only after the window has seen a message.
    PostMessage(WM_NULL);
    // The submenu belongs to the main menu, which destroys it with itself.
    if (model.items.size() > 0 && !g_bSingleDevice) models.Detach();
    menu.DestroyMenu();
}

// Exit goes through OnCancel, so any dialog open above the window is asked to close first.
void CTevra24G_ConfigDlg::OnTrayExit() { OnCancel(); }

void CTevra24G_ConfigDlg::OnTrayAbout() {
    CDlgRestore box(nullptr);
    box.m_strTitle = g_LanguageTexts[L"tc_about"];
    // The text's lines as the box draws them (a language file written with
    // Windows line ends keeps them).
    CString text = g_LanguageTexts[L"tc_info"];
    text.Replace(L"\r\n", L"\n");
    box.m_strText = text;
    box.DoModal();
}

void CTevra24G_ConfigDlg::OnTrayHelp() { OpenHelpFile(); }

void CTevra24G_ConfigDlg::OnTrayWebSite() {
    // The site opens in the program the shell has for the address.
    ShellExecuteW(nullptr, L"open", QX_WIDEN(QX_MAKER_WEB_URL), nullptr, nullptr, SW_SHOWNORMAL);
}

BOOL CTevra24G_ConfigDlg::OnDeviceChange(UINT nEventType, DWORD_PTR dwData) {
    // Only arrivals are acted on; removals and other events return 0 at once.
    if (nEventType != DBT_DEVICEARRIVAL || dwData == 0) return 0;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(dwData);
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return 0;
    const auto* iface = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(dwData);
    // The name is as long as the broadcast says; never read past it.
    size_t chars = 0;
    // The name's length comes from the broadcast's size: if dbcc_size is 100 bytes past the name's
    // offset, at most 50 characters are read, fewer when a terminator comes first; a size no
    // larger than the offset gives an empty name.
    if (iface->dbcc_size > offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name))
        chars = (iface->dbcc_size - offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name)) / sizeof(WCHAR);
    std::wstring path(iface->dbcc_name, wcsnlen(iface->dbcc_name, chars));
    // An arrival that matches none of the receiver ids is ignored.
    if (mainwnd::ArrivalReceiverIndex(path.c_str(), theApp.m_DeviceIds) < 0) return 0;
    // The window's thread waits 200 ms here before the device is opened.
    Sleep(200);
    theApp.m_nReceiverPid = OpenDeviceByIdList(theApp.m_DeviceIds);
    // The link is started, or a retry set up, with the handle just opened.
    StartLinkOrRetry();
    return 0;
}

void CTevra24G_ConfigDlg::OnActivateApp(BOOL bActive, DWORD dwThreadID) {
    CDialog::OnActivateApp(bActive, dwThreadID);
    // When another application becomes active, the page menus are closed.
    if (!bActive) CloseMenus();
}

namespace {

// The window itself is excluded, allModal widens the search to modal boxes, and the matching
// handles are collected in found.
struct DialogSearch {
    HWND self;
    bool allModal;
    std::vector<HWND> found;
};

// Returns TRUE on every window, so the enumeration always visits all of the thread's windows;
// class and title are cut to 15 and 31 characters.
BOOL CALLBACK CollectDialogs(HWND hWnd, LPARAM lParam) {
    auto* search = reinterpret_cast<DialogSearch*>(lParam);
    if (hWnd == search->self) return TRUE;
    WCHAR cls[16] = {}, title[32] = {};
    GetClassNameW(hWnd, cls, 16);
    GetWindowTextW(hWnd, title, 32);
    bool close = mainwnd::IsExitDialog(cls, title);
    // "#32770" is the standard dialog class; such a window is closed when MFC runs it modally or
    // when it is owned by the main window.
    if (!close && search->allModal && wcscmp(cls, L"#32770") == 0) {
        // A message box or skinned box running modally above the window.
        CDialog* dlg = DYNAMIC_DOWNCAST(CDialog, CWnd::FromHandlePermanent(hWnd));
        close = (dlg != nullptr && dlg->IsModal()) || GetWindow(hWnd, GW_OWNER) == search->self;
    }
    if (close) search->found.push_back(hWnd);
    return TRUE;
}

}  // namespace

void CTevra24G_ConfigDlg::CloseOpenDialogs(bool bAllModal) {
    // Only this program's own windows: those of this thread, which runs
    // every window of the program.
    DialogSearch search{m_hWnd, bAllModal, {}};
    EnumThreadWindows(GetCurrentThreadId(), CollectDialogs, reinterpret_cast<LPARAM>(&search));
    // Closing is only posted after the enumeration, so each dialog closes when it next handles its
    // messages.
    for (HWND h : search.found) ::PostMessageW(h, WM_CLOSE, 0, 0);
}

void CTevra24G_ConfigDlg::OnCancel() {
    // Every modal box is closed, not only the exit dialogs, before the dialog is cancelled.
    CloseOpenDialogs(true);
    CDialog::OnCancel();
}

BOOL CTevra24G_ConfigDlg::DestroyWindow() {
    // The steps run in the order kShutdownOrder lists; each case only releases what it names.
    for (mainwnd::ShutdownStep step : mainwnd::kShutdownOrder) {
        switch (step) {
        // During destruction only the exit dialogs are closed.
        case mainwnd::ShutdownStep::CloseDialogs: CloseOpenDialogs(false); break;
        case mainwnd::ShutdownStep::ClosePopupMenu: ClosePopupMenu(); break;
        case mainwnd::ShutdownStep::DeleteBackgrounds:
            m_bmpNormal.DeleteObject();
            m_bmpOver.DeleteObject();
            m_bmpDown.DeleteObject();
            break;
        case mainwnd::ShutdownStep::DeleteBanners:
            delete m_pDevicePicA;
            delete m_pDevicePicB;
            // The pointers are cleared so a second pass deletes nothing twice.
            m_pDevicePicA = m_pDevicePicB = nullptr;
            break;
        case mainwnd::ShutdownStep::DestroyPages: DestroyPages(); break;
        case mainwnd::ShutdownStep::DeleteLogo:
            delete m_pLogoImage;
            m_pLogoImage = nullptr;
            break;
        case mainwnd::ShutdownStep::SaveCurrentDeviceId: SaveCurrentDeviceId(); break;
        case mainwnd::ShutdownStep::FreeModelArrays:
            g_DeviceUiArray.RemoveAll();
            g_DeviceDataArray.RemoveAll();
            break;
        case mainwnd::ShutdownStep::RemoveTrayIcon:
            if (m_TrayIconData.cbSize != 0) m_pTrayPort->Notify(NIM_DELETE, &m_TrayIconData);
            // A zero cbSize stops OnTrayIconEvent from adding the icon again and keeps a second
            // pass from deleting it again.
            m_TrayIconData.cbSize = 0;
            m_bTrayIconShown = false;
            break;
        case mainwnd::ShutdownStep::UnregisterDeviceNotification:
            if (g_hDevNotify != nullptr) UnregisterDeviceNotification(g_hDevNotify);
            g_hDevNotify = nullptr;
            break;
        case mainwnd::ShutdownStep::CloseDriverLink:
            if (g_hDriver != nullptr) CloseDriverLink();
            break;
        case mainwnd::ShutdownStep::StopEventThread:
            // The link is closed already: the woken thread fetches nothing,
            // and the handles go only after it has ended.
            StopDriverEventThread();
            break;
        case mainwnd::ShutdownStep::DestroyLinkWindow:
            if (m_UsbDriver.GetSafeHwnd() != nullptr) m_UsbDriver.DestroyWindow();
            break;
        // Nothing is done for this step; the dialog itself is destroyed by the base call after the
        // loop.
        case mainwnd::ShutdownStep::DestroyDialog: break;
        }
    }
    // The timers are stopped last, so none fires into a window that is half torn down.
    KillTimer(QX_TIMER_LINK_RETRY);
    KillTimer(QX_TIMER_TRAY_RETRY);
    KillTimer(QX_TIMER_WHEEL_HOLDOFF);
    return CDialog::DestroyWindow();
}
