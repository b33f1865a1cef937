// The main window's settings commands and device switching.
#include <dialogs/Tevra24G_ConfigDlg.h>

#include <app/Tevra24G_Config.h>
#include <controls/dlgrestore.h>
#include <controls/picture.h>
#include <devlink/driverlink.h>
#include <dialogs/skinpictures.h>
#include <engine/actions.h>
#include <resource.h>
#include <settings/devicelist.h>
#include <settings/language.h>
#include <settings/libslots.h>
#include <settings/regstore.h>
#include <settings/stores.h>

#include <cwchar>

using mainwnd::Button;

namespace {

// The entry of the settings array of a model takes the applied settings.
void UpdateSettingsArray(UINT deviceId) {
    // Only the first entry with a matching id is replaced. When no entry matches, nothing changes.
    for (INT_PTR i = 0; i < g_DeviceDataArray.GetSize(); ++i) {
        if (g_DeviceDataArray[i].DeviceId == deviceId) {
            g_DeviceDataArray[i] = g_CurDeviceData;
            return;
        }
    }
}

}  // namespace

// Open menus are closed first. The button is identified from the control handle in lParam, and the
// message is always passed on to CDialog afterwards.
BOOL CTevra24G_ConfigDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    CloseMenus();
    switch (ButtonOf(reinterpret_cast<HWND>(lParam))) {
    case Button::Hide: ShowWindow(SW_HIDE); break;
    case Button::Minimize: ShowWindow(SW_MINIMIZE); break;
    case Button::MouseTab: ShowPages(true, false); break;
    case Button::KeyboardTab: ShowPages(false, true); break;
    case Button::Restore: RestoreDefaults(); break;
    case Button::OK:
        ApplySettings();
        ShowWindow(SW_HIDE);
        break;
    // Cancel hides the window, reloads the stored settings and refreshes the pages' buttons.
    case Button::Cancel:
        ShowWindow(SW_HIDE);
        ReloadDeviceSettings();
        PagesRefreshButtons();
        break;
    case Button::Apply: ApplySettings(); break;
    case Button::Help: OpenHelpFile(); break;
    case Button::Device: ShowDeviceMenu(); break;
    default: break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Nothing changes unless the box is confirmed. The applied record is then rebuilt from zero,
// keeping the type, id and button and key counts. The layout's defaults fill only the kinds whose
// page does not exist. The driver is updated, but nothing is written to the registry here.
void CTevra24G_ConfigDlg::RestoreDefaults() {
    CDlgRestore box(this);
    box.m_strTitle = g_LanguageTexts[L"tc_reset"];
    box.m_strText = g_LanguageTexts[L"tc_reinfo"];
    if (box.DoModal() != IDOK) return;
    // The model's key and button counts stay with the rebuilt record.
    const uint32_t mouseCount = g_CurDeviceData.MouseButtonCount;
    const uint32_t keyCount = g_CurDeviceData.KeyCount;
    ZeroRecord(g_CurDeviceData);
    g_CurDeviceData.DeviceType = m_nDeviceType;
    g_CurDeviceData.DeviceId = m_nCurDeviceId;
    g_CurDeviceData.MouseButtonCount = mouseCount;
    g_CurDeviceData.KeyCount = keyCount;
    // The pages give each of their buttons its index and default function;
    // without a page the layout's defaults are taken here.
    tagTEVRA24G_DATA_ defaults;
    ZeroRecord(defaults);
    BuildDefaultsFromLayout(g_CurUiInfo, &defaults);
    if (m_pDlgMouse == nullptr && (m_nDeviceType == DEVICE_TYPE_MOUSE || m_nDeviceType == DEVICE_TYPE_COMBINED))
        memcpy(g_CurDeviceData.MouseButtons, defaults.MouseButtons, sizeof(defaults.MouseButtons));
    if (m_pDlgKeyBoard == nullptr && (m_nDeviceType == DEVICE_TYPE_KEYBOARD || m_nDeviceType == DEVICE_TYPE_COMBINED))
        memcpy(g_CurDeviceData.Keys, defaults.Keys, sizeof(defaults.Keys));
    PagesRestoreDefaults();
    g_EditDeviceData = g_CurDeviceData;
    // The wheel line count is taken from the system when it can be read. The parameter is set to 3
    // either way.
    int32_t lines = 0;
    if (ReadWheelScrollLines(&lines)) g_CurDeviceData.WheelScrollLines = lines;
    g_CurDeviceData.WheelScrollParam = 3;
    UpdateDriverFilters(this);
}

// The working record becomes the applied one. If the driver update fails, the previous applied
// record is restored and sent again, and nothing is written. Only a successful update is written
// and copied into the model array.
void CTevra24G_ConfigDlg::ApplySettings() {
    tagTEVRA24G_DATA_ kept = g_CurDeviceData;
    g_CurDeviceData = g_EditDeviceData;
    if (!UpdateDriverFilters(this)) {
        g_CurDeviceData = kept;
        // The driver goes back to the settings now in force.
        UpdateDriverFilters(this);
        MessageBox(L"       Error code: 0x68       ", L"Warning", MB_OK);
        return;
    }
    WriteDeviceSettings();
    UpdateSettingsArray(m_nCurDeviceId);
}

// Write failures are only logged. The caller continues either way.
void CTevra24G_ConfigDlg::WriteDeviceSettings() {
    CString name = LayoutModelName(g_CurUiInfo);
    if (!WriteButtonSetting(name, g_CurDeviceData))
        DebugPrint(L"QX: writing ButtonSetting of %s failed\n", static_cast<LPCWSTR>(name));
    if (!WriteMacroSetting(g_MacroData)) DebugPrint(L"QX: writing MacroSetting failed\n");
}

void CTevra24G_ConfigDlg::SaveDeviceSettings() {
    WriteDeviceSettings();
    UpdateSettingsArray(m_nCurDeviceId);
}

void CTevra24G_ConfigDlg::ReloadDeviceSettings() {
    // Each value is read into a record of its own and taken only when it
    // is a usable stored value of this model.
    CString name = LayoutModelName(g_CurUiInfo);
    tagTEVRA24G_DATA_ record;
    DWORD bytes = 0;
    bool ok = ReadButtonSetting(name, &record, &bytes) == SETTINGS_READ_OK &&
              StoredRecordFitsLayout(record, g_CurUiInfo);
    // At most the smaller of the read size and the record size is copied. A failed or unfitting
    // read leaves the applied record untouched.
    mainwnd::TakeReloadedBytes(&g_CurDeviceData, sizeof(g_CurDeviceData), &record, bytes, ok);

    // The macro settings record is read into a heap copy and freed right after its bytes are
    // taken.
    tagMACROSETTING* macros = new tagMACROSETTING;
    bytes = 0;
    ok = ReadMacroSetting(macros, &bytes) == SETTINGS_READ_OK;
    mainwnd::TakeReloadedBytes(&g_MacroData, sizeof(g_MacroData), macros, bytes, ok);
    delete macros;
    // The driver goes back to the stored settings too (after Restore).
    UpdateDriverFilters(this);
}

// Ids that are not listed and the id already in use are ignored. The outgoing model's settings are
// saved before m_nCurDeviceId changes.
void CTevra24G_ConfigDlg::SwitchDevice(UINT, UINT nDeviceId) {
    if (mainwnd::FindListedModel(m_DeviceList, nDeviceId) < 0) return;
    if (nDeviceId == m_nCurDeviceId) return;
    SaveDeviceSettings();
    m_nCurDeviceId = nDeviceId;

    // A model without a record of its own runs on its layout's defaults.
    bool hasRecord = false;
    for (INT_PTR i = 0; i < g_DeviceDataArray.GetSize(); ++i)
        if (g_DeviceDataArray[i].DeviceId == nDeviceId) hasRecord = true;
    int ui = FindDeviceUiIndex(nDeviceId);
    if (hasRecord) {
        SelectDeviceData(nDeviceId);
    } else {
        ZeroRecord(g_CurDeviceData);
        if (ui >= 0) BuildDefaultsFromLayout(g_DeviceUiArray[ui], &g_CurDeviceData);
        g_CurDeviceData.DeviceId = nDeviceId;
    }
    m_nDeviceType = g_CurDeviceData.DeviceType;
    g_EditDeviceData = g_CurDeviceData;
    SelectDeviceUi(nDeviceId);
    // The type first taken from the record is replaced by the type of the layout that
    // SelectDeviceUi chose.
    m_nDeviceType = static_cast<BYTE>(g_CurUiInfo.DeviceType & 0xFF);

    static_cast<CPublicData*>(this)->InitData();
    LoadDevicePicture();
    SaveCurrentDeviceId();

    // Pages are created only for the kinds the layout needs, and existing pages are kept.
    mainwnd::PageLayout layout = mainwnd::LayoutForType(m_nDeviceType);
    if (layout.mousePage && m_pDlgMouse == nullptr) CreateMousePage();
    if (layout.keyboardPage && m_pDlgKeyBoard == nullptr) CreateKeyboardPage();
    PagesReloadSkins(layout);
    PlaceTabs(layout);
    PagesShowButtonData();
    ShowPages(layout.showMousePage, layout.showKeyboardPage);
    Invalidate();
    UpdateDriverFilters(this);
}

void CTevra24G_ConfigDlg::LoadMouseSkinBitmaps(CRect& rc, CBitmap& normal, CBitmap& over, CBitmap& down) {
    SIZE size;
    LoadPagePictures(pagemodel::PageKind::Mouse, normal, over, down, size);
    rc.SetRect(0, 0, size.cx, size.cy);
}

void CTevra24G_ConfigDlg::LoadKeyboardSkinBitmaps(CRect& rc, CBitmap& normal, CBitmap& over, CBitmap& down) {
    SIZE size;
    LoadPagePictures(pagemodel::PageKind::Keyboard, normal, over, down, size);
    rc.SetRect(0, 0, size.cx, size.cy);
}

void SaveCurrentDeviceId() {
    // Without a program folder there is no list to write to.
    if (theApp.m_szModuleDir[0] == 0) return;
    WriteCurDevice(theApp.m_szModuleDir, g_CurUiInfo.DeviceId);
}

// No menu is shown in single-device mode. Any earlier menu is closed first, so only one exists at
// a time. Empty slots are skipped, names are cut to 20 characters, and the current model is
// checked.
void CTevra24G_ConfigDlg::ShowDeviceMenu() {
    if (g_bSingleDevice) return;
    ClosePopupMenu();
    SharedSkinPictures rows(L"menu1_n.png", L"menu1_o.png", L"menu1_d.png");
    POINT pt = {0, 0};
    GetCursorPos(&pt);
    m_pDeviceMenu = new CBmpPopfold(m_hWnd, this);
    m_pDeviceMenu->SetImages(rows.over, rows.over, rows.down, rows.down, 0, 0, rows.size.cx, rows.size.cy);
    m_pDeviceMenu->m_ptPos = pt;
    for (const tagDEVICE_ITEM& item : m_DeviceList) {
        if (item.DeviceId == 0) continue;
        WCHAR name[20];
        CopyBoundedText(name, 20, item.Name, 20);
        m_pDeviceMenu->AddItem(name, static_cast<INT32>(item.DeviceId));
    }
    m_pDeviceMenu->Create(IDD_BMP_POPFOLD, this);
    m_pDeviceMenu->ShowWindow(SW_SHOW);
    m_pDeviceMenu->SetCheckedValue(static_cast<INT32>(m_nCurDeviceId));
}

// The member is cleared before the window is destroyed, so a call made during the destruction
// finds no menu.
void CTevra24G_ConfigDlg::ClosePopupMenu() {
    if (m_pDeviceMenu == nullptr) return;
    CBmpPopfold* menu = m_pDeviceMenu;
    m_pDeviceMenu = nullptr;
    if (menu->GetSafeHwnd() != nullptr) menu->DestroyWindow();
    delete menu;
}

LRESULT CTevra24G_ConfigDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The taskbar message id is not a constant, so it is compared before the switch. A value of 0
    // means it was never obtained.
    if (m_nTaskbarCreated != 0 && message == m_nTaskbarCreated) {
        OnTrayIconEvent(mainwnd::TrayEvent::TaskbarCreated);
        return 0;
    }
    switch (message) {
    case WM_COMMAND:
        // A tray model command is not handled here: it is posted as WM_MENUITEM_CHOSEN, which
        // later closes the popup and switches the model.
        if (mainwnd::IsTrayModelCommand(wParam)) {
            PostMessage(WM_MENUITEM_CHOSEN, 0, static_cast<LPARAM>(mainwnd::TrayModelId(wParam)));
            return 1;
        }
        break;
    case WM_MENUITEM_CHOSEN:
        ClosePopupMenu();
        SwitchDevice(0, static_cast<UINT>(lParam));
        break;
    case WM_EXIT_REQUEST: {
        // Every Windows kind takes the orderly shutdown: the tray icon and
        // the driver link are given back before the process ends.
        CloseOpenDialogs(true);
        // The number of WM_CLOSE posts depends on the Windows kind: one for OS_KIND_WIN8, two
        // otherwise.
        int posts = mainwnd::ExitRequestClosePosts(GetOsKind());
        for (int i = 0; i < posts; ++i) PostMessage(WM_CLOSE);
        break;
    }
    case WM_SET_WHEEL_LINES:
        // The wheel values from the message go into the applied record only.
        g_CurDeviceData.WheelScrollLines = static_cast<int32_t>(wParam);
        g_CurDeviceData.WheelScrollParam = static_cast<int32_t>(lParam);
        break;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
