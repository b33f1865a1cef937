// The shipped program beside the real driver: qxwkmdrv.sys of dist/ loaded in
// the kernel host of this test's own prefix (real_driver_run.sh loads it
// before the test and unloads it after).
//
// Wine's kernel host cannot reference a handle of the calling process
// (ObReferenceObjectByHandle in user access mode is not implemented there),
// so the driver refuses every program's event semaphore, and the program
// keeps its link closed as it does for any refusal: Apply reports
// "Error code: 0x68" and stores nothing. What this journey holds, seen from
// both sides: the program finds the control device (it logs no failed open
// while the driver runs, and does once the driver is stopped), handles the
// refusal without hanging, leaves the driver's state as a fresh opener found
// it, and every way out (Exit from the tray, the exit request, a forced
// kill) leaves the driver running and answering a fresh opener, and the
// program starting again.
#include "e2e_support.h"

#include <indicator_harness.h>
#include <qxioctl.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace qxe2e;

namespace {

constexpr char kOpenFailed[] = "Open driver failed.";

// The driver as a fresh opener of its control device sees it.
struct DriverView {
    bool opened = false;
    DWORD openError = 0;
    bool tableRead = false;
    DWORD returned = 0;
    DWORD table[QX_FILTERKEY_COUNT] = {};
    bool semaphoreTaken = false;
    DWORD semaphoreError = 0;
};

DriverView LookAtTheDriver() {
    DriverView v;
    HANDLE h = CreateFileW(QX_USER_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        v.openError = GetLastError();
        return v;
    }
    v.opened = true;
    std::fill(v.table, v.table + QX_FILTERKEY_COUNT, 0xEEEEEEEEu);
    v.tableRead = DeviceIoControl(h, IOCTL_GET_COMBOFILTER, v.table, QX_FILTERKEY_BYTES, v.table,
                                  QX_FILTERKEY_BYTES, &v.returned, nullptr) != FALSE;
    // The semaphore a program hands over, in the width of this process.
    HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 8000, nullptr);
    UINT_PTR value = reinterpret_cast<UINT_PTR>(semaphore);
    DWORD returned = 0;
    v.semaphoreTaken = DeviceIoControl(h, IOCTL_SET_USEREVENT, &value, sizeof value, nullptr, 0, &returned,
                                       nullptr) != FALSE;
    v.semaphoreError = v.semaphoreTaken ? 0 : GetLastError();
    if (v.semaphoreTaken) DeviceIoControl(h, IOCTL_CLR_USEREVENT, nullptr, 0, nullptr, 0, &returned, nullptr);
    CloseHandle(semaphore);
    CloseHandle(h);
    return v;
}

// The driver runs, answers and holds no key-combination entry: the state a
// program that never had a link leaves.
void ExpectDriverUntouched(const char* when) {
    SCOPED_TRACE(when);
    DriverView v = LookAtTheDriver();
    ASSERT_TRUE(v.opened) << "the control device does not open: error " << v.openError;
    ASSERT_TRUE(v.tableRead) << "IOCTL_GET_COMBOFILTER failed: error " << GetLastError();
    EXPECT_EQ(v.returned, QX_FILTERKEY_BYTES);
    for (unsigned i = 0; i < QX_FILTERKEY_COUNT; ++i) EXPECT_EQ(v.table[i], 0u) << "gFilterKey[" << i << "]";
    EXPECT_FALSE(v.semaphoreTaken)
        << "Wine's kernel host now takes a semaphore of the caller: the program's link can open, and this "
           "journey should check the masks and entries it sends";
}

// One Windows program of the prefix (sc, taskkill), waited for; its exit code.
DWORD RunTool(const std::wstring& commandLine) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::wstring cmd = commandLine;
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return 0xFFFFFFFFu;
    DWORD code = 0xFFFFFFFEu;
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

bool Mentions(const std::vector<std::string>& lines, const char* text) {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// Everything the listener holds now from the program: a marker of this
// process goes through the same buffer after the program's earlier texts.
std::vector<std::string> TextsSoFar(indtest::DebugListener& listener, DWORD pid) {
    static int n = 0;
    std::string marker = "real-driver journey marker " + std::to_string(++n);
    OutputDebugStringA(marker.c_str());
    listener.WaitFrom(GetCurrentProcessId(), [&](const std::vector<std::string>& l) { return Mentions(l, marker.c_str()); },
                      10000);
    return listener.From(pid);
}

class RealDriver : public Journey {
protected:
    void SetUp() override {
        Journey::SetUp();
        folder_.SetCurDevice(kMouseModelId);
    }

    // The program started, its main window shown by a double click on its
    // tray icon.
    HWND StartAndShow(Program& p, const TrayIcons& before) {
        HWND main = p.WaitMainWindow();
        if (!main || !WaitIcon(main, 0, true)) return nullptr;
        HWND icon = TrayIcons().AddedSince(before);
        if (!icon) return nullptr;
        DoubleClickCentre(icon);
        if (!WaitFor([&] { return IsWindowVisible(main) != FALSE; })) return nullptr;
        Sleep(300);
        return main;
    }
};

}  // namespace

TEST_F(RealDriver, TheDriverRunsAndAFreshOpenerSeesItsStartState) {
    ExpectDriverUntouched("before any program ran");
    DriverView v = LookAtTheDriver();
    // The refusal the program meets under Wine.
    EXPECT_NE(v.semaphoreError, 0u);
}

TEST_F(RealDriver, AChoiceAppliedMeetsTheRefusedLinkAndNothingIsStored) {
    indtest::DebugListener listener;
    ASSERT_TRUE(listener.ok());
    TrayIcons before;
    Program p(folder_.dir(), L"*");
    ASSERT_TRUE(p.Started());
    HWND main = StartAndShow(p, before);
    ASSERT_NE(main, nullptr) << "the main window did not show";
    EXPECT_EQ(StoredMouseFunction(kMouseModel, 1), 2);

    // The right button's caption box, the basic group, its Copy: real clicks.
    HWND caption = ChildAt(main, kRightCaption);
    ASSERT_NE(caption, nullptr);
    ClickCentre(caption);
    HWND top = WaitFunctionMenu(p);
    ASSERT_NE(top, nullptr) << "the function menu did not open";
    EXPECT_EQ(ChooseCopyInMenu(p, top), "");

    // Apply: the program opens the device, is refused the semaphore, and says so.
    HWND apply = ChildAt(main, kApplyButton);
    ASSERT_NE(apply, nullptr);
    ClickCentre(apply);
    HWND box = p.WaitWindow([](HWND h) { return IsDialog(h) && IsWindowVisible(h) && TitleOf(h) == L"Warning"; });
    ASSERT_NE(box, nullptr) << "Apply showed no warning";
    HWND text = FindChild(box, [](HWND c) { return TitleOf(c).find(L"Error code: 0x68") != std::wstring::npos; });
    EXPECT_NE(text, nullptr) << "the warning does not name error 0x68";
    SaveScreenshot(box, L"journey_real_driver_apply.png");
    // The open itself went through: the program logged no failed open.
    std::vector<std::string> texts = TextsSoFar(listener, p.pid());
    EXPECT_FALSE(Mentions(texts, kOpenFailed)) << "the program did not find the driver's control device";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }));

    // Nothing stored, nothing left in the driver.
    EXPECT_EQ(StoredMouseFunction(kMouseModel, 1), 2);
    ExpectDriverUntouched("after the refused Apply");

    // With the driver stopped, the program's retries do fail to open it:
    // the absence above was the driver's doing.
    ASSERT_EQ(RunTool(L"sc.exe stop qxwkmdrv"), 0u);
    EXPECT_TRUE(WaitFor([] { return !LookAtTheDriver().opened; })) << "the driver did not stop";
    EXPECT_TRUE(Mentions(listener.WaitFrom(p.pid(), [](const std::vector<std::string>& l) { return Mentions(l, kOpenFailed); },
                                           10000),
                         kOpenFailed))
        << "the program's retry logged no failed open while the driver was stopped";
    ASSERT_EQ(RunTool(L"sc.exe start qxwkmdrv"), 0u);
    EXPECT_TRUE(WaitFor([] { return LookAtTheDriver().opened; })) << "the driver did not start again";

    ExitAndCheck(p, main);
    ExpectDriverUntouched("after the program ended");
}

TEST_F(RealDriver, EveryWayOutLeavesTheDriverRunningAndTheNextStartFindsIt) {
    enum Way { kTrayExitWay, kExitRequestWay, kKilledWay };
    const struct {
        Way way;
        const char* name;
    } ways[] = {{kTrayExitWay, "Exit from the tray menu"},
                {kExitRequestWay, "the exit request"},
                {kKilledWay, "taskkill /f"}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        Program p(folder_.dir(), L"*");
        ASSERT_TRUE(p.Started());
        HWND main = p.WaitMainWindow();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(WaitIcon(main, 0, true));
        switch (w.way) {
        case kTrayExitWay: PostMessageW(main, WM_COMMAND, kTrayExit, 0); break;
        case kExitRequestWay: PostMessageW(main, kExitRequest, 0, 0); break;
        case kKilledWay:
            EXPECT_EQ(RunTool(L"taskkill.exe /f /pid " + std::to_wstring(p.pid())), 0u);
            break;
        }
        EXPECT_TRUE(p.WaitExit(15000));
        EXPECT_FALSE(p.AnyWindowLeft());
        EXPECT_FALSE(WaitIcon(main, 0, false)) << "the tray icon stays";
        ExpectDriverUntouched(w.name);
    }
    // After the kill, one more start: it runs and ends in order.
    Program p(folder_.dir(), L"*");
    HWND main = p.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitIcon(main, 0, true));
    ExitAndCheck(p, main);
    ExpectDriverUntouched("after the start that followed the kill");
}
