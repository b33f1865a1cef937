// A small test driver built as a real one (dllimport calls through the
// kit's headers, debug build) to exercise the simulated kernel.
#include <ntifs.h>
#include <usb.h>
#include <usbioctl.h>
extern "C" {
#include <usbdlib.h>
}

#include "simkernel/irql.h"

extern "C" NTKERNELAPI NTSTATUS NTAPI ObSetSecurityObjectByPointer(PVOID Object, SECURITY_INFORMATION SecurityInformation,
                                                                   PSECURITY_DESCRIPTOR SecurityDescriptor);

extern "C" {

static PDEVICE_OBJECT g_control;
static KSPIN_LOCK g_lock;
static LONG g_completions;
static NTSTATUS g_completionReturn = STATUS_SUCCESS;
static BOOLEAN g_onSuccess = TRUE, g_onError = TRUE, g_onCancel = TRUE;
static BOOLEAN g_markPending = TRUE;
static LONG g_powerIrql = -1;
static BOOLEAN g_pagedCompletion = FALSE;
static BOOLEAN g_claimSuccess = FALSE;  // returns success for a request still pending below
static BOOLEAN g_skipThenSet = FALSE;   // sets its completion routine after skipping

// A completion routine wrongly placed in pageable code.
__attribute__((section("PAGE"))) static NTSTATUS NTAPI TdPagedCompletion(PDEVICE_OBJECT, PIRP irp, PVOID) {
    if (irp->PendingReturned) IoMarkIrpPending(irp);
    return STATUS_SUCCESS;
}
static PIRP g_stashed;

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
    // The dispatch routine returned the lower driver's status: a pending
    // one is marked at this level too, whether completion goes on now or later.
    if (irp->PendingReturned && g_markPending) IoMarkIrpPending(irp);
    if (g_completionReturn == STATUS_MORE_PROCESSING_REQUIRED) {
        g_stashed = irp;
        return STATUS_MORE_PROCESSING_REQUIRED;
    }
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
            // Code 0x222010: one byte more than the output written (a bug).
            if (s->Parameters.DeviceIoControl.IoControlCode == 0x222010 && irp->AssociatedIrp.SystemBuffer) {
                RtlFillMemory(irp->AssociatedIrp.SystemBuffer, (in > out ? in : out) + 1, 0x77);
                return Complete(irp, STATUS_SUCCESS, out);
            }
            // Code 0x222008: 4 bytes saying whether the caller is 32-bit.
            if (s->Parameters.DeviceIoControl.IoControlCode == 0x222008 && out >= 4) {
                *static_cast<ULONG*>(irp->AssociatedIrp.SystemBuffer) = IoIs32bitProcess(irp);
                return Complete(irp, STATUS_SUCCESS, 4);
            }
            // 0x22200E (out direct) and 0x22200F (neither): the input's
            // first byte repeated over the output.
            if (s->Parameters.DeviceIoControl.IoControlCode == 0x22200E && in >= 1 && irp->MdlAddress) {
                auto* dst = static_cast<UCHAR*>(MmGetSystemAddressForMdlSafe(irp->MdlAddress, NormalPagePriority));
                if (!dst) return Complete(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
                RtlFillMemory(dst, out, *static_cast<UCHAR*>(irp->AssociatedIrp.SystemBuffer));
                return Complete(irp, STATUS_SUCCESS, out);
            }
            if (s->Parameters.DeviceIoControl.IoControlCode == 0x22200F && in >= 1 && irp->UserBuffer &&
                !irp->AssociatedIrp.SystemBuffer) {
                RtlFillMemory(irp->UserBuffer, out, *static_cast<UCHAR*>(s->Parameters.DeviceIoControl.Type3InputBuffer));
                return Complete(irp, STATUS_SUCCESS, out);
            }
            return Complete(irp, STATUS_NOT_SUPPORTED, 0);
        }
        default:
            return Complete(irp, STATUS_NOT_SUPPORTED, 0);
        }
    }
    auto* ext = static_cast<TdExtension*>(dev->DeviceExtension);
    if (s->MajorFunction == IRP_MJ_POWER) g_powerIrql = KeGetCurrentIrql();
    if (s->MajorFunction == IRP_MJ_PNP && s->MinorFunction == IRP_MN_REMOVE_DEVICE) {
        IoSkipCurrentIrpStackLocation(irp);
        NTSTATUS st = IoCallDriver(ext->lower, irp);
        IoDetachDevice(ext->lower);
        IoDeleteDevice(dev);
        return st;
    }
    if (s->MajorFunction == IRP_MJ_INTERNAL_DEVICE_CONTROL && g_skipThenSet) {
        IoSkipCurrentIrpStackLocation(irp);
        IoSetCompletionRoutine(irp, TdCompletion, ext, TRUE, TRUE, TRUE);
        return IoCallDriver(ext->lower, irp);
    }
    if (s->MajorFunction == IRP_MJ_INTERNAL_DEVICE_CONTROL) {
        IoCopyCurrentIrpStackLocationToNext(irp);
        IoSetCompletionRoutine(irp, g_pagedCompletion ? TdPagedCompletion : TdCompletion, ext, g_onSuccess, g_onError,
                               g_onCancel);
        NTSTATUS st = IoCallDriver(ext->lower, irp);
        return g_claimSuccess ? STATUS_SUCCESS : st;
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

void TdSetMarkPending(BOOLEAN mark) { g_markPending = mark; }
LONG TdPowerIrql(void) { return g_powerIrql; }
void TdSetPagedCompletion(BOOLEAN paged) { g_pagedCompletion = paged; }
void TdSetClaimSuccess(BOOLEAN claim) { g_claimSuccess = claim; }
void TdSetSkipThenSet(BOOLEAN on) { g_skipThenSet = on; }

void TdSetCompletionFlags(BOOLEAN onSuccess, BOOLEAN onError, BOOLEAN onCancel) {
    g_onSuccess = onSuccess;
    g_onError = onError;
    g_onCancel = onCancel;
}
// Completes the request a completion routine kept with
// STATUS_MORE_PROCESSING_REQUIRED; it continues to the drivers above.
BOOLEAN TdCompleteStashed(void) {
    PIRP irp = g_stashed;
    if (!irp) return FALSE;
    g_stashed = nullptr;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return TRUE;
}

// One URB sent below a filter device the way drivers do it: a request built
// by the I/O manager, waited for with a time-out in ms (0: none); a timed-out
// request is cancelled and waited for. Returns the status.
static NTSTATUS SubmitUrb(PDEVICE_OBJECT filter, PURB urb, LONG timeoutMs) {
    auto* ext = static_cast<TdExtension*>(filter->DeviceExtension);
    KEVENT done;
    IO_STATUS_BLOCK iosb;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, ext->lower, nullptr, 0, nullptr, 0, TRUE,
                                             &done, &iosb);
    if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
    IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = urb;
    NTSTATUS st = IoCallDriver(ext->lower, irp);
    if (st != STATUS_PENDING) return st;
    LARGE_INTEGER t;
    t.QuadPart = -10000LL * timeoutMs;
    if (KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, timeoutMs ? &t : nullptr) == STATUS_TIMEOUT) {
        IoCancelIrp(irp);
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        return STATUS_IO_TIMEOUT;
    }
    return iosb.Status;
}

LONG TdGetConfigDescriptor(PDEVICE_OBJECT filter, PVOID buffer, ULONG length, ULONG* transferred) {
    URB urb;
    UsbBuildGetDescriptorRequest(&urb, sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST),
                                 USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, buffer, nullptr, length, nullptr);
    NTSTATUS st = SubmitUrb(filter, &urb, 0);
    *transferred = urb.UrbControlDescriptorRequest.TransferBufferLength;
    return st;
}

// The wrong way: the built request's type field read after IoCallDriver
// returned, when the I/O manager may have freed it already.
LONG TdBuiltRequestTypeAfterCall(PDEVICE_OBJECT filter, PVOID buffer, ULONG length) {
    auto* ext = static_cast<TdExtension*>(filter->DeviceExtension);
    URB urb;
    UsbBuildGetDescriptorRequest(&urb, sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST),
                                 USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, buffer, nullptr, length, nullptr);
    KEVENT done;
    IO_STATUS_BLOCK iosb;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, ext->lower, nullptr, 0, nullptr, 0, TRUE,
                                             &done, &iosb);
    if (!irp) return -1;
    IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = &urb;
    IoCallDriver(ext->lower, irp);
    return static_cast<USHORT>(irp->Type);
}

// A built request that fails at once: what its status block and event show
// afterwards (bit 0 of *signalled).
LONG TdBuiltRequestFailingAtOnce(PDEVICE_OBJECT filter, LONG* signalled) {
    auto* ext = static_cast<TdExtension*>(filter->DeviceExtension);
    UCHAR buffer[9];
    URB urb;
    UsbBuildGetDescriptorRequest(&urb, sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST),
                                 USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, buffer, nullptr, sizeof buffer, nullptr);
    KEVENT done;
    IO_STATUS_BLOCK iosb;
    iosb.Status = 0x12345678;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, ext->lower, nullptr, 0, nullptr, 0, TRUE,
                                             &done, &iosb);
    if (!irp) return -1;
    IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = &urb;
    IoCallDriver(ext->lower, irp);
    *signalled = KeReadStateEvent(&done);
    return iosb.Status;
}

LONG TdClassRequest(PDEVICE_OBJECT filter, BOOLEAN in, PVOID buffer, ULONG length, LONG timeoutMs, ULONG* transferred) {
    URB urb;
    UsbBuildVendorRequest(&urb, URB_FUNCTION_CLASS_INTERFACE, sizeof(struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST),
                          in ? USBD_TRANSFER_DIRECTION_IN : 0, 0, in ? 0x01 : 0x09, in ? 0x0100 : 0x0200, 0, buffer,
                          nullptr, length, nullptr);
    NTSTATUS st = SubmitUrb(filter, &urb, timeoutMs);
    *transferred = urb.UrbControlVendorClassRequest.TransferBufferLength;
    return st;
}

// The first interface descriptor of a configuration, as the system parser
// finds it; returns its number or -1.
LONG TdFirstInterface(PVOID config) {
    PUSB_INTERFACE_DESCRIPTOR i = USBD_ParseConfigurationDescriptorEx(
        static_cast<PUSB_CONFIGURATION_DESCRIPTOR>(config), config, -1, -1, -1, -1, -1);
    return i ? i->bInterfaceNumber : -1;
}

// Maps an MDL over a buffer; returns the address or null.
PVOID TdMapBuffer(PVOID buffer, ULONG length, PMDL* mdl) {
    *mdl = IoAllocateMdl(buffer, length, FALSE, FALSE, nullptr);
    if (!*mdl) return nullptr;
    MmProbeAndLockPages(*mdl, KernelMode, IoWriteAccess);
    return MmGetSystemAddressForMdlSafe(*mdl, NormalPagePriority);
}
void TdFreeMdl(PMDL mdl) {
    if (!mdl) return;
    if (mdl->MdlFlags & MDL_PAGES_LOCKED) MmUnlockPages(mdl);
    IoFreeMdl(mdl);
}
// The wrong way: an MDL mapped without its pages locked.
PVOID TdMapUnlocked(PVOID buffer, ULONG length) {
    PMDL mdl = IoAllocateMdl(buffer, length, FALSE, FALSE, nullptr);
    if (!mdl) return nullptr;
    PVOID va = MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority);
    IoFreeMdl(mdl);
    return va;
}

// Builds a DACL of SYSTEM and Administrators and sets it on the control
// device; returns the status.
LONG TdProtectControlDevice(void) {
    static UCHAR sd[sizeof(SECURITY_DESCRIPTOR)];
    static UCHAR aclBuf[256];
    PACL acl = reinterpret_cast<PACL>(aclBuf);
    NTSTATUS st = RtlCreateSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION);
    if (NT_SUCCESS(st)) st = RtlCreateAcl(acl, sizeof aclBuf, ACL_REVISION);
    if (NT_SUCCESS(st)) st = RtlAddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, SeExports->SeLocalSystemSid);
    if (NT_SUCCESS(st)) st = RtlAddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, SeExports->SeAliasAdminsSid);
    if (NT_SUCCESS(st)) st = RtlSetDaclSecurityDescriptor(sd, TRUE, acl, FALSE);
    if (NT_SUCCESS(st)) st = ObSetSecurityObjectByPointer(g_control, DACL_SECURITY_INFORMATION, sd);
    return st;
}

// The same DACL through a kernel handle; leaveOpen skips ZwClose.
LONG TdProtectThroughHandle(BOOLEAN leaveOpen) {
    static UCHAR sd[sizeof(SECURITY_DESCRIPTOR)];
    static UCHAR aclBuf[256];
    PACL acl = reinterpret_cast<PACL>(aclBuf);
    RtlCreateSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION);
    RtlCreateAcl(acl, sizeof aclBuf, ACL_REVISION);
    RtlAddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, SeExports->SeLocalSystemSid);
    RtlSetDaclSecurityDescriptor(sd, TRUE, acl, FALSE);
    HANDLE h;
    NTSTATUS st = ObOpenObjectByPointer(g_control, OBJ_KERNEL_HANDLE, nullptr, WRITE_DAC, nullptr, KernelMode, &h);
    if (!NT_SUCCESS(st)) return st;
    st = ZwSetSecurityObject(h, DACL_SECURITY_INFORMATION, sd);
    if (!leaveOpen) ZwClose(h);
    return st;
}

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

// The filter of TdReleaseSemaphoreGuarded (kernel_sim_guard.S).
static LONG g_limitFiltered;
LONG TdLimitFilter(struct _EXCEPTION_POINTERS* pointers, PVOID) {
    if (pointers->ExceptionRecord->ExceptionCode != STATUS_SEMAPHORE_LIMIT_EXCEEDED) return EXCEPTION_CONTINUE_SEARCH;
    if (!(pointers->ExceptionRecord->ExceptionFlags & EXCEPTION_NONCONTINUABLE)) return EXCEPTION_CONTINUE_SEARCH;
    InterlockedIncrement(&g_limitFiltered);
    return EXCEPTION_EXECUTE_HANDLER;
}
LONG TdLimitFiltered(void) { return g_limitFiltered; }

PVOID TdAllocate(SIZE_T n, ULONG tag) { return ExAllocatePoolWithTag(NonPagedPool, n, tag); }
void TdFree(PVOID p, ULONG tag) { ExFreePoolWithTag(p, tag); }
void TdPrint(ULONG v) { DbgPrint("TD: value=0x%x\n", v); }
void TdPrintName(void) { DbgPrint("TD: name=%ws\n", L"simtest"); }
void TdAssert(BOOLEAN ok) { ASSERT(ok); }
void TdPagedCode(void) { PAGED_CODE(); }

}  // extern "C"
