// The menu windows a test has open: Popfold's shown menus of one thread.
#pragma once

#include <windows.h>

#include <vector>

namespace popfold_test {

// The thread's shown Popfold menu windows (the top menu and any open
// submenus), in the order the system lists them.
std::vector<HWND> ShownMenus(DWORD thread = GetCurrentThreadId());

}  // namespace popfold_test
