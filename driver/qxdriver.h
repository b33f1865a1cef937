// The driver's routines, shared by its three parts: usbfilter (entry, the
// control device, create and close, add-device, unload), pnp (plug and play,
// power, the start-time descriptor read) and usb (report filtering, the
// event ring, control requests and their transfers).
#pragma once

#include "qxkernel.h"
#include "qxglobals.h"

extern "C" {

// ---------------------------------------------------------------- usbfilter
DRIVER_INITIALIZE GsDriverEntry;
DRIVER_INITIALIZE DriverEntry;
DRIVER_ADD_DEVICE FilterAddDevice;
DRIVER_UNLOAD FilterUnload;
DRIVER_DISPATCH DispatchPassThrough;
DRIVER_DISPATCH DispatchCreateClose;
DRIVER_DISPATCH DispatchCleanup;
IO_COMPLETION_ROUTINE ForwardCompletion;

// Outstanding-request count of a filter device. The lowering that reaches 0
// signals the remove event; it returns the new count.
VOID QxIncrementIo(PDEVICE_EXTENSION ext);
LONG QxDecrementIo(PDEVICE_EXTENSION ext);
// Passes a request down with a completion routine that lowers the count
// when the request is done; the caller raised it.
NTSTATUS QxForwardCounted(PDEVICE_EXTENSION ext, PIRP irp);
// Completes a request with a status and Information 0.
NTSTATUS QxComplete(PIRP irp, NTSTATUS status);
// QxComplete, then lowers the count the caller raised for the request.
NTSTATUS QxCompleteCounted(PDEVICE_EXTENSION ext, PIRP irp, NTSTATUS status);
BOOLEAN QxIsControlDevice(PDEVICE_OBJECT device);

// ---------------------------------------------------------------- pnp
DRIVER_DISPATCH DispatchPnp;
DRIVER_DISPATCH DispatchPower;
IO_COMPLETION_ROUTINE StartDeviceCompletion;
IO_COMPLETION_ROUTINE PowerCompletion;
IO_COMPLETION_ROUTINE UrbSyncCompletion;
VOID ReadInterfaceType(PDEVICE_EXTENSION ext, PIRP irp);
NTSTATUS CallUsbdWithIrp(PDEVICE_EXTENSION ext, PURB urb, PIRP irp);
// The first interface descriptor of a configuration of `length` bytes,
// walked descriptor by descriptor within bounds; NULL for none.
PUSB_INTERFACE_DESCRIPTOR QxFindFirstInterface(PUCHAR config, ULONG length);
// InterType for a HID interface's class and protocol (0 for none).
ULONG QxInterfaceTypeOf(UCHAR interfaceClass, UCHAR interfaceProtocol);

// ---------------------------------------------------------------- usb
DRIVER_DISPATCH DispatchInternalDeviceControl;
DRIVER_DISPATCH DispatchDeviceControl;
IO_COMPLETION_ROUTINE UrbFilterCompletion;
IO_COMPLETION_ROUTINE SubmitUrbCompletion;
// The body of DispatchInternalDeviceControl: records the filter device as
// the active one and passes the request down, an interrupt or bulk transfer
// with `transferCompletion`, anything else with ForwardCompletion.
NTSTATUS QxForwardInternal(PDEVICE_OBJECT device, PIRP irp, PIO_COMPLETION_ROUTINE transferCompletion);

// Filters one successfully transferred input report in place and queues and
// signals its event words. Takes gEventQueueLock.
VOID QxFilterReport(PDEVICE_EXTENSION ext, PUCHAR report, ULONG length);
// Appends one word; the caller holds gEventQueueLock. FALSE when the ring
// is full (the word is dropped).
BOOLEAN QueueUserEvent(ULONG word);
// Takes the next word out; FALSE when none is waiting. Takes the lock.
BOOLEAN DequeueUserEvent(PULONG word);
// Under the lock: marks a filter device removed; forgets it as the device
// below which the transfer codes go.
VOID QxMarkRemoved(PDEVICE_EXTENSION ext);
VOID QxForgetActiveFilter(PDEVICE_EXTENSION ext);
// Drops the semaphores that a closing file object set and clears their masks.
VOID QxReleaseSemaphoresOf(PFILE_OBJECT fileObject);
// Drops both semaphore references (unload).
VOID QxReleaseAllSemaphores(VOID);

NTSTATUS SendClassRequest(PDEVICE_EXTENSION ext, USHORT function, UCHAR request, USHORT value,
                          USHORT index, PVOID buffer, ULONG length, BOOLEAN directionIn);
NTSTATUS SubmitUrbSync(PDEVICE_EXTENSION ext, PURB urb);

// KeReleaseSemaphore(semaphore, 0, adjustment, FALSE) inside a structured
// exception guard that catches STATUS_SEMAPHORE_LIMIT_EXCEEDED only; returns
// STATUS_SUCCESS or that status (semguard.S).
NTSTATUS QxReleaseSemaphoreGuarded(PKSEMAPHORE semaphore, LONG adjustment);
// The guard's exception filter.
LONG QxSemaphoreLimitFilter(struct _EXCEPTION_POINTERS* pointers, PVOID establisherFrame);

}  // extern "C"
