// The only file of the simulated kernel that sees windows.h (wdm.h and
// windows.h cannot share a file).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace simk {
namespace detail {

void NoteHostAssertion(const char* text);  // ex.cpp

// As ExRaiseStatus: not continuable, so it never returns (a handler that
// tries to continue gets STATUS_NONCONTINUABLE_EXCEPTION).
void HostRaiseStatus(long status) { RaiseException(static_cast<DWORD>(status), EXCEPTION_NONCONTINUABLE, 0, nullptr); }

void HostDebugOut(const char* text) {
    if (getenv("SIMK_VERBOSE") || getenv("SIMK_TRACE")) fputs(text, stderr);
    OutputDebugStringA(text);
}

// Where the test program's image keeps pageable code (sections named
// PAGE...) and discardable entry code (INIT): the driver's objects are
// linked into it with their section names.
namespace {
struct CodeRanges {
    std::vector<std::pair<uintptr_t, uintptr_t>> paged, init;
};
const CodeRanges& Ranges() {
    static const CodeRanges r = [] {
        CodeRanges c;
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
        auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        IMAGE_SECTION_HEADER* sec = IMAGE_FIRST_SECTION(nt);
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++sec) {
            auto from = reinterpret_cast<uintptr_t>(base) + sec->VirtualAddress;
            std::pair<uintptr_t, uintptr_t> range(from, from + sec->Misc.VirtualSize);
            if (memcmp(sec->Name, "PAGE", 4) == 0) c.paged.push_back(range);
            if (memcmp(sec->Name, "INIT", 5) == 0) c.init.push_back(range);
        }
        return c;
    }();
    return r;
}
bool In(const std::vector<std::pair<uintptr_t, uintptr_t>>& v, const void* p) {
    auto a = reinterpret_cast<uintptr_t>(p);
    for (auto& r : v)
        if (a >= r.first && a < r.second) return true;
    return false;
}
}  // namespace

bool HostCodeIsPaged(const void* code) { return In(Ranges().paged, code); }
bool HostCodeIsInit(const void* code) { return In(Ranges().init, code); }

bool HostTraceEnabled() {
    static const bool on = getenv("SIMK_TRACE") != nullptr;
    return on;
}

namespace {

// NT_ASSERT (and PAGED_CODE on x64) executes int 0x2c; without a kernel
// debugger that is STATUS_ASSERTION_FAILURE. Record it and go on after the
// instruction, as a debugger's "ignore" would.
LONG CALLBACK AssertionHandler(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode != 0xC0000420u) return EXCEPTION_CONTINUE_SEARCH;
    auto* rip = reinterpret_cast<unsigned char*>(info->ContextRecord->Rip);
    if (rip[0] == 0xCD && rip[1] == 0x2C) info->ContextRecord->Rip += 2;
    char text[96];
    snprintf(text, sizeof text, "NT_ASSERT at %p", static_cast<void*>(rip));
    NoteHostAssertion(text);
    return EXCEPTION_CONTINUE_EXECUTION;
}

// A crash ends the test program at once with a message instead of waiting
// for a debugger.
LONG WINAPI CrashFilter(EXCEPTION_POINTERS* info) {
    fprintf(stderr, "simkernel: unhandled exception 0x%08lx at %p\n",
            static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode), info->ExceptionRecord->ExceptionAddress);
    // The return addresses, for addr2line.
    CONTEXT ctx = *info->ContextRecord;
    for (int frame = 0; frame < 24 && ctx.Rip; ++frame) {
        fprintf(stderr, "  #%d %p\n", frame, reinterpret_cast<void*>(ctx.Rip));
        DWORD64 base = 0;
        PRUNTIME_FUNCTION fn = RtlLookupFunctionEntry(ctx.Rip, &base, nullptr);
        if (!fn) {
            ctx.Rip = *reinterpret_cast<DWORD64*>(ctx.Rsp);
            ctx.Rsp += 8;
            continue;
        }
        PVOID handlerData = nullptr;
        DWORD64 establisher = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, ctx.Rip, fn, &ctx, &handlerData, &establisher, nullptr);
    }
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

struct Install {
    Install() {
        AddVectoredExceptionHandler(1, AssertionHandler);
        SetUnhandledExceptionFilter(CrashFilter);
    }
} g_install;

}  // namespace
}  // namespace detail
}  // namespace simk
