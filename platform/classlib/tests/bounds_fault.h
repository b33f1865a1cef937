// Runs a piece of code on its own thread and tells whether it raised
// EXCEPTION_ARRAY_BOUNDS_EXCEEDED (the thread is ended at that point).
#pragma once

#include <windows.h>
#include <functional>

namespace bounds_fault_detail {
inline volatile LONG g_seen;
inline LONG WINAPI Handler(PEXCEPTION_POINTERS p) {
    if (p->ExceptionRecord->ExceptionCode == EXCEPTION_ARRAY_BOUNDS_EXCEEDED) {
        g_seen = 1;
        ExitThread(0xB0);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}
inline DWORD WINAPI Run(LPVOID p) {
    (*static_cast<std::function<void()>*>(p))();
    return 0;
}
}  // namespace bounds_fault_detail

inline bool RaisesBoundsFault(std::function<void()> fn) {
    using namespace bounds_fault_detail;
    g_seen = 0;
    PVOID h = AddVectoredExceptionHandler(1, Handler);
    HANDLE t = CreateThread(nullptr, 0, Run, &fn, 0, nullptr);
    WaitForSingleObject(t, 5000);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    CloseHandle(t);
    RemoveVectoredExceptionHandler(h);
    return g_seen == 1 && code == 0xB0;
}
