// How the button-to-action benchmark hands driver words to the test build
// of the configuration program (QXConfig_bench.exe): a small named section
// and two events, named after the program's process id.
#pragma once

#include <windows.h>

#include <cwchar>

struct QxBenchFeed {
    volatile LONG word;          // the event word to inject
    volatile LONG served;        // 1: injected; 0: refused (no semaphore held, ring full)
    volatile LONGLONG releasedAt;  // QueryPerformanceCounter just before the semaphore's release
};

inline void QxBenchFeedName(WCHAR (&name)[64], const WCHAR* what, DWORD pid) {
    std::swprintf(name, 64, L"Local\\QXBenchFeed-%ls-%lu", what, pid);
}
