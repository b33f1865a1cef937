// Test-side view into the driver's state, built against the kernel headers
// like the driver itself; the tests (which include neither wdm.h nor
// windows.h) see it through plain functions.
#include "qxkernel.h"
#include "qxglobals.h"
#include "qxdriver.h"

#include "probe.h"

extern "C" void QxProbeResetImage(void) {
    // What a fresh load of the image gives: every driver-wide variable zero.
    RtlZeroMemory(&Global, sizeof(Global));
    RtlZeroMemory(&gEventQueueLock, sizeof(gEventQueueLock));
    RtlZeroMemory(gEventQueue, sizeof(gEventQueue));
    gEventWriteIndex = gEventReadIndex = gEventCount = 0;
    UserEvent = JoyUserEvent = NULL;
    gUserEventOwner = gJoyUserEventOwner = NULL;
    gActiveFilterDevice = NULL;
    ms_filter_out = kb_filter_out = joy_filter0 = joy_filter1 = bDebug = 0;
    for (ULONG i = 0; i < QX_FILTERKEY_COUNT; ++i) gFilterKey[i] = 0;
    gDeviceStarted = 0;
    g_perKey = g_perUsage = g_passedUsage = preMouseButton = preB = preB1 = preHat0 = preHat1 = 0;
}

extern "C" QxProbeExtension QxProbeReadExtension(void* extension) {
    QxProbeExtension out = {};
    PDEVICE_EXTENSION ext = static_cast<PDEVICE_EXTENSION>(extension);
    if (!ext) return out;
    out.removed = ext->Removed;
    out.interType = ext->InterType;
    out.interNo = ext->InterNo;
    out.outstandingIo = ext->OutstandingIO;
    out.self = ext->Self;
    out.pdo = ext->PhysicalDeviceObject;
    out.lower = ext->NextLowerDriver;
    return out;
}

extern "C" void QxProbeSetRemoved(void* extension, int removed) {
    static_cast<PDEVICE_EXTENSION>(extension)->Removed = removed ? TRUE : FALSE;
}

extern "C" void QxProbeHoldIo(void* extension, int hold) {
    PDEVICE_EXTENSION ext = static_cast<PDEVICE_EXTENSION>(extension);
    if (hold) {
        QxIncrementIo(ext);
    } else {
        QxDecrementIo(ext);
    }
}

extern "C" QxProbeState QxProbeReadState(void) {
    QxProbeState s = {};
    s.writeIndex = gEventWriteIndex;
    s.readIndex = gEventReadIndex;
    s.count = gEventCount;
    s.userEvent = UserEvent;
    s.joyUserEvent = JoyUserEvent;
    s.activeFilter = gActiveFilterDevice;
    s.deviceStarted = gDeviceStarted;
    s.msFilter = ms_filter_out;
    s.kbFilter = kb_filter_out;
    s.joyFilter0 = joy_filter0;
    s.joyFilter1 = joy_filter1;
    s.debug = bDebug;
    s.controlObject = Global.ControlObject;
    return s;
}

// The driver's internal-request path with the plain counted completion in
// place of the report filter, for comparing the cost of filtering against it.
static NTSTATUS BenchDispatchInternal(PDEVICE_OBJECT device, PIRP irp) {
    return QxForwardInternal(device, irp, ForwardCompletion);
}

extern "C" void QxProbeUsePassThroughCompletion(void* driverObject, int passThrough) {
    PDRIVER_OBJECT d = static_cast<PDRIVER_OBJECT>(driverObject);
    d->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] =
        passThrough ? BenchDispatchInternal : DispatchInternalDeviceControl;
}

extern "C" void* QxProbeFindFirstInterface(unsigned char* config, unsigned long length) {
    return QxFindFirstInterface(config, length);
}

extern "C" unsigned long QxProbeUrbSize(void) { return sizeof(URB); }

extern "C" void QxProbeBuildTransfer(void* urb, unsigned char* buffer, unsigned long length, int in) {
    RtlZeroMemory(urb, sizeof(URB));
    struct _URB_BULK_OR_INTERRUPT_TRANSFER& t = static_cast<PURB>(urb)->UrbBulkOrInterruptTransfer;
    t.Hdr.Length = sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER);
    t.Hdr.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
    t.TransferFlags = in ? (USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK) : 0;
    t.TransferBuffer = buffer;
    t.TransferBufferLength = length;
}

extern "C" void QxProbeBuildClassRequest(void* urb, unsigned char* buffer, unsigned long length, int in) {
    RtlZeroMemory(urb, sizeof(URB));
    UsbBuildVendorRequest(static_cast<PURB>(urb), URB_FUNCTION_CLASS_INTERFACE,
                          sizeof(struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST), in ? USBD_TRANSFER_DIRECTION_IN : 0, 0,
                          0x01, 0x0100, 0, buffer, NULL, length, NULL);
}
