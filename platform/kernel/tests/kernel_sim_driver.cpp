// A small test driver built as a real one (dllimport calls through the
// kit's headers, debug build) to exercise the simulated kernel.
#include <ntddk.h>

#include "simkernel/irql.h"

extern "C" {

static PDEVICE_OBJECT g_control;
static KSPIN_LOCK g_lock;
static LONG g_completions;
static NTSTATUS g_completionReturn = STATUS_SUCCESS;

struct TdExtension {
    PDEVICE_OBJECT lower;
};

static NTSTATUS Complete(PIRP irp, NTSTATUS st, ULONG_PTR info) {
    irp->IoStatus.Status = st;
    irp->IoStatus.Information = info;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return st;
}

static NTSTATUS NTAPI TdCompletion(PDEVICE_OBJECT dev, PIRP irp, PVOID ctx) {
    (void)dev;
    (void)ctx;
    InterlockedIncrement(&g_completions);
    if (irp->PendingReturned) IoMarkIrpPending(irp);
    return g_completionReturn;
}

static NTSTATUS NTAPI TdDispatch(PDEVICE_OBJECT dev, PIRP irp) {
    PIO_STACK_LOCATION s = IoGetCurrentIrpStackLocation(irp);
    if (dev == g_control) {
        switch (s->MajorFunction) {
        case IRP_MJ_CREATE:
        case IRP_MJ_CLOSE:
        case IRP_MJ_CLEANUP:
            return Complete(irp, STATUS_SUCCESS, 0);
        case IRP_MJ_DEVICE_CONTROL: {
            // Code 0x222000: echo the input, Information = input length.
            ULONG in = s->Parameters.DeviceIoControl.InputBufferLength;
            ULONG out = s->Parameters.DeviceIoControl.OutputBufferLength;
            if (s->Parameters.DeviceIoControl.IoControlCode == 0x222000)
                return Complete(irp, STATUS_SUCCESS, in < out ? in : out);
            // Code 0x222004: Information larger than the output (a bug).
            if (s->Parameters.DeviceIoControl.IoControlCode == 0x222004) return Complete(irp, STATUS_SUCCESS, out + 4);
            // Code 0x222008: 4 bytes saying whether the caller is 32-bit.
            if (s->Parameters.DeviceIoControl.IoControlCode == 0x222008 && out >= 4) {
                *static_cast<ULONG*>(irp->AssociatedIrp.SystemBuffer) = IoIs32bitProcess(irp);
                return Complete(irp, STATUS_SUCCESS, 4);
            }
            return Complete(irp, STATUS_NOT_SUPPORTED, 0);
        }
        default:
            return Complete(irp, STATUS_NOT_SUPPORTED, 0);
        }
    }
    auto* ext = static_cast<TdExtension*>(dev->DeviceExtension);
    if (s->MajorFunction == IRP_MJ_PNP && s->MinorFunction == IRP_MN_REMOVE_DEVICE) {
        IoSkipCurrentIrpStackLocation(irp);
        NTSTATUS st = IoCallDriver(ext->lower, irp);
        IoDetachDevice(ext->lower);
        IoDeleteDevice(dev);
        return st;
    }
    if (s->MajorFunction == IRP_MJ_INTERNAL_DEVICE_CONTROL) {
        IoCopyCurrentIrpStackLocationToNext(irp);
        IoSetCompletionRoutine(irp, TdCompletion, ext, TRUE, TRUE, TRUE);
        return IoCallDriver(ext->lower, irp);
    }
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(ext->lower, irp);
}

static NTSTATUS NTAPI TdAddDevice(PDRIVER_OBJECT drv, PDEVICE_OBJECT pdo) {
    PAGED_CODE();
    PDEVICE_OBJECT dev;
    NTSTATUS st = IoCreateDevice(drv, sizeof(TdExtension), nullptr, FILE_DEVICE_UNKNOWN, 0, FALSE, &dev);
    if (!NT_SUCCESS(st)) return st;
    auto* ext = static_cast<TdExtension*>(dev->DeviceExtension);
    ext->lower = IoAttachDeviceToDeviceStack(dev, pdo);
    if (!ext->lower) {
        IoDeleteDevice(dev);
        return STATUS_UNSUCCESSFUL;
    }
    dev->Flags |= ext->lower->Flags & (DO_BUFFERED_IO | DO_DIRECT_IO | DO_POWER_PAGABLE);
    dev->Flags &= ~DO_DEVICE_INITIALIZING;
    return STATUS_SUCCESS;
}

static VOID NTAPI TdUnload(PDRIVER_OBJECT drv) {
    (void)drv;
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, L"\\DosDevices\\simtest");
    IoDeleteSymbolicLink(&link);
    IoDeleteDevice(g_control);
    g_control = nullptr;
}

NTSTATUS NTAPI TdDriverEntry(PDRIVER_OBJECT drv, PUNICODE_STRING path) {
    (void)path;
    UNICODE_STRING name, link;
    RtlInitUnicodeString(&name, L"\\Device\\simtest");
    RtlInitUnicodeString(&link, L"\\DosDevices\\simtest");
    NTSTATUS st = IoCreateDevice(drv, 0, &name, FILE_DEVICE_UNKNOWN, FILE_DEVICE_SECURE_OPEN, FALSE, &g_control);
    if (!NT_SUCCESS(st)) return st;
    st = IoCreateSymbolicLink(&link, &name);
    if (!NT_SUCCESS(st)) {
        IoDeleteDevice(g_control);
        g_control = nullptr;
        return st;
    }
    KeInitializeSpinLock(&g_lock);
    for (int i = 0; i <= IRP_MJ_MAXIMUM_FUNCTION; ++i) drv->MajorFunction[i] = TdDispatch;
    drv->DriverExtension->AddDevice = TdAddDevice;
    drv->DriverUnload = TdUnload;
    return STATUS_SUCCESS;
}

// Hooks for the test.
LONG TdCompletions(void) { return g_completions; }
void TdSetCompletionReturn(LONG st) { g_completionReturn = st; }

// Spin lock round trip: returns the IRQL seen inside and after.
ULONG TdSpinLockIrqls(void) {
    KIRQL old;
    KeAcquireSpinLock(&g_lock, &old);
    KIRQL inside = KeGetCurrentIrql();
    KeReleaseSpinLock(&g_lock, old);
    return (ULONG)inside << 8 | KeGetCurrentIrql();
}

// Waits on a fresh event for ms milliseconds; returns the wait status.
LONG TdWaitFresh(LONG ms, BOOLEAN signalled) {
    KEVENT e;
    KeInitializeEvent(&e, NotificationEvent, signalled);
    LARGE_INTEGER t;
    t.QuadPart = -10000LL * ms;
    return KeWaitForSingleObject(&e, Executive, KernelMode, FALSE, &t);
}

// References a semaphore handle of the current process.
LONG TdReferenceSemaphore(ULONG_PTR handle, ULONG access, KPROCESSOR_MODE mode, PVOID* object) {
    return ObReferenceObjectByHandle(reinterpret_cast<HANDLE>(handle), access, (POBJECT_TYPE)ExSemaphoreObjectType, mode,
                                     object, nullptr);
}
LONG TdReferenceEvent(ULONG_PTR handle, ULONG access, PVOID* object) {
    return ObReferenceObjectByHandle(reinterpret_cast<HANDLE>(handle), access, *ExEventObjectType, UserMode, object,
                                     nullptr);
}
void TdDereference(PVOID object) { ObDereferenceObject(object); }

// Releases a semaphore; returns 1 when the release raised the limit
// exception (caught the way the filter driver does it is up to the
// driver; here a vectored check is not possible, so count only).
LONG TdReleaseSemaphore(PVOID sem, LONG count) { return KeReleaseSemaphore(static_cast<PKSEMAPHORE>(sem), 0, count, FALSE); }

PVOID TdAllocate(SIZE_T n, ULONG tag) { return ExAllocatePoolWithTag(NonPagedPool, n, tag); }
void TdFree(PVOID p, ULONG tag) { ExFreePoolWithTag(p, tag); }
void TdPrint(ULONG v) { DbgPrint("TD: value=0x%x\n", v); }
void TdAssert(BOOLEAN ok) { ASSERT(ok); }
void TdPagedCode(void) { PAGED_CODE(); }

}  // extern "C"
