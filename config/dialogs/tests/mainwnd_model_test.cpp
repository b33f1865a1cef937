// The main window's pure decisions, by tables.
#include <dialogs/mainwnd_model.h>

#include <resource.h>
#include <settings/oskind.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace mainwnd;

namespace {

tagTEVRA24G_UI_INFORMATION Layout(uint32_t id, const WCHAR* name) {
    tagTEVRA24G_UI_INFORMATION l;
    memset(&l, 0, sizeof l);
    l.DeviceId = id;
    wcsncpy(l.Name, name, UI_TEXT_CHARS);
    return l;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// Thirty-two layouts with ids 0x100 to 0x11F go in, so the list must keep only the first
// kDeviceListSize of them, in their original order.
TEST(DeviceList, FirstThirtyModelsInOrderAndNamesCut) {
    std::vector<tagTEVRA24G_UI_INFORMATION> layouts;
    for (uint32_t i = 0; i < 32; ++i) layouts.push_back(Layout(0x100 + i, L"Model"));
    // A name that fills all 20 characters without a terminator is cut at 19.
    for (int c = 0; c < UI_TEXT_CHARS; ++c) layouts[1].Name[c] = L'A' + c;
    // Filling with 0xCC first makes any entry or byte the builder leaves unwritten show up as a
    // wrong id or name.
    tagDEVICE_ITEM list[kDeviceListSize];
    memset(list, 0xCC, sizeof list);
    BuildDeviceList(layouts.data(), 32, list);
    for (int i = 0; i < kDeviceListSize; ++i) EXPECT_EQ(list[i].DeviceId, 0x100u + i);
    // Index 18 holds L'A' + 18, which is L'S'. The cut therefore keeps the first 19 letters and
    // puts the terminator in slot 19.
    EXPECT_EQ(wcslen(list[1].Name), 19u);
    EXPECT_EQ(list[1].Name[18], L'S');
    // The id 0x11D is at index 29, the last slot. The id 0x11E would be index 30, which is past
    // the end of the list, so it is not found.
    EXPECT_EQ(FindListedModel(list, 0x100 + 29), 29);
    EXPECT_EQ(FindListedModel(list, 0x100 + 30), -1);  // the 31st model is not listed

    // Rebuilding from only two layouts must clear slots 2 to 29, even though the previous build
    // filled them.
    BuildDeviceList(layouts.data(), 2, list);
    EXPECT_EQ(list[2].DeviceId, 0u);
    EXPECT_EQ(list[29].Name[0], 0);
    // Once the list is cleared, slots hold id 0. A search for 0 must still return -1 instead of
    // matching an empty slot.
    EXPECT_EQ(FindListedModel(list, 0), -1);  // an empty entry is never a model
}

TEST(PageLayout, TabsAndPagesByDeviceType) {
    // Each row gives a device type and the pages, tabs, tab rectangles and visible pages that type
    // should produce.
    const struct {
        BYTE type;
        bool mousePage, keyboardPage, mouseTab, keyboardTab;
        RECT mouseRect, keyboardRect;
        bool showMouse, showKeyboard;
    } rows[] = {
        {1, true, false, true, false, kFirstTabRect, kSecondTabRect, true, false},
        // Keyboard only: its tab moves to the first place.
        {2, false, true, false, true, kFirstTabRect, kFirstTabRect, false, true},
        {3, true, true, true, true, kFirstTabRect, kSecondTabRect, true, false},
        {0, false, false, false, false, kFirstTabRect, kSecondTabRect, false, false},
        {7, false, false, false, false, kFirstTabRect, kSecondTabRect, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.type));
        PageLayout l = LayoutForType(r.type);
        EXPECT_EQ(l.mousePage, r.mousePage);
        EXPECT_EQ(l.keyboardPage, r.keyboardPage);
        EXPECT_EQ(l.mouseTabShown, r.mouseTab);
        EXPECT_EQ(l.keyboardTabShown, r.keyboardTab);
        // A tab's rectangle is checked only when that tab is shown, because a hidden tab's
        // rectangle is not part of the rule.
        if (r.mouseTab) {
            EXPECT_TRUE(SameRect(l.mouseTab, r.mouseRect));
        }
        if (r.keyboardTab) {
            EXPECT_TRUE(SameRect(l.keyboardTab, r.keyboardRect));
        }
        EXPECT_EQ(l.showMousePage, r.showMouse);
        EXPECT_EQ(l.showKeyboardPage, r.showKeyboard);
    }
}

TEST(HiddenStart, ShowFlagClearedUntilTheUserAsks) {
    const struct {
        BOOL allowed;
        UINT in, out;
    } rows[] = {
        {FALSE, SWP_SHOWWINDOW | SWP_NOSIZE, SWP_NOSIZE},
        {FALSE, SWP_HIDEWINDOW, SWP_HIDEWINDOW},
        {TRUE, SWP_SHOWWINDOW | SWP_NOMOVE, SWP_SHOWWINDOW | SWP_NOMOVE},
    };
    // When showing is not allowed, only SWP_SHOWWINDOW is cleared and the other flags pass
    // through, SWP_HIDEWINDOW included. When it is allowed, the flags come back unchanged.
    for (const auto& r : rows) EXPECT_EQ(FilterShowFlags(r.allowed, r.in), r.out);
}

TEST(Keys, EnterEscapeSpaceAndF1Swallowed) {
    const struct {
        UINT msg;
        WPARAM vk;
        bool swallowed;
    } rows[] = {
        {WM_KEYDOWN, VK_RETURN, true}, {WM_KEYUP, VK_RETURN, true}, {WM_KEYDOWN, VK_ESCAPE, true},
        {WM_KEYDOWN, VK_SPACE, true},  {WM_KEYUP, VK_F1, true},     {WM_KEYDOWN, 'A', false},
        {WM_KEYDOWN, VK_TAB, false},   {WM_CHAR, VK_RETURN, false}, {WM_SYSKEYDOWN, VK_F1, false},
    };
    // Only WM_KEYDOWN and WM_KEYUP count. The same keys arriving as WM_CHAR or WM_SYSKEYDOWN pass
    // through, as do keys outside the four, such as Tab.
    for (const auto& r : rows) EXPECT_EQ(SwallowsKey(r.msg, r.vk), r.swallowed) << r.msg << " " << r.vk;
    // Values 0x10 and 0x1F are ignored, while SC_MINIMIZE and SC_RESTORE still reach the window.
    EXPECT_TRUE(IgnoresSysCommand(0x10));
    EXPECT_TRUE(IgnoresSysCommand(0x1F));
    EXPECT_FALSE(IgnoresSysCommand(SC_MINIMIZE));
    EXPECT_FALSE(IgnoresSysCommand(SC_RESTORE));
}

TEST(Tray, MouseMessagesAndModelCommands) {
    // Only a left double-click and a right button press act. A single left click, a right button
    // release and a mouse move do nothing.
    EXPECT_EQ(TrayActionFor(WM_LBUTTONDBLCLK), TrayAction::ShowWindow);
    EXPECT_EQ(TrayActionFor(WM_RBUTTONDOWN), TrayAction::ShowMenu);
    EXPECT_EQ(TrayActionFor(WM_LBUTTONDOWN), TrayAction::None);
    EXPECT_EQ(TrayActionFor(WM_RBUTTONUP), TrayAction::None);
    EXPECT_EQ(TrayActionFor(WM_MOUSEMOVE), TrayAction::None);
    const struct {
        WPARAM wParam;
        bool model;
        UINT id;
    } rows[] = {{0xE0009060, true, 0x9060}, {0x20000001, true, 1}, {0xFFFFFFFF, true, 0x1FFFFFFF},
                {1, false, 1},              {7, false, 7},          {0x1FFFFFFF, false, 0x1FFFFFFF}};
    for (const auto& r : rows) {
        // Any wParam with a bit above the low 29 set is a model command, and its id is the low 29
        // bits. For example, 0xE0009060 gives 0x9060, and 0x1FFFFFFF alone is not a model command.
        EXPECT_EQ(IsTrayModelCommand(r.wParam), r.model) << std::hex << r.wParam;
        EXPECT_EQ(TrayModelId(r.wParam), r.id);
    }
}

TEST(Tray, IconRecordTakesTheTitleAndTheBalloon) {
    NOTIFYICONDATAW data;
    // The 0xCC fill makes every field the fill call forgets keep a visible non-zero pattern.
    memset(&data, 0xCC, sizeof data);
    // These handles are only stored and compared, never used as real windows or icons.
    HWND wnd = reinterpret_cast<HWND>(0x1234);
    HICON icon = reinterpret_cast<HICON>(0x5678);
    FillTrayIconData(data, wnd, icon, L"Tevra 2.4G Wireless Configuration");
#ifndef _WIN64
    EXPECT_EQ(data.cbSize, 956u);  // the full record of the 32-bit program
#endif
    // On every build the size field must match the structure the program is compiled with.
    EXPECT_EQ(data.cbSize, sizeof(NOTIFYICONDATAW));
    EXPECT_EQ(data.hWnd, wnd);
    EXPECT_EQ(data.uID, 0u);
    EXPECT_EQ(data.uFlags, 0x17u);
    EXPECT_EQ(data.uCallbackMessage, 0x600u);
    EXPECT_EQ(data.hIcon, icon);
    EXPECT_STREQ(data.szTip, L"Tevra 2.4G Wireless Configuration");
    EXPECT_STREQ(data.szInfo, L"Tevra 2.4G Wireless Configuration");
    EXPECT_STREQ(data.szInfoTitle, L"Running");
    EXPECT_EQ(data.uTimeout, 5000u);
    EXPECT_EQ(data.dwInfoFlags, static_cast<DWORD>(NIIF_INFO));
    EXPECT_EQ(data.dwState, 0u);

    // A title longer than the tip keeps 127 characters there and 255 in the balloon.
    CString longTitle;
    // A 300-character title overflows both buffers. The tip keeps 127 characters and the balloon
    // keeps 255, each leaving room for the terminator.
    for (int i = 0; i < 300; ++i) longTitle += L'x';
    FillTrayIconData(data, wnd, icon, longTitle);
    EXPECT_EQ(wcslen(data.szTip), 127u);
    EXPECT_EQ(wcslen(data.szInfo), 255u);
}

// The icon's life: added at start and on every new notification area, tried
// again on the retry timer only while it is missing; an add refused because
// the icon is there leaves it shown and stops the retries.
TEST(Tray, IconIsAddedAgainAndAFailedAddRetried) {
    const struct {
        TrayEvent event;
        bool shown;
        bool adds;
    } events[] = {
        {TrayEvent::Start, false, true},
        {TrayEvent::TaskbarCreated, false, true},
        // A new notification area holds none of the old icons, whatever the
        // window last saw.
        {TrayEvent::TaskbarCreated, true, true},
        {TrayEvent::RetryTick, false, true},
        {TrayEvent::RetryTick, true, false},
    };
    // A new notification area always needs an add, because the old icon is gone even if the window
    // last saw it shown. The retry timer adds only while the icon is missing.
    for (const auto& e : events)
        EXPECT_EQ(TrayIconAddsOn(e.event, e.shown), e.adds) << int(e.event) << " shown " << e.shown;

    const struct {
        bool added, present;
        bool shown, retry;
    } adds[] = {
        {true, false, true, false},
        {false, true, true, false},   // the icon was there already: no second one, no retry
        {false, false, false, true},  // a real failure: the timer tries again
    };
    for (const auto& a : adds) {
        // A refused add that finds the icon present counts as shown and stops the timer. Only a
        // refused add with no icon present keeps retrying.
        TrayAddOutcome o = AfterTrayAdd(a.added, a.present);
        EXPECT_EQ(o.shown, a.shown) << a.added << a.present;
        EXPECT_EQ(o.retryTimer, a.retry) << a.added << a.present;
    }
}

TEST(Tray, MenuOfSeveralModelsMarksTheCurrentOne) {
    tagDEVICE_ITEM list[kDeviceListSize] = {};
    // The three models are listed in this order, and 0x800120 is passed below as the current one.
    list[0] = {0x9060, L"Tevra K20"};
    list[1] = {0x800120, L"Tevra M3"};
    list[2] = {0x300, L"Tevra MK12"};
    TrayTexts texts{L"Configure", L"Device", L"Help", L"Web", L"About", L"Exit"};
    TrayMenu m = BuildTrayMenu(list, 0x800120, false, texts);
    ASSERT_EQ(m.models.size(), 3u);
    // A model's command id is its device id with the top three bits set, so 0x9060 becomes
    // 0xE0009060, which the model command test decodes back.
    EXPECT_EQ(m.models[0].id, 0xE0009060u);
    EXPECT_EQ(m.models[0].image, 0);
    EXPECT_EQ(m.models[0].textOffset, 0);
    // Only the current model gets the marker image and the text offset 0x202. The other models
    // have 0 for both.
    EXPECT_EQ(m.models[1].image, IDB_TRAY_CURRENT);
    EXPECT_EQ(m.models[1].textOffset, 0x202);
    EXPECT_EQ(m.models[1].text, CString(L"Tevra M3"));
    const struct {
        UINT_PTR id;
        bool submenu;
        INT32 image, kind;
        const WCHAR* text;
    } rows[] = {
        {ID_TRAY_BANNER, false, IDB_TRAY_BANNER, 2, L""},
        {ID_TRAY_CONFIG, false, IDB_TRAY_CONFIG, 1, L"Configure"},
        {0, true, IDB_TRAY_DEVICE, 1, L"Device"},
        {ID_TRAY_HELP, false, IDB_TRAY_HELP, 1, L"Help"},
        {ID_TRAY_WEBSITE, false, IDB_TRAY_WEBSITE, 1, L"Web"},
        {ID_TRAY_ABOUT, false, IDB_TRAY_ABOUT, 1, L"About..."},
        {ID_TRAY_EXIT, false, IDB_TRAY_EXIT, 1, L"Exit"},
    };
    ASSERT_EQ(m.items.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.items[i].id, rows[i].id);
        EXPECT_EQ(m.items[i].submenu, rows[i].submenu);
        EXPECT_EQ(m.items[i].image, rows[i].image);
        EXPECT_EQ(m.items[i].kind, rows[i].kind);
        EXPECT_EQ(m.items[i].textOffset, 0x303);
        EXPECT_EQ(m.items[i].text, CString(rows[i].text));
    }
}

TEST(Tray, MenuOfOneModelHasNoModelSubmenu) {
    tagDEVICE_ITEM list[kDeviceListSize] = {};
    list[0] = {0x9060, L"Tevra K20"};
    // With one model there is no submenu to build. The Device entry is dropped, which leaves six
    // plain items.
    TrayMenu m = BuildTrayMenu(list, 0x9060, true, TrayTexts{});
    EXPECT_TRUE(m.models.empty());
    ASSERT_EQ(m.items.size(), 6u);
    for (const auto& item : m.items) EXPECT_FALSE(item.submenu);
}

TEST(Arrival, OnlyListedReceiversCount) {
    DWORD ids[MAX_RECEIVER_IDS] = {0x2E8A1000, 0x0ABC001A};
    const struct {
        const WCHAR* path;
        int index;
    } rows[] = {
        {L"\\\\?\\USB#VID_2E8A&PID_1000#5&1a2b#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", 0},
        {L"\\\\?\\usb#vid_0abc&pid_001a#6&3c#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", 1},
        {L"\\\\?\\USB#Vid_0ABC&Pid_001B#x", -1},
        {L"\\\\?\\HID#VID_2E8A&PID_1000#x", -1},  // not the USB device interface
        {L"", -1},
        {nullptr, -1},
    };
    for (const auto& r : rows) EXPECT_EQ(ArrivalReceiverIndex(r.path, ids), r.index);
    // The list ends at the first 0.
    DWORD gap[MAX_RECEIVER_IDS] = {0x2E8A1000, 0, 0x0ABC001A};
    // The search stops at the 0 in slot 1, so 0x0ABC001A in slot 2 is never compared.
    EXPECT_EQ(ArrivalReceiverIndex(L"USB#VID_0ABC&PID_001A", gap), -1);
}

TEST(ExitRequest, EveryKindTakesTheOrderlyShutdown) {
    // Windows 8 posts the close message once. Every other kind, including OS_KIND_OTHER, posts it
    // twice.
    EXPECT_EQ(ExitRequestClosePosts(OS_KIND_WIN8), 1);
    for (int kind : {OS_KIND_OTHER, OS_KIND_WINXP, OS_KIND_VISTA, OS_KIND_WIN7}) EXPECT_EQ(ExitRequestClosePosts(kind), 2);
}

TEST(Shutdown, TrayAndLinkGoBeforeTheThreadAndTheThreadBeforeTheWindow) {
    // Returns the step's index in the 14-entry kShutdownOrder, or -1 if the step is absent, which
    // would make the ordering checks below fail.
    auto pos = [](ShutdownStep s) {
        for (int i = 0; i < 14; ++i)
            if (kShutdownOrder[i] == s) return i;
        return -1;
    };
    EXPECT_EQ(pos(ShutdownStep::CloseDialogs), 0);
    EXPECT_LT(pos(ShutdownStep::ClosePopupMenu), pos(ShutdownStep::DestroyPages));
    EXPECT_LT(pos(ShutdownStep::SaveCurrentDeviceId), pos(ShutdownStep::FreeModelArrays));
    EXPECT_LT(pos(ShutdownStep::FreeModelArrays), pos(ShutdownStep::RemoveTrayIcon));
    EXPECT_LT(pos(ShutdownStep::RemoveTrayIcon), pos(ShutdownStep::UnregisterDeviceNotification));
    EXPECT_LT(pos(ShutdownStep::UnregisterDeviceNotification), pos(ShutdownStep::CloseDriverLink));
    // The event thread stops immediately after the driver link closes, with no other step between
    // them.
    EXPECT_EQ(pos(ShutdownStep::StopEventThread), pos(ShutdownStep::CloseDriverLink) + 1);
    // The link window and then the dialog itself are always the final two steps.
    EXPECT_EQ(pos(ShutdownStep::DestroyLinkWindow), 12);
    EXPECT_EQ(pos(ShutdownStep::DestroyDialog), 13);
}

TEST(Shutdown, OnlyTheThreeDialogsByClassAndTitle) {
    const struct {
        const WCHAR* cls;
        const WCHAR* title;
        bool closed;
    } rows[] = {
        {L"#32770", L"CDlgCombo", true},     {L"#32770", L"CDlgMacro", true}, {L"#32770", L"CDlgAutoStart", true},
        {L"Notepad", L"CDlgCombo", false},   {L"#32770", L"", false},          {L"#32770", L"cdlgcombo", false},
        {L"#32770", L"CDlgComboX", false},   {L"#32770", nullptr, false},
    };
    // A dialog is closed only when its class is "#32770" and its title matches one of the three
    // names exactly, including case. Prefixes such as CDlgComboX, empty titles and null titles are
    // left open.
    for (const auto& r : rows) EXPECT_EQ(IsExitDialog(r.cls, r.title), r.closed);
}

TEST(Reload, ShorterValuesReplaceTheLeadingBytesOnly) {
    BYTE record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const BYTE value[12] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    // Only the first 3 bytes are overwritten. Byte 3 keeps its 4, and the rest of the record stays
    // as it was.
    TakeReloadedBytes(record, 8, value, 3, true);
    EXPECT_EQ(record[2], 9);
    EXPECT_EQ(record[3], 4);
    TakeReloadedBytes(record, 8, value, 12, false);  // a failed read changes nothing
    EXPECT_EQ(record[7], 8);
    // A 12-byte value written into an 8-byte record is cut at 8, so the last byte becomes 9 and
    // nothing past the record is touched.
    TakeReloadedBytes(record, 8, value, 12, true);   // never past the record
    EXPECT_EQ(record[7], 9);
}
