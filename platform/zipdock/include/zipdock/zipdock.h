// Zipdock: the social network's quick-access windows. The configuration
// program looks the seven entry points up by name and calls each with the
// window that is in front (which may be none); the result is not used.
// C calling convention, undecorated names.
#pragma once

#include <windows.h>

#ifdef ZIPDOCK_BUILD
#define ZIPDOCK_API extern "C" __declspec(dllexport)
#else
#define ZIPDOCK_API extern "C" __declspec(dllimport)
#endif

ZIPDOCK_API void __cdecl OpenZoomOutWindow(HWND front);
ZIPDOCK_API void __cdecl OpenZoomInWindow(HWND front);
ZIPDOCK_API void __cdecl OpenSearchFriend(HWND front);
ZIPDOCK_API void __cdecl OpenAllFriend(HWND front);
ZIPDOCK_API void __cdecl OpenAllMessage(HWND front);
ZIPDOCK_API void __cdecl OpenAllNotify(HWND front);
ZIPDOCK_API void __cdecl OpenFriendAlign(HWND front);
