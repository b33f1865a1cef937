// Test harness of the simulated kernel: what a driver test uses to load the
// driver, build device stacks over a fake USB device, open the control device
// as a 32- or 64-bit process, send requests, inject reports and check for
// leaks and rule breaks.
//
// Plain types only: a test includes this header without wdm.h or windows.h
// (it may include either one besides, but never both in one file).
//
// The driver's object files link unchanged against the library `simkernel`:
// every kernel routine they import through `__imp_<name>` is defined there.
// A debug build of the driver must not execute the cr8 instructions that
// wdm.h inlines for the IRQL on x64; include "simkernel/irql.h" after wdm.h
// in test builds (it redirects KeGetCurrentIrql, KeRaiseIrql and KeLowerIrql
// to the simulated IRQL).
//
// Environment: SIMK_VERBOSE=1 echoes rule breaks and assertions to stderr as
// they happen; SIMK_TRACE=1 also prints every IoCallDriver. A crash prints
// its return addresses (feed them to x86_64-w64-mingw32-addr2line).
//
// A typical test:
//   simk::Reset();
//   simk::LoadDriver(&DriverEntry);
//   simk::ProcessId p = simk::CreateProcess(/*is32bit=*/true);
//   uint64_t file = simk::Open(p);                        // \.\qxkmdrv
//   uint64_t sem = simk::CreateSemaphore(p, 0, 8000, 0x001F0003);
//   simk::DeviceIoControl(p, file, IOCTL_SET_USEREVENT, &sem32, 4, nullptr, 0);
//   simk::UsbOptions o; o.configDescriptor = {...};
//   simk::InterfaceId i = simk::AddInterface(o);          // AddDevice
//   simk::StartDevice(i);
//   simk::ReportResult r = simk::PassReport(i, {0, 1, 0, 0, 0, 0, 0, 0});
//   simk::SemaphoreCount(p, sem);
//   simk::RemoveDevice(i); simk::Close(p, file); simk::UnloadDriver();
//   EXPECT_TRUE(simk::OutstandingPool().empty()); EXPECT_TRUE(simk::Violations().empty());
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// windows.h maps these names to their A/W forms; the harness keeps its own
// names and offers the A/W spellings as aliases below.
#pragma push_macro("CreateProcess")
#pragma push_macro("CreateSemaphore")
#pragma push_macro("CreateEvent")
#undef CreateProcess
#undef CreateSemaphore
#undef CreateEvent

namespace simk {

// An NTSTATUS as an unsigned number (compare with QX_STATUS_* of qxioctl.h)
// and the IRP's Information.
struct IoResult {
    uint32_t status = 0;
    uint64_t information = 0;
};

// Opaque device object (a PDEVICE_OBJECT).
using Device = void*;
// DriverEntry(PDRIVER_OBJECT, PUNICODE_STRING); declare it in a test as
//   extern "C" long DriverEntry(void*, void*);
using DriverEntryFn = long (*)(void* driverObject, void* registryPath);

// ------------------------------------------------------------ kernel state

// Forgets everything: devices, names, processes, handles, pool records, logs,
// faults, interfaces; the IRQL of the calling thread goes back to passive.
// Call it between tests, after UnloadDriver.
void Reset();

// Relative time-outs of waits and delays are multiplied by this factor
// (default 1.0); 0.01 turns a 3-second time-out into 30 ms.
void SetTimeScale(double factor);

// ------------------------------------------------------------ driver

// Calls the entry routine with a fresh driver object and the registry path;
// returns its status. On failure the driver object is dropped again.
uint32_t LoadDriver(DriverEntryFn entry,
                    const std::wstring& registryPath = L"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\qxwkmdrv");
bool DriverLoaded();
void* DriverObject();  // PDRIVER_OBJECT of the loaded driver, or null
bool DriverHasUnload();
bool DriverHasAddDevice();
bool DriverHandles(uint8_t majorFunction);  // a routine of its own, not the default
// Runs the unload routine (if any) and drops the driver object; pool, object
// references and kernel handles still held then are rule breaks, as Driver
// Verifier reports them. Returns false when no driver is loaded.
bool UnloadDriver();
// The driver's device objects in the order of DriverObject->DeviceObject.
std::vector<Device> DriverDevices();

// ------------------------------------------------------------ devices and names

struct AceInfo {
    std::string sid;  // "S-1-5-18"
    uint32_t mask = 0;
    uint8_t type = 0;  // 0 access allowed
};

struct DeviceInfo {
    bool valid = false;
    bool deleted = false;
    std::wstring name;  // L"" for unnamed devices
    uint32_t type = 0;
    uint32_t characteristics = 0;
    uint32_t flags = 0;
    int stackSize = 0;
    Device attachedTo = nullptr;      // the device below
    Device attachedDevice = nullptr;  // the device above
    void* extension = nullptr;
    bool hasDacl = false;
    std::vector<AceInfo> dacl;
};

Device FindDevice(const std::wstring& name);  // L"\\Device\\qxkmdrv"
DeviceInfo GetDeviceInfo(Device d);
void* DeviceExtension(Device d);
bool SymbolicLinkExists(const std::wstring& link);  // L"\\DosDevices\\qxkmdrv"
std::wstring SymbolicLinkTarget(const std::wstring& link);

// ------------------------------------------------------------ processes and handles

using ProcessId = uint32_t;

// A user process. is32bit decides IoIs32bitProcess; admin adds Administrators
// (S-1-5-32-544) to its token, system adds SYSTEM (S-1-5-18); every process
// has Everyone, Authenticated Users and Users.
ProcessId CreateProcess(bool is32bit, bool admin = true, bool system = false);
void SetProcess32bit(ProcessId p, bool is32bit);
// Ends the process as a crash would: every file it has open gets its cleanup
// and close, every object handle is closed.
void EndProcess(ProcessId p);

// Object handles in the process's table. `access` is the granted access
// (generic rights are mapped). `value` chooses the handle value (0: the next
// free multiple of 4), e.g. to test how a 32-bit handle value is widened.
// Returns 0 on failure (value taken).
uint64_t CreateSemaphore(ProcessId p, int32_t initial, int32_t limit, uint32_t access, uint64_t value = 0);
uint64_t CreateEvent(ProcessId p, bool manualReset, bool signalled, uint32_t access, uint64_t value = 0);
uint64_t DuplicateHandle(ProcessId p, uint64_t handle, uint32_t access);
bool CloseHandle(ProcessId p, uint64_t handle);

// Semaphore state by handle: -1 when the handle is not a semaphore.
int32_t SemaphoreCount(ProcessId p, uint64_t handle);
// Takes one unit as the program's event thread does; false on time-out.
bool WaitSemaphore(ProcessId p, uint64_t handle, uint32_t timeoutMs);
// Units released on the semaphore by the kernel side since it was created,
// and how often a release hit the limit.
uint64_t SemaphoreReleasedUnits(ProcessId p, uint64_t handle);
uint32_t SemaphoreLimitHits(ProcessId p, uint64_t handle);
// Reference count of the handle's object: handles plus pointer references.
// -1 for a bad handle.
int32_t ObjectReferences(ProcessId p, uint64_t handle);
// Pointer references on objects of the handle table held beyond the handles
// (by anybody, i.e. the driver), over all processes and objects, live or
// closed. 0 means the driver holds no object.
int64_t ObjectPointerReferences();

// ------------------------------------------------------------ files (user requests)

// Opens a device as the process would with CreateFile: L"\\\\.\\qxkmdrv",
// L"\\\\.\\qxkmdrv\\any\\name" (an open inside the device's namespace), or a
// kernel name (L"\\Device\\qxkmdrv"). Sends IRP_MJ_CREATE to the top of the
// device's stack after the access check against the device's DACL (skipped
// for namespace opens unless the device is FILE_DEVICE_SECURE_OPEN). Returns
// the file handle, 0 on failure, with the status in *status. The handle is
// granted the desired access: reads need FILE_READ_DATA, writes
// FILE_WRITE_DATA and a control code the access its code asks for, else the
// request fails with STATUS_ACCESS_DENIED before any driver sees it.
uint64_t Open(ProcessId p, const std::wstring& path = L"\\\\.\\qxkmdrv", uint32_t* status = nullptr,
              uint32_t desiredAccess = 0xC0000000u /*GENERIC_READ|GENERIC_WRITE*/);
// IRP_MJ_CLEANUP then IRP_MJ_CLOSE; returns the close status.
uint32_t Close(ProcessId p, uint64_t file);
// DeviceIoControl as the I/O manager carries it out for the code's method:
// buffered (one system buffer of the larger length, not zeroed beyond the
// input, Information bytes copied out), direct (input in the system buffer,
// output behind Irp->MdlAddress, not yet mapped) or neither
// (Type3InputBuffer and UserBuffer).
IoResult DeviceIoControl(ProcessId p, uint64_t file, uint32_t code, const void* in, size_t inLen, void* out,
                         size_t outLen);
IoResult Read(ProcessId p, uint64_t file, void* buf, size_t len);
IoResult Write(ProcessId p, uint64_t file, const void* buf, size_t len);
// Any major function on the file's device with no parameters (flush,
// query information, ...).
IoResult SendMajor(ProcessId p, uint64_t file, uint8_t major, uint8_t minor = 0);

// A request sent straight to a device object (kernel-mode sender, no file).
struct IrpSpec {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint32_t ioControlCode = 0;       // device control / internal device control
    void* argument1 = nullptr;        // Parameters.Others.Argument1 (an URB)
    std::vector<uint8_t> input;       // device control: buffered input
    size_t outputLength = 0;          // device control: buffered output length
    uint32_t initialStatus = 0xC00000BBu;  // IoStatus.Status on arrival (PnP rule)
    uint32_t powerType = 0;           // IRP_MJ_POWER: Parameters.Power.Type
    uint32_t powerState = 0;
};
struct IrpResult {
    uint32_t status = 0;
    uint64_t information = 0;
    bool pendingReturned = false;  // the dispatch routine returned STATUS_PENDING
    uint32_t returned = 0;         // what IoCallDriver returned
    std::vector<uint8_t> output;
};
// Waits until the request completes (at most timeoutMs; status 0x00000102
// STATUS_TIMEOUT when it does not).
IrpResult SendIrp(Device d, const IrpSpec& spec, uint32_t timeoutMs = 10000);

// Same, from a new thread; Wait returns false while it has not finished.
class AsyncCall {
public:
    AsyncCall();
    ~AsyncCall();  // waits for the call to end
    AsyncCall(AsyncCall&&) noexcept;
    AsyncCall& operator=(AsyncCall&&) noexcept;
    bool Wait(uint32_t timeoutMs);
    IrpResult Result();  // after Wait returned true
    struct State;
    explicit AsyncCall(std::shared_ptr<State> s);

private:
    std::shared_ptr<State> state_;
};
AsyncCall SendIrpAsync(Device d, const IrpSpec& spec);
// Runs fn on a new thread (as process p, or no process when p is 0).
AsyncCall RunAsync(ProcessId p, std::function<IoResult()> fn);

// ------------------------------------------------------------ fake USB device

// The physical device object of one HID interface of the receiver: answers
// GET_DESCRIPTOR from a table, pends interrupt-in URBs until a report is
// injected, records class and vendor control transfers.
struct UsbOptions {
    std::vector<uint8_t> configDescriptor;  // answer to GET_DESCRIPTOR(configuration)
    int reportedDescriptorLength = -1;      // >= 0: the transfer length reported (capped by the buffer)
    uint32_t descriptorStatus = 0;          // failure status of GET_DESCRIPTOR
    uint32_t deviceType = 0x22;             // FILE_DEVICE_UNKNOWN
    uint32_t characteristics = 0;
    uint32_t flags = 0x2000;                // DO_POWER_PAGABLE
    uint32_t startStatus = 0;               // what the bus returns for IRP_MN_START_DEVICE
    bool startPending = false;              // completes the start from another thread
    bool holdWaitWake = false;              // pends IRP_MN_WAIT_WAKE until CompleteWaitWake
    bool silentControl = false;             // class/vendor transfers never answer (until cancelled)
    // Descriptor requests and class/vendor transfers are answered from
    // another thread after STATUS_PENDING, as a host controller's DPC
    // finishes them; true answers them at once on the caller's thread.
    bool inlineTransfers = false;
    std::vector<uint8_t> controlResponse;   // data returned by device-to-host transfers
    uint32_t controlStatus = 0;             // status of class/vendor transfers
    uint32_t otherStatus = 0;               // status for requests the fake device does not know
};

using InterfaceId = uint32_t;

// Creates the fake device and calls the driver's AddDevice with it. Returns
// the interface id (also when AddDevice fails; see AddDeviceStatus).
InterfaceId AddInterface(const UsbOptions& options);
uint32_t AddDeviceStatus(InterfaceId i);
Device Pdo(InterfaceId i);
Device TopDevice(InterfaceId i);     // top of the stack: where the HID driver sends
Device FilterDevice(InterfaceId i);  // the device attached right above the fake device (or null)
UsbOptions& Options(InterfaceId i);  // change behaviour on the fly (not while requests run)

// Plug and play through the top of the stack, as the PnP manager sends them.
uint32_t StartDevice(InterfaceId i);
uint32_t StopDevice(InterfaceId i);
uint32_t RemoveDevice(InterfaceId i);  // after it the filter device is gone
AsyncCall RemoveDeviceAsync(InterfaceId i);
// Power request through the top of the stack, at PASSIVE_LEVEL when the top
// device is DO_POWER_PAGABLE, else at DISPATCH_LEVEL, as the power manager
// sends them.
IrpResult SendPower(InterfaceId i, uint8_t minor, uint32_t powerType = 1 /*DevicePowerState*/, uint32_t state = 1,
                    uint32_t timeoutMs = 10000);
AsyncCall SendPowerAsync(InterfaceId i, uint8_t minor);
size_t HeldWaitWakes(InterfaceId i);
bool CompleteWaitWake(InterfaceId i, uint32_t status = 0);

// Interrupt-in transfers, as the HID driver above submits them.
enum class BufferKind { Transfer, Mdl, MdlMapped };  // TransferBuffer; MDL to be mapped; MDL already mapped
struct ReportResult {
    bool completed = false;
    uint32_t status = 0;
    std::vector<uint8_t> bytes;  // what reached the HID driver (TransferBufferLength bytes)
};
// Submits one transfer with a buffer of bufferLength bytes (0: the report's
// length) and has the device complete it with the report at DISPATCH_LEVEL
// on the calling thread; returns what the HID driver gets.
ReportResult PassReport(InterfaceId i, const std::vector<uint8_t>& report, BufferKind kind = BufferKind::Transfer,
                        uint32_t status = 0, size_t bufferLength = 0);
// The two halves: submit reads that stay pending at the device; complete the
// oldest pending one (any thread, at DISPATCH_LEVEL). CompleteRead returns
// false when no read was pending.
IoResult SubmitRead(InterfaceId i, size_t bufferLength, BufferKind kind = BufferKind::Transfer);
size_t PendingReads(InterfaceId i);
bool CompleteRead(InterfaceId i, const std::vector<uint8_t>& report, uint32_t status = 0, ReportResult* result = nullptr);
// Reads that completed since the last call (cancelled ones included).
std::vector<ReportResult> TakeCompletedReads(InterfaceId i);
// Cancels every pending read with IoCancelIrp.
size_t CancelReads(InterfaceId i);

struct ControlTransfer {
    uint16_t function = 0;  // URB function
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint32_t transferFlags = 0;
    uint8_t reservedBits = 0;
    bool in = false;
    uint32_t length = 0;
    std::vector<uint8_t> data;  // host-to-device data as sent
};
std::vector<ControlTransfer> ControlTransfers(InterfaceId i);
size_t PendingControlTransfers(InterfaceId i);  // held by a silent device

struct LowerIrp {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint32_t ioControlCode = 0;
    uint16_t urbFunction = 0;
};
// Every request that reached the fake device, in order.
std::vector<LowerIrp> LowerIrps(InterfaceId i);

// ------------------------------------------------------------ faults

enum class Fault {
    PoolAllocation,  // ExAllocatePool*: returns null
    DeviceCreation,  // IoCreateDevice: STATUS_INSUFFICIENT_RESOURCES
    SymbolicLink,    // IoCreateSymbolicLink: STATUS_INSUFFICIENT_RESOURCES
    Attach,          // IoAttachDeviceToDeviceStack: null
    IrpAllocation,   // IoAllocateIrp, IoBuildDeviceIoControlRequest: null
    MdlMapping,      // MmMapLockedPagesSpecifyCache (and so MmGetSystemAddressForMdlSafe): null
    MdlAllocation,   // IoAllocateMdl: null
    Count
};
// The calls after the first `skip` ones fail, `count` times (-1: always).
void FailNext(Fault f, int count = 1, int skip = 0);
// Pool allocations with this tag fail, `count` times (-1: always).
void FailPoolTag(uint32_t tag, int count = 1);
void ClearFaults();
uint64_t CallCount(Fault f);  // calls of the routine since Reset

// ------------------------------------------------------------ pool

struct PoolBlock {
    uint32_t tag = 0;
    size_t size = 0;
    int poolType = 0;
};
std::vector<PoolBlock> OutstandingPool();  // allocated and not freed
size_t OutstandingPoolWithTag(uint32_t tag);
uint64_t PoolAllocationCount();
// Fresh pool is filled with this byte (default 0xCD) so stale data shows.
void SetPoolFill(uint8_t byte);
// IRPs allocated and not freed. An IRP built by IoBuildDeviceIoControlRequest
// is freed by the I/O manager as soon as it completed, as the completion APC
// does on Windows (only while its builder itself runs at APC_LEVEL or above
// is that put off until it drops below): a builder that touches the request
// after it may have completed reads freed memory (0xDF bytes), and
// IoCancelIrp on it is a rule break. One that fails without having been
// pending leaves its status block and event alone, as on Windows.
int64_t OutstandingIrps();
int64_t OutstandingMdls();
// Kernel handles (ObOpenObjectByPointer) not closed with ZwClose.
int64_t OutstandingKernelHandles();

// ------------------------------------------------------------ logs and rules

// Text of every DbgPrint/DbgPrintEx/vDbgPrintEx call, one entry per call,
// exactly as formatted (trailing "\n" kept).
std::vector<std::string> DebugOutput();
void ClearDebugOutput();
// RtlAssert calls: "file(line): expression".
std::vector<std::string> Assertions();
// Rule breaks the kernel saw: waits at DISPATCH_LEVEL, requests completed
// twice, pool freed twice or with another tag, deleted devices still
// attached, releases of freed objects, spin-lock misuse, Information larger
// than the output buffer, transfers past a pool block, pool or system buffers
// written past their end, STATUS_PENDING without IoMarkIrpPending at any
// stack level, driver routines in the PAGE section called above APC_LEVEL or
// in the INIT section after DriverEntry ...
std::vector<std::string> Violations();
void ClearViolations();

// ------------------------------------------------------------ IRQL

// Runs fn on the calling thread at DISPATCH_LEVEL (as a DPC would).
void RunAtDispatch(const std::function<void()>& fn);
uint8_t CurrentIrql();
// PoStartNextPowerIrp calls since Reset.
uint64_t PoStartNextPowerIrpCount();

// The names as a file with windows.h spells them.
inline ProcessId CreateProcessW(bool is32bit, bool admin = true, bool system = false) {
    return CreateProcess(is32bit, admin, system);
}
inline ProcessId CreateProcessA(bool is32bit, bool admin = true, bool system = false) {
    return CreateProcess(is32bit, admin, system);
}
inline uint64_t CreateSemaphoreW(ProcessId p, int32_t initial, int32_t limit, uint32_t access, uint64_t value = 0) {
    return CreateSemaphore(p, initial, limit, access, value);
}
inline uint64_t CreateSemaphoreA(ProcessId p, int32_t initial, int32_t limit, uint32_t access, uint64_t value = 0) {
    return CreateSemaphore(p, initial, limit, access, value);
}
inline uint64_t CreateEventW(ProcessId p, bool manualReset, bool signalled, uint32_t access, uint64_t value = 0) {
    return CreateEvent(p, manualReset, signalled, access, value);
}
inline uint64_t CreateEventA(ProcessId p, bool manualReset, bool signalled, uint32_t access, uint64_t value = 0) {
    return CreateEvent(p, manualReset, signalled, access, value);
}

}  // namespace simk

#pragma pop_macro("CreateEvent")
#pragma pop_macro("CreateSemaphore")
#pragma pop_macro("CreateProcess")
