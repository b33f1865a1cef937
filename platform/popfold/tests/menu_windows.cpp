/*
 * Collects the visible Popfold menu windows of one thread: EnumThreadWindows walks that thread's
 * top-level windows, and CollectShown keeps those whose class name equals POPFOLD_WINDOW_CLASS.
 */
#include "menu_windows.h"

#include <popfold/popfold.h>

#include <cwchar>

namespace popfold_test {

namespace {
BOOL CALLBACK CollectShown(HWND h, LPARAM p) {
    WCHAR cls[64] = {};
    GetClassNameW(h, cls, 64);
    if (wcscmp(cls, POPFOLD_WINDOW_CLASS) == 0 && IsWindowVisible(h))
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
}
}  // namespace

std::vector<HWND> ShownMenus(DWORD thread) {
    std::vector<HWND> v;
    EnumThreadWindows(thread, &CollectShown, reinterpret_cast<LPARAM>(&v));
    return v;
}

}  // namespace popfold_test
