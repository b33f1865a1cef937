// Processes, their handle tables and the typed objects behind the handles.
#include <cstring>

#include "sim_internal.h"

namespace simk {
namespace detail {

enum class ObjKind { Semaphore, Event, File };

// One kernel object behind process handles. refs counts handles plus pointer references; handles
// counts only the handles. When refs reaches 0 the object is marked dead but stays allocated.
// releasedUnits and limitHits change only through NoteSemaphoreRelease.
struct SimObject {
    ObjKind kind;
    long refs = 0;     // handles + pointer references
    long handles = 0;  // handles open on it
    bool dead = false;
    uint64_t releasedUnits = 0;
    uint32_t limitHits = 0;
    union {
        KSEMAPHORE sem;
        KEVENT event;
        FILE_OBJECT* file;
    };
    // Constructs the semaphore member of the union. Events reuse the same storage through
    // KeInitializeEvent, which zeroes it, and files store only a pointer.
    SimObject() : sem() {}
    // Returns the address registered in Bodies(): the embedded semaphore or event, or, for files,
    // the external FILE_OBJECT.
    void* Body() {
        if (kind == ObjKind::Semaphore) return &sem;
        if (kind == ObjKind::Event) return &event;
        return file;
    }
};

struct HandleEntry {
    SimObject* obj;
    ACCESS_MASK access;
};

// Handle tables are per process. nextHandle hands out multiples of 4, starting at 4.
struct ProcessRecord {
    ProcessId id;
    bool is32;
    bool admin;
    bool system;
    std::map<uint64_t, HandleEntry> handles;
    uint64_t nextHandle = 4;
};

static std::map<ProcessId, std::unique_ptr<ProcessRecord>>& Processes() {
    static std::map<ProcessId, std::unique_ptr<ProcessRecord>> m;
    return m;
}
// Lets routines that receive only a body pointer, such as ObjectDead, NoteSemaphoreRelease and the
// Ob routines, find the object.
static std::map<void*, SimObject*>& Bodies() {  // body pointer -> object
    static std::map<void*, SimObject*> m;
    return m;
}
// Dead objects stay here, so Bodies() still maps their bodies. ObjectDead can then report a freed
// object rather than an unknown one, until ForgetObjects clears everything.
static std::vector<std::unique_ptr<SimObject>>& AllObjects() {  // kept until Reset: freed ones stay dead
    static std::vector<std::unique_ptr<SimObject>> v;
    return v;
}
static ProcessId g_nextProcess = 100;

// Thread-local, so each host thread acts on behalf of its own current process. Null means there is
// no process context.
ProcessRecord*& CurrentProcessSlot() {
    static thread_local ProcessRecord* p = nullptr;
    return p;
}
ProcessRecord* CurrentProcess() { return CurrentProcessSlot(); }
void SetCurrentProcess(ProcessRecord* p) { CurrentProcessSlot() = p; }

ProcessRecord* FindProcess(ProcessId id) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto it = Processes().find(id);
    return it == Processes().end() ? nullptr : it->second.get();
}

bool ProcessIs32(ProcessRecord* p) { return p && p->is32; }

// Every process gets the three fixed SIDs; the admin and system flags each append one more.
std::vector<std::string> ProcessSids(ProcessRecord* p) {
    std::vector<std::string> v = {"S-1-1-0", "S-1-5-11", "S-1-5-32-545"};
    if (p && p->admin) v.push_back("S-1-5-32-544");
    if (p && p->system) v.push_back("S-1-5-18");
    return v;
}

// Unknown bodies count as alive. Only a registered object whose refs fell to zero is reported as
// dead.
bool ObjectDead(PVOID body) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto it = Bodies().find(body);
    return it != Bodies().end() && it->second->dead;
}

// Bodies not created by this file, such as a driver's own KSEMAPHORE, are ignored.
void NoteSemaphoreRelease(PKSEMAPHORE s, LONG units, bool limitHit) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto it = Bodies().find(s);
    if (it == Bodies().end()) return;
    it->second->releasedUnits += static_cast<uint64_t>(units);
    if (limitHit) ++it->second->limitHits;
}

// For non-file objects, the body is filled with a fixed byte pattern over the size of KSEMAPHORE,
// the larger union member, so later reads see that pattern instead of the last state. File objects
// belong to their creator and are left untouched.
static void DropRef(SimObject* o) {
    if (--o->refs == 0) {
        o->dead = true;
        if (o->kind != ObjKind::File) memset(static_cast<void*>(&o->sem), 0xDE, sizeof(KSEMAPHORE));
    }
}

// Drops all records and owning pointers, so bodies handed out earlier no longer exist. New process
// ids restart at 100.
void ForgetObjects() {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    Processes().clear();
    Bodies().clear();
    AllObjects().clear();
    g_nextProcess = 100;
}

// The caller holds StateLock. The object starts with no references; AddHandle gives it its first.
static SimObject* NewObject(ObjKind k) {
    AllObjects().push_back(std::make_unique<SimObject>());
    SimObject* o = AllObjects().back().get();
    o->kind = k;
    return o;
}

// Generic rights of semaphores and events mapped to specific ones.
static ACCESS_MASK MapAccess(ACCESS_MASK a, ObjKind k) {
    // Bits outside the generic nibble pass through unchanged, and each GENERIC_ bit adds specific
    // rights. Example: GENERIC_WRITE on an event yields READ_CONTROL | EVENT_MODIFY_STATE.
    // GENERIC_READ adds SEMAPHORE_QUERY_STATE for both kinds.
    ACCESS_MASK all = k == ObjKind::Semaphore ? SEMAPHORE_ALL_ACCESS : EVENT_ALL_ACCESS;
    ACCESS_MASK modify = k == ObjKind::Semaphore ? SEMAPHORE_MODIFY_STATE : EVENT_MODIFY_STATE;
    ACCESS_MASK r = a & 0x0FFFFFFF;
    if (a & GENERIC_ALL) r |= all;
    if (a & GENERIC_READ) r |= READ_CONTROL | SEMAPHORE_QUERY_STATE;
    if (a & GENERIC_WRITE) r |= READ_CONTROL | modify;
    if (a & GENERIC_EXECUTE) r |= READ_CONTROL | SYNCHRONIZE;
    return r;
}

// A value of 0 picks the next free multiple of 4, skipping values taken by explicit handles; for
// example, with 4 and 8 taken, the next automatic handle is 12. An explicit value already in use
// returns 0 and changes nothing.
static uint64_t AddHandle(ProcessRecord* p, SimObject* o, ACCESS_MASK access, uint64_t value) {
    if (value == 0) {
        while (p->handles.count(p->nextHandle)) p->nextHandle += 4;
        value = p->nextHandle;
        p->nextHandle += 4;
    } else if (p->handles.count(value)) {
        return 0;
    }
    p->handles[value] = HandleEntry{o, access};
    ++o->refs;
    ++o->handles;
    return value;
}

// Each call wraps the FILE_OBJECT in a new record carrying one handle with the granted rights.
uint64_t AddFileHandle(ProcessRecord* p, FILE_OBJECT* file, ACCESS_MASK granted) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    SimObject* o = NewObject(ObjKind::File);
    o->file = file;
    Bodies()[file] = o;
    return AddHandle(p, o, granted, 0);
}

// Returns 0 for an unknown handle, the same as a handle with no rights.
ACCESS_MASK FileHandleAccess(ProcessRecord* p, uint64_t h) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto it = p->handles.find(h);
    return it == p->handles.end() ? 0 : it->second.access;
}

FILE_OBJECT* FileOfHandle(ProcessRecord* p, uint64_t h) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto it = p->handles.find(h);
    if (it == p->handles.end() || it->second.obj->kind != ObjKind::File) return nullptr;
    return it->second.obj->file;
}

// Removes a file handle (the caller sends cleanup and close).
bool RemoveFileHandle(ProcessRecord* p, uint64_t h) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto it = p->handles.find(h);
    if (it == p->handles.end() || it->second.obj->kind != ObjKind::File) return false;
    SimObject* o = it->second.obj;
    p->handles.erase(it);
    --o->handles;
    DropRef(o);
    return true;
}

// Handle values come back in ascending order, because the table is a std::map.
std::vector<uint64_t> FileHandles(ProcessRecord* p) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    std::vector<uint64_t> v;
    for (auto& kv : p->handles)
        if (kv.second.obj->kind == ObjKind::File) v.push_back(kv.first);
    return v;
}

// Only semaphore and event handles are closed; file handles stay for RemoveFileHandle. map::erase
// returns the next iterator, so the loop advances exactly once per entry.
void CloseAllObjectHandles(ProcessRecord* p) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    for (auto it = p->handles.begin(); it != p->handles.end();) {
        SimObject* o = it->second.obj;
        if (o->kind == ObjKind::File) {
            ++it;
            continue;
        }
        --o->handles;
        DropRef(o);
        it = p->handles.erase(it);
    }
}

// Takes no lock of its own apart from the one inside FindProcess. Callers hold StateLock around
// the call and while they use the result.
static SimObject* ObjectOf(ProcessId pid, uint64_t h) {
    ProcessRecord* p = FindProcess(pid);
    if (!p) return nullptr;
    auto it = p->handles.find(h);
    return it == p->handles.end() ? nullptr : it->second.obj;
}

}  // namespace detail

using namespace detail;

// Ids are handed out from 100 upward and are not reused until ForgetObjects.
ProcessId CreateProcess(bool is32bit, bool admin, bool system) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto p = std::make_unique<ProcessRecord>();
    p->id = g_nextProcess++;
    p->is32 = is32bit;
    p->admin = admin;
    p->system = system;
    ProcessId id = p->id;
    Processes()[id] = std::move(p);
    return id;
}

void SetProcess32bit(ProcessId id, bool is32bit) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    if (ProcessRecord* p = FindProcess(id)) p->is32 = is32bit;
}

// All checks, including an explicit handle value already in use, happen before NewObject, so a
// rejected call leaves no orphan object. A return of 0 means failure.
uint64_t CreateSemaphore(ProcessId pid, int32_t initial, int32_t limit, uint32_t access, uint64_t value) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    ProcessRecord* p = FindProcess(pid);
    if (!p || limit <= 0 || initial < 0 || initial > limit) return 0;
    if (value && p->handles.count(value)) return 0;
    SimObject* o = NewObject(ObjKind::Semaphore);
    KeInitializeSemaphore(&o->sem, initial, limit);
    Bodies()[&o->sem] = o;
    return AddHandle(p, o, MapAccess(access, ObjKind::Semaphore), value);
}

uint64_t CreateEvent(ProcessId pid, bool manualReset, bool signalled, uint32_t access, uint64_t value) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    ProcessRecord* p = FindProcess(pid);
    if (!p) return 0;
    if (value && p->handles.count(value)) return 0;
    SimObject* o = NewObject(ObjKind::Event);
    KeInitializeEvent(&o->event, manualReset ? NotificationEvent : SynchronizationEvent, signalled);
    Bodies()[&o->event] = o;
    return AddHandle(p, o, MapAccess(access, ObjKind::Event), value);
}

// The new handle goes into the same process at an automatic value, with rights mapped from the
// requested mask. File handles cannot be duplicated.
uint64_t DuplicateHandle(ProcessId pid, uint64_t handle, uint32_t access) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    ProcessRecord* p = FindProcess(pid);
    SimObject* o = ObjectOf(pid, handle);
    if (!p || !o || o->kind == ObjKind::File) return 0;
    return AddHandle(p, o, MapAccess(access, o->kind), 0);
}

// File handles are refused here and go through RemoveFileHandle instead.
bool CloseHandle(ProcessId pid, uint64_t handle) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    ProcessRecord* p = FindProcess(pid);
    if (!p) return false;
    auto it = p->handles.find(handle);
    if (it == p->handles.end() || it->second.obj->kind == ObjKind::File) return false;
    SimObject* o = it->second.obj;
    p->handles.erase(it);
    --o->handles;
    DropRef(o);
    return true;
}

// Returns -1 for an unknown handle or for an object that is not a semaphore.
int32_t SemaphoreCount(ProcessId pid, uint64_t handle) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    SimObject* o = ObjectOf(pid, handle);
    if (!o || o->kind != ObjKind::Semaphore) return -1;
    return KeReadStateSemaphore(&o->sem);
}

// StateLock is released before waiting, so other threads can release the semaphore meanwhile. The
// loop polls with a zero timeout, then sleeps on the shared condition variable for at most 5 ms,
// so a missed notification costs at most one interval. A timeoutMs of 0 gives a single poll.
bool WaitSemaphore(ProcessId pid, uint64_t handle, uint32_t timeoutMs) {
    SimObject* o;
    {
        std::lock_guard<std::recursive_mutex> g(StateLock());
        o = ObjectOf(pid, handle);
        if (!o || o->kind != ObjKind::Semaphore) return false;
    }
    // The program's own wait is not scaled: it is the test's clock.
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        LARGE_INTEGER zero;
        zero.QuadPart = 0;
        if (WaitObject(&o->sem, &zero) == STATUS_SUCCESS) return true;
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs)) return false;
        std::unique_lock<std::mutex> lk(DispatcherLock());
        DispatcherCv().wait_for(lk, std::chrono::milliseconds(5));
    }
}

uint64_t SemaphoreReleasedUnits(ProcessId pid, uint64_t handle) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    SimObject* o = ObjectOf(pid, handle);
    return o ? o->releasedUnits : 0;
}

uint32_t SemaphoreLimitHits(ProcessId pid, uint64_t handle) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    SimObject* o = ObjectOf(pid, handle);
    return o ? o->limitHits : 0;
}

// Reports refs, including the references held by handles, or -1 for an unknown handle.
int32_t ObjectReferences(ProcessId pid, uint64_t handle) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    SimObject* o = ObjectOf(pid, handle);
    return o ? static_cast<int32_t>(o->refs) : -1;
}

// Sums refs minus handles over every semaphore and event, dead ones included, giving the pointer
// references still outstanding.
int64_t ObjectPointerReferences() {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    int64_t n = 0;
    for (auto& o : AllObjects())
        if (o->kind != ObjKind::File) n += o->refs - o->handles;
    return n;
}

}  // namespace simk

using namespace simk::detail;

// ------------------------------------------------------------ object types

namespace {
// Only the name is stored. A type's identity is the address of its slot, which TypeIs compares.
struct TypeSlot {
    char name[16];
};
TypeSlot g_semaphoreType = {"Semaphore"};
TypeSlot g_eventType = {"Event"};
TypeSlot g_fileType = {"File"};
TypeSlot g_processType = {"Process"};
POBJECT_TYPE g_semaphoreTypeSlot = reinterpret_cast<POBJECT_TYPE>(&g_semaphoreType);
POBJECT_TYPE g_eventTypeSlot = reinterpret_cast<POBJECT_TYPE>(&g_eventType);
POBJECT_TYPE g_fileTypeSlot = reinterpret_cast<POBJECT_TYPE>(&g_fileType);
POBJECT_TYPE g_processTypeSlot = reinterpret_cast<POBJECT_TYPE>(&g_processType);

// The exported variables hold a pointer to the type; drivers pass either the
// variable's value (MinGW's declaration) or what it points to.
bool TypeIs(POBJECT_TYPE given, POBJECT_TYPE* slot) {
    // Example: for a semaphore, both g_semaphoreTypeSlot's value and &g_semaphoreTypeSlot match,
    // so either *ExSemaphoreObjectType or ExSemaphoreObjectType itself is accepted.
    return given == reinterpret_cast<POBJECT_TYPE>(slot) || given == *slot;
}
}  // namespace

extern "C" {
POBJECT_TYPE* ExSemaphoreObjectType = &g_semaphoreTypeSlot;
POBJECT_TYPE* ExEventObjectType = &g_eventTypeSlot;
POBJECT_TYPE* IoFileObjectType = &g_fileTypeSlot;
POBJECT_TYPE* PsProcessType = &g_processTypeSlot;
}

extern "C" NTSTATUS NTAPI ObReferenceObjectByHandle(HANDLE Handle, ACCESS_MASK DesiredAccess, POBJECT_TYPE ObjectType,
                                                    KPROCESSOR_MODE AccessMode, PVOID* Object,
                                                    POBJECT_HANDLE_INFORMATION HandleInformation) {
    if (ThreadIrql() != PASSIVE_LEVEL) Violation(Format("ObReferenceObjectByHandle at IRQL %d", ThreadIrql()));
    std::lock_guard<std::recursive_mutex> g(StateLock());
    // *Object is cleared first, so it is null on every failure. The lookup uses only the current
    // thread's process table, so kernel handles from ObOpenObjectByPointer are not found here.
    if (Object) *Object = nullptr;
    ProcessRecord* p = CurrentProcess();
    if (!p) return STATUS_INVALID_HANDLE;
    auto it = p->handles.find(reinterpret_cast<uint64_t>(Handle));
    if (it == p->handles.end()) return STATUS_INVALID_HANDLE;
    SimObject* o = it->second.obj;
    if (ObjectType) {
        bool match = (o->kind == ObjKind::Semaphore && TypeIs(ObjectType, &g_semaphoreTypeSlot)) ||
                     (o->kind == ObjKind::Event && TypeIs(ObjectType, &g_eventTypeSlot)) ||
                     (o->kind == ObjKind::File && TypeIs(ObjectType, &g_fileTypeSlot));
        if (!match) return STATUS_OBJECT_TYPE_MISMATCH;
    }
    // Access is checked only for UserMode; KernelMode callers get the object whatever the handle
    // grants. Example: a semaphore handle granted only SYNCHRONIZE rejects a UserMode request for
    // GENERIC_WRITE.
    if (AccessMode == UserMode) {
        ACCESS_MASK wanted = DesiredAccess;
        if (o->kind != ObjKind::File) wanted = MapAccess(DesiredAccess, o->kind);
        if (wanted & ~it->second.access) return STATUS_ACCESS_DENIED;
    }
    // Each success adds one pointer reference, which the caller drops with ObfDereferenceObject.
    ++o->refs;
    if (Object) *Object = o->Body();
    if (HandleInformation) {
        HandleInformation->GrantedAccess = it->second.access;
        HandleInformation->HandleAttributes = 0;
    }
    return STATUS_SUCCESS;
}

extern "C" LONG_PTR FASTCALL ObfReferenceObject(PVOID Object) {
    if (ThreadIrql() > DISPATCH_LEVEL) Violation(Format("ObReferenceObject at IRQL %d", ThreadIrql()));
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto it = Bodies().find(Object);
    if (it == Bodies().end()) {
        // Device objects are not counted, and a constant 1 is returned for them.
        if (FindDeviceRecord(static_cast<PDEVICE_OBJECT>(Object))) return 1;  // device objects are not counted
        Violation("ObReferenceObject of an unknown object");
        return 0;
    }
    // A freed object is reported, but its count is still raised.
    if (it->second->dead) Violation("ObReferenceObject of a freed object");
    return ++it->second->refs;
}

extern "C" LONG_PTR FASTCALL ObfDereferenceObject(PVOID Object) {
    if (ThreadIrql() > DISPATCH_LEVEL) Violation(Format("ObDereferenceObject at IRQL %d", ThreadIrql()));
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto it = Bodies().find(Object);
    if (it == Bodies().end()) {
        if (FindDeviceRecord(static_cast<PDEVICE_OBJECT>(Object))) return 1;
        Violation("ObDereferenceObject of an unknown object");
        return 0;
    }
    SimObject* o = it->second;
    // refs <= handles means this drop would consume a reference owned by an open handle; that case
    // is reported, and the drop still proceeds.
    if (o->dead || o->refs <= 0) {
        Violation("ObDereferenceObject of a freed object");
        return 0;
    }
    if (o->refs <= o->handles) Violation("ObDereferenceObject drops a reference that belongs to a handle");
    DropRef(o);
    return o->refs;
}

// Deferred deletion behaves the same as a plain dereference.
extern "C" VOID NTAPI ObDereferenceObjectDeferDelete(PVOID Object) { ObfDereferenceObject(Object); }

// ------------------------------------------------------------ kernel handles

namespace {
std::map<uint64_t, PVOID>& KernelHandles() {
    static std::map<uint64_t, PVOID> m;
    return m;
}
// Counter for kernel handles, kept separate from the process tables; ForgetKernelHandles restarts
// it at 4.
uint64_t g_nextKernelHandle = 4;
}  // namespace

namespace simk {
namespace detail {
void ForgetKernelHandles() {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    KernelHandles().clear();
    g_nextKernelHandle = 4;
}
}  // namespace detail
int64_t OutstandingKernelHandles() {
    std::lock_guard<std::recursive_mutex> g(detail::StateLock());
    return static_cast<int64_t>(KernelHandles().size());
}
}  // namespace simk

// Kernel handles (high bit set) to device objects and to the objects of the
// handle tables; enough for setting a device's security through a handle.
extern "C" NTSTATUS NTAPI ObOpenObjectByPointer(PVOID Object, ULONG HandleAttributes, PACCESS_STATE PassedAccessState,
                                                ACCESS_MASK DesiredAccess, POBJECT_TYPE ObjectType,
                                                KPROCESSOR_MODE AccessMode, PHANDLE Handle) {
    (void)PassedAccessState;
    (void)DesiredAccess;
    (void)ObjectType;
    if (ThreadIrql() != PASSIVE_LEVEL) Violation(Format("ObOpenObjectByPointer at IRQL %d", ThreadIrql()));
    if (!Object || !Handle) return STATUS_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> g(StateLock());
    DeviceRecord* rec = FindDeviceRecord(static_cast<PDEVICE_OBJECT>(Object));
    // Accepts a device record that is not deleted, or any body registered in Bodies().
    if ((!rec || rec->deleted) && !Bodies().count(Object)) {
        Violation("ObOpenObjectByPointer of an unknown object");
        return STATUS_INVALID_PARAMETER;
    }
    if (!(HandleAttributes & OBJ_KERNEL_HANDLE) && CurrentProcess())
        Violation("ObOpenObjectByPointer without OBJ_KERNEL_HANDLE: the handle lands in the caller's process");
    if (AccessMode != KernelMode) Violation("ObOpenObjectByPointer with UserMode for a kernel object");
    // The high bits keep these values apart from process handle values. Example: the first handle
    // is 0xFFFFFFFF80000004 and the next is 0xFFFFFFFF80000008. No reference is taken on the
    // object.
    uint64_t h = 0xFFFFFFFF80000000ULL | g_nextKernelHandle;
    g_nextKernelHandle += 4;
    KernelHandles()[h] = Object;
    *Handle = reinterpret_cast<HANDLE>(h);
    return STATUS_SUCCESS;
}

extern "C" NTSTATUS NTAPI ZwSetSecurityObject(HANDLE Handle, SECURITY_INFORMATION SecurityInformation,
                                              PSECURITY_DESCRIPTOR SecurityDescriptor) {
    PVOID object;
    {
        std::lock_guard<std::recursive_mutex> g(StateLock());
        auto it = KernelHandles().find(reinterpret_cast<uint64_t>(Handle));
        if (it == KernelHandles().end()) return STATUS_INVALID_HANDLE;
        object = it->second;
        // Only device objects are supported. StateLock is released at the end of the block, before
        // ObSetSecurityObjectByPointer runs.
        if (!FindDeviceRecord(static_cast<PDEVICE_OBJECT>(object))) return STATUS_NOT_SUPPORTED;
    }
    return ObSetSecurityObjectByPointer(object, SecurityInformation, SecurityDescriptor);
}

extern "C" NTSTATUS NTAPI ZwClose(HANDLE Handle) {
    if (ThreadIrql() != PASSIVE_LEVEL) Violation(Format("ZwClose at IRQL %d", ThreadIrql()));
    std::lock_guard<std::recursive_mutex> g(StateLock());
    // Only kernel handles are closed here. A process handle, or a handle already closed, gives
    // STATUS_INVALID_HANDLE.
    if (!KernelHandles().erase(reinterpret_cast<uint64_t>(Handle))) return STATUS_INVALID_HANDLE;
    return STATUS_SUCCESS;
}

extern "C" HANDLE NTAPI PsGetCurrentProcessId(VOID) {
    ProcessRecord* p = CurrentProcess();
    // Without a current process, the id reported is 4.
    return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(p ? p->id : 4));
}
