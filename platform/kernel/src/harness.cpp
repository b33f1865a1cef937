// The test harness: driver loading, user requests as a process, requests to
// device objects, faults, IRQL helpers, reset.
#include <algorithm>
#include <cstring>
#include <thread>

#include "sim_internal.h"

namespace simk {
namespace detail {

// Drives a loaded driver the way a test needs it, through the simulated kernel. LoadDriver and
// UnloadDriver bracket the driver's life and report what it leaves behind. Open, Close, Read,
// Write and DeviceIoControl act as a user process: they resolve a path to a device, check its DACL
// and the handle's granted rights, then build a request. SendIrpImpl is the one path every request
// takes: it allocates an IRP, lays out buffers by major function and transfer method, calls the
// top device, and waits for SendDone to copy output back and check IRQL and pending rules.
// g_driver and Files() are guarded by StateLock, and Reset clears all of it without calling the
// driver.
void ResetFaults(bool counters);
void ForgetPool();
void SetTimeScaleImpl(double f);
PDRIVER_OBJECT NewDriverObject(const std::wstring& name);
void FreeDriverObject(PDRIVER_OBJECT d);
PDRIVER_DISPATCH DefaultDispatch();
PIRP AllocateIrpNoFault(CCHAR stackSize);
uint64_t PoStartNextCount();
uint64_t AddFileHandle(ProcessRecord* p, FILE_OBJECT* file, ACCESS_MASK granted);
ACCESS_MASK FileHandleAccess(ProcessRecord* p, uint64_t h);

// The specific file rights of a CreateFile access mask.
static ACCESS_MASK MapFileAccess(ACCESS_MASK desired) {
    // Masking with 0x0FFFFFFF drops the top four bits, where the GENERIC_ rights sit, and keeps
    // specific and standard rights as given; each generic bit is then replaced by the file rights
    // it maps to, so GENERIC_READ | SYNCHRONIZE becomes FILE_GENERIC_READ plus SYNCHRONIZE; the
    // result is what a handle is granted and what FileRequest later checks against.
    ACCESS_MASK want = desired & 0x0FFFFFFF;
    if (desired & GENERIC_READ) want |= FILE_GENERIC_READ;
    if (desired & GENERIC_WRITE) want |= FILE_GENERIC_WRITE;
    if (desired & GENERIC_EXECUTE) want |= FILE_GENERIC_EXECUTE;
    if (desired & GENERIC_ALL) want |= FILE_ALL_ACCESS;
    return want;
}
FILE_OBJECT* FileOfHandle(ProcessRecord* p, uint64_t h);
bool RemoveFileHandle(ProcessRecord* p, uint64_t h);
std::vector<uint64_t> FileHandles(ProcessRecord* p);
void CloseAllObjectHandles(ProcessRecord* p);
void ForgetKernelHandles();
void CheckPoolGuards();
std::vector<std::wstring> DanglingLinks();

// Only one driver can be loaded at a time; registryPath points into the registry array, so the
// UNICODE_STRING handed to DriverEntry stays valid for as long as the driver is loaded.
struct DriverState {
    PDRIVER_OBJECT driver = nullptr;
    WCHAR registry[260] = {};
    UNICODE_STRING registryPath = {};
};
// Read and written only under StateLock; Reset and a failed or unloaded driver return it to its
// empty state.
static DriverState g_driver;

// Every file object that Open allocates, including those whose create request failed and those
// whose handle was later closed; only Reset frees them and their name buffers.
static std::vector<PFILE_OBJECT>& Files() {
    static std::vector<PFILE_OBJECT> v;
    return v;
}

// Takes StateLock so that a caller on another thread sees a consistent pointer while LoadDriver or
// UnloadDriver runs.
PDRIVER_OBJECT LoadedDriver() {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    return g_driver.driver;
}

// Runs code as a process (or as no process) on the calling thread.
struct AsProcess {
    // The process that was current on this thread before, restored on destruction so nested
    // AsProcess scopes unwind correctly.
    ProcessRecord* prev;
    explicit AsProcess(ProcessRecord* p) : prev(CurrentProcess()) { SetCurrentProcess(p); }
    // After restoring the process, the IRPs that were built on this thread and completed while it
    // was raised are freed here, so they do not outlive the request that made them.
    ~AsProcess() {
        SetCurrentProcess(prev);
        FlushThreadIrps();
    }
};

// Shared by SendIrpImpl, which waits on it, and SendDone, which fills it, under m; whoever
// finishes last deletes it: SendIrpImpl after a normal wait, SendDone when the waiter gave up and
// set abandoned.
struct SendCtx {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool abandoned = false;
    // PendingReturned as seen by the completion routine, compared later with what the dispatch
    // routine returned.
    bool pendingFlag = false;
    IrpResult res;
    // A guarded allocation, checked for writes past its end when the request completes.
    uint8_t* systemBuffer = nullptr;
    size_t systemLen = 0;
    uint8_t major = 0;
    // The caller's output length, the upper bound for the bytes copied back.
    size_t outLen = 0;
    // Set only when there is output to return: buffered or direct control codes with an output
    // length, or reads with a nonzero length.
    bool copyOut = false;
    uint8_t* direct = nullptr;  // direct and neither methods: the caller's output buffer
    // The private copy of the input for METHOD_NEITHER, passed as Type3InputBuffer.
    uint8_t* neitherIn = nullptr;
    // Describes the direct output buffer for METHOD_IN_DIRECT and METHOD_OUT_DIRECT; freed with
    // the IRP in SendDone.
    PMDL mdl = nullptr;
    // Lives in the context so the pointer stored in a create location stays valid until
    // completion.
    IO_SECURITY_CONTEXT security = {};
};

// Completion routine on the location above the top device, so it runs once the IRP has completed
// all the way back; it frees every buffer and the IRP itself and returns
// STATUS_MORE_PROCESSING_REQUIRED, which stops IofCompleteRequest before FinishAtOriginator would
// report an IoAllocateIrp request completed past its originator.
static NTSTATUS NTAPI SendDone(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context) {
    (void)DeviceObject;
    auto* c = static_cast<SendCtx*>(Context);
    bool abandoned;
    {
        std::lock_guard<std::mutex> g(c->m);
        c->res.status = static_cast<uint32_t>(Irp->IoStatus.Status);
        c->res.information = Irp->IoStatus.Information;
        c->pendingFlag = Irp->PendingReturned != 0;
        // Direct and neither methods return data in the caller's buffer; buffered methods and
        // reads return it in the system buffer.
        uint8_t* out = c->direct ? c->direct : c->systemBuffer;
        // Output is copied for success, informational and warning statuses; NT_ERROR covers only
        // the error severity. With Information 12 and an output length of 8, a violation is logged
        // and 8 bytes are copied.
        if (c->copyOut && out && !NT_ERROR(Irp->IoStatus.Status)) {
            size_t n = Irp->IoStatus.Information;
            if (n > c->outLen) {
                Violation(Format("request completed with Information %llu above its output length %llu",
                                 static_cast<unsigned long long>(n), static_cast<unsigned long long>(c->outLen)));
                n = c->outLen;
            }
            c->res.output.assign(out, out + n);
        }
        // GuardIntact is checked before the buffer is freed, since afterward its guard bytes can
        // no longer be read.
        if (c->systemBuffer && !GuardIntact(c->systemBuffer, c->systemLen))
            Violation(Format("major 0x%x: the driver wrote past the end of the %llu-byte system buffer", c->major,
                             static_cast<unsigned long long>(c->systemLen)));
        free(c->systemBuffer);
        c->systemBuffer = nullptr;
        free(c->direct);
        c->direct = nullptr;
        free(c->neitherIn);
        c->neitherIn = nullptr;
        if (c->mdl) IoFreeMdl(c->mdl);
        c->mdl = nullptr;
        // By this point CurrentLocation is past StackCount, so IoFreeIrp accepts the IRP as
        // returned to its originator.
        IoFreeIrp(Irp);
        c->done = true;
        // Read under the lock: after this block the waiter may delete the context, unless it had
        // already abandoned it.
        abandoned = c->abandoned;
    }
    c->cv.notify_all();
    // An abandoned context has no waiter left, so the completion owns it and frees it after
    // notifying.
    if (abandoned) delete c;
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// Sends one request to device d and waits up to timeoutMs for it to complete, returning status,
// Information, output bytes and what the dispatch routine itself returned; a null device yields
// STATUS_NO_SUCH_DEVICE without building anything. file is placed in the location and as the
// original file object, and userMode sets RequestorMode.
IrpResult SendIrpImpl(PDEVICE_OBJECT d, const IrpSpec& spec, uint32_t timeoutMs, PFILE_OBJECT file, bool userMode) {
    IrpResult out;
    if (!d) {
        out.status = STATUS_NO_SUCH_DEVICE;
        return out;
    }
    auto* c = new SendCtx;
    c->major = spec.major;
    // Fault injection is switched off for this allocation, so only the driver's own allocations
    // can be made to fail; d->StackSize gives one location per device in the attachment chain.
    PIRP irp = AllocateIrpNoFault(d->StackSize);
    // The next location is the one that becomes current for the top device once IofCallDriver
    // steps down.
    PIO_STACK_LOCATION s = IoGetNextIrpStackLocation(irp);
    s->MajorFunction = spec.major;
    s->MinorFunction = spec.minor;
    s->FileObject = file;
    irp->Tail.Overlay.OriginalFileObject = file;
    irp->RequestorMode = userMode ? UserMode : KernelMode;
    // Callers set initialStatus on purpose, for instance STATUS_NOT_SUPPORTED for PnP requests, so
    // a driver that passes the IRP on unchanged still completes it with a sensible status.
    irp->IoStatus.Status = static_cast<NTSTATUS>(spec.initialStatus);
    size_t inLen = spec.input.size();
    switch (spec.major) {
    case IRP_MJ_CREATE:
        // Create requests ask for every file right, pass the FILE_OPEN disposition in the top byte
        // of Options, and share read and write.
        c->security.DesiredAccess = FILE_ALL_ACCESS;
        s->Parameters.Create.SecurityContext = &c->security;
        s->Parameters.Create.Options = FILE_OPEN << 24;
        s->Parameters.Create.ShareAccess = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    case IRP_MJ_DEVICE_CONTROL:
    case IRP_MJ_INTERNAL_DEVICE_CONTROL: {
        s->Parameters.DeviceIoControl.IoControlCode = spec.ioControlCode;
        s->Parameters.DeviceIoControl.InputBufferLength = static_cast<ULONG>(inLen);
        s->Parameters.DeviceIoControl.OutputBufferLength = static_cast<ULONG>(spec.outputLength);
        // An internal control request with argument1 carries only that pointer: no buffers are
        // built and nothing is copied back.
        if (spec.major == IRP_MJ_INTERNAL_DEVICE_CONTROL && spec.argument1) {
            s->Parameters.Others.Argument1 = spec.argument1;
            break;
        }
        // The low two bits of a control code select the transfer method; internal control requests
        // are always laid out buffered here, whatever their code says.
        ULONG method = spec.ioControlCode & 3;
        if (spec.major == IRP_MJ_INTERNAL_DEVICE_CONTROL) method = METHOD_BUFFERED;
        c->outLen = spec.outputLength;
        c->copyOut = spec.outputLength > 0;
        if (method == METHOD_BUFFERED) {
            // Buffered: one buffer serves as both input and output, sized to the larger of the
            // two; with 4 bytes in and 16 out it is 16 bytes, the first 4 holding the input and
            // the rest 0xCD.
            size_t n = std::max(inLen, spec.outputLength);
            if (n) {
                c->systemBuffer = static_cast<uint8_t*>(GuardedAlloc(n));
                c->systemLen = n;
                memset(c->systemBuffer, 0xCD, n);  // pool is not zeroed
                if (inLen) memcpy(c->systemBuffer, spec.input.data(), inLen);
                irp->AssociatedIrp.SystemBuffer = c->systemBuffer;
            }
            break;
        }
        // Direct and neither methods: the output stays the caller's memory.
        if (spec.outputLength) c->direct = static_cast<uint8_t*>(calloc(1, spec.outputLength));
        // METHOD_NEITHER passes only raw pointers: the input copy as Type3InputBuffer and the
        // output as UserBuffer, with no system buffer and no MDL.
        if (method == METHOD_NEITHER) {
            if (inLen) {
                c->neitherIn = static_cast<uint8_t*>(malloc(inLen));
                memcpy(c->neitherIn, spec.input.data(), inLen);
            }
            s->Parameters.DeviceIoControl.Type3InputBuffer = c->neitherIn;
            irp->UserBuffer = c->direct;
            break;
        }
        // METHOD_IN_DIRECT and METHOD_OUT_DIRECT: the input goes through the system buffer, and
        // the output is described by an MDL.
        if (inLen) {
            c->systemBuffer = static_cast<uint8_t*>(GuardedAlloc(inLen));
            c->systemLen = inLen;
            memcpy(c->systemBuffer, spec.input.data(), inLen);
            irp->AssociatedIrp.SystemBuffer = c->systemBuffer;
        }
        if (c->direct) {
            // The MDL is flagged locked but not mapped, so a driver has to get a system address
            // for it before writing, and the allocation is kept out of fault injection so it
            // cannot fail.
            NoFaults nf;
            c->mdl = IoAllocateMdl(c->direct, static_cast<ULONG>(spec.outputLength), FALSE, FALSE, nullptr);
            c->mdl->MdlFlags |= MDL_PAGES_LOCKED;  // probed and locked, not yet mapped
            irp->MdlAddress = c->mdl;
        }
        break;
    }
    case IRP_MJ_READ:
    case IRP_MJ_WRITE: {
        // Reads and writes are buffered: a read sizes the buffer to its output length, a write to
        // its input; a zero length leaves SystemBuffer null and copies nothing back.
        size_t n = spec.major == IRP_MJ_READ ? spec.outputLength : inLen;
        s->Parameters.Read.Length = static_cast<ULONG>(n);
        if (n) {
            c->systemBuffer = static_cast<uint8_t*>(GuardedAlloc(n));
            c->systemLen = n;
            memset(c->systemBuffer, 0xCD, n);
            if (spec.major == IRP_MJ_WRITE) memcpy(c->systemBuffer, spec.input.data(), n);
            irp->AssociatedIrp.SystemBuffer = c->systemBuffer;
            c->outLen = spec.outputLength;
            // Only a read copies data back; a write reports just status and Information.
            c->copyOut = spec.major == IRP_MJ_READ;
        }
        break;
    }
    case IRP_MJ_POWER:
        // Only the power type and a device power state are filled in; spec.powerState is always
        // stored as a device state.
        s->Parameters.Power.Type = static_cast<POWER_STATE_TYPE>(spec.powerType);
        s->Parameters.Power.State.DeviceState = static_cast<DEVICE_POWER_STATE>(spec.powerState);
        break;
    default:
        // Other majors carry only argument1.
        s->Parameters.Others.Argument1 = spec.argument1;
        break;
    }
    // Invoked on success, error and cancel alike, so the waiter is always woken whatever the
    // outcome.
    IoSetCompletionRoutine(irp, SendDone, c, TRUE, TRUE, TRUE);
    // The dispatch routine has to return at the IRQL it was entered at; a raise that it did not
    // undo is reported here.
    KIRQL before = ThreadIrql();
    NTSTATUS returned = IofCallDriver(d, irp);
    if (ThreadIrql() != before)
        Violation(Format("dispatch routine returned at IRQL %d, entered at %d", ThreadIrql(), before));
    std::unique_lock<std::mutex> lk(c->m);
    // The predicate guards against spurious wakeups and against a completion that ran before this
    // wait began.
    bool done = c->cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return c->done; });
    // On timeout the context is handed over to the completion, which frees it whenever it runs;
    // STATUS_TIMEOUT is reported along with whatever the dispatch routine returned.
    if (!done) {
        c->abandoned = true;
        out.status = STATUS_TIMEOUT;
        out.returned = static_cast<uint32_t>(returned);
        out.pendingReturned = returned == STATUS_PENDING;
        return out;  // the completion frees the context
    }
    out = c->res;
    out.returned = static_cast<uint32_t>(returned);
    out.pendingReturned = returned == STATUS_PENDING;
    // A dispatch that returned STATUS_PENDING has to have marked the IRP, and one that marked it
    // has to return STATUS_PENDING; PendingReturned at completion tells which happened.
    if (returned == STATUS_PENDING && !c->pendingFlag)
        Violation(Format("major 0x%x minor 0x%x: STATUS_PENDING returned without IoMarkIrpPending", spec.major, spec.minor));
    if (returned != STATUS_PENDING && c->pendingFlag)
        Violation(Format("major 0x%x minor 0x%x: IRP marked pending but 0x%08lx returned", spec.major, spec.minor,
                         static_cast<unsigned long>(returned)));
    // A request the dispatch routine did not pend must complete with the status it returned;
    // STATUS_SUCCESS returned with STATUS_INVALID_PARAMETER in IoStatus is reported.
    if (returned != STATUS_PENDING && static_cast<uint32_t>(returned) != out.status)
        Violation(Format("major 0x%x minor 0x%x: dispatch returned 0x%08lx, request completed with 0x%08lx", spec.major,
                         spec.minor, static_cast<unsigned long>(returned), static_cast<unsigned long>(out.status)));
    // The lock is released before the delete, since the lock lives inside the context.
    lk.unlock();
    delete c;
    return out;
}

}  // namespace detail

using namespace detail;

// ------------------------------------------------------------ kernel state

void Reset() {
    // Clears the simulated kernel without calling the driver: the driver object is freed without
    // its unload routine, then IRPs, devices, names, objects, handles, file objects and pool go,
    // followed by the logs, fault settings and counters, the time scale, this thread's IRQL and
    // its process.
    ForgetUsb();
    std::lock_guard<std::recursive_mutex> g(StateLock());
    if (g_driver.driver) FreeDriverObject(g_driver.driver);
    // Assigning a fresh DriverState also clears the stored registry path.
    g_driver = DriverState();
    InitDiscarded() = false;
    ForgetIrps();
    ForgetDevices();
    ClearNamespace();
    ForgetObjects();
    ForgetKernelHandles();
    // Freed only here; Close leaves the file object allocated.
    for (PFILE_OBJECT f : Files()) {
        free(f->FileName.Buffer);
        free(f);
    }
    Files().clear();
    ForgetPool();
    DebugLog().clear();
    ViolationLog().clear();
    AssertionLog().clear();
    // true also resets the fault counters, which ClearFaults keeps.
    ResetFaults(true);
    SetTimeScaleImpl(1.0);
    ThreadIrql() = PASSIVE_LEVEL;
    SetCurrentProcess(nullptr);
}

void SetTimeScale(double factor) { SetTimeScaleImpl(factor); }

// ------------------------------------------------------------ driver

uint32_t LoadDriver(DriverEntryFn entry, const std::wstring& registryPath) {
    // Loads a driver by calling its entry with a new driver object and a copy of registryPath cut
    // to 259 characters; a 300-character path is passed as 259 characters with Length 518 and
    // MaximumLength the full array. It returns DriverEntry's status, or
    // STATUS_IMAGE_ALREADY_LOADED with a violation if a driver is already loaded.
    PDRIVER_OBJECT drv;
    {
        std::lock_guard<std::recursive_mutex> g(StateLock());
        if (g_driver.driver) {
            Violation("LoadDriver while a driver is loaded");
            return STATUS_IMAGE_ALREADY_LOADED;
        }
        drv = NewDriverObject(L"\\Driver\\qxwkmdrv");
        g_driver.driver = drv;
        size_t n = std::min<size_t>(registryPath.size(), 259);
        std::copy(registryPath.begin(), registryPath.begin() + static_cast<long>(n), g_driver.registry);
        g_driver.registryPath.Buffer = g_driver.registry;
        g_driver.registryPath.Length = static_cast<USHORT>(n * sizeof(WCHAR));
        g_driver.registryPath.MaximumLength = sizeof g_driver.registry;
    }
    AsProcess sys(nullptr);
    // Called with StateLock released, as no process, like the system thread that loads drivers.
    NTSTATUS st = static_cast<NTSTATUS>(entry(drv, &g_driver.registryPath));
    if (ThreadIrql() != PASSIVE_LEVEL) Violation("DriverEntry returned above PASSIVE_LEVEL");
    if (HostTraceEnabled()) HostDebugOut(Format("simkernel: DriverEntry returned 0x%08lx\n", static_cast<unsigned long>(st)).c_str());
    std::lock_guard<std::recursive_mutex> g(StateLock());
    if (NT_SUCCESS(st)) {
        // On success InitDiscarded stays set until UnloadDriver or Reset, and each device created
        // in DriverEntry loses DO_DEVICE_INITIALIZING, so Open accepts it; devices created later
        // keep the flag until the driver clears it.
        InitDiscarded() = true;
        for (PDEVICE_OBJECT d = drv->DeviceObject; d; d = d->NextDevice) d->Flags &= ~DO_DEVICE_INITIALIZING;
    } else {
        // A failed entry frees the driver object and clears g_driver, so the next LoadDriver can
        // try again; a device it left behind is reported, not deleted.
        if (drv->DeviceObject) Violation("DriverEntry failed and left a device object behind");
        FreeDriverObject(drv);
        g_driver.driver = nullptr;
    }
    return static_cast<uint32_t>(st);
}

bool DriverLoaded() { return LoadedDriver() != nullptr; }
void* DriverObject() { return LoadedDriver(); }
bool DriverHasUnload() {
    PDRIVER_OBJECT d = LoadedDriver();
    return d && d->DriverUnload;
}
bool DriverHasAddDevice() {
    PDRIVER_OBJECT d = LoadedDriver();
    return d && d->DriverExtension->AddDevice;
}
bool DriverHandles(uint8_t major) {
    PDRIVER_OBJECT d = LoadedDriver();
    // True only for a major in range whose slot holds something other than the
    // InvalidDeviceRequest routine that NewDriverObject puts in every slot.
    return d && major <= IRP_MJ_MAXIMUM_FUNCTION && d->MajorFunction[major] && d->MajorFunction[major] != DefaultDispatch();
}

// Returns false when no driver is loaded. The unload routine runs as no process, with StateLock
// released, after its address is checked as callable; the inner scope ends AsProcess first, so
// this thread's deferred IRPs are freed before anything is counted.
bool UnloadDriver() {
    PDRIVER_OBJECT drv = LoadedDriver();
    if (!drv) return false;
    {
        AsProcess sys(nullptr);
        if (drv->DriverUnload) {
            CheckCallable(reinterpret_cast<const void*>(drv->DriverUnload), "the unload routine");
            drv->DriverUnload(drv);
        }
    }
    std::lock_guard<std::recursive_mutex> g(StateLock());
    // What the unload routine left behind is reported: devices, links whose target names no device
    // any more, damaged pool guards, pool blocks, object references and kernel handles. The driver
    // object is freed in any case.
    if (drv->DeviceObject) Violation("the unload routine left a device object behind");
    for (auto& link : DanglingLinks())
        Violation("the unload routine left the symbolic link " + std::string(link.begin(), link.end()) + " behind");
    // What Driver Verifier reports at unload.
    CheckPoolGuards();
    size_t blocks = OutstandingPool().size();
    if (blocks) Violation(Format("%llu pool block(s) still allocated when the driver unloaded", static_cast<unsigned long long>(blocks)));
    if (int64_t refs = ObjectPointerReferences())
        Violation(Format("%lld object reference(s) still held when the driver unloaded", static_cast<long long>(refs)));
    if (int64_t handles = OutstandingKernelHandles())
        Violation(Format("%lld kernel handle(s) still open when the driver unloaded", static_cast<long long>(handles)));
    FreeDriverObject(drv);
    g_driver.driver = nullptr;
    InitDiscarded() = false;
    return true;
}

std::vector<Device> DriverDevices() {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    std::vector<Device> v;
    if (g_driver.driver)
        for (PDEVICE_OBJECT d = g_driver.driver->DeviceObject; d; d = d->NextDevice) v.push_back(d);
    return v;
}

// ------------------------------------------------------------ devices and names

Device FindDevice(const std::wstring& name) { return LookupDeviceName(name); }

// An unknown device gives a DeviceInfo with valid false; a deleted device is still found, since
// its record is kept with deleted set.
DeviceInfo GetDeviceInfo(Device dev) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    DeviceInfo info;
    auto* d = static_cast<PDEVICE_OBJECT>(dev);
    DeviceRecord* rec = FindDeviceRecord(d);
    if (!rec) return info;
    info.valid = true;
    info.deleted = rec->deleted;
    info.name = rec->name;
    info.type = d->DeviceType;
    info.characteristics = d->Characteristics;
    info.flags = d->Flags;
    info.stackSize = d->StackSize;
    info.attachedTo = rec->attachedTo;
    info.attachedDevice = d->AttachedDevice;
    info.extension = d->DeviceExtension;
    info.hasDacl = rec->hasDacl;
    info.dacl = rec->dacl;
    return info;
}

void* DeviceExtension(Device d) { return d ? static_cast<PDEVICE_OBJECT>(d)->DeviceExtension : nullptr; }

bool SymbolicLinkExists(const std::wstring& link) {
    // The found flag is checked, not the target, so a link is reported as existing whatever target
    // it holds.
    bool found = false;
    ResolveLink(link, &found);
    return found;
}

std::wstring SymbolicLinkTarget(const std::wstring& link) { return ResolveLink(link, nullptr); }

// ------------------------------------------------------------ files

static PDEVICE_OBJECT ResolvePath(const std::wstring& path, std::wstring* rest) {
    std::wstring p = path;
    if (p.rfind(L"\\\\.\\", 0) == 0)
        p = L"\\DosDevices\\" + p.substr(4);
    else if (p.rfind(L"\\??\\", 0) == 0)
        p = L"\\DosDevices\\" + p.substr(4);
    // The first two components name the object; the remainder is opened inside it.
    size_t second = p.find(L'\\', 1);
    // A path with a single component, such as \Foo, names no object and yields null.
    if (second == std::wstring::npos) return nullptr;
    size_t third = p.find(L'\\', second + 1);
    // Without a third component the whole path is the head and rest is emptied.
    std::wstring head = third == std::wstring::npos ? p : p.substr(0, third);
    *rest = third == std::wstring::npos ? std::wstring() : p.substr(third);
    bool isLink = false;
    std::wstring target = ResolveLink(head, &isLink);
    return LookupDeviceName(isLink ? target : head);
}

// Without a record or a DACL every access is granted. An open with a remainder after the device
// name is granted too, unless the device has FILE_DEVICE_SECURE_OPEN. Otherwise the rights of
// every access-allowed ACE whose SID the process holds are unioned, generic bits expanded, and
// every right asked for has to be in the union; ACEs of other types are skipped.
static bool AccessAllowed(ProcessRecord* p, PDEVICE_OBJECT d, bool namespaceOpen, uint32_t desired) {
    DeviceRecord* rec = FindDeviceRecord(d);
    if (!rec || !rec->hasDacl) return true;
    if (namespaceOpen && !(d->Characteristics & FILE_DEVICE_SECURE_OPEN)) return true;
    auto sids = ProcessSids(p);
    ACCESS_MASK granted = 0;
    for (auto& ace : rec->dacl) {
        if (ace.type != ACCESS_ALLOWED_ACE_TYPE) continue;
        if (std::find(sids.begin(), sids.end(), ace.sid) == sids.end()) continue;
        ACCESS_MASK m = ace.mask;
        if (m & GENERIC_ALL) m |= FILE_ALL_ACCESS;
        if (m & GENERIC_READ) m |= FILE_GENERIC_READ;
        if (m & GENERIC_WRITE) m |= FILE_GENERIC_WRITE;
        if (m & GENERIC_EXECUTE) m |= FILE_GENERIC_EXECUTE;
        granted |= m;
    }
    ACCESS_MASK want = desired & 0x0FFFFFFF;
    if (desired & GENERIC_READ) want |= FILE_GENERIC_READ;
    if (desired & GENERIC_WRITE) want |= FILE_GENERIC_WRITE;
    if (desired & GENERIC_EXECUTE) want |= FILE_GENERIC_EXECUTE;
    if (desired & GENERIC_ALL) want |= FILE_ALL_ACCESS;
    // An ACE granting GENERIC_READ does not cover a request for GENERIC_READ | GENERIC_WRITE: the
    // write rights are left over and access is denied. A desired mask of 0 is always allowed.
    return (want & ~granted) == 0;
}

// Opens path as process pid and returns a handle, or 0 with the failure in status. Lookup, state
// and access checks run under StateLock; the create request is then sent to the top of the
// device's attachment chain as a user-mode request in that process, with a 60-second wait. status
// may be null.
uint64_t Open(ProcessId pid, const std::wstring& path, uint32_t* status, uint32_t desiredAccess) {
    uint32_t dummy;
    if (!status) status = &dummy;
    ProcessRecord* p = FindProcess(pid);
    if (!p) {
        *status = STATUS_INVALID_PARAMETER;
        return 0;
    }
    std::wstring rest;
    PDEVICE_OBJECT d;
    {
        std::lock_guard<std::recursive_mutex> g(StateLock());
        d = ResolvePath(path, &rest);
        if (!d) {
            *status = STATUS_OBJECT_NAME_NOT_FOUND;
            return 0;
        }
        DeviceRecord* rec = FindDeviceRecord(d);
        // A deleted device, or one still flagged DO_DEVICE_INITIALIZING, cannot be opened.
        if (!rec || rec->deleted || (d->Flags & DO_DEVICE_INITIALIZING)) {
            *status = STATUS_NO_SUCH_DEVICE;
            return 0;
        }
        // A nonempty remainder makes this an open inside the device's namespace, which
        // AccessAllowed treats differently.
        if (!AccessAllowed(p, d, !rest.empty(), desiredAccess)) {
            *status = STATUS_ACCESS_DENIED;
            return 0;
        }
    }
    auto* fo = static_cast<PFILE_OBJECT>(calloc(1, sizeof(FILE_OBJECT)));
    fo->Type = 5;  // IO_TYPE_FILE
    fo->Size = sizeof(FILE_OBJECT);
    fo->DeviceObject = d;
    if (!rest.empty()) {
        // The remainder is stored zero-terminated, and Length leaves the terminator out: for \bar,
        // Length is 8 and MaximumLength 10.
        fo->FileName.Buffer = static_cast<PWCH>(calloc(rest.size() + 1, sizeof(WCHAR)));
        std::copy(rest.begin(), rest.end(), fo->FileName.Buffer);
        fo->FileName.Length = static_cast<USHORT>(rest.size() * sizeof(WCHAR));
        fo->FileName.MaximumLength = static_cast<USHORT>((rest.size() + 1) * sizeof(WCHAR));
    }
    {
        std::lock_guard<std::recursive_mutex> g(StateLock());
        // The file object is registered before the create request, so Reset frees it even if the
        // create fails.
        Files().push_back(fo);
    }
    IrpSpec s;
    s.major = IRP_MJ_CREATE;
    s.initialStatus = STATUS_SUCCESS;
    IrpResult r;
    {
        AsProcess as(p);
        r = SendIrpImpl(IoGetAttachedDevice(d), s, 60000, fo, true);
    }
    *status = r.status;
    // A failed create leaves no handle, and its file object stays in Files() until Reset.
    if (!NT_SUCCESS(static_cast<NTSTATUS>(r.status))) return 0;
    // The handle is granted the rights MapFileAccess expands from the desired mask, not the rights
    // the DACL granted.
    return AddFileHandle(p, fo, MapFileAccess(desiredAccess));
}

// The handle is removed before any request goes out, so a second Close of it returns
// STATUS_INVALID_HANDLE. IRP_MJ_CLEANUP then IRP_MJ_CLOSE go to the top of the chain in the
// process's context; a failed cleanup is reported, but the close request is still sent, and its
// status is returned.
uint32_t Close(ProcessId pid, uint64_t file) {
    ProcessRecord* p = FindProcess(pid);
    if (!p) return STATUS_INVALID_HANDLE;
    PFILE_OBJECT fo = FileOfHandle(p, file);
    if (!fo || !RemoveFileHandle(p, file)) return STATUS_INVALID_HANDLE;
    PDEVICE_OBJECT top = IoGetAttachedDevice(fo->DeviceObject);
    AsProcess as(p);
    IrpSpec s;
    s.initialStatus = STATUS_SUCCESS;
    s.major = IRP_MJ_CLEANUP;
    IrpResult cleanup = SendIrpImpl(top, s, 60000, fo, true);
    if (!NT_SUCCESS(static_cast<NTSTATUS>(cleanup.status)))
        Violation(Format("IRP_MJ_CLEANUP failed with 0x%08lx (the I/O manager ignores it)",
                         static_cast<unsigned long>(cleanup.status)));
    s.major = IRP_MJ_CLOSE;
    return SendIrpImpl(top, s, 60000, fo, true).status;
}

// Looks up the handle's file object and checks the handle's granted rights before sending the
// request; a missing process or handle yields STATUS_INVALID_HANDLE.
static IrpResult FileRequest(ProcessId pid, uint64_t file, const IrpSpec& spec) {
    IrpResult r;
    ProcessRecord* p = FindProcess(pid);
    PFILE_OBJECT fo = p ? FileOfHandle(p, file) : nullptr;
    if (!fo) {
        r.status = STATUS_INVALID_HANDLE;
        return r;
    }
    // The I/O manager's check against the handle's granted access: reads and
    // writes need read or write data, a control code the access its code
    // asks for (FILE_ANY_ACCESS none).
    ACCESS_MASK need = 0;
    if (spec.major == IRP_MJ_READ) need = FILE_READ_DATA;
    if (spec.major == IRP_MJ_WRITE) need = FILE_WRITE_DATA;
    if (spec.major == IRP_MJ_DEVICE_CONTROL) {
        // Bits 14 and 15 of a control code give the access it requires: 0 for FILE_ANY_ACCESS, 1
        // for read, 2 for write, 3 for both, which needs FILE_READ_DATA and FILE_WRITE_DATA.
        ULONG required = (spec.ioControlCode >> 14) & 3;
        if (required & FILE_READ_ACCESS) need |= FILE_READ_DATA;
        if (required & FILE_WRITE_ACCESS) need |= FILE_WRITE_DATA;
    }
    // Majors other than read, write and device control need no right here.
    if (need & ~FileHandleAccess(p, file)) {
        r.status = STATUS_ACCESS_DENIED;
        return r;
    }
    AsProcess as(p);
    return SendIrpImpl(IoGetAttachedDevice(fo->DeviceObject), spec, 60000, fo, true);
}

IoResult DeviceIoControl(ProcessId pid, uint64_t file, uint32_t code, const void* in, size_t inLen, void* out,
                         size_t outLen) {
    IrpSpec s;
    s.major = IRP_MJ_DEVICE_CONTROL;
    s.ioControlCode = code;
    if (in && inLen) s.input.assign(static_cast<const uint8_t*>(in), static_cast<const uint8_t*>(in) + inLen);
    else if (inLen) s.input.assign(inLen, 0);
    // Without an output buffer the output length is 0, whatever outLen says.
    s.outputLength = out ? outLen : 0;
    s.initialStatus = STATUS_SUCCESS;
    IrpResult r = FileRequest(pid, file, s);
    // SendDone already limits the output to outLen, and the min keeps the copy within the caller's
    // buffer.
    if (out && !r.output.empty()) memcpy(out, r.output.data(), std::min(outLen, r.output.size()));
    return IoResult{r.status, r.information};
}

IoResult Read(ProcessId pid, uint64_t file, void* buf, size_t len) {
    IrpSpec s;
    s.major = IRP_MJ_READ;
    s.outputLength = len;
    s.initialStatus = STATUS_SUCCESS;
    IrpResult r = FileRequest(pid, file, s);
    if (buf && !r.output.empty()) memcpy(buf, r.output.data(), std::min(len, r.output.size()));
    return IoResult{r.status, r.information};
}

IoResult Write(ProcessId pid, uint64_t file, const void* buf, size_t len) {
    IrpSpec s;
    s.major = IRP_MJ_WRITE;
    if (len) s.input.assign(static_cast<const uint8_t*>(buf), static_cast<const uint8_t*>(buf) + len);
    s.initialStatus = STATUS_SUCCESS;
    IrpResult r = FileRequest(pid, file, s);
    return IoResult{r.status, r.information};
}

IoResult SendMajor(ProcessId pid, uint64_t file, uint8_t major, uint8_t minor) {
    IrpSpec s;
    s.major = major;
    s.minor = minor;
    // PnP requests start out as STATUS_NOT_SUPPORTED, as the PnP manager sends them, so a driver
    // that passes one down untouched does not turn it into a success.
    s.initialStatus = major == IRP_MJ_PNP ? STATUS_NOT_SUPPORTED : STATUS_SUCCESS;
    IrpResult r = FileRequest(pid, file, s);
    return IoResult{r.status, r.information};
}

void EndProcess(ProcessId pid) {
    ProcessRecord* p = FindProcess(pid);
    if (!p) return;
    // Every file handle is closed through Close, so the driver sees a cleanup and a close for each
    // one before the process's object handles are closed.
    for (uint64_t h : FileHandles(p)) Close(pid, h);
    CloseAllObjectHandles(p);
}

IrpResult SendIrp(Device d, const IrpSpec& spec, uint32_t timeoutMs) {
    AsProcess as(nullptr);
    // A kernel-mode request with no file object, sent as no process.
    return SendIrpImpl(static_cast<PDEVICE_OBJECT>(d), spec, timeoutMs, nullptr, false);
}

// ------------------------------------------------------------ async calls

struct AsyncCall::State {
    // The worker thread; joined by the owning AsyncCall's destructor or move assignment, which
    // keeps this State alive for as long as the thread uses it through its raw pointer.
    std::thread thread;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    IrpResult result;
};

AsyncCall::AsyncCall() = default;
AsyncCall::AsyncCall(std::shared_ptr<State> s) : state_(std::move(s)) {}
AsyncCall::AsyncCall(AsyncCall&&) noexcept = default;
// Before taking over another call's state, the call held so far is joined, so its thread never
// outlives its State.
AsyncCall& AsyncCall::operator=(AsyncCall&& o) noexcept {
    if (this != &o) {
        if (state_ && state_->thread.joinable()) state_->thread.join();
        state_ = std::move(o.state_);
    }
    return *this;
}
AsyncCall::~AsyncCall() {
    if (state_ && state_->thread.joinable()) state_->thread.join();
}

// A call without state counts as finished; otherwise this returns false if the result is not in
// after timeoutMs.
bool AsyncCall::Wait(uint32_t timeoutMs) {
    if (!state_) return true;
    std::unique_lock<std::mutex> lk(state_->m);
    return state_->cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return state_->done; });
}

// Before the thread finishes this is a default IrpResult; a call without state gives one too.
IrpResult AsyncCall::Result() {
    if (!state_) return IrpResult();
    std::lock_guard<std::mutex> g(state_->m);
    return state_->result;
}

// Runs fn on a new thread and returns a handle to its result. The thread captures the raw State
// pointer, so keeping the State alive is left to the join in the AsyncCall that owns it.
static AsyncCall Launch(std::function<IrpResult()> fn) {
    auto s = std::make_shared<AsyncCall::State>();
    AsyncCall::State* raw = s.get();
    s->thread = std::thread([raw, fn] {
        IrpResult r = fn();
        // The thread is about to end and nothing would run again on it, so the IRPs deferred on it
        // are freed here.
        FlushThreadIrps();
        {
            std::lock_guard<std::mutex> g(raw->m);
            raw->result = r;
            raw->done = true;
        }
        raw->cv.notify_all();
    });
    return AsyncCall(s);
}

AsyncCall SendIrpAsync(Device d, const IrpSpec& spec) {
    // Waits up to 600000 ms, ten minutes, for the request to complete.
    return Launch([d, spec] { return SendIrp(d, spec, 600000); });
}

AsyncCall RunAsync(ProcessId pid, std::function<IoResult()> fn) {
    return Launch([pid, fn] {
        // A pid of 0, or one naming no process, runs fn as no process.
        ProcessRecord* p = pid ? FindProcess(pid) : nullptr;
        AsProcess as(p);
        IoResult r = fn();
        IrpResult o;
        o.status = r.status;
        o.information = r.information;
        return o;
    });
}

// ------------------------------------------------------------ faults and counters

void ClearFaults() { ResetFaults(false); }

// Only the calling thread's deferred IRPs are flushed; IRPs deferred on other threads still count.
int64_t OutstandingIrps() {
    FlushThreadIrps();  // the calling thread's finished requests are freed by now
    return OutstandingIrpCount();
}

// Runs fn at DISPATCH_LEVEL, checks that fn leaves the IRQL there, then restores the caller's
// IRQL. A built IRP of this thread that completes inside fn is deferred, and ApcDeliveryPoint
// frees it once the thread is back below APC_LEVEL.
void RunAtDispatch(const std::function<void()>& fn) {
    KIRQL old = ThreadIrql();
    if (old > DISPATCH_LEVEL) Violation("RunAtDispatch above DISPATCH_LEVEL");
    ThreadIrql() = DISPATCH_LEVEL;
    fn();
    if (ThreadIrql() != DISPATCH_LEVEL) Violation(Format("code run at DISPATCH_LEVEL returned at IRQL %d", ThreadIrql()));
    ThreadIrql() = old;
    ApcDeliveryPoint();
}

uint8_t CurrentIrql() { return ThreadIrql(); }

uint64_t PoStartNextPowerIrpCount() { return PoStartNextCount(); }

}  // namespace simk
