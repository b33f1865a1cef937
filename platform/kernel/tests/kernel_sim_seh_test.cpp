// The semaphore's limit: releasing past it raises
// STATUS_SEMAPHORE_LIMIT_EXCEEDED as a structured exception that cannot be
// continued, caught by a guard, and leaves the count alone. (windows.h here;
// the test driver has wdm.h.)
#include <windows.h>

#include <gtest/gtest.h>

#include "simkernel/harness.h"

extern "C" {
long TdDriverEntry(void* driver, void* path);
long TdReferenceSemaphore(uintptr_t handle, unsigned long access, char mode, void** object);
void TdDereference(void* object);
long TdReleaseSemaphore(void* sem, long count);
long TdReleaseSemaphoreGuarded(void* sem, long count);
long TdLimitFiltered(void);
}

namespace {

// Bumped by CountLimit for each exception it recognises, process-wide, before any frame-based
// handler such as the guard's filter gets to run.
volatile LONG g_limitExceptions = 0;

// Counts and then returns EXCEPTION_CONTINUE_SEARCH, so the exception still reaches the guard in
// TdReleaseSemaphoreGuarded and its filter; both counters at 1 show that one raise passed through
// both.
LONG CALLBACK CountLimit(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode != 0xC0000047u) return EXCEPTION_CONTINUE_SEARCH;
    InterlockedIncrement(&g_limitExceptions);
    return EXCEPTION_CONTINUE_SEARCH;
}

TEST(KernelSimSemaphore, ReleasePastTheLimitRaisesAndKeepsTheCount) {
    simk::Reset();
    ASSERT_EQ(0u, simk::LoadDriver(TdDriverEntry));
    simk::ProcessId p = simk::CreateProcess(false);
    uint64_t h = simk::CreateSemaphore(p, 0, 3, 0x001F0003);
    void* sem = nullptr;
    // The reference runs inside process p so the handle resolves in that process's table; mode 1
    // makes it a user-mode lookup with the access check.
    simk::AsyncCall take = simk::RunAsync(p, [&] {
        simk::IoResult r;
        r.status = static_cast<uint32_t>(TdReferenceSemaphore(h, 0x00100002, 1, &sem));
        return r;
    });
    ASSERT_TRUE(take.Wait(5000));
    ASSERT_EQ(0u, take.Result().status);
    PVOID veh = AddVectoredExceptionHandler(1, CountLimit);
    EXPECT_EQ(0, TdReleaseSemaphoreGuarded(sem, 2));
    EXPECT_EQ(0, g_limitExceptions);
    // The count is 2 after the first release, so the guard catches the raise and reports -1 while
    // the count stays at 2.
    EXPECT_EQ(-1, TdReleaseSemaphoreGuarded(sem, 2));  // 2 + 2 > 3
    EXPECT_EQ(1, g_limitExceptions);
    EXPECT_EQ(1, TdLimitFiltered());
    EXPECT_EQ(2, simk::SemaphoreCount(p, h));
    // KeReleaseSemaphore returns the previous count, 2; the count then becomes 3, the limit.
    EXPECT_EQ(2, TdReleaseSemaphore(sem, 1));
    EXPECT_EQ(3, simk::SemaphoreCount(p, h));
    RemoveVectoredExceptionHandler(veh);
    // Released units count only releases that took effect, 2 + 1; the refused one shows up as one
    // limit hit instead.
    EXPECT_EQ(3u, simk::SemaphoreReleasedUnits(p, h));
    EXPECT_EQ(1u, simk::SemaphoreLimitHits(p, h));
    EXPECT_TRUE(simk::WaitSemaphore(p, h, 100));
    EXPECT_EQ(2, simk::SemaphoreCount(p, h));
    TdDereference(sem);
    simk::UnloadDriver();
    EXPECT_TRUE(simk::Violations().empty());
    simk::Reset();
}

}  // namespace
