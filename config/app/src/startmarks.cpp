// The start-up marks (app/startmarks.h).
#include "app/startmarks.h"

#include <cstdio>

void StartupMark(const char* step) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    char text[96];
    // A step name too long for the 96-byte buffer is cut short by snprintf rather than overflowing
    // it.
    std::snprintf(text, sizeof text, "QXConfig start-up: %s %lld\n", step, static_cast<long long>(now.QuadPart));
    OutputDebugStringA(text);
}
