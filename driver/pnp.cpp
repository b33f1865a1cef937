// Plug and play, power, and the configuration descriptor read at start,
// which tells the filter which kind of HID interface it sits on.
#include "qxkernel.h"
#include "qxglobals.h"
#include "qxdriver.h"

// ---------------------------------------------------------------- interface type

extern "C" ULONG QxInterfaceTypeOf(UCHAR interfaceClass, UCHAR interfaceProtocol) {
    if (interfaceClass != USB_DEVICE_CLASS_HUMAN_INTERFACE) return QX_INTERTYPE_NONE;
    switch (interfaceProtocol) {
    case 1: return QX_INTERTYPE_KEYBOARD;
    case 2: return QX_INTERTYPE_MOUSE;
    case 0: return QX_INTERTYPE_HID;
    default: return QX_INTERTYPE_NONE;
    }
}

// A descriptor whose bLength is below 2 or runs past the end stops the walk:
// nothing after it can be trusted.
extern "C" PUSB_INTERFACE_DESCRIPTOR QxFindFirstInterface(PUCHAR config, ULONG length) {
    ULONG offset = 0;
    while (offset + 2 <= length) {
        ULONG size = config[offset];
        if (size < 2 || size > length - offset) return NULL;
        if (config[offset + 1] == USB_INTERFACE_DESCRIPTOR_TYPE && size >= sizeof(USB_INTERFACE_DESCRIPTOR))
            return reinterpret_cast<PUSB_INTERFACE_DESCRIPTOR>(config + offset);
        offset += size;
    }
    return NULL;
}

// ---------------------------------------------------------------- URB on an owned request

extern "C" NTSTATUS UrbSyncCompletion(PDEVICE_OBJECT, PIRP, PVOID context) {
    KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

extern "C" QX_PAGED NTSTATUS CallUsbdWithIrp(PDEVICE_EXTENSION ext, PURB urb, PIRP irp) {
    PAGED_CODE();
    PIO_STACK_LOCATION nextStack = IoGetNextIrpStackLocation(irp);
    ASSERT(nextStack != NULL);

    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    nextStack->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    nextStack->MinorFunction = 0;
    nextStack->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    nextStack->Parameters.Others.Argument1 = urb;
    IoSetCompletionRoutine(irp, UrbSyncCompletion, &event, TRUE, TRUE, TRUE);

    NTSTATUS status = IoCallDriver(ext->NextLowerDriver, irp);
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, NULL);
    }
    return irp->IoStatus.Status;
}

extern "C" QX_PAGED VOID ReadInterfaceType(PDEVICE_EXTENSION pDevExt, PIRP irp) {
    PAGED_CODE();
    ASSERT(!pDevExt->Removed);

    URB urb;
    UCHAR head[QX_CONFIG_DESCRIPTOR_BYTES];
    RtlZeroMemory(&urb, sizeof(urb));
    RtlZeroMemory(head, sizeof(head));
    UsbBuildGetDescriptorRequest(&urb, (USHORT)sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST),
                                 USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, head, NULL, sizeof(head), NULL);
    NTSTATUS status = CallUsbdWithIrp(pDevExt, &urb, irp);
    if (!NT_SUCCESS(status) || urb.UrbControlDescriptorRequest.TransferBufferLength < sizeof(head)) return;

    PUSB_CONFIGURATION_DESCRIPTOR config = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(head);
    QX_TRACE(QXDBG_PNP, "QX: bNumInterfaces=%x, bConfigurationValue=%x, iConfiguration=%x\n",
             config->bNumInterfaces, config->bConfigurationValue, config->iConfiguration);

    // A device that claims less than its own header has nothing to walk.
    ULONG total = config->wTotalLength;
    if (total < sizeof(head)) return;

    PUCHAR buffer = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, total, QX_POOL_TAG));
    if (!buffer) return;
    RtlZeroMemory(&urb, sizeof(urb));
    UsbBuildGetDescriptorRequest(&urb, (USHORT)sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST),
                                 USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, buffer, NULL, total, NULL);
    status = CallUsbdWithIrp(pDevExt, &urb, irp);
    if (NT_SUCCESS(status)) {
        // Walk only what was both allocated and transferred, whatever the
        // descriptor says of itself.
        ULONG transferred = urb.UrbControlDescriptorRequest.TransferBufferLength;
        ULONG claimed = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(buffer)->wTotalLength;
        ULONG length = total;
        if (transferred < length) length = transferred;
        if (claimed < length) length = claimed;
        PUSB_INTERFACE_DESCRIPTOR iface = QxFindFirstInterface(buffer, length);
        if (iface) {
            QX_TRACE(QXDBG_PNP,
                     "QX: bInterfaceNumber=%x, bNumEndpoints=%x, bInterfaceClass=%x,bInterfaceSubClass=%x,"
                     "bInterfaceProtocol=%x\n",
                     iface->bInterfaceNumber, iface->bNumEndpoints, iface->bInterfaceClass,
                     iface->bInterfaceSubClass, iface->bInterfaceProtocol);
            ULONG type = QxInterfaceTypeOf(iface->bInterfaceClass, iface->bInterfaceProtocol);
            if (type != QX_INTERTYPE_NONE) pDevExt->InterType = type;
            pDevExt->InterNo = iface->bInterfaceNumber;
        }
    }
    ExFreePoolWithTag(buffer, QX_POOL_TAG);
}

// ---------------------------------------------------------------- plug and play

extern "C" NTSTATUS StartDeviceCompletion(PDEVICE_OBJECT, PIRP irp, PVOID context) {
    PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
    if (sp->MajorFunction == IRP_MJ_PNP && sp->MinorFunction == IRP_MN_START_DEVICE) {
        KeSetEvent(&static_cast<PDEVICE_EXTENSION>(context)->StartEvent, IO_NO_INCREMENT, FALSE);
        return STATUS_MORE_PROCESSING_REQUIRED;
    }
    return STATUS_SUCCESS;
}

static QX_PAGED NTSTATUS QxStartDevice(PDEVICE_EXTENSION ext, PIRP irp) {
    PAGED_CODE();
    QX_TRACE(QXDBG_PNP, "QX: IRP_MN_START_DEVICE\n");
    InterlockedExchange(&gDeviceStarted, 1);

    IoCopyCurrentIrpStackLocationToNext(irp);
    KeInitializeEvent(&ext->StartEvent, NotificationEvent, FALSE);
    IoSetCompletionRoutine(irp, StartDeviceCompletion, ext, TRUE, TRUE, TRUE);
    NTSTATUS status = IoCallDriver(ext->NextLowerDriver, irp);
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&ext->StartEvent, Executive, KernelMode, FALSE, NULL);
    }
    status = irp->IoStatus.Status;
    if (NT_SUCCESS(status)) ReadInterfaceType(ext, irp);

    irp->IoStatus.Status = status;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

static QX_PAGED NTSTATUS QxRemoveDevice(PDEVICE_EXTENSION ext, PIRP irp) {
    PAGED_CODE();
    QX_TRACE(QXDBG_PNP, "QX: IRP_MN_REMOVE_DEVICE\n");
    InterlockedExchange(&gDeviceStarted, 0);

    // From here on the device takes no new request; the transfer codes see
    // it as being removed while it stays remembered.
    QxDecrementIo(ext);
    QxMarkRemoved(ext);

    IoSkipCurrentIrpStackLocation(irp);
    NTSTATUS status = IoCallDriver(ext->NextLowerDriver, irp);

    // Wait for every request still inside the routines or running below.
    if (QxDecrementIo(ext) > 0) {
        KeWaitForSingleObject(&ext->RemoveEvent, Executive, KernelMode, FALSE, NULL);
    }

    QxForgetActiveFilter(ext);

    IoDetachDevice(ext->NextLowerDriver);
    IoDeleteDevice(ext->Self);
    return status;
}

extern "C" QX_PAGED NTSTATUS DispatchPnp(PDEVICE_OBJECT device, PIRP irp) {
    PAGED_CODE();
    if (QxIsControlDevice(device)) return QxComplete(irp, STATUS_NOT_SUPPORTED);

    PDEVICE_EXTENSION ext = static_cast<PDEVICE_EXTENSION>(device->DeviceExtension);
    QxIncrementIo(ext);
    if (ext->Removed) {
        QxDecrementIo(ext);
        return QxComplete(irp, STATUS_DELETE_PENDING);
    }

    switch (IoGetCurrentIrpStackLocation(irp)->MinorFunction) {
    case IRP_MN_START_DEVICE: {
        NTSTATUS status = QxStartDevice(ext, irp);
        QxDecrementIo(ext);
        return status;
    }
    case IRP_MN_REMOVE_DEVICE:
        return QxRemoveDevice(ext, irp);
    default:
        // The count is lowered when the request is done below.
        return QxForwardCounted(ext, irp);
    }
}

// ---------------------------------------------------------------- power

extern "C" NTSTATUS PowerCompletion(PDEVICE_OBJECT, PIRP irp, PVOID context) {
    PDEVICE_EXTENSION devExt = static_cast<PDEVICE_EXTENSION>(context);
    ASSERT(devExt);
#if DBG
    PIO_STACK_LOCATION irpSp = IoGetCurrentIrpStackLocation(irp);
    ASSERT(irpSp->MajorFunction == IRP_MJ_POWER);
#endif
    if (irp->PendingReturned) IoMarkIrpPending(irp);
    PoStartNextPowerIrp(irp);
    QxDecrementIo(devExt);
    return STATUS_SUCCESS;
}

extern "C" QX_PAGED NTSTATUS DispatchPower(PDEVICE_OBJECT device, PIRP irp) {
    PAGED_CODE();
    if (QxIsControlDevice(device)) {
        PoStartNextPowerIrp(irp);
        return QxComplete(irp, STATUS_NOT_SUPPORTED);
    }

    PDEVICE_EXTENSION ext = static_cast<PDEVICE_EXTENSION>(device->DeviceExtension);
    QxIncrementIo(ext);
    UCHAR minor = IoGetCurrentIrpStackLocation(irp)->MinorFunction;
    IoCopyCurrentIrpStackLocationToNext(irp);
    if (minor == IRP_MN_WAIT_WAKE || minor == IRP_MN_POWER_SEQUENCE) {
        IoSetCompletionRoutine(irp, PowerCompletion, ext, TRUE, TRUE, TRUE);
    } else {
        PoStartNextPowerIrp(irp);
        IoSetCompletionRoutine(irp, ForwardCompletion, ext, TRUE, TRUE, TRUE);
    }
    return PoCallDriver(ext->NextLowerDriver, irp);
}
