// The main window run modally, as the program runs it, through its real
// message map: the program's resources, the sample skins and texts in a
// program folder of the test's own, the settings in a registry sandbox and
// the fake driver behind the driver port. A helper thread plays the user
// (tray double click, tray menu keys, button clicks, answers to the boxes)
// while the window's modal loop runs; checks run on the window's thread.
#include <dialogs/Tevra24G_ConfigDlg.h>

#include <app/Tevra24G_Config.h>
#include <controls/dlgrestore.h>
#include <devlink/driverport.h>
#include <devlink/filters.h>
#include <dialogs/DlgKeyBoard.h>
#include <dialogs/DlgMouse.h>
#include <dialogs/mainwnd_paint.h>
#include <fakedriver.h>
#include <menu_windows.h>
#include <picture_files.h>
#include <popfold/popfold.h>
#include <qxtest/qxtest.h>
#include <qxtest/recording_tray.h>
#include <qxtest/wait.h>

#include "popfold_binding.h"
#include <resource.h>
#include <settings/devicelist.h>
#include <settings/language.h>
#include <settings/libslots.h>
#include <settings/regstore.h>
#include <settings/stores.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// This test program's own application object.
CTevra24G_ConfigApp theApp;
BOOL CTevra24G_ConfigApp::InitInstance() { return FALSE; }
int CTevra24G_ConfigApp::ExitInstance() { return CWinAppEx::ExitInstance(); }

// The pages run no function here.
void CTevra24G_ConfigDlg::ExecuteButtonFunction(const tagBUTTONSETTING&) {}

namespace {

const WCHAR kStage[] = QX_STAGE_DIR_WLIT;

bool IconPresent(HWND owner) {
    NOTIFYICONDATAW nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = owner;
    nid.uID = 0;
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

// Runs code on the window's thread from the helper thread.
class UiCall {
public:
    UiCall() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QxUiCall";
        RegisterClassW(&wc);
        hwnd_ = CreateWindowExW(0, L"QxUiCall", L"", WS_POPUP, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~UiCall() { DestroyWindow(hwnd_); }
    void operator()(const std::function<void()>& fn) const {
        SendMessageW(hwnd_, WM_APP, 0, reinterpret_cast<LPARAM>(&fn));
    }
    // Waits until the window's thread has handled everything posted to it
    // so far (a call above is sent, so it overtakes posted messages).
    bool Flush() const { return marker_.Flush(); }

private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_APP) {
            (*reinterpret_cast<const std::function<void()>*>(l))();
            return 0;
        }
        return DefWindowProcW(h, m, w, l);
    }
    HWND hwnd_ = nullptr;
    mutable qxtest::QueueMarker marker_;
};

// Waits on the helper thread until pred (run on the window's thread) holds.
bool WaitUi(const UiCall& ui, const std::function<bool()>& pred, DWORD ms = qxtest::kPatienceMs) {
    DWORD start = GetTickCount();
    for (;;) {
        bool ok = false;
        ui([&] { ok = pred(); });
        if (ok) return true;
        if (GetTickCount() - start > ms) return false;
        Sleep(20);
    }
}

// Waits until pred has held for holdMs without a break (Wine's window
// manager side can still move or show a window shortly after a change).
bool WaitSettled(const UiCall& ui, const std::function<bool()>& pred, DWORD holdMs, DWORD ms = qxtest::kPatienceMs) {
    DWORD start = GetTickCount(), since = 0;
    bool holding = false;
    for (;;) {
        bool ok = false;
        ui([&] { ok = pred(); });
        DWORD now = GetTickCount();
        if (!ok) holding = false;
        else if (!holding) holding = true, since = now;
        else if (now - since >= holdMs) return true;
        if (now - start > ms) return false;
        Sleep(20);
    }
}

// This thread's windows of a class (the helper asks on behalf of the window's thread).
struct ClassSearch {
    const WCHAR* cls;
    HWND except;
    std::vector<HWND> found;
};
BOOL CALLBACK CollectClass(HWND h, LPARAM p) {
    auto* s = reinterpret_cast<ClassSearch*>(p);
    WCHAR cls[32] = {};
    GetClassNameW(h, cls, 32);
    if (h != s->except && wcscmp(cls, s->cls) == 0 && IsWindowVisible(h)) s->found.push_back(h);
    return TRUE;
}
HWND WaitThreadWindow(DWORD thread, const WCHAR* cls, HWND except, DWORD ms = qxtest::kPatienceMs) {
    DWORD start = GetTickCount();
    for (;;) {
        ClassSearch s{cls, except, {}};
        EnumThreadWindows(thread, CollectClass, reinterpret_cast<LPARAM>(&s));
        if (!s.found.empty()) return s.found.back();
        if (GetTickCount() - start > ms) return nullptr;
        Sleep(20);
    }
}

// A key posted to a window of the window's thread (a menu's), handled
// before this returns.
void Key(const UiCall& ui, HWND target, UINT vk) {
    PostMessageW(target, WM_KEYDOWN, vk, 1);
    PostMessageW(target, WM_KEYUP, vk, 0xC0000001);
    ui.Flush();
}

// The button of the skinned box at a client point.
HWND ButtonAt(HWND box, int x, int y) {
    POINT pt = {x, y};
    return ChildWindowFromPoint(box, pt);
}

// A child shown in its parent, whether or not the parent shows.
bool Shown(const CWnd& w) { return (w.GetStyle() & WS_VISIBLE) != 0; }

std::vector<BYTE> RegValue(HKEY root, const std::wstring& key, const WCHAR* value) {
    std::vector<BYTE> v(300000);
    DWORD size = static_cast<DWORD>(v.size()), type = 0;
    if (RegGetValueW(root, key.c_str(), value, RRF_RT_ANY, &type, v.data(), &size) != ERROR_SUCCESS) return {};
    v.resize(size);
    return v;
}

std::vector<AfxModalBox> g_boxes;
int RecordBox(AfxModalBox& box) {
    g_boxes.push_back(box);
    return IDOK;
}

class MainWindowRun : public ::testing::Test {
protected:
    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        ASSERT_TRUE(gdiplus_.IsStarted());
        dir_ = folder_.path() + L"\\";
        for (const WCHAR* f : {L"QXType.ini", L"language.xml", L"help.chm"})
            CopyFileW((std::wstring(kStage) + L"\\" + f).c_str(), folder_.file(f).c_str(), FALSE);
        qxtest::CopyTree(std::wstring(kStage) + L"\\skins", folder_.file(L"skins"));
        wcscpy(theApp.m_szModuleDir, dir_.c_str());
        theApp.m_DeviceIds[0] = 0x2E8A1000;
        theApp.m_DeviceIds[1] = 0x0ABC001A;
        LoadLanguageTexts(folder_.file(L"language.xml").c_str());
        SetSettingsRegistryBase(HKEY_CURRENT_USER, (reg_.path() + L"\\VO24D").c_str());
        previousPort_ = SetDriverPort(&fake_);
        g_boxes.clear();
        previousBoxes_ = AfxSetModalBoxHandler(RecordBox);
        // The pointer away from where the window opens: a pointer resting
        // on a caption box pops its tooltip up at a time of its own.
        SetCursorPos(5, 5);
    }
    void TearDown() override {
        if (!previousPortSet_) {
            SetDriverPort(previousPort_);
            AfxSetModalBoxHandler(previousBoxes_);
        }
        SetSettingsRegistryBase(nullptr, nullptr);
        theApp.m_szModuleDir[0] = 0;
    }

    // Runs the window modally for a model while script plays the user on
    // the helper thread; the script ends the window. Then checks that
    // nothing is left: no window, no tray icon, the driver port closed.
    void Run(UINT model, const std::function<void(CTevra24G_ConfigDlg&, const UiCall&, DWORD)>& script) {
        // The start-up's part: the layouts and the stored settings (the
        // window's shutdown empties the arrays).
        g_DeviceUiArray.RemoveAll();
        g_DeviceDataArray.RemoveAll();
        ASSERT_EQ(LoadDeviceListFromFolder(theApp.m_szModuleDir), 3);
        LoadAllDeviceSettings();
        g_bSingleDevice = false;
        ZeroRecord(g_CurDeviceData);
        ZeroRecord(g_CurUiInfo);
        UiCall ui;
        CTevra24G_ConfigDlg dlg(model);
        if (tray_ != nullptr) dlg.m_pTrayPort = tray_;
        DWORD thread = GetCurrentThreadId();
        std::atomic<bool> done{false};
        std::thread helper([&] {
            if (WaitUi(ui, [&] { return dlg.GetSafeHwnd() != nullptr && g_pMainDlg == &dlg; }))
                script(dlg, ui, thread);
            // Whatever the script did, the window ends.
            ui([&] {
                if (dlg.GetSafeHwnd()) dlg.PostMessage(WM_CLOSE);
            });
            // Last: the window's thread stops serving the helper then.
            done = true;
        });
        HWND hwnd = nullptr;
        INT_PTR result = dlg.DoModal();
        // The helper may still ask this thread to run its checks.
        qxtest::PumpUntil([&] { return done.load(); }, 30000);
        helper.join();
        EXPECT_EQ(result, IDCANCEL);
        hwnd = lastHwnd_;
        EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
        if (hwnd) {
            EXPECT_FALSE(IsWindow(hwnd));
            EXPECT_FALSE(IconPresent(hwnd));
        }
        EXPECT_EQ(qxtest::FindOwnWindow(L"Tevra24gms"), nullptr);
        EXPECT_FALSE(fake_.IsOpen());
        EXPECT_FALSE(fake_.HoldsSemaphore());
        EXPECT_EQ(fake_.MsFilter(), 0u);
        EXPECT_EQ(fake_.KbFilter(), 0u);
        EXPECT_EQ(g_hEventThread, nullptr);
        EXPECT_EQ(g_hDevNotify, nullptr);
        EXPECT_EQ(g_DeviceUiArray.GetSize(), 0);
        for (const auto& r : fake_.Requests()) EXPECT_FALSE(r.afterClose) << std::hex << r.code;
    }
    // Remembers the window's handle (call from the script, on the UI thread).
    void Remember(CTevra24G_ConfigDlg& dlg) { lastHwnd_ = dlg.GetSafeHwnd(); }

    std::wstring ModelKey(const WCHAR* name) const { return reg_.path() + L"\\VO24D\\" + name; }

    CGdiplusSession gdiplus_;
    qxtest::TempDir folder_;
    qxtest::RegSandbox reg_;
    std::wstring dir_;
    CFakeDriver fake_;
    CDriverPort* previousPort_ = nullptr;
    bool previousPortSet_ = false;
    AfxModalBoxHandler previousBoxes_ = nullptr;
    HWND lastHwnd_ = nullptr;
    CTrayPort* tray_ = nullptr;  // the window's notification area when set
};

using CRecordingTray = qxtest::RecordingTray;

// What the shell does when it ends: its icons go.
bool RemoveIconFromOutside(HWND owner) {
    NOTIFYICONDATAW nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = owner;
    nid.uID = 0;
    return Shell_NotifyIconW(NIM_DELETE, &nid) != FALSE;
}

const UINT kM3 = 0x1001, kK20 = 0x2001, kMK12 = 0x3001;

}  // namespace

TEST_F(MainWindowRun, StartsHiddenInTheTrayAndShowsOnDoubleClick) {
    Run(kMK12, [&](CTevra24G_ConfigDlg& dlg, const UiCall& ui, DWORD) {
        // The page behind the shown one is made once the window is idle.
        EXPECT_TRUE(WaitUi(ui, [&] { return dlg.m_pDlgKeyBoard != nullptr; }));
        ui([&] {
            Remember(dlg);
            EXPECT_FALSE(dlg.IsWindowVisible());
            EXPECT_TRUE(IconPresent(dlg.m_hWnd));
            CString title;
            dlg.GetWindowText(title);
            EXPECT_EQ(title, g_LanguageTexts[L"tc_mouse_title"]);
            EXPECT_FALSE(title.IsEmpty());
            EXPECT_STREQ(dlg.m_TrayIconData.szTip, title);
            EXPECT_EQ(dlg.m_nDeviceType, DEVICE_TYPE_COMBINED);
            EXPECT_TRUE(fake_.IsOpen());
            EXPECT_TRUE(fake_.HoldsSemaphore());
            EXPECT_NE(fake_.MsFilter(), 0u);
            // A mouse-and-keyboard model has both pages in the page area,
            // the mouse page in front.
            ASSERT_NE(dlg.m_pDlgMouse, nullptr);
            ASSERT_NE(dlg.m_pDlgKeyBoard, nullptr);
            for (CWnd* page : {static_cast<CWnd*>(dlg.m_pDlgMouse), static_cast<CWnd*>(dlg.m_pDlgKeyBoard)}) {
                EXPECT_EQ(::GetParent(page->m_hWnd), dlg.m_hWnd);
                CRect pr;
                page->GetWindowRect(&pr);
                dlg.ScreenToClient(&pr);
                EXPECT_EQ(pr, CRect(48, 118, 669, 338));
            }
            EXPECT_TRUE(dlg.m_pDlgMouse->GetStyle() & WS_VISIBLE);
            EXPECT_FALSE(dlg.m_pDlgKeyBoard->GetStyle() & WS_VISIBLE);
            CRect rc;
            dlg.GetWindowRect(&rc);
            EXPECT_EQ(rc.Width(), 721);
            EXPECT_EQ(rc.Height(), 441);
            // Enter and Escape neither apply nor close.
            MSG msg = {};
            msg.hwnd = dlg.m_hWnd;
            msg.message = WM_KEYDOWN;
            msg.wParam = VK_ESCAPE;
            EXPECT_TRUE(dlg.PreTranslateMessage(&msg));
            g_EditDeviceData.MouseButtons[0].Function = 99;
        });
        PostMessageW(dlg.m_hWnd, WM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK);
        EXPECT_TRUE(WaitUi(ui, [&] { return dlg.IsWindowVisible() != FALSE; }));
        ui([&] {
            // The working copy starts afresh from the applied settings.
            EXPECT_EQ(memcmp(&g_EditDeviceData, &g_CurDeviceData, sizeof g_CurDeviceData), 0);
            // The tabs switch the pages.
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnKeyboardTab.m_hWnd));
            EXPECT_FALSE(dlg.m_pDlgMouse->IsWindowVisible());
            EXPECT_TRUE(dlg.m_pDlgKeyBoard->IsWindowVisible());
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnMouseTab.m_hWnd));
            EXPECT_TRUE(dlg.m_pDlgMouse->IsWindowVisible());
            EXPECT_FALSE(dlg.m_pDlgKeyBoard->IsWindowVisible());
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnHide.m_hWnd));
        });
        EXPECT_TRUE(WaitSettled(ui, [&] { return !dlg.IsWindowVisible(); }, 300));
        // Other mouse messages over the icon do nothing.
        PostMessageW(dlg.m_hWnd, WM_TRAY_NOTIFY, 0, WM_LBUTTONDOWN);
        ui.Flush();
        ui([&] { EXPECT_FALSE(dlg.IsWindowVisible()); });
        // Shown again from the tray, a minimised window comes back. (Wine
        // can map a window again that is hidden while it comes back from
        // the icon, so hiding is checked above, not after this.)
        PostMessageW(dlg.m_hWnd, WM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK);
        EXPECT_TRUE(WaitSettled(ui, [&] { return dlg.IsWindowVisible() != FALSE; }, 200));
        ui([&] {
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnMinimize.m_hWnd));
            EXPECT_TRUE(dlg.IsIconic());
        });
        PostMessageW(dlg.m_hWnd, WM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK);
        EXPECT_TRUE(WaitSettled(ui, [&] { return !dlg.IsIconic() && dlg.IsWindowVisible(); }, 300));
    });
}

TEST_F(MainWindowRun, ThePageLeftForLaterNeverTakesTheFront) {
    Run(kMK12, [&](CTevra24G_ConfigDlg& dlg, const UiCall& ui, DWORD) {
        ui([&] { Remember(dlg); });
        PostMessageW(dlg.m_hWnd, WM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK);
        EXPECT_TRUE(WaitUi(ui, [&] { return dlg.IsWindowVisible() != FALSE; }));
        ui([&] {
            // The keyboard tab makes the keyboard page if it is not there
            // yet; the start's later-page timer that follows (or came
            // already) leaves it in front.
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnKeyboardTab.m_hWnd));
            ASSERT_NE(dlg.m_pDlgKeyBoard, nullptr);
            EXPECT_TRUE(dlg.m_pDlgKeyBoard->IsWindowVisible());
            dlg.SendMessage(WM_TIMER, QX_TIMER_LATER_PAGE, 0);
            ASSERT_NE(dlg.m_pDlgMouse, nullptr);
            EXPECT_TRUE(dlg.m_pDlgKeyBoard->IsWindowVisible());
            EXPECT_FALSE(dlg.m_pDlgMouse->IsWindowVisible());
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnHide.m_hWnd));
        });
    });
}

TEST_F(MainWindowRun, TrayMenuChoosesAModelAndExits) {
    Run(kMK12, [&](CTevra24G_ConfigDlg& dlg, const UiCall& ui, DWORD thread) {
        EXPECT_TRUE(WaitUi(ui, [&] { return dlg.m_pDlgKeyBoard != nullptr; }));
        ui([&] { Remember(dlg); });
        fake_.ClearRequests();
        PostMessageW(dlg.m_hWnd, WM_TRAY_NOTIFY, 0, WM_RBUTTONDOWN);
        HWND menu = WaitThreadWindow(thread, L"#32768", nullptr);
        ASSERT_NE(menu, nullptr);
        HMENU h = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
        EXPECT_EQ(GetMenuItemCount(h), 7);
        EXPECT_EQ(GetMenuItemID(h, 0), static_cast<UINT>(ID_TRAY_BANNER));
        EXPECT_EQ(GetMenuItemID(h, 1), static_cast<UINT>(ID_TRAY_CONFIG));
        HMENU sub = GetSubMenu(h, 2);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(GetMenuItemCount(sub), 3);
        EXPECT_EQ(GetMenuItemID(sub, 0), 0xE0000000u | kM3);
        EXPECT_EQ(GetMenuItemID(h, 6), static_cast<UINT>(ID_TRAY_EXIT));
        // Down to the model submenu, open it, the first model (Tevra M3).
        Key(ui, menu, VK_DOWN);
        Key(ui, menu, VK_DOWN);
        Key(ui, menu, VK_DOWN);
        Key(ui, menu, VK_RIGHT);
        HWND subWnd = WaitThreadWindow(thread, L"#32768", menu);
        ASSERT_NE(subWnd, nullptr) << "the model submenu opens";
        Key(ui, subWnd, VK_RETURN);
        EXPECT_TRUE(WaitUi(ui, [&] { return dlg.m_nCurDeviceId == kM3; }));
        ui([&] {
            EXPECT_EQ(dlg.m_nDeviceType, DEVICE_TYPE_MOUSE);
            EXPECT_EQ(ReadCurDevice(theApp.m_szModuleDir), kM3);
            EXPECT_EQ(GetSettingsRegistryRoot(), HKEY_CURRENT_USER);
            EXPECT_EQ(g_CurUiInfo.DeviceId, kM3);
            EXPECT_TRUE(Shown(dlg.m_btnMouseTab));
            EXPECT_FALSE(Shown(dlg.m_btnKeyboardTab));
            EXPECT_GT(fake_.CountOf(IOCTL_SET_MSFILTER), 0u);  // the new model's filters
            // The mouse page took the new model's layout; the keyboard page
            // stays, hidden.
            ASSERT_NE(dlg.m_pDlgMouse, nullptr);
            ASSERT_NE(dlg.m_pDlgKeyBoard, nullptr);
            int buttons = 0, wheels = 0;
            CountMouseButtons(&buttons, &wheels);
            EXPECT_EQ(dlg.m_pDlgMouse->m_nButtonCount, buttons + wheels);
            EXPECT_TRUE(dlg.m_pDlgMouse->GetStyle() & WS_VISIBLE);
            EXPECT_FALSE(dlg.m_pDlgKeyBoard->GetStyle() & WS_VISIBLE);
        });
        // The old model's applied settings were stored when it was left.
        EXPECT_EQ(RegValue(HKEY_CURRENT_USER, ModelKey(L"Tevra MK12"), L"ButtonSetting").size(),
                  sizeof(tagTEVRA24G_DATA_));
        // Exit from the tray menu: the last item.
        PostMessageW(dlg.m_hWnd, WM_TRAY_NOTIFY, 0, WM_RBUTTONDOWN);
        menu = WaitThreadWindow(thread, L"#32768", nullptr);
        ASSERT_NE(menu, nullptr);
        h = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
        int items = GetMenuItemCount(h);
        for (int i = 0; i < items; ++i) Key(ui, menu, VK_DOWN);
        Key(ui, menu, VK_RETURN);
        EXPECT_TRUE(WaitUi(ui, [&] { return dlg.GetSafeHwnd() == nullptr; }));
    });
    // The model switch stored the current model for the next start.
    EXPECT_EQ(ReadCurDevice(dir_.c_str()), kM3);
}

TEST_F(MainWindowRun, DeviceMenuSwitchesAndTheCurrentModelChangesNothing) {
    Run(kM3, [&](CTevra24G_ConfigDlg& dlg, const UiCall& ui, DWORD thread) {
        ui([&] {
            Remember(dlg);
            dlg.SendMessage(WM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK);
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnDevice.m_hWnd));
            ASSERT_NE(dlg.m_pDeviceMenu, nullptr);
            EXPECT_EQ(dlg.m_pDeviceMenu->m_nCount, 3);
        });
        HWND menu = nullptr;
        ui([&] { menu = dlg.m_pDeviceMenu ? dlg.m_pDeviceMenu->m_hWnd : nullptr; });
        ASSERT_NE(menu, nullptr);
        (void)thread;
        // Row 0 is the current model: the menu closes, nothing else changes.
        ui([&] {
            HWND row = dlg.m_pDeviceMenu->m_btnRows[0].m_hWnd;
            ::SendMessageW(menu, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(row));
        });
        EXPECT_TRUE(WaitUi(ui, [&] { return dlg.m_pDeviceMenu == nullptr; }));
        ui([&] { EXPECT_EQ(dlg.m_nCurDeviceId, kM3); });
        // Row 1 is the keyboard K20: one tab, the keyboard's, in the first place.
        // Its record is missing: it runs on its layout's defaults.
        ui([&] {
            for (INT_PTR i = 0; i < g_DeviceDataArray.GetSize(); ++i)
                if (g_DeviceDataArray[i].DeviceId == kK20) g_DeviceDataArray.RemoveAt(i);
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnDevice.m_hWnd));
            HWND row = dlg.m_pDeviceMenu->m_btnRows[1].m_hWnd;
            ::SendMessageW(dlg.m_pDeviceMenu->m_hWnd, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                           reinterpret_cast<LPARAM>(row));
        });
        EXPECT_TRUE(WaitUi(ui, [&] { return dlg.m_nCurDeviceId == kK20; }));
        ui([&] {
            EXPECT_EQ(dlg.m_pDeviceMenu, nullptr);
            EXPECT_EQ(dlg.m_nDeviceType, DEVICE_TYPE_KEYBOARD);
            EXPECT_EQ(g_CurDeviceData.DeviceId, kK20);
            EXPECT_EQ(g_CurDeviceData.KeyCount, g_CurUiInfo.KeyCount);
            EXPECT_GT(g_CurDeviceData.KeyCount, 0u);
            for (uint32_t k = 0; k < g_CurDeviceData.KeyCount; ++k)
                EXPECT_EQ(g_CurDeviceData.Keys[k].Function, g_CurUiInfo.Keys[k].ButtonType) << k;
            EXPECT_EQ(memcmp(&g_EditDeviceData, &g_CurDeviceData, sizeof g_CurDeviceData), 0);
            EXPECT_FALSE(Shown(dlg.m_btnMouseTab));
            EXPECT_TRUE(Shown(dlg.m_btnKeyboardTab));
            CRect rc;
            dlg.m_btnKeyboardTab.GetWindowRect(&rc);
            dlg.ScreenToClient(&rc);
            EXPECT_EQ(rc.left, 64);
            EXPECT_EQ(rc.top, 90);
            EXPECT_EQ(dlg.m_bDevicePicInA, 0);
            EXPECT_NE(dlg.m_pDevicePicB, nullptr);
            EXPECT_EQ(dlg.m_pDevicePicA, nullptr);
            EXPECT_TRUE(wcsstr(dlg.m_szRegPath, L"Tevra K20") != nullptr);
            // A model that is not listed changes nothing.
            dlg.SwitchDevice(0, 0x4242);
            EXPECT_EQ(dlg.m_nCurDeviceId, kK20);
            // Clicking the free area closes an open device menu.
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnDevice.m_hWnd));
            EXPECT_NE(dlg.m_pDeviceMenu, nullptr);
            dlg.SendMessage(WM_ACTIVATEAPP, FALSE, 0);
            EXPECT_EQ(dlg.m_pDeviceMenu, nullptr);
        });
    });
}

TEST_F(MainWindowRun, ApplyOkCancelAndRestoreWithTheRegistryAndTheDriver) {
    Run(kM3, [&](CTevra24G_ConfigDlg& dlg, const UiCall& ui, DWORD thread) {
        const std::wstring key = ModelKey(L"Tevra M3");
        ui([&] {
            Remember(dlg);
            dlg.SendMessage(WM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK);
            // A page's edit: the right button becomes "middle click" (3).
            g_EditDeviceData.MouseButtons[1].Function = 3;
            fake_.ClearRequests();
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnApply.m_hWnd));
            EXPECT_EQ(g_CurDeviceData.MouseButtons[1].Function, 3);
            EXPECT_TRUE(dlg.IsWindowVisible());
            EXPECT_NE(fake_.MsFilter() & MSFILTER_RIGHT, 0u);
            EXPECT_TRUE(g_boxes.empty());
        });
        std::vector<BYTE> stored = RegValue(HKEY_CURRENT_USER, key, L"ButtonSetting");
        ASSERT_EQ(stored.size(), sizeof(tagTEVRA24G_DATA_));
        EXPECT_EQ(reinterpret_cast<tagTEVRA24G_DATA_*>(stored.data())->MouseButtons[1].Function, 3);

        // A failed Apply: the warning, the applied settings and the driver's
        // filters as they were, nothing written.
        BYTE leftBefore = 0;
        ui([&] {
            leftBefore = g_CurDeviceData.MouseButtons[0].Function;
            g_EditDeviceData.MouseButtons[0].Function = 4;
            fake_.ClearRequests();
            fake_.FailCode(IOCTL_SET_KBFILTER, 0xC0000001u, 0);
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnOK.m_hWnd));
            fake_.FailCode(IOCTL_SET_KBFILTER, 0);
            // The restored settings were sent again after the failure.
            EXPECT_EQ(fake_.CountOf(IOCTL_SET_MSFILTER), 2u);
            ASSERT_EQ(g_boxes.size(), 1u);
            EXPECT_STREQ(g_boxes[0].lpszText, L"       Error code: 0x68       ");
            EXPECT_STREQ(g_boxes[0].lpszCaption, L"Warning");
            EXPECT_EQ(g_boxes[0].nType, static_cast<UINT>(MB_OK));
            EXPECT_EQ(g_CurDeviceData.MouseButtons[0].Function, leftBefore);
            EXPECT_EQ(g_EditDeviceData.MouseButtons[0].Function, 4);  // the user's edit stays
            EXPECT_FALSE(dlg.IsWindowVisible());                       // OK still hides
        });
        EXPECT_EQ(reinterpret_cast<tagTEVRA24G_DATA_*>(RegValue(HKEY_CURRENT_USER, key, L"ButtonSetting").data())
                      ->MouseButtons[0].Function,
                  leftBefore);

        // Restore confirmed in the skinned box: defaults applied and sent, not stored.
        ui([&] { dlg.SendMessage(WM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK); });
        ui([&] { dlg.PostMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnRestore.m_hWnd)); });
        HWND box = WaitThreadWindow(thread, L"#32770", dlg.m_hWnd);
        ASSERT_NE(box, nullptr);
        HWND ok = ButtonAt(box, 200, 110);
        ASSERT_NE(ok, nullptr);
        SendMessageW(box, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
        EXPECT_TRUE(WaitUi(ui, [&] { return g_CurDeviceData.MouseButtons[1].Function == 2; }));
        ui([&] {
            EXPECT_EQ(g_EditDeviceData.MouseButtons[1].Function, 2);
            EXPECT_EQ(g_CurDeviceData.MouseButtonCount, g_CurUiInfo.MouseButtonCount);
            EXPECT_EQ(g_CurDeviceData.WheelScrollParam, 3);
            EXPECT_EQ(fake_.MsFilter() & MSFILTER_RIGHT, 0u);
        });
        EXPECT_EQ(reinterpret_cast<tagTEVRA24G_DATA_*>(RegValue(HKEY_CURRENT_USER, key, L"ButtonSetting").data())
                      ->MouseButtons[1].Function,
                  3);
        // Cancel brings the stored settings back, and the driver gets their filters.
        ui([&] {
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnCancel.m_hWnd));
            EXPECT_FALSE(dlg.IsWindowVisible());
            EXPECT_EQ(g_CurDeviceData.MouseButtons[1].Function, 3);
            EXPECT_NE(fake_.MsFilter() & MSFILTER_RIGHT, 0u);
        });
        // Restore answered with Cancel changes nothing.
        ui([&] { dlg.PostMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnRestore.m_hWnd)); });
        box = WaitThreadWindow(thread, L"#32770", dlg.m_hWnd);
        ASSERT_NE(box, nullptr);
        SendMessageW(box, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(ButtonAt(box, 290, 110)));
        // The box's loop has ended once it is gone; a marker posted then is
        // handled after the restore's handler returned.
        EXPECT_TRUE(qxtest::WaitUntil([&] { return !IsWindow(box); })) << "the box closes";
        ui.Flush();
        ui([&] { EXPECT_EQ(g_CurDeviceData.MouseButtons[1].Function, 3); });

        // The wheel values from outside change the applied settings only.
        ui([&] {
            fake_.ClearRequests();
            dlg.SendMessage(WM_SET_WHEEL_LINES, 7, 9);
            EXPECT_EQ(g_CurDeviceData.WheelScrollLines, 7);
            EXPECT_EQ(g_CurDeviceData.WheelScrollParam, 9);
            EXPECT_TRUE(fake_.Requests().empty());
        });
        EXPECT_NE(reinterpret_cast<tagTEVRA24G_DATA_*>(RegValue(HKEY_CURRENT_USER, key, L"ButtonSetting").data())
                      ->WheelScrollLines,
                  7);
    });
}

TEST_F(MainWindowRun, CancelTakesOnlyAUsableStoredValue) {
    Run(kM3, [&](CTevra24G_ConfigDlg& dlg, const UiCall& ui, DWORD) {
        const std::wstring key = ModelKey(L"Tevra M3");
        ui([&] {
            Remember(dlg);
            tagTEVRA24G_DATA_ before = g_CurDeviceData;
            g_CurDeviceData.WheelScrollParam = 77;
            before.WheelScrollParam = 77;
            // Another type than REG_BINARY: the record stays as it is.
            DWORD word = 5;
            RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"ButtonSetting", REG_DWORD, &word, 4);
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnCancel.m_hWnd));
            EXPECT_EQ(memcmp(&before, &g_CurDeviceData, sizeof before), 0);
            // A shorter value replaces the leading bytes only.
            tagTEVRA24G_DATA_ shorter = before;
            shorter.MouseButtons[0].Function = 9;
            RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"ButtonSetting", REG_BINARY, &shorter,
                            offsetof(tagTEVRA24G_DATA_, Keys));
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnCancel.m_hWnd));
            EXPECT_EQ(g_CurDeviceData.MouseButtons[0].Function, 9);
            EXPECT_EQ(g_CurDeviceData.WheelScrollParam, 77);
            // Another model's record is not taken.
            tagTEVRA24G_DATA_ other = before;
            other.DeviceId = kK20;
            other.MouseButtons[0].Function = 12;
            RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"ButtonSetting", REG_BINARY, &other, sizeof other);
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnCancel.m_hWnd));
            EXPECT_EQ(g_CurDeviceData.MouseButtons[0].Function, 9);
        });
    });
}

namespace {
std::vector<std::wstring> g_debugTexts;
void RecordDebug(LPCWSTR text) { g_debugTexts.push_back(text); }
bool Logged(const WCHAR* part) {
    for (const auto& t : g_debugTexts)
        if (t.find(part) != std::wstring::npos) return true;
    return false;
}
}  // namespace

TEST_F(MainWindowRun, RegistryWriteFailuresGoToTheDebuggerOutput) {
    Run(kM3, [&](CTevra24G_ConfigDlg& dlg, const UiCall& ui, DWORD) {
        ui([&] {
            Remember(dlg);
            // A settings key whose path cannot be formed: every write fails.
            std::wstring tooLong = reg_.path() + L"\\" + std::wstring(250, L'k');
            SetSettingsRegistryBase(HKEY_CURRENT_USER, tooLong.c_str());
            g_debugTexts.clear();
            PFN_QX_DEBUG_SINK previous = SetDebugSink(RecordDebug);
            g_EditDeviceData.MouseButtons[1].Function = 3;
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnApply.m_hWnd));
            SetDebugSink(previous);
            SetSettingsRegistryBase(HKEY_CURRENT_USER, (reg_.path() + L"\\VO24D").c_str());
            EXPECT_TRUE(Logged(L"writing ButtonSetting of Tevra M3 failed"));
            EXPECT_TRUE(Logged(L"writing MacroSetting failed"));
            // The applied settings are in force all the same.
            EXPECT_EQ(g_CurDeviceData.MouseButtons[1].Function, 3);
            EXPECT_TRUE(g_boxes.empty());
        });
    });
}

namespace {
int g_hidOpens = 0;
LARGE_INTEGER g_openedAt = {};
HANDLE __cdecl CountingOpen(DWORD, DWORD, LPCWSTR text, DWORD, DWORD) {
    ++g_hidOpens;
    QueryPerformanceCounter(&g_openedAt);
    return lstrcmpW(text, L"VID_2E8A&PID_1000") == 0 ? CreateEventW(nullptr, FALSE, FALSE, nullptr) : nullptr;
}

std::vector<BYTE> Broadcast(const WCHAR* path) {
    size_t size = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + (wcslen(path) + 1) * sizeof(WCHAR);
    std::vector<BYTE> b(size);
    auto* d = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(b.data());
    d->dbcc_size = static_cast<DWORD>(size);
    d->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    wcscpy(d->dbcc_name, path);
    return b;
}
}  // namespace

TEST_F(MainWindowRun, ReceiverArrivalReopensTheLinkThroughTheRetryTimer) {
    g_pfnOpenHidDevice = CountingOpen;
    g_hidOpens = 0;
    fake_.SetPresent(false);  // no driver at start: timer 320 retries
    Run(kM3, [&](CTevra24G_ConfigDlg& dlg, const UiCall& ui, DWORD) {
        ui([&] {
            Remember(dlg);
            EXPECT_FALSE(fake_.IsOpen());
        });
        fake_.SetPresent(true);
        EXPECT_TRUE(WaitUi(ui, [&] { return fake_.IsOpen() && fake_.MsFilter() != 0; }));
        ui([&] {
            // The link is open: a removal, another receiver and a non-interface
            // broadcast change nothing.
            CloseDriverLink();
            fake_.SetPresent(false);
            auto other = Broadcast(L"\\\\?\\USB#VID_1234&PID_0001#1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
            dlg.SendMessage(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(other.data()));
            auto ours = Broadcast(L"\\\\?\\USB#VID_2E8A&PID_1000#1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
            dlg.SendMessage(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(ours.data()));
            EXPECT_EQ(g_hidOpens, 0);
            // Our receiver arrives while the driver is not there yet.
            // It is opened once the receiver has had its 200 ms to settle
            // (the performance counter has no 15.6 ms tick; one tick of
            // leeway for a system sleep that ends on a tick).
            LARGE_INTEGER before, rate;
            QueryPerformanceFrequency(&rate);
            QueryPerformanceCounter(&before);
            dlg.SendMessage(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(ours.data()));
            EXPECT_EQ(g_hidOpens, 1);
            EXPECT_GE((g_openedAt.QuadPart - before.QuadPart) * 1000 / rate.QuadPart, 200 - 16);
            EXPECT_EQ(theApp.m_nReceiverPid, 0x1000u);
            EXPECT_FALSE(fake_.IsOpen());
        });
        fake_.SetPresent(true);
        EXPECT_TRUE(WaitUi(ui, [&] { return fake_.IsOpen() && fake_.HoldsSemaphore(); }));
        ui([&] {
            // The first retry and the retry after the arrival opened the link;
            // the timer stopped then (there is none left to kill): no more opens.
            EXPECT_FALSE(::KillTimer(dlg.m_hWnd, QX_TIMER_LINK_RETRY));
            EXPECT_EQ(fake_.OpenCount(), 2);
        });
    });
    if (theApp.m_hHidDevice) CloseHandle(theApp.m_hHidDevice);
    theApp.m_hHidDevice = nullptr;
    g_pfnOpenHidDevice = nullptr;
}

namespace {
bool* g_comboEnded = nullptr;
void CALLBACK OpenComboStandIn(HWND, UINT, UINT_PTR id, DWORD);
// A dialog titled as the combination dialog, run modally from the main window.
struct alignas(4) MemoryTemplate {
    DLGTEMPLATE dlg;
    WORD menu, windowClass, title;
};
class CComboStandIn : public CDialog {
public:
    CComboStandIn() { InitModalIndirect(&t_.dlg); }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetWindowText(L"CDlgCombo");
        return TRUE;
    }
    struct Tmpl {
        Tmpl() {
            memset(this, 0, sizeof *this);
            t.dlg.style = WS_POPUP | WS_VISIBLE;
            t.dlg.cx = 40;
            t.dlg.cy = 20;
        }
        MemoryTemplate t;
    };
    static MemoryTemplate& T() {
        static Tmpl tmpl;
        return tmpl.t;
    }
    MemoryTemplate& t_ = T();
};
}  // namespace

TEST_F(MainWindowRun, ExitWhileDialogsAreOpenClosesThemFirst) {
    bool comboEnded = false, aboutEnded = false;
    Run(kMK12, [&](CTevra24G_ConfigDlg& dlg, const UiCall& ui, DWORD thread) {
        ui([&] { Remember(dlg); });
        // The About box, then a combination dialog above it.
        PostMessageW(dlg.m_hWnd, WM_COMMAND, ID_TRAY_ABOUT, 0);
        HWND about = WaitThreadWindow(thread, L"#32770", dlg.m_hWnd);
        ASSERT_NE(about, nullptr);
        ui([&] {
            // From a timer: the stand-in's modal loop runs inside the About box's.
            g_comboEnded = &comboEnded;
            SetTimer(nullptr, 0, 10, OpenComboStandIn);
        });
        EXPECT_TRUE(WaitUi(ui, [&] { return qxtest::FindOwnWindow(L"CDlgCombo") != nullptr; }));
        PostMessageW(dlg.m_hWnd, WM_EXIT_REQUEST, 0, 0);
        EXPECT_TRUE(WaitUi(ui, [&] { return dlg.GetSafeHwnd() == nullptr; }));
        aboutEnded = !IsWindow(about);
    });
    EXPECT_TRUE(comboEnded);
    EXPECT_TRUE(aboutEnded);
}

namespace {
void CALLBACK OpenComboStandIn(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    CComboStandIn combo;
    combo.DoModal();
    *g_comboEnded = true;
}
}  // namespace

// ---------------------------------------------------------------- screenshots

namespace {

// Real pointer input, from the helper thread.
void PointerTo(POINT pt);
void PointerTo(POINT pt) {
    qxtest::SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, pt.x, pt.y);
    EXPECT_TRUE(qxtest::WaitUntil([&] {
        POINT now = {};
        GetCursorPos(&now);
        return now.x == pt.x && now.y == pt.y;
    })) << "the pointer reaches " << pt.x << "," << pt.y;
    Sleep(150);  // for the pictures: the hover look drawn
}

// Everything injected so far has been handled by the window's thread,
// which has the keyboard focus.
void Settle(DWORD thread) {
    qxtest::InputMarker marker(thread);
    marker.Flush();
}

POINT CentreOf(const CWnd& w) {
    RECT r;
    ::GetWindowRect(w.m_hWnd, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Shot(HWND hwnd, const std::wstring& name) {
    RECT r;
    ::GetWindowRect(hwnd, &r);
    HBITMAP b = popfold_test::CaptureScreen(r);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(popfold_test::SavePng(b, std::wstring(QX_SCREENSHOT_DIR_WLIT) + L"\\" + name));
    DeleteObject(b);
}

}  // namespace

// Main window of each sample model in its three looks (nothing lit, a
// button under the pointer, a button held down), the tray menu open with
// the model submenu, and the About box.
TEST_F(MainWindowRun, Screenshots) {
#ifdef _WIN64
    GTEST_SKIP() << "the 32-bit tree writes the screenshots";
#endif
    const struct {
        UINT id;
        const WCHAR* name;
    } models[] = {{kM3, L"m3"}, {kK20, L"k20"}, {kMK12, L"mk12"}};
    for (const auto& m : models) {
        Run(m.id, [&](CTevra24G_ConfigDlg& dlg, const UiCall& ui, DWORD thread) {
            ui([&] {
                Remember(dlg);
                dlg.SendMessage(WM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK);
                dlg.UpdateWindow();
            });
            PointerTo({5, 5});
            Shot(dlg.m_hWnd, std::wstring(L"main_") + m.name + L"_normal.png");
            PointerTo(CentreOf(dlg.m_btnRestore));
            Shot(dlg.m_hWnd, std::wstring(L"main_") + m.name + L"_hover.png");
            PointerTo(CentreOf(dlg.m_btnApply));
            qxtest::SendMouse(MOUSEEVENTF_LEFTDOWN);
            Sleep(200);
            Shot(dlg.m_hWnd, std::wstring(L"main_") + m.name + L"_pressed.png");
            qxtest::SendMouse(MOUSEEVENTF_LEFTUP);
            Sleep(100);
            PointerTo({5, 5});
            if (m.id != kMK12) return;
            // The mouse page's function menu, opened by a real click on a
            // caption box, over the main window.
            ASSERT_TRUE(popfoldtest::Bind(std::wstring(QX_STAGE_DIR_WLIT) + L"\\Popfold.dll"))
                << "Popfold.dll in the stage folder";
            ASSERT_NE(dlg.m_pDlgMouse, nullptr);
            PointerTo(CentreOf(dlg.m_pDlgMouse->m_Buttons[1]));
            qxtest::SendMouse(MOUSEEVENTF_LEFTDOWN);
            qxtest::SendMouse(MOUSEEVENTF_LEFTUP);
            HWND fmenu = WaitThreadWindow(thread, POPFOLD_WINDOW_CLASS, nullptr);
            EXPECT_NE(fmenu, nullptr) << "the function menu opens";
            if (fmenu != nullptr) {
                Sleep(300);
                // The window and every menu window shown (the menu and an
                // open submenu).
                RECT u;
                ::GetWindowRect(dlg.m_hWnd, &u);
                for (HWND m : popfold_test::ShownMenus(thread)) {
                    RECT r;
                    if (::GetWindowRect(m, &r)) UnionRect(&u, &u, &r);
                }
                HBITMAP shot = popfold_test::CaptureScreen(u);
                EXPECT_TRUE(popfold_test::SavePng(shot, std::wstring(QX_SCREENSHOT_DIR_WLIT) + L"\\main_mk12_menu.png"));
                DeleteObject(shot);
            }
            ui([&] { g_pfnDestroyPopfold(); });
            popfoldtest::Unbind();
            PointerTo({5, 5});
            // The tray menu with its model submenu open, at a free place.
            ui([&] { SetCursorPos(900, 300); });
            PostMessageW(dlg.m_hWnd, WM_TRAY_NOTIFY, 0, WM_RBUTTONDOWN);
            HWND menu = WaitThreadWindow(thread, L"#32768", nullptr);
            ASSERT_NE(menu, nullptr);
            Key(ui, menu, VK_DOWN);
            Key(ui, menu, VK_DOWN);
            Key(ui, menu, VK_DOWN);
            Key(ui, menu, VK_RIGHT);
            HWND sub = WaitThreadWindow(thread, L"#32768", menu);
            Sleep(300);
            RECT a, b, u;
            ::GetWindowRect(menu, &a);
            if (sub) {
                ::GetWindowRect(sub, &b);
                UnionRect(&u, &a, &b);
            } else {
                u = a;
            }
            HBITMAP shot = popfold_test::CaptureScreen(u);
            EXPECT_TRUE(popfold_test::SavePng(shot, std::wstring(QX_SCREENSHOT_DIR_WLIT) + L"\\tray_menu.png"));
            DeleteObject(shot);
            Key(ui, menu, VK_ESCAPE);
            Key(ui, menu, VK_ESCAPE);
            Sleep(200);
            // The About box.
            PostMessageW(dlg.m_hWnd, WM_COMMAND, ID_TRAY_ABOUT, 0);
            HWND about = WaitThreadWindow(thread, L"#32770", dlg.m_hWnd);
            ASSERT_NE(about, nullptr);
            Sleep(300);
            Shot(about, L"about.png");
            PostMessageW(about, WM_CLOSE, 0, 0);
            Sleep(200);
        });
    }
}

// Dragging a free point of the borderless window moves it and closes an
// open device menu.
TEST_F(MainWindowRun, DraggingAFreePointMovesTheWindow) {
    Run(kMK12, [&](CTevra24G_ConfigDlg& dlg, const UiCall& ui, DWORD thread) {
        RECT before = {};
        ui([&] {
            Remember(dlg);
            dlg.SendMessage(WM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK);
            dlg.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg.m_btnDevice.m_hWnd));
            EXPECT_NE(dlg.m_pDeviceMenu, nullptr);
        });
        // The window where it stays once shown.
        RECT last = {};
        EXPECT_TRUE(WaitSettled(ui, [&] {
            RECT now;
            ::GetWindowRect(dlg.m_hWnd, &now);
            bool same = EqualRect(&now, &last) != FALSE;
            last = now;
            return dlg.IsWindowVisible() && same;
        }, 300));
        before = last;
        // A free point: between the logo and the tabs.
        POINT from = {before.left + 300, before.top + 20};
        PointerTo(from);
        Settle(thread);
        qxtest::SendMouse(MOUSEEVENTF_LEFTDOWN);
        Settle(thread);  // the drag has begun where the button went down
        PointerTo({from.x + 20, from.y + 10});
        Settle(thread);
        PointerTo({from.x + 40, from.y + 30});
        Settle(thread);
        qxtest::SendMouse(MOUSEEVENTF_LEFTUP);
        EXPECT_TRUE(WaitUi(ui, [&] {
            RECT now;
            ::GetWindowRect(dlg.m_hWnd, &now);
            return now.left == before.left + 40 && now.top == before.top + 30;
        }));
        ui([&] { EXPECT_EQ(dlg.m_pDeviceMenu, nullptr); });
        PointerTo({5, 5});
    });
}

// A new notification area ("TaskbarCreated", sent as the shell sends it to
// every top-level window) gets the icon again with its tip; announced again
// while the icon is there, it stays one icon and no retry starts.
TEST_F(MainWindowRun, TaskbarCreatedAddsTheIconAgainOnce) {
    CRecordingTray tray;
    tray_ = &tray;
    const UINT created = RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_NE(created, 0u);
    Run(kM3, [&](CTevra24G_ConfigDlg& dlg, const UiCall& ui, DWORD) {
        HWND hwnd = nullptr;
        CString title;
        ui([&] {
            Remember(dlg);
            hwnd = dlg.m_hWnd;
            title = g_LanguageTexts[L"tc_mouse_title"];
            EXPECT_TRUE(IconPresent(hwnd));
            EXPECT_EQ(tray.Count(NIM_ADD, TRUE), 1);
            tray.calls.clear();
        });
        ASSERT_TRUE(RemoveIconFromOutside(hwnd));
        ASSERT_FALSE(IconPresent(hwnd));
        // Sent: handled when the call returns.
        SendMessageW(hwnd, created, 0, 0);
        EXPECT_TRUE(IconPresent(hwnd));
        ui([&] {
            ASSERT_EQ(tray.calls.size(), 1u);
            EXPECT_EQ(tray.calls[0].message, static_cast<DWORD>(NIM_ADD));
            EXPECT_TRUE(tray.calls[0].result);
            EXPECT_EQ(tray.calls[0].id, 0u);
            EXPECT_EQ(tray.calls[0].tip, std::wstring(title.GetString()));
            EXPECT_FALSE(title.IsEmpty());
            EXPECT_TRUE(dlg.m_bTrayIconShown);
            tray.calls.clear();
        });
        // Once more, with the icon there: the add is refused as a second
        // icon of the same id, the probe finds the one there.
        SendMessageW(hwnd, created, 0, 0);
        ui([&] {
            EXPECT_EQ(tray.Count(NIM_ADD, TRUE), 0);
            EXPECT_EQ(tray.Count(NIM_ADD, FALSE), 1);
            EXPECT_TRUE(dlg.m_bTrayIconShown);
            EXPECT_FALSE(::KillTimer(dlg.m_hWnd, QX_TIMER_TRAY_RETRY)) << "no retry timer runs";
        });
        // One icon: one removal leaves none.
        ASSERT_TRUE(RemoveIconFromOutside(hwnd));
        EXPECT_FALSE(IconPresent(hwnd));
        SendMessageW(hwnd, created, 0, 0);
        EXPECT_TRUE(IconPresent(hwnd));
    });
}

// An add that fails at start is tried again on the retry timer until one
// succeeds, then the timer stops.
TEST_F(MainWindowRun, AFailedAddIsTriedAgainOnTheRetryTimer) {
    CRecordingTray tray;
    tray.failAdds = 2;
    tray_ = &tray;
    Run(kM3, [&](CTevra24G_ConfigDlg& dlg, const UiCall& ui, DWORD) {
        ui([&] { Remember(dlg); });
        // The window's own record of the add, not the shell's view alone: the
        // shell holds the icon while the window still waits for the add's
        // answer, and a call from this thread is taken during that wait.
        EXPECT_TRUE(WaitUi(ui, [&] { return dlg.m_bTrayIconShown && IconPresent(dlg.m_hWnd); }, 15000))
            << "the icon never came";
        ui([&] {
            EXPECT_EQ(tray.Count(NIM_ADD, FALSE), 2);
            EXPECT_EQ(tray.Count(NIM_ADD, TRUE), 1);
            EXPECT_TRUE(dlg.m_bTrayIconShown);
            EXPECT_FALSE(::KillTimer(dlg.m_hWnd, QX_TIMER_TRAY_RETRY)) << "the retry timer stopped";
        });
    });
}

// Every add fails until the shell comes back; with the retry timer stopped by
// the test, only the announcement can bring the icon.
TEST_F(MainWindowRun, ANewNotificationAreaAddsAMissingIcon) {
    CRecordingTray down;
    down.failAdds = 1000000;
    tray_ = &down;
    Run(kM3, [&](CTevra24G_ConfigDlg& dlg, const UiCall& ui, DWORD) {
        HWND hwnd = nullptr;
        ui([&] {
            Remember(dlg);
            hwnd = dlg.m_hWnd;
            EXPECT_FALSE(dlg.m_bTrayIconShown);
            EXPECT_FALSE(IconPresent(hwnd));
            EXPECT_TRUE(::KillTimer(hwnd, QX_TIMER_TRAY_RETRY)) << "a failed add starts the retry timer";
            down.failAdds = 0;
        });
        SendMessageW(hwnd, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
        EXPECT_TRUE(IconPresent(hwnd));
        ui([&] {
            EXPECT_TRUE(dlg.m_bTrayIconShown);
            EXPECT_EQ(down.Count(NIM_ADD, TRUE), 1);
        });
    });
}
