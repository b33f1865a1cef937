// Internal state of the simulated kernel. Compiled against the real DDK
// headers (with _NTOSKRNL_ so the routines defined here are checked against
// their kernel prototypes); never included by tests.
#pragma once

#include <ntifs.h>
#include <usb.h>
#include <usbioctl.h>
extern "C" {
#include <usbdlib.h>
}

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "simkernel/harness.h"

// Not declared by MinGW's headers; exported by ntoskrnl.exe.
extern "C" NTKERNELAPI NTSTATUS NTAPI ObSetSecurityObjectByPointer(
    PVOID Object, SECURITY_INFORMATION SecurityInformation, PSECURITY_DESCRIPTOR SecurityDescriptor);

namespace simk {
namespace detail {

// One lock for the bookkeeping (pool, devices, names, handles, logs) and the
// dispatcher lock with its condition variable for every wait.
std::recursive_mutex& StateLock();
std::mutex& DispatcherLock();
std::condition_variable& DispatcherCv();

void Violation(const std::string& text);
void Note(std::vector<std::string>& log, const std::string& text);
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// IRQL of the calling thread.
KIRQL& ThreadIrql();
bool SpinLockHeldHere(PKSPIN_LOCK lock);  // held by the calling thread

// Scaled relative time-outs.
std::chrono::steady_clock::duration ScaleTimeout(LONGLONG hundredNs);

// Faults. Code of the kernel itself (the fake bus, the HID driver's
// requests, the I/O manager's own requests) runs under NoFaults.
bool ShouldFail(Fault f, uint32_t tag = 0);
int& NoFaultDepth();
struct NoFaults {
    NoFaults() { ++NoFaultDepth(); }
    ~NoFaults() { --NoFaultDepth(); }
    NoFaults(const NoFaults&) = delete;
    NoFaults& operator=(const NoFaults&) = delete;
};

// Pool. Every block, and every system buffer of the I/O manager, has guard
// bytes behind it, checked when it is freed (as special pool catches an
// overrun).
const size_t kGuardBytes = 16;
const uint8_t kGuardByte = 0xFE;
void* GuardedAlloc(size_t n);                         // n bytes + guard, not filled
bool GuardIntact(const void* p, size_t n);            // the guard behind n bytes
bool PoolRangeKnown(const void* p, size_t len, bool* inside);  // true if p is in a live pool block
size_t PoolBlockSize(const void* p);                             // 0 if not the start of a block

// Devices.
struct DeviceRecord {
    PDEVICE_OBJECT device = nullptr;
    std::wstring name;
    PDEVICE_OBJECT attachedTo = nullptr;  // the device below, when attached
    bool deleted = false;
    bool hasDacl = false;
    std::vector<AceInfo> dacl;
};
DeviceRecord* FindDeviceRecord(PDEVICE_OBJECT d);  // live or deleted
PDEVICE_OBJECT LookupDeviceName(const std::wstring& name);
std::wstring ResolveLink(const std::wstring& link, bool* found);
void ClearNamespace();
void ForgetDevices();

// Processes and objects.
struct SimObject;
struct ProcessRecord;
ProcessRecord* CurrentProcess();
void SetCurrentProcess(ProcessRecord* p);
ProcessRecord* FindProcess(ProcessId id);
bool ProcessIs32(ProcessRecord* p);
std::vector<std::string> ProcessSids(ProcessRecord* p);
void ForgetObjects();
void NoteSemaphoreRelease(PKSEMAPHORE s, LONG units, bool limitHit);
bool ObjectDead(PVOID body);

// IRPs built by the I/O manager for a thread (IoBuildDeviceIoControlRequest)
// are freed by the completion APC in that thread: as soon as they complete,
// unless the building thread completes them itself at APC_LEVEL or above;
// those are freed at its next APC delivery point (IRQL dropping below
// APC_LEVEL, a wait, a return to the harness).
void FlushThreadIrps();
void ApcDeliveryPoint();
void ForgetIrps();
int64_t OutstandingIrpCount();

// Dispatcher objects.
NTSTATUS WaitObject(PVOID object, PLARGE_INTEGER timeout);
void SignalAll();

// Security.
std::string SidString(PSID sid);

// Host side (windows.h lives in host.cpp).
void HostRaiseStatus(NTSTATUS status);  // as ExRaiseStatus: never returns
void HostDebugOut(const char* text);
bool HostTraceEnabled();  // SIMK_TRACE set: every IoCallDriver and completion is printed
bool HostCodeIsPaged(const void* code);  // in a PAGE section of the test program
bool HostCodeIsInit(const void* code);   // in its INIT section

// A driver routine the kernel is about to call: pageable code runs at
// APC_LEVEL or below only, and INIT code is gone once DriverEntry returned.
void CheckCallable(const void* code, const char* what);
const char* CallProblem(const void* code);  // null when the call is fine
bool& InitDiscarded();

// Usb fake device.
void ForgetUsb();

// Logs.
std::vector<std::string>& DebugLog();
std::vector<std::string>& ViolationLog();
std::vector<std::string>& AssertionLog();

}  // namespace detail
}  // namespace simk
