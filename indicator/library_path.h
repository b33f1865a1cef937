// Where the indicator finds its hook library: Glimra.dll in the program's
// own folder.
#pragma once

#include <windows.h>

#include <string>

// The library's full path from the program's module path as
// GetModuleFileNameW returned it: n characters written into a buffer of
// size characters. Empty when the call failed or the module path was cut
// off (a folder taken from a cut-off path may be another folder), and when
// the result would not fit in MAX_PATH.
std::wstring HookLibraryPathFor(const WCHAR* modulePath, DWORD n, DWORD size);
