// The driver side of a test build of QXConfig.exe: the same program with
// only its driver port swapped for the fake driver, whose state the program
// mirrors into a named shared block that a test process reads, and through
// which the test hands in driver words as the driver's ring would.
#pragma once

#include <windows.h>

#include <string>

namespace qxe2e {

struct SharedPortBlock {
    volatile LONG opens;        // the control device opened ...
    volatile LONG closes;       // ... and closed
    volatile LONG open;         // 1 while open
    volatile LONG holdsSemaphore;  // the program's semaphore is registered
    volatile LONG requests;     // control requests so far
    volatile DWORD msFilter, kbFilter, debug;
    volatile DWORD filterTable[64];
    volatile LONG injectCount;  // words in inject[] for the next event
    volatile DWORD inject[16];
    volatile LONG injected;     // words queued into the ring so far
};

// Names of the block and of the event that asks for the words in inject[],
// by the program's process id.
inline std::wstring SharedPortName(DWORD pid) { return L"Local\\QxE2ePort" + std::to_wstring(pid); }
inline std::wstring SharedPortInjectName(DWORD pid) { return L"Local\\QxE2ePortInject" + std::to_wstring(pid); }

}  // namespace qxe2e
