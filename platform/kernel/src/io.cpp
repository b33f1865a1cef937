// I/O manager: driver and device objects, names and links, attach chains,
// IRPs with their stack locations, IoCallDriver, IoCompleteRequest with
// completion routines, cancellation, power helpers.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <deque>

#include "sim_internal.h"

namespace simk {
namespace detail {

// Simulates the I/O manager over shared tables guarded by StateLock: device records, device names
// and symbolic links, the last two keyed by their uppercase form, and one IrpRecord per allocated
// IRP with a LevelState for each stack location. Device creation, attachment and deletion keep the
// records and the AttachedDevice chains in step, and IofCallDriver steps an IRP down one location,
// notes the dispatch, calls the routine, then notes what it returned. IofCompleteRequest walks
// back up, clears each location and runs completion routines, then passes IRPs built by
// IoBuildDeviceIoControlRequest to FinishAtOriginator. CheckPendingRule runs once a location has
// both returned and completed, in either order. Freed IRPs are poisoned and quarantined, and a
// built IRP completed on its own thread at APC_LEVEL or above waits in DeferredFree.
static std::wstring Upper(const std::wstring& s) {
    std::wstring r = s;
    for (auto& c : r) c = static_cast<wchar_t>(std::towupper(c));
    return r;
}

// Length counts bytes, so a Length of 8 gives four characters; a null string or buffer gives an
// empty one.
static std::wstring FromUnicode(PCUNICODE_STRING u) {
    if (!u || !u->Buffer) return std::wstring();
    return std::wstring(u->Buffer, u->Length / sizeof(WCHAR));
}

// One record for every device ever created; a deleted device keeps its record, with deleted set,
// until ForgetDevices frees its memory.
static std::map<PDEVICE_OBJECT, DeviceRecord>& Devices() {
    static std::map<PDEVICE_OBJECT, DeviceRecord> m;
    return m;
}
// Uppercase device name to device; entries are removed when their device is deleted.
static std::map<std::wstring, PDEVICE_OBJECT>& Names() {
    static std::map<std::wstring, PDEVICE_OBJECT> m;
    return m;
}
// Uppercase link name to the target exactly as given; lookups of the target uppercase it
// themselves.
static std::map<std::wstring, std::wstring>& Links() {
    static std::map<std::wstring, std::wstring> m;
    return m;
}
static unsigned g_autoName = 0;

// The pointer is into a std::map node, which stays valid while other devices are added or removed,
// until ForgetDevices clears the map.
DeviceRecord* FindDeviceRecord(PDEVICE_OBJECT d) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto it = Devices().find(d);
    return it == Devices().end() ? nullptr : &it->second;
}

PDEVICE_OBJECT LookupDeviceName(const std::wstring& name) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto it = Names().find(Upper(name));
    return it == Names().end() ? nullptr : it->second;
}

std::wstring ResolveLink(const std::wstring& link, bool* found) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto it = Links().find(Upper(link));
    if (found) *found = it != Links().end();
    return it == Links().end() ? std::wstring() : it->second;
}

// Links whose target names no device now, either because it was deleted or because it never
// existed.
std::vector<std::wstring> DanglingLinks() {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    std::vector<std::wstring> v;
    for (auto& kv : Links())
        if (!Names().count(Upper(kv.second))) v.push_back(kv.first);
    return v;
}

void ClearNamespace() {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    Names().clear();
    Links().clear();
    g_autoName = 0;
}

void ForgetDevices() {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    // Each device is a single calloc block holding the object, its extension and its
    // DEVOBJ_EXTENSION, so one free releases all three.
    for (auto& kv : Devices()) free(kv.first);
    Devices().clear();
}

// ------------------------------------------------------------ IRP bookkeeping

// What happened to one stack location in its latest dispatch: the pending
// rule is checked once both the dispatch routine has returned and the
// location has been completed, in whichever order they come.
struct LevelState {
    // Reset at the start of each dispatch into this location, so an IRP reused or sent down again
    // is judged on its latest pass only.
    uint32_t dispatch = 0;  // bumped by every IoCallDriver that lands here
    // Set when the dispatch routine returns; returnedPending records whether it returned
    // STATUS_PENDING.
    bool returned = false;
    bool returnedPending = false;
    // Set when IofCompleteRequest passes this location on its way up.
    bool completed = false;
    bool marked = false;  // SL_PENDING_RETURNED when the location completed
    // The device, major and minor of the dispatch, used in messages after the location itself has
    // been cleared.
    PDEVICE_OBJECT device = nullptr;
    UCHAR major = 0;
    UCHAR minor = 0;
    // The caller's completion routine in this location at dispatch time.
    PIO_COMPLETION_ROUTINE routine = nullptr;
    PVOID context = nullptr;
    // The Control byte at dispatch time; its invoke bits are compared to spot a completion routine
    // written after a skip.
    UCHAR control = 0;
};

// One record per IRP that IoAllocateIrp handed out and FreeIrpMemory has not yet released, so the
// map's size is the count of live IRPs.
struct IrpRecord {
    bool thread = false;     // built by IoBuildDeviceIoControlRequest
    ULONG_PTR owner = 0;     // building thread
    // Only for built buffered requests: a guarded buffer whose first outLength bytes are copied to
    // userOut at completion.
    void* systemBuffer = nullptr;
    size_t systemLen = 0;
    void* userOut = nullptr;
    ULONG outLength = 0;
    bool completed = false;  // reached the originator
    uint64_t serial = 0;     // tells a reused address from the IRP it was
    // One entry per stack location, indexed by CurrentLocation minus 1.
    std::vector<LevelState> levels;
};
static std::map<PIRP, IrpRecord>& Irps() {
    static std::map<PIRP, IrpRecord> m;
    return m;
}
// Built IRPs that completed on their owner thread while it was at APC_LEVEL or above, waiting for
// that thread to free them.
static std::vector<PIRP>& DeferredFree() {
    static std::vector<PIRP> v;
    return v;
}
// Counts PoStartNextPowerIrp calls until ForgetIrps.
static uint64_t g_poStartNext = 0;
static uint64_t g_irpSerial = 0;
// The three conditions under which a completion routine is called; the skip check compares only
// these bits.
static const UCHAR kInvokeBits = SL_INVOKE_ON_SUCCESS | SL_INVOKE_ON_ERROR | SL_INVOKE_ON_CANCEL;

static std::string DriverNameOf(PDEVICE_OBJECT d) {
    // Each WCHAR of the name is narrowed to a char; a missing device, driver or name gives "?".
    if (!d || !d->DriverObject || !d->DriverObject->DriverName.Buffer) return "?";
    const UNICODE_STRING& n = d->DriverObject->DriverName;
    return std::string(n.Buffer, n.Buffer + n.Length / sizeof(WCHAR));
}

// Under StateLock, once a location has both returned from its dispatch
// routine and completed: STATUS_PENDING goes with IoMarkIrpPending, and
// IoMarkIrpPending with STATUS_PENDING.
static void CheckPendingRule(const LevelState& l) {
    // Nothing is checked until both halves are known, so a dispatch that completes the IRP and
    // then returns is judged at its return, and one that returns STATUS_PENDING and completes
    // later is judged at completion.
    if (!l.returned || !l.completed) return;
    if (l.returnedPending && !l.marked)
        Violation(Format("%s (major 0x%x minor 0x%x) returned STATUS_PENDING without IoMarkIrpPending (a completion "
                         "routine that lets completion go on marks it when PendingReturned is set)",
                         DriverNameOf(l.device).c_str(), l.major, l.minor));
    if (!l.returnedPending && l.marked)
        Violation(Format("%s (major 0x%x minor 0x%x) marked the IRP pending but did not return STATUS_PENDING",
                         DriverNameOf(l.device).c_str(), l.major, l.minor));
}

static ULONG_PTR ThreadId() {
    // A small number handed out on each thread's first call, starting at 1; used only to match a
    // built IRP to the thread that built it.
    static std::atomic<ULONG_PTR> next{1};
    static thread_local ULONG_PTR id = next.fetch_add(1);
    return id;
}

// Freed IRPs stay allocated and poisoned for a while, so that a driver that
// still reads one sees 0xDF bytes (a failure status) and its address is not
// handed out again while it might still be used.
static std::deque<PIRP>& Quarantine() {
    // The oldest entry is at the front and is the first to be really freed.
    static std::deque<PIRP> q;
    return q;
}
// Once more than 4096 IRPs are quarantined, the oldest one is returned to the heap.
static const size_t kQuarantinedIrps = 4096;

// Called with StateLock held. The record goes first, after a built request's system buffer is
// checked for writes past its end, then the whole packet is poisoned over irp->Size bytes and
// queued; the MDL is freed by the callers, not here.
static void FreeIrpMemory(PIRP irp) {
    auto it = Irps().find(irp);
    if (it != Irps().end()) {
        if (it->second.systemBuffer) {
            if (!GuardIntact(it->second.systemBuffer, it->second.systemLen))
                Violation(Format("a driver wrote past the end of the %llu-byte system buffer of a built request",
                                 static_cast<unsigned long long>(it->second.systemLen)));
            free(it->second.systemBuffer);
        }
        Irps().erase(it);
    }
    memset(irp, 0xDF, irp->Size);
    Quarantine().push_back(irp);
    if (Quarantine().size() > kQuarantinedIrps) {
        free(Quarantine().front());
        Quarantine().pop_front();
    }
}

// Built IRPs of this thread that completed while it ran at APC_LEVEL or
// above; the I/O manager's completion APC frees them once it drops below.
static int& DeferredHere() {
    // How many IRPs this thread has added to DeferredFree since it last flushed.
    static thread_local int n = 0;
    return n;
}

void ApcDeliveryPoint() {
    // Only a thread that has deferred something and is now below APC_LEVEL flushes, as a pending
    // completion APC would run at that point.
    if (DeferredHere() > 0 && ThreadIrql() < APC_LEVEL) FlushThreadIrps();
}

// Frees every deferred IRP this thread owns, along with entries that have no record, and leaves
// other threads' IRPs for them; i does not advance after an erase, since the next entry has moved
// into its place.
void FlushThreadIrps() {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    DeferredHere() = 0;
    ULONG_PTR me = ThreadId();
    auto& v = DeferredFree();
    for (size_t i = 0; i < v.size();) {
        auto it = Irps().find(v[i]);
        if (it == Irps().end() || it->second.owner == me) {
            PIRP irp = v[i];
            v.erase(v.begin() + static_cast<long>(i));
            if (irp->MdlAddress) IoFreeMdl(irp->MdlAddress);
            FreeIrpMemory(irp);
        } else {
            ++i;
        }
    }
}

// Frees every live IRP and its system buffer without any checks. DeferredFree can just be emptied,
// since deferred IRPs still have records and are freed in the loop above, and the quarantine is
// released as well.
void ForgetIrps() {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    for (auto& kv : Irps()) {
        if (kv.second.systemBuffer) free(kv.second.systemBuffer);
        free(kv.first);
    }
    Irps().clear();
    DeferredFree().clear();
    for (PIRP irp : Quarantine()) free(irp);
    Quarantine().clear();
    g_poStartNext = 0;
}

// Includes IRPs still in flight from the harness itself and those waiting in DeferredFree.
int64_t OutstandingIrpCount() {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    return static_cast<int64_t>(Irps().size());
}

uint64_t PoStartNextCount() {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    return g_poStartNext;
}

// ------------------------------------------------------------ driver objects

static NTSTATUS NTAPI InvalidDeviceRequest(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
    (void)DeviceObject;
    // The routine in every unset MajorFunction slot: it completes the IRP itself and returns the
    // same status, so an unhandled major passes the completion and pending checks.
    Irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
    Irp->IoStatus.Information = 0;
    IofCompleteRequest(Irp, IO_NO_INCREMENT);
    return STATUS_INVALID_DEVICE_REQUEST;
}

PDRIVER_DISPATCH DefaultDispatch() { return InvalidDeviceRequest; }

// The driver object comes first, so its address is the block's address and FreeDriverObject can
// free the block through it; the extension and name live in the same block.
struct DriverBlock {
    DRIVER_OBJECT driver;
    DRIVER_EXTENSION extension;
    WCHAR name[64];
};

PDRIVER_OBJECT NewDriverObject(const std::wstring& name) {
    auto* b = static_cast<DriverBlock*>(calloc(1, sizeof(DriverBlock)));
    b->driver.Type = 4;  // IO_TYPE_DRIVER
    b->driver.Size = sizeof(DRIVER_OBJECT);
    b->driver.DriverExtension = &b->extension;
    b->extension.DriverObject = &b->driver;
    // Names longer than 63 characters are cut off; MaximumLength is the full array, 128 bytes.
    size_t n = std::min<size_t>(name.size(), 63);
    std::copy(name.begin(), name.begin() + static_cast<long>(n), b->name);
    b->driver.DriverName.Buffer = b->name;
    b->driver.DriverName.Length = static_cast<USHORT>(n * sizeof(WCHAR));
    b->driver.DriverName.MaximumLength = sizeof b->name;
    for (auto& f : b->driver.MajorFunction) f = InvalidDeviceRequest;
    return &b->driver;
}

// A single free is enough, since the driver object sits at the start of its DriverBlock.
void FreeDriverObject(PDRIVER_OBJECT d) { free(d); }

uint64_t PoStartNextCount();

}  // namespace detail
}  // namespace simk

using namespace simk::detail;
using simk::Fault;

// ------------------------------------------------------------ devices

extern "C" NTSTATUS NTAPI IoCreateDevice(PDRIVER_OBJECT DriverObject, ULONG DeviceExtensionSize,
                                         PUNICODE_STRING DeviceName, DEVICE_TYPE DeviceType,
                                         ULONG DeviceCharacteristics, BOOLEAN Exclusive,
                                         PDEVICE_OBJECT* DeviceObject) {
    *DeviceObject = nullptr;
    // Checks run in order: IRQL, then an injected failure, then a name collision; on any failure
    // DeviceObject stays null.
    if (ThreadIrql() != PASSIVE_LEVEL) Violation(Format("IoCreateDevice at IRQL %d", ThreadIrql()));
    if (ShouldFail(Fault::DeviceCreation)) return STATUS_INSUFFICIENT_RESOURCES;
    std::lock_guard<std::recursive_mutex> g(StateLock());
    std::wstring name = FromUnicode(DeviceName);
    if (name.empty() && (DeviceCharacteristics & FILE_AUTOGENERATED_DEVICE_NAME))
        name = std::wstring(L"\\Device\\") + std::to_wstring(0x1000000 + ++g_autoName);
    if (!name.empty() && Names().count(Upper(name))) return STATUS_OBJECT_NAME_COLLISION;
    // The extension is rounded up to 16 bytes so the DEVOBJ_EXTENSION after it stays aligned: 20
    // bytes become 32. The block holds the DEVICE_OBJECT, then the extension, then the
    // DEVOBJ_EXTENSION.
    size_t ext = (DeviceExtensionSize + 15) & ~size_t(15);
    size_t total = sizeof(DEVICE_OBJECT) + ext + sizeof(DEVOBJ_EXTENSION);
    auto* mem = static_cast<uint8_t*>(calloc(1, total));
    auto* d = reinterpret_cast<PDEVICE_OBJECT>(mem);
    d->Type = 3;  // IO_TYPE_DEVICE
    // Size counts the requested extension, not the rounded one, and IoDeleteDevice poisons exactly
    // that many bytes.
    d->Size = static_cast<USHORT>(sizeof(DEVICE_OBJECT) + DeviceExtensionSize);
    d->ReferenceCount = 0;
    d->DriverObject = DriverObject;
    d->DeviceExtension = DeviceExtensionSize ? mem + sizeof(DEVICE_OBJECT) : nullptr;
    d->DeviceType = DeviceType;
    d->Characteristics = DeviceCharacteristics;
    d->StackSize = 1;
    // New devices start initializing and Open rejects them until the flag is cleared, by
    // LoadDriver after DriverEntry or by the driver.
    d->Flags = DO_DEVICE_INITIALIZING | (Exclusive ? DO_EXCLUSIVE : 0);
    if (!name.empty()) d->Flags |= DO_DEVICE_HAS_NAME;
    d->AlignmentRequirement = FILE_BYTE_ALIGNMENT;
    auto* doe = reinterpret_cast<PDEVOBJ_EXTENSION>(mem + sizeof(DEVICE_OBJECT) + ext);
    doe->Type = 13;
    doe->Size = sizeof(DEVOBJ_EXTENSION);
    doe->DeviceObject = d;
    d->DeviceObjectExtension = doe;
    // Added at the head of the driver's device list.
    d->NextDevice = DriverObject->DeviceObject;
    DriverObject->DeviceObject = d;
    DeviceRecord rec;
    rec.device = d;
    rec.name = name;
    Devices()[d] = rec;
    if (!name.empty()) Names()[Upper(name)] = d;
    *DeviceObject = d;
    return STATUS_SUCCESS;
}

extern "C" VOID NTAPI IoDeleteDevice(PDEVICE_OBJECT DeviceObject) {
    // Reports deleting at the wrong IRQL, with a device still attached above, one still attached
    // below, or one an in-flight IRP has passed through, and deletes it anyway; only a missing or
    // already deleted device is left alone.
    if (ThreadIrql() != PASSIVE_LEVEL) Violation(Format("IoDeleteDevice at IRQL %d", ThreadIrql()));
    std::lock_guard<std::recursive_mutex> g(StateLock());
    DeviceRecord* rec = FindDeviceRecord(DeviceObject);
    if (!rec || rec->deleted) {
        Violation("IoDeleteDevice of a device that does not exist (deleted twice?)");
        return;
    }
    if (DeviceObject->AttachedDevice) Violation("IoDeleteDevice of a device that still has a device attached above it");
    // An IRP still on its way that passed this device comes back through it
    // (its completion routine, its stack location).
    for (auto& kv : Irps()) {
        PIRP irp = kv.first;
        // An IRP whose CurrentLocation is outside 1 to StackCount has no device working on it and
        // is skipped.
        if (irp->CurrentLocation < 1 || irp->CurrentLocation > irp->StackCount) continue;
        // The stack locations follow the IRP in memory, and locations CurrentLocation through
        // StackCount are those the IRP has already passed on its way down.
        auto* first = reinterpret_cast<PIO_STACK_LOCATION>(irp + 1);
        for (CCHAR k = irp->CurrentLocation; k <= irp->StackCount; ++k) {
            if (first[k - 1].DeviceObject == DeviceObject) {
                Violation(Format("IoDeleteDevice of a device that an IRP still in progress passed through (major 0x%x)",
                                 first[k - 1].MajorFunction));
                break;
            }
        }
    }
    if (rec->attachedTo) Violation("IoDeleteDevice of a device still attached to a lower device (IoDetachDevice missing)");
    PDRIVER_OBJECT drv = DeviceObject->DriverObject;
    // Unlinks through a pointer to the previous next field, so removing the head of the list needs
    // no special case.
    for (PDEVICE_OBJECT* p = &drv->DeviceObject; *p; p = &(*p)->NextDevice) {
        if (*p == DeviceObject) {
            *p = DeviceObject->NextDevice;
            break;
        }
    }
    // Removing the name lets a later IoCreateDevice use it again.
    if (!rec->name.empty()) Names().erase(Upper(rec->name));
    rec->deleted = true;
    // Keep the memory until Reset so a late access shows as garbage, not a crash.
    if (DeviceObject->DeviceExtension) memset(DeviceObject->DeviceExtension, 0xDE, DeviceObject->Size - sizeof(DEVICE_OBJECT));
}

extern "C" PDEVICE_OBJECT NTAPI IoGetAttachedDevice(PDEVICE_OBJECT DeviceObject) {
    // Walks AttachedDevice links to the top of the chain without taking StateLock.
    PDEVICE_OBJECT d = DeviceObject;
    while (d->AttachedDevice) d = d->AttachedDevice;
    return d;
}

extern "C" PDEVICE_OBJECT NTAPI IoGetAttachedDeviceReference(PDEVICE_OBJECT DeviceObject) {
    // The same walk as IoGetAttachedDevice, but under StateLock; ReferenceCount is left unchanged.
    std::lock_guard<std::recursive_mutex> g(StateLock());
    return IoGetAttachedDevice(DeviceObject);
}

extern "C" PDEVICE_OBJECT NTAPI IoAttachDeviceToDeviceStack(PDEVICE_OBJECT SourceDevice, PDEVICE_OBJECT TargetDevice) {
    // Attaches above the current top of TargetDevice's chain, not TargetDevice itself, and returns
    // that top device. With a target of StackSize 1 that already has a filter of StackSize 2 above
    // it, the new device goes on the filter and gets StackSize 3.
    if (ThreadIrql() != PASSIVE_LEVEL) Violation(Format("IoAttachDeviceToDeviceStack at IRQL %d", ThreadIrql()));
    if (ShouldFail(Fault::Attach)) return nullptr;
    std::lock_guard<std::recursive_mutex> g(StateLock());
    DeviceRecord* src = FindDeviceRecord(SourceDevice);
    DeviceRecord* tgt = FindDeviceRecord(TargetDevice);
    if (!src || !tgt || src->deleted || tgt->deleted) {
        Violation("IoAttachDeviceToDeviceStack with a device that does not exist");
        return nullptr;
    }
    // Reported, but the attachment still goes ahead.
    if (src->attachedTo) Violation("IoAttachDeviceToDeviceStack of a device that is already attached");
    PDEVICE_OBJECT top = IoGetAttachedDevice(TargetDevice);
    top->AttachedDevice = SourceDevice;
    SourceDevice->StackSize = static_cast<CCHAR>(top->StackSize + 1);
    SourceDevice->AlignmentRequirement = top->AlignmentRequirement;
    SourceDevice->SectorSize = top->SectorSize;
    src->attachedTo = top;
    return top;
}

extern "C" NTSTATUS NTAPI IoAttachDeviceToDeviceStackSafe(PDEVICE_OBJECT SourceDevice, PDEVICE_OBJECT TargetDevice,
                                                          PDEVICE_OBJECT* AttachedToDeviceObject) {
    PDEVICE_OBJECT top = IoAttachDeviceToDeviceStack(SourceDevice, TargetDevice);
    *AttachedToDeviceObject = top;
    // Returns the device actually attached to, which can sit above TargetDevice, or
    // STATUS_NO_SUCH_DEVICE when attaching failed.
    return top ? STATUS_SUCCESS : STATUS_NO_SUCH_DEVICE;
}

extern "C" VOID NTAPI IoDetachDevice(PDEVICE_OBJECT TargetDevice) {
    // Detaches whatever sits directly above TargetDevice and clears that device's record of what
    // it is attached to.
    std::lock_guard<std::recursive_mutex> g(StateLock());
    PDEVICE_OBJECT above = TargetDevice->AttachedDevice;
    if (!above) {
        Violation("IoDetachDevice of a device that has nothing attached");
        return;
    }
    if (DeviceRecord* r = FindDeviceRecord(above)) r->attachedTo = nullptr;
    TargetDevice->AttachedDevice = nullptr;
}

extern "C" NTSTATUS NTAPI IoCreateSymbolicLink(PUNICODE_STRING SymbolicLinkName, PUNICODE_STRING DeviceName) {
    if (ThreadIrql() != PASSIVE_LEVEL) Violation(Format("IoCreateSymbolicLink at IRQL %d", ThreadIrql()));
    if (ShouldFail(Fault::SymbolicLink)) return STATUS_INSUFFICIENT_RESOURCES;
    std::lock_guard<std::recursive_mutex> g(StateLock());
    // The link name is stored uppercase and the target as given; an empty link name is rejected,
    // and an existing one, in any case, collides.
    std::wstring link = Upper(FromUnicode(SymbolicLinkName));
    if (link.empty()) return STATUS_OBJECT_NAME_INVALID;
    if (Links().count(link)) return STATUS_OBJECT_NAME_COLLISION;
    Links()[link] = FromUnicode(DeviceName);
    return STATUS_SUCCESS;
}

extern "C" NTSTATUS NTAPI IoDeleteSymbolicLink(PUNICODE_STRING SymbolicLinkName) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    if (!Links().erase(Upper(FromUnicode(SymbolicLinkName)))) return STATUS_OBJECT_NAME_NOT_FOUND;
    return STATUS_SUCCESS;
}

// ------------------------------------------------------------ IRPs

extern "C" VOID NTAPI IoInitializeIrp(PIRP Irp, USHORT PacketSize, CCHAR StackSize) {
    // Zeroes the whole packet, sets CurrentLocation to StackSize + 1, meaning no location is
    // current yet, and points the current location just past the last one. With StackSize 2,
    // CurrentLocation is 3, and the first IoCallDriver makes it 2 with the second location
    // current.
    memset(Irp, 0, PacketSize);
    Irp->Type = 6;  // IO_TYPE_IRP
    Irp->Size = PacketSize;
    Irp->StackCount = StackSize;
    Irp->CurrentLocation = static_cast<CHAR>(StackSize + 1);
    Irp->ApcEnvironment = 0;
    InitializeListHead(&Irp->ThreadListEntry);
    Irp->Tail.Overlay.CurrentStackLocation = reinterpret_cast<PIO_STACK_LOCATION>(Irp + 1) + StackSize;
}

extern "C" PIRP NTAPI IoAllocateIrp(CCHAR StackSize, BOOLEAN ChargeQuota) {
    (void)ChargeQuota;
    // IRQL and stack size are reported, an injected failure returns null, and otherwise a record
    // is created with a fresh serial and one LevelState per location.
    if (ThreadIrql() > DISPATCH_LEVEL) Violation(Format("IoAllocateIrp at IRQL %d", ThreadIrql()));
    if (StackSize <= 0) Violation(Format("IoAllocateIrp with stack size %d", StackSize));
    if (ShouldFail(Fault::IrpAllocation)) return nullptr;
    // Size is computed as a USHORT, and the stack locations come right after the IRP.
    USHORT size = static_cast<USHORT>(sizeof(IRP) + StackSize * sizeof(IO_STACK_LOCATION));
    auto* irp = static_cast<PIRP>(malloc(size));
    IoInitializeIrp(irp, size, StackSize);
    std::lock_guard<std::recursive_mutex> g(StateLock());
    IrpRecord& rec = Irps()[irp];
    rec.serial = ++g_irpSerial;
    rec.levels.resize(static_cast<size_t>(StackSize));
    return irp;
}

namespace simk {
namespace detail {
PIRP AllocateIrpNoFault(CCHAR stackSize) {
    NoFaults nf;
    return IoAllocateIrp(stackSize, FALSE);
}
}  // namespace detail
}  // namespace simk

extern "C" VOID NTAPI IoReuseIrp(PIRP Irp, NTSTATUS Iostatus) {
    // Allocation flags survive the reinitialization; the record and its levels are kept, and each
    // level is reset on its next dispatch.
    UCHAR flags = Irp->AllocationFlags;
    IoInitializeIrp(Irp, Irp->Size, Irp->StackCount);
    Irp->AllocationFlags = flags;
    Irp->IoStatus.Status = Iostatus;
}

extern "C" VOID NTAPI IoFreeIrp(PIRP Irp) {
    // Reports freeing an IRP the I/O manager frees itself, one still owned below its originator,
    // or one with a cancel routine, and frees it anyway; only an IRP with no record is left alone.
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto it = Irps().find(Irp);
    if (it == Irps().end()) {
        Violation("IoFreeIrp of an IRP that is not allocated (freed twice?)");
        return;
    }
    if (it->second.thread) Violation("IoFreeIrp of an IRP that the I/O manager frees itself");
    if (Irp->CurrentLocation <= Irp->StackCount)
        Violation("IoFreeIrp of an IRP that a driver below still owns (not completed back to its originator)");
    if (Irp->CancelRoutine) Violation("IoFreeIrp of an IRP that still has a cancel routine");
    FreeIrpMemory(Irp);
}

extern "C" PIRP NTAPI IoBuildDeviceIoControlRequest(ULONG IoControlCode, PDEVICE_OBJECT DeviceObject, PVOID InputBuffer,
                                                    ULONG InputBufferLength, PVOID OutputBuffer,
                                                    ULONG OutputBufferLength, BOOLEAN InternalDeviceIoControl,
                                                    PKEVENT Event, PIO_STATUS_BLOCK IoStatusBlock) {
    // Builds a kernel-mode control request for DeviceObject and records it as built by this
    // thread, which is the thread that frees it after completion.
    if (ThreadIrql() != PASSIVE_LEVEL) Violation(Format("IoBuildDeviceIoControlRequest at IRQL %d", ThreadIrql()));
    PIRP irp = IoAllocateIrp(DeviceObject->StackSize, FALSE);
    if (!irp) return nullptr;
    PIO_STACK_LOCATION s = IoGetNextIrpStackLocation(irp);
    s->MajorFunction = InternalDeviceIoControl ? IRP_MJ_INTERNAL_DEVICE_CONTROL : IRP_MJ_DEVICE_CONTROL;
    s->Parameters.DeviceIoControl.IoControlCode = IoControlCode;
    s->Parameters.DeviceIoControl.InputBufferLength = InputBufferLength;
    s->Parameters.DeviceIoControl.OutputBufferLength = OutputBufferLength;
    irp->RequestorMode = KernelMode;
    irp->UserEvent = Event;
    irp->UserIosb = IoStatusBlock;
    // Irps()[irp] finds the record IoAllocateIrp made and marks it as built.
    std::lock_guard<std::recursive_mutex> g(StateLock());
    IrpRecord& rec = Irps()[irp];
    rec.thread = true;
    rec.owner = ThreadId();
    switch (IoControlCode & 3) {
    // Buffered: a guarded buffer of the larger length, its first bytes holding the input and the
    // rest 0xCD; FinishAtOriginator copies the completed output back to OutputBuffer. With both
    // lengths 0 there is no system buffer.
    case METHOD_BUFFERED: {
        ULONG n = std::max(InputBufferLength, OutputBufferLength);
        if (n) {
            rec.systemBuffer = GuardedAlloc(n);
            rec.systemLen = n;
            memset(rec.systemBuffer, 0xCD, n);
            if (InputBuffer && InputBufferLength) memcpy(rec.systemBuffer, InputBuffer, InputBufferLength);
            irp->AssociatedIrp.SystemBuffer = rec.systemBuffer;
            rec.userOut = OutputBuffer;
            rec.outLength = OutputBufferLength;
        }
        irp->UserBuffer = OutputBuffer;
        break;
    }
    // METHOD_NEITHER passes the caller's pointers unchanged.
    case METHOD_NEITHER:
        s->Parameters.DeviceIoControl.Type3InputBuffer = InputBuffer;
        irp->UserBuffer = OutputBuffer;
        break;
    // Direct methods pass the input buffer itself as SystemBuffer and describe the output with an
    // MDL that IoAllocateMdl attaches to the IRP, so completion frees it through MdlAddress.
    default:
        irp->AssociatedIrp.SystemBuffer = InputBuffer;
        if (OutputBuffer && OutputBufferLength) {
            PMDL m = IoAllocateMdl(OutputBuffer, OutputBufferLength, FALSE, FALSE, irp);
            if (m) MmBuildMdlForNonPagedPool(m);
        }
        break;
    }
    return irp;
}

extern "C" NTSTATUS FASTCALL IofCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
    // An unknown device object returns STATUS_INVALID_DEVICE_REQUEST without touching the IRP; a
    // deleted device or an IRP with no record is reported and the call goes ahead.
    if (ThreadIrql() > DISPATCH_LEVEL) Violation(Format("IoCallDriver at IRQL %d", ThreadIrql()));
    {
        std::lock_guard<std::recursive_mutex> g(StateLock());
        DeviceRecord* rec = FindDeviceRecord(DeviceObject);
        if (!rec) {
            Violation("IoCallDriver to an unknown device object");
            return STATUS_INVALID_DEVICE_REQUEST;
        }
        if (rec->deleted) Violation("IoCallDriver to a deleted device");
        if (!Irps().count(Irp)) Violation("IoCallDriver with an IRP that is not allocated");
    }
    // CurrentLocation 1 means the last location is already current, so there is no room for
    // another device.
    if (Irp->CurrentLocation <= 1) KeBugCheckEx(0x35 /*NO_MORE_IRP_STACK_LOCATIONS*/, reinterpret_cast<ULONG_PTR>(Irp), 0, 0, 0);
    --Irp->CurrentLocation;
    --Irp->Tail.Overlay.CurrentStackLocation;
    PIO_STACK_LOCATION s = IoGetCurrentIrpStackLocation(Irp);
    s->DeviceObject = DeviceObject;
    // The index of this location in the record's levels, 0 for the bottom device.
    size_t level = static_cast<size_t>(Irp->CurrentLocation - 1);
    uint64_t serial = 0;
    uint32_t dispatch = 0;
    {
        std::lock_guard<std::recursive_mutex> g(StateLock());
        auto it = Irps().find(Irp);
        // After IoSkipCurrentIrpStackLocation the location index moves back up, so the next
        // IoCallDriver lands on the same location whose dispatch is still running. If routine,
        // context or invoke bits differ from those recorded at that dispatch, the skipping driver
        // wrote a completion routine into its caller's location.
        if (it != Irps().end() && level < it->second.levels.size()) {
            LevelState& l = it->second.levels[level];
            // The same location again while its dispatch is still running
            // and not completed: the driver skipped its location. A
            // completion routine set after the skip lands in the caller's.
            if (l.dispatch && !l.returned && !l.completed &&
                (l.routine != s->CompletionRoutine || l.context != s->Context ||
                 (l.control & kInvokeBits) != (s->Control & kInvokeBits)))
                Violation(Format("%s (major 0x%x) set a completion routine after IoSkipCurrentIrpStackLocation: the "
                                 "caller's completion routine is overwritten",
                                 DriverNameOf(l.device).c_str(), l.major));
            // The dispatch number lets the update after the call match only this dispatch and not
            // a later one into the same location.
            dispatch = l.dispatch + 1;
            l = LevelState();
            l.routine = s->CompletionRoutine;
            l.context = s->Context;
            l.control = s->Control;
            l.dispatch = dispatch;
            l.device = DeviceObject;
            l.major = s->MajorFunction;
            l.minor = s->MinorFunction;
            serial = it->second.serial;
        }
    }
    if (HostTraceEnabled())
        HostDebugOut(Format("simkernel: IoCallDriver(%p, irp %p) major 0x%x minor 0x%x ext %p\n", static_cast<void*>(DeviceObject),
                            static_cast<void*>(Irp), s->MajorFunction, s->MinorFunction, DeviceObject->DeviceExtension)
                         .c_str());
    // The routine is looked up in the driver that owns the device, and CallProblem reports an
    // address that cannot be called in this state.
    PDRIVER_DISPATCH fn = DeviceObject->DriverObject->MajorFunction[s->MajorFunction];
    if (const char* problem = CallProblem(reinterpret_cast<const void*>(fn)))
        Violation(Format("%s: the dispatch routine of major 0x%x %s (IRQL %d)", DriverNameOf(DeviceObject).c_str(),
                         s->MajorFunction, problem, ThreadIrql()));
    UCHAR major = s->MajorFunction;  // the IRP may be gone once the routine returns
    NTSTATUS status = fn(DeviceObject, Irp);
    if (status == STATUS_MORE_PROCESSING_REQUIRED)
        Violation(Format("%s (major 0x%x) returned STATUS_MORE_PROCESSING_REQUIRED from a dispatch routine",
                         DriverNameOf(DeviceObject).c_str(), major));
    // serial is nonzero only if a record was found before the call; a record for the same address
    // with a different serial is a new IRP and is not touched.
    if (serial) {
        // The IRP may be gone by now (freed by its originator); only a live
        // one, the same one, at the same dispatch, is looked at.
        std::lock_guard<std::recursive_mutex> g(StateLock());
        auto it = Irps().find(Irp);
        if (it != Irps().end() && it->second.serial == serial) {
            LevelState& l = it->second.levels[level];
            if (l.dispatch == dispatch) {
                l.returned = true;
                l.returnedPending = status == STATUS_PENDING;
                // A routine that returns anything but STATUS_PENDING has to have completed the IRP
                // first: returning STATUS_SUCCESS with the IRP still queued is reported.
                if (!l.completed && !l.returnedPending)
                    Violation(Format("%s (major 0x%x minor 0x%x) returned 0x%08lx while the IRP was not completed",
                                     DriverNameOf(l.device).c_str(), l.major, l.minor,
                                     static_cast<unsigned long>(status)));
                CheckPendingRule(l);
            }
        }
    }
    return status;
}

// Power IRPs take the same path as every other IRP.
extern "C" NTSTATUS NTAPI PoCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp) { return IofCallDriver(DeviceObject, Irp); }

// Called by a driver that owns the power IRP, with its own stack location
// current (before it skips it or completes the IRP).
extern "C" VOID NTAPI PoStartNextPowerIrp(PIRP Irp) {
    // Only counts calls, which PoStartNextPowerIrpCount reports, after checking that the caller
    // still owns a current IRP_MJ_POWER location.
    if (ThreadIrql() > DISPATCH_LEVEL) Violation(Format("PoStartNextPowerIrp at IRQL %d", ThreadIrql()));
    if (Irp->CurrentLocation > Irp->StackCount)
        Violation("PoStartNextPowerIrp with no current stack location (after skipping it or completing the IRP)");
    else if (IoGetCurrentIrpStackLocation(Irp)->MajorFunction != IRP_MJ_POWER)
        Violation("PoStartNextPowerIrp of an IRP that is not IRP_MJ_POWER");
    std::lock_guard<std::recursive_mutex> g(StateLock());
    ++g_poStartNext;
}

extern "C" POWER_STATE NTAPI PoSetPowerState(PDEVICE_OBJECT DeviceObject, POWER_STATE_TYPE Type, POWER_STATE State) {
    (void)DeviceObject;
    (void)Type;
    // Hands back the state it was given instead of a previous one.
    return State;
}

// Runs when completion has passed every location. Only built IRPs are finished here: the output is
// copied back, then the status block and event are set, then the IRP is freed or deferred; any
// other IRP reaching this point is reported and left alone.
static void FinishAtOriginator(PIRP Irp) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto it = Irps().find(Irp);
    if (it == Irps().end()) return;
    if (!it->second.thread) {
        // Only the I/O manager's own IRPs have a thread to finish them in.
        Violation("IRP from IoAllocateIrp completed past its originator: no completion routine returned "
                  "STATUS_MORE_PROCESSING_REQUIRED");
        return;
    }
    IrpRecord& rec = it->second;
    if (rec.completed) {
        Violation("IRP completed twice");
        return;
    }
    rec.completed = true;
    // With Information 24 and a 16-byte output buffer, a violation is logged and 16 bytes are
    // copied.
    if (rec.systemBuffer && rec.userOut && !NT_ERROR(Irp->IoStatus.Status)) {
        ULONG_PTR n = Irp->IoStatus.Information;
        if (n > rec.outLength) {
            Violation("completion Information larger than the output buffer");
            n = rec.outLength;
        }
        memcpy(rec.userOut, rec.systemBuffer, n);
    }
    // A request that failed without having been pending is only freed: its
    // status block stays as it was and its event is not set; the builder
    // has the status from IoCallDriver.
    if (!NT_ERROR(Irp->IoStatus.Status) || Irp->PendingReturned) {
        if (Irp->UserIosb) *Irp->UserIosb = Irp->IoStatus;
        if (Irp->UserEvent) KeSetEvent(Irp->UserEvent, IO_NO_INCREMENT, FALSE);
    }
    // The completion APC frees the IRP in its thread: at once when that is
    // this thread below APC_LEVEL (the APC interrupts it right here) or
    // another thread (its APC may run any moment, also in its wait), else
    // when this thread drops below APC_LEVEL. The builder must not touch the
    // IRP once it may have completed.
    if (rec.owner == ThreadId() && ThreadIrql() >= APC_LEVEL) {
        DeferredFree().push_back(Irp);
        ++DeferredHere();
        return;
    }
    if (Irp->MdlAddress) IoFreeMdl(Irp->MdlAddress);
    FreeIrpMemory(Irp);
}

extern "C" VOID FASTCALL IofCompleteRequest(PIRP Irp, CCHAR PriorityBoost) {
    (void)PriorityBoost;
    // Completion of an IRP with no record, or with no location owned below its originator, is
    // reported and ignored; a pending status or a cancel routine left set is reported and
    // completion goes on.
    if (ThreadIrql() > DISPATCH_LEVEL) Violation(Format("IoCompleteRequest at IRQL %d", ThreadIrql()));
    {
        std::lock_guard<std::recursive_mutex> g(StateLock());
        if (!Irps().count(Irp)) {
            Violation("IoCompleteRequest of an IRP that is not allocated (freed, or completed twice)");
            return;
        }
    }
    if (Irp->CurrentLocation > Irp->StackCount) {
        Violation("IoCompleteRequest of an IRP that nobody below its originator owns (completed twice?)");
        return;
    }
    if (Irp->IoStatus.Status == STATUS_PENDING) Violation("IoCompleteRequest with status STATUS_PENDING");
    if (Irp->CancelRoutine) Violation("IoCompleteRequest of an IRP that still has a cancel routine");
    // Each pass completes the current location and moves one up, until the originator is reached
    // or a routine takes the IRP back.
    while (Irp->CurrentLocation <= Irp->StackCount) {
        PIO_STACK_LOCATION s = IoGetCurrentIrpStackLocation(Irp);
        PIO_COMPLETION_ROUTINE routine;
        PVOID context;
        UCHAR control;
        {
            std::lock_guard<std::recursive_mutex> g(StateLock());
            control = s->Control;
            routine = s->CompletionRoutine;
            context = s->Context;
            auto it = Irps().find(Irp);
            size_t level = static_cast<size_t>(Irp->CurrentLocation - 1);
            if (it != Irps().end() && level < it->second.levels.size()) {
                LevelState& l = it->second.levels[level];
                // marked is the location's SL_PENDING_RETURNED bit, read before Control is cleared
                // below.
                l.completed = true;
                l.marked = (control & SL_PENDING_RETURNED) != 0;
                CheckPendingRule(l);
            }
            // What the I/O manager clears of a completed location before
            // the routine above runs: its parameters are gone for good.
            s->MinorFunction = 0;
            s->Flags = 0;
            s->Control = 0;
            s->Parameters.Others.Argument1 = nullptr;
            s->Parameters.Others.Argument2 = nullptr;
            s->Parameters.Others.Argument3 = nullptr;
            s->FileObject = nullptr;
            s->CompletionRoutine = nullptr;
            s->Context = nullptr;
        }
        // PendingReturned takes the completed location's mark, then the IRP steps up, so the
        // routine that runs next sees its own driver's location as current.
        Irp->PendingReturned = (control & SL_PENDING_RETURNED) != 0;
        ++Irp->CurrentLocation;
        ++Irp->Tail.Overlay.CurrentStackLocation;
        NTSTATUS st = Irp->IoStatus.Status;
        // A routine runs on success with SL_INVOKE_ON_SUCCESS, on failure with SL_INVOKE_ON_ERROR,
        // and on a cancelled IRP with SL_INVOKE_ON_CANCEL; a STATUS_CANCELLED completion with only
        // SL_INVOKE_ON_ERROR set still calls it.
        bool invoke = routine && ((NT_SUCCESS(st) && (control & SL_INVOKE_ON_SUCCESS)) ||
                                  (!NT_SUCCESS(st) && (control & SL_INVOKE_ON_ERROR)) ||
                                  (Irp->Cancel && (control & SL_INVOKE_ON_CANCEL)));
        if (invoke) {
            // The device of the location now current, which belongs to the driver that set the
            // routine; for a routine the originator set in the location above the top device, it
            // is null.
            PDEVICE_OBJECT dev = Irp->CurrentLocation <= Irp->StackCount ? IoGetCurrentIrpStackLocation(Irp)->DeviceObject
                                                                          : nullptr;
            KIRQL before = ThreadIrql();
            CheckCallable(reinterpret_cast<const void*>(routine), "a completion routine");
            NTSTATUS r = routine(dev, Irp, context);
            if (ThreadIrql() != before)
                Violation(Format("completion routine returned at IRQL %d, entered at %d", ThreadIrql(), before));
            // The routine now owns the IRP, and nothing more of it is touched here.
            if (r == STATUS_MORE_PROCESSING_REQUIRED) return;
        } else if (Irp->PendingReturned && Irp->CurrentLocation <= Irp->StackCount) {
            IoMarkIrpPending(Irp);
        }
    }
    FinishAtOriginator(Irp);
}

namespace {
KSPIN_LOCK g_cancelLock = 0;
}

// Raises to DISPATCH_LEVEL while holding the single cancel lock, handing back the previous IRQL.
extern "C" VOID NTAPI IoAcquireCancelSpinLock(PKIRQL Irql) { *Irql = KeAcquireSpinLockRaiseToDpc(&g_cancelLock); }

extern "C" VOID NTAPI IoReleaseCancelSpinLock(KIRQL Irql) { KeReleaseSpinLock(&g_cancelLock, Irql); }

extern "C" BOOLEAN NTAPI IoCancelIrp(PIRP Irp) {
    if (ThreadIrql() > DISPATCH_LEVEL) Violation(Format("IoCancelIrp at IRQL %d", ThreadIrql()));
    {
        std::lock_guard<std::recursive_mutex> g(StateLock());
        if (!Irps().count(Irp)) {
            Violation("IoCancelIrp of an IRP that is not allocated (already completed and freed?)");
            return FALSE;
        }
    }
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    // Cancel is set before the routine is taken, and taking it with an atomic exchange leaves a
    // racing completer with no routine to run.
    Irp->Cancel = TRUE;
    auto routine = reinterpret_cast<PDRIVER_CANCEL>(
        InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&Irp->CancelRoutine), nullptr));
    if (routine) {
        if (Irp->CurrentLocation > Irp->StackCount + 1)
            KeBugCheckEx(0x48 /*CANCEL_STATE_IN_COMPLETED_IRP*/, reinterpret_cast<ULONG_PTR>(Irp),
                         reinterpret_cast<ULONG_PTR>(routine), 0, 0);
        // The cancel routine gets the IRQL to restore when it releases the cancel lock, and it is
        // called with that lock still held.
        Irp->CancelIrql = irql;
        CheckCallable(reinterpret_cast<const void*>(routine), "a cancel routine");
        routine(IoGetCurrentIrpStackLocation(Irp)->DeviceObject, Irp);  // releases the cancel spin lock
        if (SpinLockHeldHere(&g_cancelLock))
            Violation("cancel routine returned without releasing the cancel spin lock");
        return TRUE;
    }
    // With no cancel routine only Cancel stays set, which a later completion can see through
    // SL_INVOKE_ON_CANCEL.
    IoReleaseCancelSpinLock(irql);
    return FALSE;
}

// With a request, the answer is about the process that sent it, and only a
// user-mode request has one; without, about the current process.
extern "C" BOOLEAN NTAPI IoIs32bitProcess(PIRP Irp) {
    // A kernel-mode request is never from a 32-bit process; otherwise the current process decides.
    if (Irp && Irp->RequestorMode != UserMode) return FALSE;
    return ProcessIs32(CurrentProcess()) ? TRUE : FALSE;
}

// The current ProcessRecord pointer, returned as the PEPROCESS.
extern "C" PEPROCESS NTAPI IoGetCurrentProcess(VOID) { return reinterpret_cast<PEPROCESS>(CurrentProcess()); }
