// Kernel core: logs, faults, IRQL, spin locks, dispatcher objects and waits.
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "sim_internal.h"

namespace simk {
namespace detail {

// Function-local statics are built on first use, so code in any translation unit can lock them
// during its own static setup. The mutex is recursive because holders call helpers such as Note or
// FindProcess that lock it again. Where the code nests the two locks, StateLock is the outer one
// and DispatcherLock the inner one.
std::recursive_mutex& StateLock() {
    static std::recursive_mutex m;
    return m;
}
// A plain std::mutex, because std::condition_variable only waits on std::unique_lock<std::mutex>.
// It guards the SignalState reads and writes in this file.
std::mutex& DispatcherLock() {
    static std::mutex m;
    return m;
}
// One condition variable serves all dispatcher objects. Signallers wake every waiter, and each
// waiter rechecks its own predicate.
std::condition_variable& DispatcherCv() {
    static std::condition_variable cv;
    return cv;
}

std::vector<std::string>& DebugLog() {
    static std::vector<std::string> v;
    return v;
}
std::vector<std::string>& ViolationLog() {
    static std::vector<std::string> v;
    return v;
}
std::vector<std::string>& AssertionLog() {
    static std::vector<std::string> v;
    return v;
}

// Each append is serialized on StateLock, so threads reporting at the same time never interleave
// inside the vector.
void Note(std::vector<std::string>& log, const std::string& text) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    log.push_back(text);
}

// Stores the text for later inspection and echoes it to host debug output with a "simkernel: "
// prefix. Execution continues afterwards, so each caller decides whether to stop after reporting.
void Violation(const std::string& text) {
    Note(ViolationLog(), text);
    HostDebugOut(("simkernel: " + text + "\n").c_str());
}

// Longer output is cut off by vsnprintf, which still terminates the buffer, so the result holds at
// most 1023 characters.
std::string Format(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Once this is set, CallProblem reports calls into code that lies in the INIT section.
bool& InitDiscarded() {
    static bool discarded = false;
    return discarded;
}

// Returns the first matching reason, or null when the call is acceptable. The pageable check runs
// first, so code that is both pageable and discarded INIT code, called at high IRQL, reports only
// the IRQL problem.
const char* CallProblem(const void* code) {
    if (ThreadIrql() > APC_LEVEL && HostCodeIsPaged(code)) return "is pageable code (PAGE section) called above APC_LEVEL";
    if (InitDiscarded() && HostCodeIsInit(code)) return "is in the INIT section, discarded once DriverEntry returned";
    return nullptr;
}

// Example: paged code called at DISPATCH_LEVEL with what "DpcRoutine" logs "DpcRoutine is pageable
// code (PAGE section) called above APC_LEVEL (IRQL 2)".
void CheckCallable(const void* code, const char* what) {
    if (const char* problem = CallProblem(code))
        Violation(Format("%s %s (IRQL %d)", what, problem, ThreadIrql()));
}

// Each host thread has its own simulated IRQL, starting at PASSIVE_LEVEL. The raise, lower and
// spin lock routines change it, and all checks read it.
KIRQL& ThreadIrql() {
    static thread_local KIRQL irql = PASSIVE_LEVEL;
    return irql;
}

static std::atomic<double> g_timeScale{1.0};

// Converts a count of 100 ns units into a host duration, multiplied by the time scale. Example:
// 10000 units (1 ms) at scale 0.5 gives 500000 ns. Callers pass positive values, negating relative
// NT timeouts first.
std::chrono::steady_clock::duration ScaleTimeout(LONGLONG hundredNs) {
    double ns = static_cast<double>(hundredNs) * 100.0 * g_timeScale.load();
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double, std::nano>(ns));
}

// ------------------------------------------------------------ faults
struct FaultRule {
    // skip is the number of calls still let through before failures begin. count is the number of
    // failures left: 0 disables the rule, and a negative value fails every call once skip reaches
    // 0.
    int skip = 0;
    int count = 0;  // -1 always
};
// Indexed by Fault. g_calls counts, per kind, every ShouldFail call that NoFaultDepth does not
// suppress; g_tagFaults holds failure counts per pool tag.
static FaultRule g_faults[static_cast<int>(Fault::Count)];
static uint64_t g_calls[static_cast<int>(Fault::Count)];
static std::map<uint32_t, int> g_tagFaults;

// While this is above zero on a thread, ShouldFail returns false on that thread without counting
// the call.
int& NoFaultDepth() {
    static thread_local int depth = 0;
    return depth;
}

// Worked example for FailNext(f, 2, 1): the first call passes and drops skip to 0, the second and
// third calls fail and bring count to 0, and the fourth and later calls pass.
bool ShouldFail(Fault f, uint32_t tag) {
    if (NoFaultDepth() > 0) return false;
    std::lock_guard<std::recursive_mutex> g(StateLock());
    int i = static_cast<int>(f);
    ++g_calls[i];
    // A pool tag rule takes priority and consumes neither the general skip nor the general count.
    // A tag count of 0 falls through to the general rule; a negative tag count fails every
    // allocation with that tag.
    if (f == Fault::PoolAllocation) {
        auto it = g_tagFaults.find(tag);
        if (it != g_tagFaults.end() && it->second != 0) {
            if (it->second > 0) --it->second;
            return true;
        }
    }
    FaultRule& r = g_faults[i];
    if (r.count == 0) return false;
    if (r.skip > 0) {
        --r.skip;
        return false;
    }
    if (r.count > 0) --r.count;
    return true;
}

// Non-positive factors fall back to 1.0, so the scale can never turn timeouts into zero or
// negative durations.
void SetTimeScaleImpl(double f) { g_timeScale = f > 0 ? f : 1.0; }

// Rules and tag rules are always cleared. The per-kind call counters are cleared only when
// counters is true, so callers can keep counts across a rule reset.
void ResetFaults(bool counters) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    for (auto& r : g_faults) r = FaultRule();
    g_tagFaults.clear();
    if (counters)
        for (auto& c : g_calls) c = 0;
}

// ------------------------------------------------------------ dispatcher objects

static bool IsEvent(DISPATCHER_HEADER* h) {
    return h->Type == NotificationEvent || h->Type == SynchronizationEvent;
}
// The Type value stamped by KeInitializeSemaphore and tested by TrySatisfy and CheckWaitable.
static const UCHAR kSemaphoreType = 5;  // SemaphoreObject

// Under DispatcherLock: is the object signalled; if so, satisfy the wait.
static bool TrySatisfy(DISPATCHER_HEADER* h) {
    // Synchronization events auto-reset to 0, and semaphores give up one unit (a count of 2
    // becomes 1). Notification events stay signalled, so every waiter passes. Callers hold
    // DispatcherLock, so the test and the consumption form one step.
    if (h->SignalState <= 0) return false;
    if (h->Type == SynchronizationEvent)
        h->SignalState = 0;
    else if (h->Type == kSemaphoreType)
        --h->SignalState;
    return true;
}

// The checks run in order: null, then freed, then type. A freed body is therefore never read for
// its Type. Each failure is logged under the caller's name and returns false.
static bool CheckWaitable(PVOID object, const char* who) {
    auto* h = static_cast<DISPATCHER_HEADER*>(object);
    if (!object) {
        Violation(std::string(who) + ": null object");
        return false;
    }
    if (ObjectDead(object)) {
        Violation(std::string(who) + ": object already freed");
        return false;
    }
    if (!IsEvent(h) && h->Type != kSemaphoreType) {
        Violation(Format("%s: unsupported dispatcher object type %d", who, h->Type));
        return false;
    }
    return true;
}

// The caller must not already hold DispatcherLock. Cases are handled in this order: immediate
// satisfaction, a zero timeout as a poll, a null timeout as an infinite wait, and otherwise a wait
// until a deadline.
NTSTATUS WaitObject(PVOID object, PLARGE_INTEGER timeout) {
    auto* h = static_cast<DISPATCHER_HEADER*>(object);
    std::unique_lock<std::mutex> lk(DispatcherLock());
    if (TrySatisfy(h)) return STATUS_SUCCESS;
    if (timeout && timeout->QuadPart == 0) return STATUS_TIMEOUT;
    if (!timeout) {
        // The predicate only reads the state. Consumption happens in TrySatisfy while the lock is
        // still held after waking, so no other waiter can take the same signal in between.
        DispatcherCv().wait(lk, [&] { return h->SignalState > 0; });
        TrySatisfy(h);
        return STATUS_SUCCESS;
    }
    std::chrono::steady_clock::time_point deadline;
    // Negative values are relative NT intervals; positive values are absolute NT times.
    if (timeout->QuadPart < 0) {
        deadline = std::chrono::steady_clock::now() + ScaleTimeout(-timeout->QuadPart);
    } else {
        // Absolute system time in 100 ns since 1601.
        auto now = std::chrono::system_clock::now().time_since_epoch();
        // Converts Unix-epoch nanoseconds into NT time: divide by 100 to get 100 ns units, then
        // add the offset between 1601 and 1970. An absolute time already in the past gives a
        // zero-length wait, which times out unless the object is already signalled.
        LONGLONG nowNt = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100 + 116444736000000000LL;
        LONGLONG rel = timeout->QuadPart - nowNt;
        deadline = std::chrono::steady_clock::now() + ScaleTimeout(rel > 0 ? rel : 0);
    }
    if (!DispatcherCv().wait_until(lk, deadline, [&] { return h->SignalState > 0; })) return STATUS_TIMEOUT;
    TrySatisfy(h);
    return STATUS_SUCCESS;
}

// Wakes every waiter on the shared condition variable. Callers change SignalState under
// DispatcherLock first and notify after releasing it.
void SignalAll() { DispatcherCv().notify_all(); }

}  // namespace detail

// Replaces the whole rule for f, discarding any earlier skip and count. FaultRule is
// aggregate-initialized as {skip, count}, matching its field order.
void FailNext(Fault f, int count, int skip) {
    std::lock_guard<std::recursive_mutex> g(detail::StateLock());
    detail::g_faults[static_cast<int>(f)] = detail::FaultRule{skip, count};
}

// Overwrites any earlier count for the tag. A count of 0 cancels the tag's effect but leaves its
// entry in place.
void FailPoolTag(uint32_t tag, int count) {
    std::lock_guard<std::recursive_mutex> g(detail::StateLock());
    detail::g_tagFaults[tag] = count;
}

uint64_t CallCount(Fault f) {
    std::lock_guard<std::recursive_mutex> g(detail::StateLock());
    return detail::g_calls[static_cast<int>(f)];
}

}  // namespace simk

using namespace simk::detail;

// ------------------------------------------------------------ IRQL

extern "C" KIRQL NTAPI SimKeGetCurrentIrql(VOID) { return ThreadIrql(); }

// The new IRQL is applied even after a raise-below violation, so the thread continues at the
// requested level.
extern "C" KIRQL NTAPI SimKfRaiseIrql(KIRQL NewIrql) {
    KIRQL old = ThreadIrql();
    if (NewIrql < old) Violation(Format("KeRaiseIrql to %d below the current IRQL %d", NewIrql, old));
    ThreadIrql() = NewIrql;
    return old;
}

// ApcDeliveryPoint runs after every lower, as it does after KeReleaseSpinLock.
extern "C" VOID NTAPI SimKeLowerIrql(KIRQL NewIrql) {
    KIRQL old = ThreadIrql();
    if (NewIrql > old) Violation(Format("KeLowerIrql to %d above the current IRQL %d", NewIrql, old));
    ThreadIrql() = NewIrql;
    ApcDeliveryPoint();
}

// ------------------------------------------------------------ spin locks

namespace {
// The per-thread value stored in a held lock. (n << 1) | 1 is always odd and so never 0, the free
// value. Example: the first thread to ask gets 3, the second gets 5.
ULONG_PTR ThreadTag() {
    static std::atomic<ULONG_PTR> next{1};
    static thread_local ULONG_PTR tag = (next.fetch_add(1) << 1) | 1;
    return tag;
}

// The lock word holds 0 when free and the owner's tag when held. A compare-exchange from 0 claims
// it with acquire ordering.
void SpinAcquire(PKSPIN_LOCK lock) {
    ULONG_PTR me = ThreadTag();
    auto* v = reinterpret_cast<volatile ULONG_PTR*>(lock);
    // Re-entry by the owner could never succeed and would spin forever, so it is reported and the
    // process aborts.
    if (*v == me) {
        Violation("spin lock acquired again by the thread that holds it (deadlock)");
        HostDebugOut("simkernel: recursive spin lock acquisition\n");
        abort();
    }
    for (unsigned spins = 0;; ++spins) {
        ULONG_PTR expected = 0;
        if (__atomic_compare_exchange_n(v, &expected, me, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) return;
        // Beyond 64 spins, each further failed attempt yields the host thread.
        if (spins > 64) std::this_thread::yield();
    }
}

}  // namespace

namespace simk {
namespace detail {
// True only when the calling thread's tag is in the lock word. It tests ownership without changing
// the lock.
bool SpinLockHeldHere(PKSPIN_LOCK lock) {
    return __atomic_load_n(reinterpret_cast<volatile ULONG_PTR*>(lock), __ATOMIC_ACQUIRE) == ThreadTag();
}
}  // namespace detail
}  // namespace simk

namespace {
// A release by the wrong thread, or of a free lock, is reported, but the word is still cleared.
void SpinRelease(PKSPIN_LOCK lock) {
    auto* v = reinterpret_cast<volatile ULONG_PTR*>(lock);
    ULONG_PTR me = ThreadTag();
    if (*v != me) Violation(*v == 0 ? "spin lock released that is not held" : "spin lock released by another thread");
    __atomic_store_n(v, 0, __ATOMIC_RELEASE);
}
}  // namespace

// Returns the previous IRQL for KeReleaseSpinLock. IRQL is raised before spinning, so the thread
// is at DISPATCH_LEVEL for as long as it holds the lock.
extern "C" KIRQL NTAPI KeAcquireSpinLockRaiseToDpc(PKSPIN_LOCK SpinLock) {
    KIRQL old = ThreadIrql();
    if (old > DISPATCH_LEVEL) Violation(Format("KeAcquireSpinLock at IRQL %d", old));
    ThreadIrql() = DISPATCH_LEVEL;
    SpinAcquire(SpinLock);
    return old;
}

// Order matters here: the lock is cleared while still at DISPATCH_LEVEL, then IRQL drops to
// NewIrql, and only then does ApcDeliveryPoint run.
extern "C" VOID NTAPI KeReleaseSpinLock(PKSPIN_LOCK SpinLock, KIRQL NewIrql) {
    if (ThreadIrql() != DISPATCH_LEVEL) Violation(Format("KeReleaseSpinLock at IRQL %d", ThreadIrql()));
    SpinRelease(SpinLock);
    if (NewIrql > DISPATCH_LEVEL) Violation(Format("KeReleaseSpinLock to IRQL %d, above DISPATCH_LEVEL", NewIrql));
    ThreadIrql() = NewIrql;
    ApcDeliveryPoint();
}

// Leaves IRQL unchanged. The caller must already be at DISPATCH_LEVEL and is reported otherwise.
extern "C" VOID NTAPI KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK SpinLock) {
    if (ThreadIrql() != DISPATCH_LEVEL) Violation(Format("KeAcquireSpinLockAtDpcLevel at IRQL %d", ThreadIrql()));
    SpinAcquire(SpinLock);
}

extern "C" VOID NTAPI KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK SpinLock) {
    if (ThreadIrql() != DISPATCH_LEVEL) Violation(Format("KeReleaseSpinLockFromDpcLevel at IRQL %d", ThreadIrql()));
    SpinRelease(SpinLock);
}

// The handle records both the lock and the IRQL from before the raise, so the release needs only
// the handle.
extern "C" VOID FASTCALL KeAcquireInStackQueuedSpinLock(PKSPIN_LOCK SpinLock, PKLOCK_QUEUE_HANDLE LockHandle) {
    LockHandle->LockQueue.Lock = SpinLock;
    LockHandle->OldIrql = KeAcquireSpinLockRaiseToDpc(SpinLock);
}

extern "C" VOID FASTCALL KeReleaseInStackQueuedSpinLock(PKLOCK_QUEUE_HANDLE LockHandle) {
    KeReleaseSpinLock(LockHandle->LockQueue.Lock, LockHandle->OldIrql);
}

// ------------------------------------------------------------ events and semaphores

extern "C" VOID NTAPI KeInitializeEvent(PRKEVENT Event, EVENT_TYPE Type, BOOLEAN State) {
    // The whole body is zeroed first, so no earlier contents survive. Header Size is counted in
    // LONGs.
    std::lock_guard<std::mutex> g(DispatcherLock());
    RtlZeroMemory(Event, sizeof *Event);
    Event->Header.Type = static_cast<UCHAR>(Type);
    Event->Header.Size = sizeof(KEVENT) / sizeof(LONG);
    Event->Header.SignalState = State ? 1 : 0;
    InitializeListHead(&Event->Header.WaitListHead);
}

extern "C" LONG NTAPI KeSetEvent(PRKEVENT Event, KPRIORITY Increment, BOOLEAN Wait) {
    (void)Increment;
    (void)Wait;
    // Increment and Wait are ignored. The previous SignalState is returned, or 0 when the object
    // is rejected.
    if (ThreadIrql() > DISPATCH_LEVEL) Violation(Format("KeSetEvent at IRQL %d", ThreadIrql()));
    if (!CheckWaitable(Event, "KeSetEvent")) return 0;
    LONG old;
    {
        std::lock_guard<std::mutex> g(DispatcherLock());
        old = Event->Header.SignalState;
        Event->Header.SignalState = 1;
    }
    // Notification happens after the lock scope ends, so woken waiters do not block at once on
    // DispatcherLock.
    SignalAll();
    return old;
}

extern "C" VOID NTAPI KeClearEvent(PRKEVENT Event) {
    std::lock_guard<std::mutex> g(DispatcherLock());
    Event->Header.SignalState = 0;
}

// KeClearEvent and KeResetEvent both set the state to 0; only KeResetEvent returns the previous
// value.
extern "C" LONG NTAPI KeResetEvent(PRKEVENT Event) {
    std::lock_guard<std::mutex> g(DispatcherLock());
    LONG old = Event->Header.SignalState;
    Event->Header.SignalState = 0;
    return old;
}

extern "C" LONG NTAPI KeReadStateEvent(PRKEVENT Event) {
    std::lock_guard<std::mutex> g(DispatcherLock());
    return Event->Header.SignalState;
}

// CreateSemaphore validates Count and Limit before calling this. Limit is stored for
// KeReleaseSemaphore to check against.
extern "C" VOID NTAPI KeInitializeSemaphore(PRKSEMAPHORE Semaphore, LONG Count, LONG Limit) {
    std::lock_guard<std::mutex> g(DispatcherLock());
    RtlZeroMemory(Semaphore, sizeof *Semaphore);
    Semaphore->Header.Type = kSemaphoreType;
    Semaphore->Header.Size = sizeof(KSEMAPHORE) / sizeof(LONG);
    Semaphore->Header.SignalState = Count;
    Semaphore->Limit = Limit;
    InitializeListHead(&Semaphore->Header.WaitListHead);
}

extern "C" LONG NTAPI KeReadStateSemaphore(PRKSEMAPHORE Semaphore) {
    std::lock_guard<std::mutex> g(DispatcherLock());
    return Semaphore->Header.SignalState;
}

// Raises STATUS_SEMAPHORE_LIMIT_EXCEEDED as a structured exception when the
// count would pass the limit, as the kernel does.
extern "C" LONG NTAPI KeReleaseSemaphore(PRKSEMAPHORE Semaphore, KPRIORITY Increment, LONG Adjustment,
                                         BOOLEAN Wait) {
    (void)Increment;
    (void)Wait;
    if (ThreadIrql() > DISPATCH_LEVEL) Violation(Format("KeReleaseSemaphore at IRQL %d", ThreadIrql()));
    if (!CheckWaitable(Semaphore, "KeReleaseSemaphore")) return 0;
    // CheckWaitable also accepts events, so this second type test rejects an event passed in as a
    // semaphore.
    if (Semaphore->Header.Type != kSemaphoreType) {
        Violation("KeReleaseSemaphore on an object that is no semaphore");
        return 0;
    }
    if (Adjustment <= 0) Violation(Format("KeReleaseSemaphore by %ld", static_cast<long>(Adjustment)));
    LONG old = 0;
    bool exceeded = false;
    {
        std::lock_guard<std::mutex> g(DispatcherLock());
        old = Semaphore->Header.SignalState;
        // The sum is computed in 64 bits, so a large Adjustment cannot wrap a LONG. Example: with
        // limit 3, state 2 and Adjustment 2, next is 4 > 3, so the state stays 2 and the release
        // counts as a limit hit. A negative Adjustment makes next < old and takes the same path.
        LONGLONG next = static_cast<LONGLONG>(old) + Adjustment;
        if (next > Semaphore->Limit || next < old)
            exceeded = true;
        else
            Semaphore->Header.SignalState = static_cast<LONG>(next);
    }
    // Bookkeeping happens outside DispatcherLock, under StateLock. A release that exceeds the
    // limit records 0 units.
    NoteSemaphoreRelease(Semaphore, exceeded ? 0 : Adjustment, exceeded);
    if (exceeded) {
        HostRaiseStatus(STATUS_SEMAPHORE_LIMIT_EXCEEDED);
        return old;
    }
    SignalAll();
    return old;
}

extern "C" NTSTATUS NTAPI KeWaitForSingleObject(PVOID Object, KWAIT_REASON WaitReason, KPROCESSOR_MODE WaitMode,
                                                BOOLEAN Alertable, PLARGE_INTEGER Timeout) {
    (void)WaitReason;
    (void)WaitMode;
    (void)Alertable;
    KIRQL irql = ThreadIrql();
    // At DISPATCH_LEVEL, only a zero timeout (a pure poll) is accepted. Any real or infinite wait
    // at that level, and any wait above it, is reported but still performed.
    if (irql > DISPATCH_LEVEL || (irql == DISPATCH_LEVEL && (!Timeout || Timeout->QuadPart != 0)))
        Violation(Format("KeWaitForSingleObject with a time-out at IRQL %d", irql));
    if (!CheckWaitable(Object, "KeWaitForSingleObject")) return STATUS_INVALID_PARAMETER;
    // A wait below APC_LEVEL delivers the thread's kernel APCs.
    ApcDeliveryPoint();
    NTSTATUS st = WaitObject(Object, Timeout);
    ApcDeliveryPoint();
    return st;
}

static NTSTATUS WaitMultiple(ULONG Count, PVOID Object[], WAIT_TYPE WaitType, PLARGE_INTEGER Timeout);

extern "C" NTSTATUS NTAPI KeWaitForMultipleObjects(ULONG Count, PVOID Object[], WAIT_TYPE WaitType,
                                                   KWAIT_REASON WaitReason, KPROCESSOR_MODE WaitMode,
                                                   BOOLEAN Alertable, PLARGE_INTEGER Timeout,
                                                   PKWAIT_BLOCK WaitBlockArray) {
    (void)WaitReason;
    (void)WaitMode;
    (void)Alertable;
    (void)WaitBlockArray;
    KIRQL irql = ThreadIrql();
    if (irql > DISPATCH_LEVEL || (irql == DISPATCH_LEVEL && (!Timeout || Timeout->QuadPart != 0)))
        Violation(Format("KeWaitForMultipleObjects with a time-out at IRQL %d", irql));
    // Every object is validated before any wait, so one bad entry fails the whole call without
    // consuming any signal.
    for (ULONG i = 0; i < Count; ++i)
        if (!CheckWaitable(Object[i], "KeWaitForMultipleObjects")) return STATUS_INVALID_PARAMETER;
    ApcDeliveryPoint();
    NTSTATUS st = WaitMultiple(Count, Object, WaitType, Timeout);
    ApcDeliveryPoint();
    return st;
}

static NTSTATUS WaitMultiple(ULONG Count, PVOID Object[], WAIT_TYPE WaitType, PLARGE_INTEGER Timeout) {
    std::unique_lock<std::mutex> lk(DispatcherLock());
    // ready tests the wait condition and, when consume is true, also takes the signals through
    // TrySatisfy. WaitAny picks the lowest signalled index and consumes only that object. WaitAll
    // consumes objects only once every one of them is signalled.
    auto ready = [&](bool consume, ULONG* which) -> bool {
        if (WaitType == WaitAny) {
            for (ULONG i = 0; i < Count; ++i) {
                auto* h = static_cast<DISPATCHER_HEADER*>(Object[i]);
                if (h->SignalState > 0) {
                    if (consume) TrySatisfy(h);
                    if (which) *which = i;
                    return true;
                }
            }
            return false;
        }
        for (ULONG i = 0; i < Count; ++i)
            if (static_cast<DISPATCHER_HEADER*>(Object[i])->SignalState <= 0) return false;
        if (consume)
            for (ULONG i = 0; i < Count; ++i) TrySatisfy(static_cast<DISPATCHER_HEADER*>(Object[i]));
        if (which) *which = 0;
        return true;
    };
    ULONG which = 0;
    // Example: with objects [A, B] and only B signalled under WaitAny, the result is STATUS_WAIT_0
    // + 1. A WaitAll success always reports index 0.
    if (ready(true, &which)) return STATUS_WAIT_0 + which;
    if (Timeout && Timeout->QuadPart == 0) return STATUS_TIMEOUT;
    auto pred = [&] { return ready(false, nullptr); };
    if (!Timeout) {
        DispatcherCv().wait(lk, pred);
    } else {
        // Only a negative, relative timeout gives a wait length; a positive timeout yields a
        // deadline of now.
        auto deadline = std::chrono::steady_clock::now() + ScaleTimeout(Timeout->QuadPart < 0 ? -Timeout->QuadPart : 0);
        if (!DispatcherCv().wait_until(lk, deadline, pred)) return STATUS_TIMEOUT;
    }
    // Consumption happens under the same lock hold in which the predicate became true, so the
    // chosen objects are still signalled.
    ready(true, &which);
    return STATUS_WAIT_0 + which;
}

extern "C" NTSTATUS NTAPI KeDelayExecutionThread(KPROCESSOR_MODE WaitMode, BOOLEAN Alertable,
                                                 PLARGE_INTEGER Interval) {
    (void)WaitMode;
    (void)Alertable;
    if (ThreadIrql() > APC_LEVEL) Violation(Format("KeDelayExecutionThread at IRQL %d", ThreadIrql()));
    ApcDeliveryPoint();
    // Only negative, relative intervals sleep, scaled like the other timeouts. A null or
    // non-negative interval returns at once.
    if (Interval && Interval->QuadPart < 0) std::this_thread::sleep_for(ScaleTimeout(-Interval->QuadPart));
    return STATUS_SUCCESS;
}

extern "C" VOID NTAPI KeStallExecutionProcessor(ULONG MicroSeconds) {
    // Busy-waits on the host clock without yielding and without applying the time scale.
    auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(MicroSeconds);
    while (std::chrono::steady_clock::now() < end) {
    }
}

extern "C" LARGE_INTEGER NTAPI KeQueryPerformanceCounter(PLARGE_INTEGER PerformanceFrequency) {
    // Reports a 1 GHz frequency, so the returned count is in steady_clock nanoseconds.
    if (PerformanceFrequency) PerformanceFrequency->QuadPart = 1000000000LL;
    LARGE_INTEGER r;
    r.QuadPart = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count();
    return r;
}

extern "C" VOID NTAPI KeBugCheckEx(ULONG BugCheckCode, ULONG_PTR P1, ULONG_PTR P2, ULONG_PTR P3, ULONG_PTR P4) {
    std::string text = Format("KeBugCheckEx(0x%lx, 0x%llx, 0x%llx, 0x%llx, 0x%llx)", static_cast<unsigned long>(BugCheckCode),
                              static_cast<unsigned long long>(P1), static_cast<unsigned long long>(P2),
                              static_cast<unsigned long long>(P3), static_cast<unsigned long long>(P4));
    // Recorded as a violation, printed again as a bug check, and then the process aborts; the
    // function never returns.
    Violation(text);
    HostDebugOut(("simkernel: bug check: " + text + "\n").c_str());
    abort();
}
