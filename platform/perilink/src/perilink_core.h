// The decisions of Perilink, apart from the system calls.
#pragma once

#include <windows.h>

namespace perilink {

// True when the device path contains the id text, ignoring case.
bool PathContainsId(LPCWSTR path, LPCWSTR idText);
// True when the list (id texts separated by ';', ',' or blanks, "*" = all)
// names the id text, ignoring case.
bool ListNamesId(LPCWSTR list, LPCWSTR idText);
// True when a collection's caps match the two selectors (16 bits each).
bool CapsMatch(USHORT usagePage, USHORT usage, DWORD selector1, DWORD selector2);

}  // namespace perilink
