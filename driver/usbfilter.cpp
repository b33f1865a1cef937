// Driver entry, the control device, add-device, unload, the default
// pass-through and create, close and cleanup.
#include "qxkernel.h"
#include "qxglobals.h"
#include "qxdriver.h"

static NTSTATUS QxSecureControlDevice(PDEVICE_OBJECT device);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"

// ---------------------------------------------------------------- stack protector

// The image's entry point: seeds the stack-protector guard before any
// protected frame runs, then runs DriverEntry.
extern "C" QX_INIT __attribute__((no_stack_protector)) NTSTATUS
GsDriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath) {
    ULONG_PTR seed = static_cast<ULONG_PTR>(__rdtsc());
    seed ^= reinterpret_cast<ULONG_PTR>(__builtin_frame_address(0));
    seed ^= reinterpret_cast<ULONG_PTR>(driverObject) << 16;
    seed &= 0x0000FFFFFFFFFFFFull;  // the top 16 bits stay clear, as in the kit's own cookie
    if (seed == 0) seed = 0x2B992DDFA232ull;
    __stack_chk_guard = seed;
    return DriverEntry(driverObject, registryPath);
}

extern "C" __attribute__((noreturn)) void __stack_chk_fail(void) {
    KeBugCheckEx(DRIVER_OVERRAN_STACK_BUFFER, 0, 0, 0, 0);
    __builtin_unreachable();
}

#pragma GCC diagnostic pop

// ---------------------------------------------------------------- helpers

extern "C" BOOLEAN QxIsControlDevice(PDEVICE_OBJECT device) {
    return device == Global.ControlObject;
}

extern "C" NTSTATUS QxComplete(PIRP irp, NTSTATUS status) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

extern "C" VOID QxIncrementIo(PDEVICE_EXTENSION ext) {
    LONG count = InterlockedIncrement(&ext->OutstandingIO);
    ASSERT(count > 1);
    (void)count;
}

extern "C" LONG QxDecrementIo(PDEVICE_EXTENSION ext) {
    LONG count = InterlockedDecrement(&ext->OutstandingIO);
    ASSERT(count >= 0);
    if (count == 0) KeSetEvent(&ext->RemoveEvent, IO_NO_INCREMENT, FALSE);
    return count;
}

// The count of a forwarded request is lowered when the request is done, so
// that a removal waits for every request still running below the filter.
extern "C" NTSTATUS ForwardCompletion(PDEVICE_OBJECT, PIRP irp, PVOID context) {
    if (irp->PendingReturned) IoMarkIrpPending(irp);
    QxDecrementIo(static_cast<PDEVICE_EXTENSION>(context));
    return STATUS_SUCCESS;
}

extern "C" NTSTATUS QxCompleteCounted(PDEVICE_EXTENSION ext, PIRP irp, NTSTATUS status) {
    NTSTATUS result = QxComplete(irp, status);
    QxDecrementIo(ext);
    return result;
}

extern "C" NTSTATUS QxForwardCounted(PDEVICE_EXTENSION ext, PIRP irp) {
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, ForwardCompletion, ext, TRUE, TRUE, TRUE);
    return IoCallDriver(ext->NextLowerDriver, irp);
}

// ---------------------------------------------------------------- entry

// The two well-known SIDs, built in place (S-1-5-18 and S-1-5-32-544).
struct QX_SID2 {
    UCHAR Revision;
    UCHAR SubAuthorityCount;
    SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
    ULONG SubAuthority[2];
};
static const QX_SID2 kLocalSystemSid = {SID_REVISION, 1, {SECURITY_NT_AUTHORITY}, {SECURITY_LOCAL_SYSTEM_RID, 0}};
static const QX_SID2 kAdministratorsSid = {
    SID_REVISION, 2, {SECURITY_NT_AUTHORITY}, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}};

// Only SYSTEM and the Administrators group may open the control device.
static QX_INIT NTSTATUS QxSecureControlDevice(PDEVICE_OBJECT device) {
    PSID system = const_cast<QX_SID2*>(&kLocalSystemSid);
    PSID admins = const_cast<QX_SID2*>(&kAdministratorsSid);
    ULONG aclLength = sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(ULONG)) +
                      RtlLengthSid(system) + RtlLengthSid(admins);
    PACL acl = static_cast<PACL>(ExAllocatePoolWithTag(PagedPool, aclLength, QX_POOL_TAG));
    if (!acl) return STATUS_INSUFFICIENT_RESOURCES;

    SECURITY_DESCRIPTOR sd;
    NTSTATUS status = RtlCreateSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    if (NT_SUCCESS(status)) status = RtlCreateAcl(acl, aclLength, ACL_REVISION);
    if (NT_SUCCESS(status)) status = RtlAddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, system);
    if (NT_SUCCESS(status)) status = RtlAddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, admins);
    if (NT_SUCCESS(status)) status = RtlSetDaclSecurityDescriptor(&sd, TRUE, acl, FALSE);
    // The new DACL goes on through a kernel handle to the device object.
    HANDLE handle = NULL;
    if (NT_SUCCESS(status)) {
        status = ObOpenObjectByPointer(device, OBJ_KERNEL_HANDLE, NULL, WRITE_DAC, NULL, KernelMode, &handle);
    }
    if (NT_SUCCESS(status)) {
        status = ZwSetSecurityObject(handle, DACL_SECURITY_INFORMATION, &sd);
        ZwClose(handle);
    }
    ExFreePoolWithTag(acl, QX_POOL_TAG);
    return status;
}

extern "C" QX_INIT NTSTATUS DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING) {
    UNICODE_STRING deviceName, linkName;
    RtlInitUnicodeString(&deviceName, QX_DEVICE_NAME);
    RtlInitUnicodeString(&linkName, QX_SYMLINK_NAME);

    PDEVICE_OBJECT control = NULL;
    NTSTATUS status = IoCreateDevice(driverObject, 0, &deviceName, FILE_DEVICE_UNKNOWN,
                                     FILE_DEVICE_SECURE_OPEN, FALSE, &control);
    if (!NT_SUCCESS(status)) return status;

    status = QxSecureControlDevice(control);
    if (NT_SUCCESS(status)) {
        status = IoCreateSymbolicLink(&linkName, &deviceName);
    }
    if (!NT_SUCCESS(status)) {
        IoDeleteDevice(control);
        return status;
    }

    Global.ControlObject = control;
    UserEvent = NULL;
    JoyUserEvent = NULL;
    KeInitializeSpinLock(&gEventQueueLock);
    for (ULONG i = 0; i < QX_FILTERKEY_COUNT; ++i) gFilterKey[i] = 0;

    for (ULONG i = 0; i <= IRP_MJ_MAXIMUM_FUNCTION; ++i) driverObject->MajorFunction[i] = DispatchPassThrough;
    driverObject->MajorFunction[IRP_MJ_CREATE] = DispatchCreateClose;
    driverObject->MajorFunction[IRP_MJ_CLOSE] = DispatchCreateClose;
    driverObject->MajorFunction[IRP_MJ_CLEANUP] = DispatchCleanup;
    driverObject->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchDeviceControl;
    driverObject->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = DispatchInternalDeviceControl;
    driverObject->MajorFunction[IRP_MJ_POWER] = DispatchPower;
    driverObject->MajorFunction[IRP_MJ_PNP] = DispatchPnp;
    driverObject->DriverExtension->AddDevice = FilterAddDevice;
    driverObject->DriverUnload = FilterUnload;

    control->Flags &= ~DO_DEVICE_INITIALIZING;
    return status;
}

// ---------------------------------------------------------------- add-device, unload

extern "C" QX_PAGED NTSTATUS FilterAddDevice(PDRIVER_OBJECT driverObject, PDEVICE_OBJECT pdo) {
    PAGED_CODE();
    PDEVICE_OBJECT filter = NULL;
    NTSTATUS status = IoCreateDevice(driverObject, sizeof(DEVICE_EXTENSION), NULL, FILE_DEVICE_UNKNOWN, 0,
                                     FALSE, &filter);
    if (!NT_SUCCESS(status)) return status;

    PDEVICE_EXTENSION ext = static_cast<PDEVICE_EXTENSION>(filter->DeviceExtension);
    RtlZeroMemory(ext, sizeof(*ext));
    ext->Removed = FALSE;
    ext->Self = filter;
    ext->PhysicalDeviceObject = pdo;
    ext->NextLowerDriver = NULL;
    ext->InterType = QX_INTERTYPE_NONE;
    ext->InterNo = 0;
    KeInitializeEvent(&ext->StartEvent, NotificationEvent, FALSE);
    KeInitializeEvent(&ext->RemoveEvent, SynchronizationEvent, FALSE);
    ext->OutstandingIO = 1;

    PDEVICE_OBJECT lower = IoAttachDeviceToDeviceStack(filter, pdo);
    if (!lower) {
        IoDeleteDevice(filter);
        return STATUS_UNSUCCESSFUL;
    }
    ext->NextLowerDriver = lower;

    // The filter looks like the device below it to the drivers above.
    filter->DeviceType = lower->DeviceType;
    filter->Characteristics |= lower->Characteristics & FILE_DEVICE_SECURE_OPEN;
    filter->Flags |= lower->Flags & (DO_BUFFERED_IO | DO_DIRECT_IO | DO_POWER_PAGABLE | DO_POWER_INRUSH);
    filter->Flags &= ~DO_DEVICE_INITIALIZING;
    return STATUS_SUCCESS;
}

extern "C" QX_PAGED VOID FilterUnload(PDRIVER_OBJECT DriverObject) {
    PAGED_CODE();
    // Every filter device is gone by now; the control device is the last one.
    ASSERT(Global.ControlObject == DriverObject->DeviceObject);
    ASSERT(NULL == Global.ControlObject->NextDevice);
    (void)DriverObject;

    QxReleaseAllSemaphores();

    UNICODE_STRING linkName;
    RtlInitUnicodeString(&linkName, QX_SYMLINK_NAME);
    IoDeleteSymbolicLink(&linkName);
    if (Global.ControlObject) IoDeleteDevice(Global.ControlObject);
    Global.ControlObject = NULL;
}

// ---------------------------------------------------------------- dispatch

extern "C" NTSTATUS DispatchPassThrough(PDEVICE_OBJECT device, PIRP irp) {
    if (QxIsControlDevice(device)) return QxComplete(irp, STATUS_NOT_SUPPORTED);

    PDEVICE_EXTENSION ext = static_cast<PDEVICE_EXTENSION>(device->DeviceExtension);
    QxIncrementIo(ext);
    if (ext->Removed) return QxCompleteCounted(ext, irp, STATUS_DELETE_PENDING);
    return QxForwardCounted(ext, irp);
}

extern "C" QX_PAGED NTSTATUS DispatchCreateClose(PDEVICE_OBJECT device, PIRP irp) {
    PAGED_CODE();
    // Opening and closing the control device needs no state; any number of
    // handles may be open.
    if (QxIsControlDevice(device)) return QxComplete(irp, STATUS_SUCCESS);

    PDEVICE_EXTENSION ext = static_cast<PDEVICE_EXTENSION>(device->DeviceExtension);
    QxIncrementIo(ext);
    if (ext->Removed) {
        UCHAR major = IoGetCurrentIrpStackLocation(irp)->MajorFunction;
        return QxCompleteCounted(ext, irp, major == IRP_MJ_CREATE ? STATUS_DELETE_PENDING : STATUS_SUCCESS);
    }
    return QxForwardCounted(ext, irp);
}

// The last handle of a file object is closed, also when its process ended
// without clearing what it set: the semaphores it set are dropped and their
// masks cleared, so reassigned buttons and keys work again.
extern "C" QX_PAGED NTSTATUS DispatchCleanup(PDEVICE_OBJECT device, PIRP irp) {
    PAGED_CODE();
    if (QxIsControlDevice(device)) {
        QxReleaseSemaphoresOf(IoGetCurrentIrpStackLocation(irp)->FileObject);
        return QxComplete(irp, STATUS_SUCCESS);
    }
    PDEVICE_EXTENSION ext = static_cast<PDEVICE_EXTENSION>(device->DeviceExtension);
    QxIncrementIo(ext);
    if (ext->Removed) return QxCompleteCounted(ext, irp, STATUS_SUCCESS);
    return QxForwardCounted(ext, irp);
}
