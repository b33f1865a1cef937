// One side of a module boundary: compiled into the test program and into a
// DLL that links its own copy of the class library. Each side counts the
// frees of one watched address, so a test can see a module free memory it
// never allocated (another module's empty string).
#include <cstdlib>
#include <new>

#include "module_side.h"

namespace {
const void* g_watched = nullptr;
int g_badFrees = 0;
}  // namespace

void* operator new(std::size_t n) {
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p != nullptr && p == g_watched) {
        ++g_badFrees;
        return;
    }
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

SIDE_API void SIDE(MakeEmpty)(void* where) { new (where) CString(); }

SIDE_API void SIDE(Edit)(CString& s, int op) {
    switch (op) {
    case kAssign: s = L"text"; break;
    case kAppend: s += L"text"; break;
    case kEmpty: s.Empty(); break;
    case kFormat: s.Format(L"%s", L"text"); break;
    case kDestroy: s.~CString(); break;
    }
}

SIDE_API void SIDE(Watch)(const void* p) {
    g_watched = p;
    g_badFrees = 0;
}

SIDE_API int SIDE(BadFrees)() { return g_badFrees; }
