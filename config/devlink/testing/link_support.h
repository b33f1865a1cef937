// Shared fixture of the driver-link tests: the fake driver behind the port,
// the debugger output recorded, the link state reset around each test.
#pragma once

#include <devlink/driverlink.h>
#include <devlink/driverport.h>
#include <devlink/modelview.h>
#include <fakedriver.h>
#include <qxtest/qxtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace qxlinktest {

std::vector<std::wstring>& DebugTexts();
void RecordDebugText(LPCWSTR text);

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the link with a fresh semaphore and forgets the requests so far.
    void OpenLink();

    CFakeDriver fake_;
};

// A model view with the given default and assigned function pairs.
QxModelView View(DWORD id, std::initializer_list<QxButtonPair> mouse, std::initializer_list<QxButtonPair> keys);
// g_CurUiInfo and g_CurDeviceData as a model of the given pairs (defaults in
// the UI information, functions and indices in the device data), all else 0.
void SetModel(DWORD id, BYTE type, std::initializer_list<QxButtonPair> mouse,
              std::initializer_list<QxButtonPair> keys);

// A hidden window that collects WM_DRIVER_EVENT words in arrival order.
class EventSink {
public:
    EventSink();
    ~EventSink();
    HWND hwnd() const { return hwnd_; }
    const std::vector<DWORD>& words() const { return words_; }
    bool WaitFor(size_t count, DWORD ms = 5000);

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    HWND hwnd_ = nullptr;
    std::vector<DWORD> words_;
};

}  // namespace qxlinktest
