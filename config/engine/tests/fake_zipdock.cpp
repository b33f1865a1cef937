// A Zipdock for tests: every entry point notes its name and the window it
// was given. Built a second time without "OpenAllNotify".
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {
char g_Calls[4096];

void Note(const char* name, HWND front) {
    size_t used = std::strlen(g_Calls);
    std::snprintf(g_Calls + used, sizeof g_Calls - used, "%s(%p);", name, static_cast<void*>(front));
}
}  // namespace

#define FAKE_ENTRY(name) \
    extern "C" __declspec(dllexport) void __cdecl name(HWND front) { Note(#name, front); }

FAKE_ENTRY(OpenZoomOutWindow)
FAKE_ENTRY(OpenZoomInWindow)
FAKE_ENTRY(OpenSearchFriend)
FAKE_ENTRY(OpenAllFriend)
FAKE_ENTRY(OpenAllMessage)
#ifndef FAKE_ZIPDOCK_WITHOUT_NOTIFY
FAKE_ENTRY(OpenAllNotify)
#endif
FAKE_ENTRY(OpenFriendAlign)

// What was called so far, and a reset.
extern "C" __declspec(dllexport) const char* __cdecl FakeZipdockCalls() { return g_Calls; }
extern "C" __declspec(dllexport) void __cdecl FakeZipdockReset() { g_Calls[0] = 0; }
