/*
 * Derives Glimra.dll's full path from the program's module path by keeping its drive and folder
 * and replacing the file name.
 */
#include "library_path.h"

#include <cstdlib>

std::wstring HookLibraryPathFor(const WCHAR* modulePath, DWORD n, DWORD size) {
    // The n < MAX_PATH check keeps path[n] below inside the local buffer.
    if (n == 0 || n >= size || n >= MAX_PATH) return std::wstring();
    WCHAR path[MAX_PATH];
    wmemcpy(path, modulePath, n);
    path[n] = L'\0';

    WCHAR drive[MAX_PATH], dir[MAX_PATH], name[MAX_PATH], ext[MAX_PATH];
    _wsplitpath(path, drive, dir, name, ext);
    std::wstring lib = std::wstring(drive) + dir + L"Glimra.dll";
    if (lib.size() >= MAX_PATH) return std::wstring();
    return lib;
}
