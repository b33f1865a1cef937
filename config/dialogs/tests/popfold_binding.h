// Binds the program's Popfold slots (g_hPopfold, g_pfnCreatePopfold,
// g_pfnDestroyPopfold) to a Popfold.dll for a test, as the program's
// start-up does, and gives them back.
#pragma once

#include <windows.h>

#include <settings/libslots.h>

#include <string>

namespace popfoldtest {

// Loads the library at path and binds both entries; false when either is
// missing (the slots are then left empty).
inline bool Bind(const std::wstring& path) {
    g_hPopfold = LoadLibraryW(path.c_str());
    if (g_hPopfold == nullptr) return false;
    g_pfnCreatePopfold =
        reinterpret_cast<PFN_CreatePopfold>(reinterpret_cast<void*>(GetProcAddress(g_hPopfold, "CreatePopfold")));
    g_pfnDestroyPopfold =
        reinterpret_cast<PFN_DestroyPopfold>(reinterpret_cast<void*>(GetProcAddress(g_hPopfold, "DestroyPopfold")));
    return g_pfnCreatePopfold != nullptr && g_pfnDestroyPopfold != nullptr;
}

// Closes an open menu, frees the library and empties the slots.
inline void Unbind() {
    if (g_pfnDestroyPopfold) g_pfnDestroyPopfold();
    if (g_hPopfold) FreeLibrary(g_hPopfold);
    g_hPopfold = nullptr;
    g_pfnCreatePopfold = nullptr;
    g_pfnDestroyPopfold = nullptr;
}

}  // namespace popfoldtest
