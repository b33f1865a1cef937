// The lock icons shown in the notification area.
#pragma once

#include <windows.h>

// The small (notification-area) icon of resource id in module. Shared: the
// system loads it once and returns the same handle on every later call, so
// callers never destroy it and repeated calls allocate nothing.
HICON LoadLockIcon(HINSTANCE module, UINT id);
