/*
 * Case-insensitive text rules behind Perilink: a substring test of an id against a device path, a
 * scan of the declared list for that id or "*", and a 16-bit comparison of collection caps with
 * the selectors. Both text rules upper-case with towupper, so mixed-case paths and settings
 * compare equal.
 */
#include "perilink_core.h"

#include <cwctype>
#include <string>

namespace perilink {

namespace {
std::wstring Upper(LPCWSTR s) {
    std::wstring out;
    for (; s && *s; ++s) out.push_back(static_cast<wchar_t>(std::towupper(*s)));
    return out;
}
}  // namespace

bool PathContainsId(LPCWSTR path, LPCWSTR idText) {
    if (!path || !idText || !*idText) return false;
    return Upper(path).find(Upper(idText)) != std::wstring::npos;
}

bool ListNamesId(LPCWSTR list, LPCWSTR idText) {
    if (!list || !idText || !*idText) return false;
    std::wstring id = Upper(idText);
    std::wstring item;
    for (LPCWSTR p = list;; ++p) {
        wchar_t c = *p;
        // Any separator or the terminator closes an item, so blanks around "*" are dropped and
        // ";;" yields only empty items, which never match.
        if (c == 0 || c == L';' || c == L',' || c == L' ' || c == L'\t') {
            if (item == L"*" || (!item.empty() && item == id)) return true;
            item.clear();
            if (c == 0) return false;
        } else {
            item.push_back(static_cast<wchar_t>(std::towupper(c)));
        }
    }
}

bool CapsMatch(USHORT usagePage, USHORT usage, DWORD selector1, DWORD selector2) {
    // Only the low 16 bits of each selector count, so 0x1FF00 compares as 0xFF00.
    return usagePage == (selector1 & 0xFFFF) && usage == (selector2 & 0xFFFF);
}

}  // namespace perilink
