// The one difference of the test build QXConfig_bench.exe from the shipped
// QXConfig.exe (same sources otherwise): the driver port is the fake
// driver, put in place before the program starts, and a feeder thread hands
// it the event words the benchmark sends (feed.h). The fake driver keeps the
// program's semaphore and releases it once per word, as the driver does.
#include "feed.h"

#include <fakedriver.h>

namespace {

CFakeDriver g_fake;

DWORD WINAPI FeedWords(void*) {
    DWORD pid = GetCurrentProcessId();
    WCHAR name[64];
    QxBenchFeedName(name, L"section", pid);
    HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(QxBenchFeed), name);
    QxBenchFeedName(name, L"word", pid);
    HANDLE word = CreateEventW(nullptr, FALSE, FALSE, name);
    QxBenchFeedName(name, L"done", pid);
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, name);
    auto* feed = section ? static_cast<QxBenchFeed*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
    if (feed == nullptr || word == nullptr || done == nullptr) return 1;
    // Lives as long as the program; ExitProcess ends it in its wait.
    while (WaitForSingleObject(word, INFINITE) == WAIT_OBJECT_0) {
        LARGE_INTEGER at;
        QueryPerformanceCounter(&at);
        feed->releasedAt = at.QuadPart;
        feed->served = g_fake.Inject(static_cast<DWORD>(feed->word)) ? 1 : 0;
        SetEvent(done);
    }
    return 0;
}

struct InstallFakeDriver {
    InstallFakeDriver() {
        SetDriverPort(&g_fake);
        HANDLE t = CreateThread(nullptr, 0, FeedWords, nullptr, 0, nullptr);
        if (t) CloseHandle(t);
    }
} g_install;

}  // namespace
