/*
 * Backs the driver-link test fixture. Each test's SetUp points the link's driver port at the
 * fixture's CFakeDriver and its debug output at a static list of texts, and TearDown stops the
 * event thread and unhooks both. OpenLink makes the event semaphore if there is none, opens the
 * link, then drops the requests and texts the opening produced, so a test sees only its own. View
 * and SetModel build the model data the dispatch code reads, and EventSink is a message-only
 * window that keeps the WM_DRIVER_EVENT words posted to it.
 */
#include "link_support.h"

#include <settings/stores.h>

#include <cstring>

namespace qxlinktest {

// A function-local static lives for the whole run; SetUp and OpenLink clear it, nothing here does.
std::vector<std::wstring>& DebugTexts() {
    static std::vector<std::wstring> texts;
    return texts;
}

void RecordDebugText(LPCWSTR text) { DebugTexts().push_back(text); }

QxModelView View(DWORD id, std::initializer_list<QxButtonPair> mouse, std::initializer_list<QxButtonPair> keys) {
    QxModelView v;
    v.deviceId = id;
    // Each pair takes the next free slot and raises the count, so the order given is the index
    // order the dispatch code sees.
    for (const auto& b : mouse) v.mouse[v.mouseCount++] = b;
    for (const auto& k : keys) v.keys[v.keyCount++] = k;
    return v;
}

void SetModel(DWORD id, BYTE type, std::initializer_list<QxButtonPair> mouse,
              std::initializer_list<QxButtonPair> keys) {
    // Both records are zeroed first so every field the pairs leave unset, including counts from an
    // earlier test, starts at 0.
    std::memset(&g_CurUiInfo, 0, sizeof(g_CurUiInfo));
    std::memset(&g_CurDeviceData, 0, sizeof(g_CurDeviceData));
    g_CurUiInfo.DeviceId = g_CurDeviceData.DeviceId = id;
    g_CurUiInfo.DeviceType = g_CurDeviceData.DeviceType = type;
    for (const auto& b : mouse) {
        // One index i serves both records: the default type goes to the UI record and the function
        // to the device data, whose Index is set to i, so a button keeps one position in both.
        UINT i = g_CurUiInfo.MouseButtonCount++;
        g_CurUiInfo.MouseButtons[i].ButtonType = b.type;
        g_CurDeviceData.MouseButtons[i].Function = b.function;
        g_CurDeviceData.MouseButtons[i].Index = static_cast<uint8_t>(i);
    }
    for (const auto& k : keys) {
        UINT i = g_CurUiInfo.KeyCount++;
        g_CurUiInfo.Keys[i].ButtonType = k.type;
        g_CurDeviceData.Keys[i].Function = k.function;
        g_CurDeviceData.Keys[i].Index = static_cast<uint8_t>(i);
    }
    g_CurDeviceData.MouseButtonCount = g_CurUiInfo.MouseButtonCount;
    g_CurDeviceData.KeyCount = g_CurUiInfo.KeyCount;
}

void LinkTest::SetUp() {
    SetDriverPort(&fake_);
    SetDebugSink(RecordDebugText);
    DebugTexts().clear();
    g_hDriver = nullptr;
    g_hEventSemaphore = nullptr;
    g_hEventThread = nullptr;
    g_hEventWnd = nullptr;
    // The link globals are reset so each test starts with no driver handle, semaphore, thread or
    // window, and with the stop flag clear.
    g_bStopEventThread = 0;
}

void LinkTest::TearDown() {
    // The thread is stopped first; the semaphore is closed only after.
    StopDriverEventThread();
    if (g_hEventSemaphore) CloseHandle(g_hEventSemaphore);
    g_hEventSemaphore = nullptr;
    SetDebugSink(nullptr);
    SetDriverPort(nullptr);
}

void LinkTest::OpenLink() {
    // An initial count of 0 means nothing is signalled until the fake injects words; an existing
    // semaphore is reused.
    if (!g_hEventSemaphore) g_hEventSemaphore = CreateSemaphoreW(nullptr, 0, QX_EVENT_SEMAPHORE_MAX, nullptr);
    ASSERT_TRUE(OpenDriverLink());
    fake_.ClearRequests();
    DebugTexts().clear();
}

EventSink::EventSink() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QxEventSink";
    RegisterClassW(&wc);
    // Registering the class again for a later sink fails because it already exists, and the first
    // registration stays in use.
    hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // The object pointer is stored on the window so the static Proc can find it.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

EventSink::~EventSink() { DestroyWindow(hwnd_); }

bool EventSink::WaitFor(size_t count, DWORD ms) {
    return qxtest::PumpUntil([&] { return words_.size() >= count; }, ms);
}

LRESULT CALLBACK EventSink::Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DRIVER_EVENT) {
        auto* self = reinterpret_cast<EventSink*>(GetWindowLongPtrW(h, GWLP_USERDATA));
        // Only words with lparam 0 are kept; other WM_DRIVER_EVENT messages still return 0 but are
        // not recorded.
        if (self && l == 0) self->words_.push_back(static_cast<DWORD>(w));
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

}  // namespace qxlinktest
