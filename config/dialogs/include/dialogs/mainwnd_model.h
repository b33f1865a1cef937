// The main window's decisions as pure functions: the device list it offers,
// where its tabs and pages go for a device type, when it may show, which
// keys and system commands it swallows, what a skinned button or a tray
// mouse message does, the tray icon record and the tray menu, the receiver
// arrivals it acts on and the order of its shutdown. The window class only
// translates messages into these and carries out what they say.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <app/messages.h>
#include <classlib/cstring.h>
#include <settings/records.h>

#include <vector>

// Timers of the main window.
#define QX_TIMER_LINK_RETRY 320     // reopen the driver link every 500 ms until it opens
#define QX_LINK_RETRY_MS    500
#define QX_TIMER_TRAY_RETRY 321     // add the tray icon again every second until it is there
#define QX_TRAY_RETRY_MS    1000

// The models offered by the tray and device menus.
struct tagDEVICE_ITEM {
    UINT DeviceId;   // 0 marks an empty entry
    WCHAR Name[20];  // NUL-terminated, at most 19 characters
};

namespace mainwnd {

constexpr int kDeviceListSize = MAX_DEVICE_MODELS;
constexpr int kWidth = 721;
constexpr int kHeight = 441;
// The page area: the pages sit at (48, 118), 621 x 220.
constexpr RECT kPageRect = {48, 118, 669, 338};
constexpr RECT kFirstTabRect = {64, 90, 175, 118};
constexpr RECT kSecondTabRect = {177, 90, 288, 118};

// The skinned buttons of the window, in creation order (the tabs are
// created between Restore and OK).
enum class Button { Minimize, Hide, Help, Device, Restore, OK, Cancel, Apply, MouseTab, KeyboardTab, None };
struct ButtonPlace {
    Button button;
    RECT rect;            // client pixels
    const WCHAR* textKey; // caption's text key, nullptr for none
};
extern const ButtonPlace kButtonPlaces[8];
// Caption colours of the skin (COLORREF).
constexpr COLORREF kCaptionNormal = 0x676153;
constexpr COLORREF kCaptionHover = 0xFFFFFF;
constexpr COLORREF kCaptionPressed = 0x248DEB;

// The listed models: the layouts in order, at most 30; entries after the
// last model are zero. Names are cut to 19 characters.
void BuildDeviceList(const tagTEVRA24G_UI_INFORMATION* layouts, int count, tagDEVICE_ITEM list[kDeviceListSize]);
// Index of the first entry whose id is nonzero and equals id, or -1.
int FindListedModel(const tagDEVICE_ITEM list[kDeviceListSize], UINT id);

// Tabs and pages for a device type (1 mouse, 2 keyboard, 3 both).
struct PageLayout {
    bool mousePage = false;      // the model uses the mouse page (create it when missing)
    bool keyboardPage = false;   // ... the keyboard page
    bool mouseTabShown = false;
    bool keyboardTabShown = false;
    RECT mouseTab = {};
    RECT keyboardTab = {};
    bool showMousePage = false;  // which page shows first
    bool showKeyboardPage = false;
};
PageLayout LayoutForType(BYTE type);

// Hidden start: the WINDOWPOS flags the window lets through.
UINT FilterShowFlags(BOOL bShowAllowed, UINT flags);
// Enter, Escape, Space and F1 (down or up) are swallowed.
bool SwallowsKey(UINT message, WPARAM vk);
// The system command the window ignores (id masked with 0xFFF0 is 0x10).
bool IgnoresSysCommand(UINT id);

// What a tray mouse message asks for.
enum class TrayAction { None, ShowWindow, ShowMenu };
TrayAction TrayActionFor(LPARAM mouseMessage);

// A tray-menu model item carries the model id in the low 29 bits of its
// command id, the top three bits set.
constexpr UINT kTrayModelFlag = 0xE0000000u;
inline bool IsTrayModelCommand(WPARAM wParam) { return (static_cast<UINT>(wParam) & kTrayModelFlag) != 0; }
inline UINT TrayModelId(WPARAM wParam) { return static_cast<UINT>(wParam) & 0x1FFFFFFFu; }

// The tray icon record: everything but the handles decided here. The tip
// and the balloon take the window title from the text table (the icon is
// added before the window has its title).
void FillTrayIconData(NOTIFYICONDATAW& data, HWND hWnd, HICON hIcon, const CString& title);
constexpr DWORD kTrayIconFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
constexpr UINT kBalloonTimeout = 5000;

// The tray icon's life. It is added at start. A new notification area (the
// shell started again and announced itself with "TaskbarCreated") holds none
// of the icons of before: the icon is added again, with the same record. An
// add that failed is tried again on the next tick of the retry timer, which
// runs only while the icon is missing, one add per tick.
enum class TrayEvent { Start, TaskbarCreated, RetryTick };
// Whether the event calls for an add, given whether the icon is there.
bool TrayIconAddsOn(TrayEvent event, bool shown);
// What an add leaves. An add that failed because the icon is there already
// (a second announcement, or a shell that did not really start again) is
// told from a real failure by a presence probe: present counts as shown.
struct TrayAddOutcome {
    bool shown;       // the icon is in the notification area
    bool retryTimer;  // the retry timer runs (else it is stopped)
};
TrayAddOutcome AfterTrayAdd(bool added, bool present);

// One owner-drawn tray-menu item.
struct TrayItem {
    UINT_PTR id = 0;        // command id; 0 for the model submenu
    bool submenu = false;   // the model submenu's place in the main menu
    INT32 image = 0;        // picture for both looks
    INT32 kind = 1;         // 1 picture and text, 2 picture only
    INT32 textOffset = 0;   // picture offset in the strip: x | y << 8
    CString text;
};
struct TrayMenu {
    std::vector<TrayItem> models;  // the model submenu (empty with one model)
    std::vector<TrayItem> items;   // the main menu, top to bottom
};
// The texts come from the callers' text table: config, device_sel, help,
// website, about, exit.
struct TrayTexts {
    CString config, deviceSel, help, webSite, about, exit;
};
TrayMenu BuildTrayMenu(const tagDEVICE_ITEM list[kDeviceListSize], UINT curDeviceId, bool singleDevice,
                       const TrayTexts& texts);

// A device-interface path names a listed receiver when it holds
// "USB#Vid_%04X&Pid_%04X" of one of the ids (case ignored); the index of the
// first such id (the list ends at the first 0 or after 20), or -1.
int ArrivalReceiverIndex(const WCHAR* devicePath, const DWORD ids[MAX_RECEIVER_IDS]);

// What the exit request does on a Windows kind: how many WM_CLOSE it posts.
// Every kind takes the orderly shutdown, so the tray icon and the driver
// link are always given back before the process ends.
int ExitRequestClosePosts(int osKind);

// The main window's shutdown, in order.
enum class ShutdownStep {
    CloseDialogs,        // the combination, macro and program-choice dialogs of this process
    ClosePopupMenu,      // the device menu
    DeleteBackgrounds,   // the three window pictures
    DeleteBanners,
    DestroyPages,
    DeleteLogo,
    SaveCurrentDeviceId,
    FreeModelArrays,
    RemoveTrayIcon,
    UnregisterDeviceNotification,
    CloseDriverLink,     // masks, semaphore reference and debug mask cleared
    StopEventThread,     // stop flag, one release, wait, handles closed
    DestroyLinkWindow,
    DestroyDialog,
};
extern const ShutdownStep kShutdownOrder[14];

// The window titles of the dialogs that are closed at exit.
extern const WCHAR* const kExitDialogTitles[3];
// True for a top-level window that the exit closes: a dialog (class
// "#32770") titled as one of the three.
bool IsExitDialog(const WCHAR* className, const WCHAR* title);

// Takes a reloaded stored value: bytes of it (at most the record's size)
// replace the leading bytes of the record; nothing when the read failed.
void TakeReloadedBytes(void* record, size_t recordSize, const void* value, size_t valueSize, bool readOk);

}  // namespace mainwnd
