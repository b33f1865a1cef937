// Zipdock: each entry point opens its page of the social network's site in
// the default browser, owned by the window that was in front.
#define ZIPDOCK_BUILD
#include <zipdock/pages.h>
#include <zipdock/zipdock.h>

#include <shellapi.h>

namespace {

void OpenPage(const char* entryPoint, HWND front) {
    LPCWSTR address = ZipdockPageFor(entryPoint);
    if (!address) return;
    HWND owner = (front && IsWindow(front)) ? front : nullptr;
    ShellExecuteW(owner, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

ZIPDOCK_API void __cdecl OpenZoomOutWindow(HWND front) { OpenPage("OpenZoomOutWindow", front); }
ZIPDOCK_API void __cdecl OpenZoomInWindow(HWND front) { OpenPage("OpenZoomInWindow", front); }
ZIPDOCK_API void __cdecl OpenSearchFriend(HWND front) { OpenPage("OpenSearchFriend", front); }
ZIPDOCK_API void __cdecl OpenAllFriend(HWND front) { OpenPage("OpenAllFriend", front); }
ZIPDOCK_API void __cdecl OpenAllMessage(HWND front) { OpenPage("OpenAllMessage", front); }
ZIPDOCK_API void __cdecl OpenAllNotify(HWND front) { OpenPage("OpenAllNotify", front); }
ZIPDOCK_API void __cdecl OpenFriendAlign(HWND front) { OpenPage("OpenFriendAlign", front); }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
