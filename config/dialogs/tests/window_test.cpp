// The main window's driver-event members through the real message map, the
// real event thread and the hidden "Tevra24gms" window.
#include <dialogs/Tevra24G_ConfigDlg.h>

#include <devlink/dispatch.h>
#include <devlink/filters.h>
#include <settings/stores.h>

#include "link_support.h"

#include <qxtest/wait.h>

#include <app/Tevra24G_Config.h>

#include <cstring>
#include <initializer_list>
#include <vector>

// This test program's own application object (the program's start-up is
// in its own sources).
CTevra24G_ConfigApp theApp;
// Returning FALSE starts nothing, so no window comes from the application object; each test
// creates its own.
BOOL CTevra24G_ConfigApp::InitInstance() { return FALSE; }
int CTevra24G_ConfigApp::ExitInstance() { return CWinAppEx::ExitInstance(); }

namespace {

// Each setting passed to ExecuteButtonFunction, by address, in call order. Tests compare these
// with g_CurDeviceData entries to see which button ran.
std::vector<const tagBUTTONSETTING*> g_runs;

// A DLGTEMPLATE followed by zero words for no menu, the default class and an empty title.
// Templates must start on a DWORD boundary, hence alignas(4).
struct alignas(4) MemoryTemplate {
    DLGTEMPLATE dlg;
    WORD menu, windowClass, title;
};

using qxlinktest::SetModel;

class MainWindowTest : public qxlinktest::LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        g_runs.clear();
        // These globals keep state between events, so leftovers from an earlier test would change
        // what runs.
        g_PrevMouseButtons = 0;
        g_bWheelHoldOff = FALSE;
        // A borderless 100 x 60 unit popup with no controls, enough to receive WM_DRIVER_EVENT.
        MemoryTemplate t = {};
        t.dlg.style = WS_POPUP;
        t.dlg.cx = 100;
        t.dlg.cy = 60;
        ASSERT_TRUE(dlg_.CreateIndirect(&t.dlg));
        ASSERT_NE(dlg_.GetSafeHwnd(), nullptr);
    }
    void TearDown() override {
        // The link was started with this window's handle, so it is stopped before the window goes.
        dlg_.m_UsbDriver.Stop();
        dlg_.DestroyWindow();
        LinkTest::TearDown();
    }
    // The word goes in wParam. Being posted, it is handled only while messages are pumped.
    void Post(DWORD word) { PostMessageW(dlg_.GetSafeHwnd(), WM_DRIVER_EVENT, word, 0); }
    // Every word posted so far has been handled (a marker behind them came through).
    void Handled() {
        // Posted messages come through in order, so once the marker is pumped, every word posted
        // before it has been handled.
        qxtest::QueueMarker marker;
        marker.PumpFlush();
    }
    // Pumps until at least n runs are recorded; false on time-out.
    bool WaitRuns(size_t n, DWORD ms = qxtest::kPatienceMs) {
        return qxtest::PumpUntil([&] { return g_runs.size() >= n; }, ms);
    }

    // 0x100 is the model most tests give SetModel.
    CTevra24G_ConfigDlg dlg_{0x100};
};

}  // namespace

// The function engine's part, recorded here.
void CTevra24G_ConfigDlg::ExecuteButtonFunction(const tagBUTTONSETTING& setting) { g_runs.push_back(&setting); }

TEST_F(MainWindowTest, ConstructionTakesTheModelAndZeroStamps) {
    CTevra24G_ConfigDlg other(0x4321);
    EXPECT_EQ(other.m_nCurDeviceId, 0x4321u);
    EXPECT_EQ(other.m_nDeviceType, 0);
    EXPECT_EQ(other.m_dwLastWinMinusTick, 0u);
    EXPECT_EQ(other.m_dwLastWinPlusTick, 0u);
}

TEST_F(MainWindowTest, CombinedModelRunsTheKeyboardSideFirst) {
    SetModel(0x100, 3, {{87, 87}}, {{86, 1}});
    dlg_.m_nDeviceType = 3;
    Post(0x40002003);
    ASSERT_TRUE(WaitRuns(2));
    Handled();
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0], &g_CurDeviceData.Keys[0]);
    EXPECT_EQ(g_runs[1], &g_CurDeviceData.MouseButtons[0]);
}

TEST_F(MainWindowTest, EachTypeRunsOnlyItsOwnSide) {
    SetModel(0x100, 3, {{87, 87}}, {{86, 1}});
    const struct {
        BYTE type;
        size_t runs;
    } rows[] = {{1, 1}, {2, 1}, {0, 0}, {4, 0}};
    for (const auto& r : rows) {
        g_runs.clear();
        dlg_.m_nDeviceType = r.type;
        Post(0x40002003);
        Handled();
        EXPECT_EQ(g_runs.size(), r.runs) << int(r.type);
    }
}

TEST_F(MainWindowTest, HoldOffTimerEndsTheHoldOff) {
    SetModel(0x800120, 1, {{9, 86}}, {});
    dlg_.m_nDeviceType = 1;
    dlg_.m_nCurDeviceId = 0x800120;
    // Three words in a row give one run while the hold-off lasts; a fourth after the timer clears
    // it runs again.
    Post(0x101);
    Post(0x101);
    Post(0x101);
    ASSERT_TRUE(WaitRuns(1));
    Handled();
    EXPECT_EQ(g_runs.size(), 1u);
    EXPECT_TRUE(g_bWheelHoldOff);
    EXPECT_TRUE(qxtest::PumpUntil([] { return !g_bWheelHoldOff; }, qxtest::kPatienceMs));
    Post(0x101);
    ASSERT_TRUE(WaitRuns(2));
}

TEST_F(MainWindowTest, ZoomStampsAreTheWindowsOwn) {
    SetModel(0x100, 1, {{35, 35}}, {});
    dlg_.m_nDeviceType = 1;
    // The second word is swallowed, and only the plus stamp is set.
    Post(0x50005708);
    Post(0x50005708);
    ASSERT_TRUE(WaitRuns(1));
    Handled();
    EXPECT_EQ(g_runs.size(), 1u);
    EXPECT_NE(dlg_.m_dwLastWinPlusTick, 0u);
    EXPECT_EQ(dlg_.m_dwLastWinMinusTick, 0u);
}

TEST_F(MainWindowTest, WordsFromTheFakeDriverReachTheDispatcherThroughTheEventThread) {
    SetModel(0x100, 1, {{1, 2}, {2, 2}}, {});
    dlg_.m_nDeviceType = 1;
    ASSERT_TRUE(dlg_.m_UsbDriver.Start(dlg_.GetSafeHwnd()));
    HWND hidden = qxtest::FindOwnWindow(L"Tevra24gms");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden, dlg_.m_UsbDriver.GetSafeHwnd());
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_EQ(GetWindowLongW(hidden, GWL_STYLE) & (WS_POPUP | WS_CHILD), static_cast<LONG>(WS_POPUP));
    RECT r = {};
    GetWindowRect(hidden, &r);
    // A 1-pixel window at x 1.
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right - r.left, 1);
    EXPECT_EQ(GetParent(hidden), nullptr);
    EXPECT_TRUE(dlg_.m_UsbDriver.IsKindOf(RUNTIME_CLASS(CUSBDriver)));
    EXPECT_STREQ(dlg_.m_UsbDriver.GetRuntimeClass()->m_lpszClassName, "CUSBDriver");
    // Starting again keeps the one thread, semaphore and window.
    HANDLE thread = g_hEventThread, semaphore = g_hEventSemaphore;
    ASSERT_TRUE(dlg_.m_UsbDriver.Start(dlg_.GetSafeHwnd()));
    EXPECT_EQ(g_hEventThread, thread);
    EXPECT_EQ(g_hEventSemaphore, semaphore);
    EXPECT_EQ(dlg_.m_UsbDriver.GetSafeHwnd(), hidden);

    ASSERT_TRUE(EnsureDriverLink());
    const DWORD words[] = {0x01, 0x00, 0x02, 0x03};
    ASSERT_TRUE(fake_.Inject(words, 4));
    ASSERT_TRUE(WaitRuns(2));
    // Pumps 100 ms more, so an extra run after the second would be counted.
    qxtest::Pump(100);
    // Left is remapped, right is not: left runs for 0x01 and again for 0x03,
    // which presses it next to the held right button.
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0], &g_CurDeviceData.MouseButtons[0]);
    EXPECT_EQ(g_runs[1], &g_CurDeviceData.MouseButtons[0]);
    EXPECT_EQ(g_PrevMouseButtons, 0x03u);

    // The codes are cleared first, so the four expected codes are those sent from here on, in this
    // order.
    fake_.ClearRequests();
    dlg_.m_UsbDriver.Stop();
    EXPECT_EQ(qxtest::FindOwnWindow(L"Tevra24gms"), nullptr);
    EXPECT_EQ(g_hEventThread, nullptr);
    EXPECT_EQ(fake_.Codes(), (std::vector<DWORD>{IOCTL_SET_MSFILTER, IOCTL_SET_KBFILTER, IOCTL_CLR_USEREVENT,
                                                 IOCTL_SET_DEBUG}));
}

TEST_F(MainWindowTest, UpdateDriverFiltersUsesTheWindowsDeviceType) {
    SetModel(0x300, 3, {{1, 2}}, {{0x6E, 1}});
    // The window started its link's semaphore and thread when it initialised.
    ASSERT_NE(g_hEventSemaphore, nullptr);
    ASSERT_TRUE(EnsureDriverLink());
    // The model says type 3, but the filters follow the window's m_nDeviceType: type 1 adds only
    // the left mouse bit, type 2 only the play/pause key bit.
    dlg_.m_nDeviceType = 1;
    EXPECT_TRUE(UpdateDriverFilters(&dlg_));
    EXPECT_EQ(fake_.MsFilter(), QX_MSFILTER_ALWAYS | MSFILTER_LEFT);
    EXPECT_EQ(fake_.KbFilter(), QX_KBFILTER_ALWAYS);
    dlg_.m_nDeviceType = 2;
    EXPECT_TRUE(UpdateDriverFilters(&dlg_));
    EXPECT_EQ(fake_.MsFilter(), QX_MSFILTER_ALWAYS);
    EXPECT_EQ(fake_.KbFilter(), QX_KBFILTER_ALWAYS | KBFILTER_PLAY_PAUSE);
    EXPECT_FALSE(UpdateDriverFilters(nullptr));
}
