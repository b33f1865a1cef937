// The main window's pure decisions.
#include <dialogs/mainwnd_model.h>

#include <resource.h>
#include <settings/oskind.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

namespace mainwnd {

// Each place pairs a button with its rectangle and the text key of its caption. The four buttons
// at the top have no caption key.
const ButtonPlace kButtonPlaces[8] = {
    {Button::Minimize, {593, 32, 617, 54}, nullptr},
    {Button::Hide, {625, 32, 647, 54}, nullptr},
    {Button::Help, {565, 32, 588, 54}, nullptr},
    {Button::Device, {532, 32, 558, 54}, nullptr},
    {Button::Restore, {65, 344, 201, 373}, L"tc_reset"},
    {Button::OK, {414, 346, 475, 369}, L"tc_ok"},
    {Button::Cancel, {493, 346, 556, 369}, L"tc_cancel"},
    {Button::Apply, {581, 346, 639, 369}, L"tc_apply"},
};

// The list is zeroed so unused slots have DeviceId 0, which every reader here skips. Layouts
// beyond kDeviceListSize are dropped.
void BuildDeviceList(const tagTEVRA24G_UI_INFORMATION* layouts, int count, tagDEVICE_ITEM list[kDeviceListSize]) {
    memset(list, 0, sizeof(tagDEVICE_ITEM) * kDeviceListSize);
    for (int i = 0; i < count && i < kDeviceListSize; ++i) {
        list[i].DeviceId = layouts[i].DeviceId;
        CopyBoundedText(list[i].Name, 20, layouts[i].Name, UI_TEXT_CHARS);
    }
}

// An id of 0 never matches, so looking up 0 gives -1.
int FindListedModel(const tagDEVICE_ITEM list[kDeviceListSize], UINT id) {
    for (int i = 0; i < kDeviceListSize; ++i)
        if (list[i].DeviceId != 0 && list[i].DeviceId == id) return i;
    return -1;
}

// A keyboard-only model puts its tab in the first place; a combined model gets both pages and
// shows the mouse page first. Any other type shows no page and no tab.
PageLayout LayoutForType(BYTE type) {
    PageLayout l;
    switch (type) {
    case DEVICE_TYPE_MOUSE:
        l.mousePage = l.mouseTabShown = l.showMousePage = true;
        l.mouseTab = kFirstTabRect;
        l.keyboardTab = kSecondTabRect;
        break;
    case DEVICE_TYPE_KEYBOARD:
        // The keyboard tab takes the first tab's place.
        l.keyboardPage = l.keyboardTabShown = l.showKeyboardPage = true;
        l.mouseTab = kFirstTabRect;
        l.keyboardTab = kFirstTabRect;
        break;
    case DEVICE_TYPE_COMBINED:
        l.mousePage = l.keyboardPage = true;
        l.mouseTabShown = l.keyboardTabShown = true;
        l.showMousePage = true;
        l.mouseTab = kFirstTabRect;
        l.keyboardTab = kSecondTabRect;
        break;
    default:
        // A model the list does not know: no tab, no page.
        l.mouseTab = kFirstTabRect;
        l.keyboardTab = kSecondTabRect;
        break;
    }
    return l;
}

// Without permission only the show flag is removed; every other flag is kept.
UINT FilterShowFlags(BOOL bShowAllowed, UINT flags) { return bShowAllowed ? flags : (flags & ~SWP_SHOWWINDOW); }

// Key messages for Enter, Escape, Space and F1 are swallowed; other messages pass.
bool SwallowsKey(UINT message, WPARAM vk) {
    if (message != WM_KEYDOWN && message != WM_KEYUP) return false;
    return vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_SPACE || vk == VK_F1;
}

// The low four bits are masked off, so every id from 0x10 through 0x1F is ignored.
bool IgnoresSysCommand(UINT id) { return (id & 0xFFF0) == 0x10; }

TrayAction TrayActionFor(LPARAM mouseMessage) {
    switch (static_cast<UINT>(mouseMessage)) {
    case WM_LBUTTONDBLCLK: return TrayAction::ShowWindow;
    case WM_RBUTTONDOWN: return TrayAction::ShowMenu;
    default: return TrayAction::None;
    }
}

// A retry tick adds the icon only while it is not shown; starting and taskbar creation always add
// it.
bool TrayIconAddsOn(TrayEvent event, bool shown) {
    switch (event) {
    case TrayEvent::Start:
    case TrayEvent::TaskbarCreated: return true;
    case TrayEvent::RetryTick: return !shown;
    }
    return false;
}

// The icon counts as shown when the add succeeded or it was already present. The second value is
// always the opposite of the first.
TrayAddOutcome AfterTrayAdd(bool added, bool present) {
    const bool shown = added || present;
    return {shown, !shown};
}

void FillTrayIconData(NOTIFYICONDATAW& data, HWND hWnd, HICON hIcon, const CString& title) {
    // Zeroing leaves every unset field at 0. The tip and the balloon text both take the title, cut
    // to fit their buffers.
    memset(&data, 0, sizeof(data));
    data.cbSize = sizeof(NOTIFYICONDATAW);
    data.hWnd = hWnd;
    data.uID = 0;
    data.uFlags = kTrayIconFlags;
    data.uCallbackMessage = WM_TRAY_NOTIFY;
    data.hIcon = hIcon;
    CopyBoundedText(data.szTip, ARRAYSIZE(data.szTip), title, static_cast<size_t>(title.GetLength()) + 1);
    CopyBoundedText(data.szInfo, ARRAYSIZE(data.szInfo), title, static_cast<size_t>(title.GetLength()) + 1);
    data.uTimeout = kBalloonTimeout;
    wcscpy(data.szInfoTitle, L"Running");
    data.dwInfoFlags = NIIF_INFO;
}

// Model items come first, with kTrayModelFlag in their ids so their commands can be told apart
// from the fixed items; the current model gets its own image. The device submenu exists only when
// there are several models.
TrayMenu BuildTrayMenu(const tagDEVICE_ITEM list[kDeviceListSize], UINT curDeviceId, bool singleDevice,
                       const TrayTexts& texts) {
    TrayMenu menu;
    if (!singleDevice) {
        for (int i = 0; i < kDeviceListSize; ++i) {
            if (list[i].DeviceId == 0) continue;
            TrayItem item;
            item.id = list[i].DeviceId | kTrayModelFlag;
            item.kind = 1;
            WCHAR name[20];
            CopyBoundedText(name, 20, list[i].Name, 20);
            item.text = name;
            if (list[i].DeviceId == curDeviceId) {
                item.image = IDB_TRAY_CURRENT;
                item.textOffset = 0x202;
            }
            menu.models.push_back(item);
        }
    }
    auto add = [&](UINT_PTR id, INT32 image, INT32 kind, const CString& text, bool submenu = false) {
        TrayItem item;
        item.id = id;
        item.image = image;
        item.kind = kind;
        item.textOffset = 0x303;
        item.text = text;
        item.submenu = submenu;
        menu.items.push_back(item);
    };
    add(ID_TRAY_BANNER, IDB_TRAY_BANNER, 2, CString());
    add(ID_TRAY_CONFIG, IDB_TRAY_CONFIG, 1, texts.config);
    if (!singleDevice) add(0, IDB_TRAY_DEVICE, 1, texts.deviceSel, true);
    add(ID_TRAY_HELP, IDB_TRAY_HELP, 1, texts.help);
    add(ID_TRAY_WEBSITE, IDB_TRAY_WEBSITE, 1, texts.webSite);
    add(ID_TRAY_ABOUT, IDB_TRAY_ABOUT, 1, texts.about + L"...");
    add(ID_TRAY_EXIT, IDB_TRAY_EXIT, 1, texts.exit);
    return menu;
}

// Each id holds the vendor id in its high 16 bits and the product id in its low 16 bits:
// 0x12345678 gives "USB#VID_1234&PID_5678". The list ends at the first zero id, and the index of
// the first match is returned.
int ArrivalReceiverIndex(const WCHAR* devicePath, const DWORD ids[MAX_RECEIVER_IDS]) {
    if (devicePath == nullptr) return -1;
    // Upper-case copies of the path and each pattern: the comparison ignores case.
    std::wstring path(devicePath);
    for (auto& c : path) c = static_cast<WCHAR>(towupper(c));
    for (int i = 0; i < MAX_RECEIVER_IDS && ids[i] != 0; ++i) {
        WCHAR pattern[64];
        // %X writes upper-case hex digits, matching the upper-cased path.
        swprintf(pattern, 64, L"USB#VID_%04X&PID_%04X", static_cast<unsigned>(ids[i] >> 16),
                 static_cast<unsigned>(ids[i] & 0xFFFF));
        if (path.find(pattern) != std::wstring::npos) return i;
    }
    return -1;
}

int ExitRequestClosePosts(int osKind) { return osKind == OS_KIND_WIN8 ? 1 : 2; }

// Dialogs and the popup are closed before the pages are destroyed, and the current id is saved
// before the model arrays are freed. The tray icon and the device notification go before the
// driver link, and the dialog itself is destroyed last.
const ShutdownStep kShutdownOrder[14] = {
    ShutdownStep::CloseDialogs,
    ShutdownStep::ClosePopupMenu,
    ShutdownStep::DeleteBackgrounds,
    ShutdownStep::DeleteBanners,
    ShutdownStep::DestroyPages,
    ShutdownStep::DeleteLogo,
    ShutdownStep::SaveCurrentDeviceId,
    ShutdownStep::FreeModelArrays,
    ShutdownStep::RemoveTrayIcon,
    ShutdownStep::UnregisterDeviceNotification,
    ShutdownStep::CloseDriverLink,
    ShutdownStep::StopEventThread,
    ShutdownStep::DestroyLinkWindow,
    ShutdownStep::DestroyDialog,
};

const WCHAR* const kExitDialogTitles[3] = {L"CDlgCombo", L"CDlgMacro", L"CDlgAutoStart"};

// A window counts only with the standard dialog class "#32770" and a title exactly equal to one of
// the three names. A null pointer or an empty title gives false.
bool IsExitDialog(const WCHAR* className, const WCHAR* title) {
    if (className == nullptr || title == nullptr || title[0] == 0) return false;
    if (wcscmp(className, L"#32770") != 0) return false;
    for (const WCHAR* t : kExitDialogTitles)
        if (wcscmp(title, t) == 0) return true;
    return false;
}

// At most recordSize bytes are copied. A shorter value replaces only the front of the record: a
// 60-byte value in a 100-byte record leaves the last 40 bytes as they were.
void TakeReloadedBytes(void* record, size_t recordSize, const void* value, size_t valueSize, bool readOk) {
    if (!readOk || record == nullptr || value == nullptr) return;
    memcpy(record, value, valueSize < recordSize ? valueSize : recordSize);
}

}  // namespace mainwnd
