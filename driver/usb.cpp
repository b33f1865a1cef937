// Report filtering, the event ring, the control codes and the control
// transfers they send below a filter device.
#include "qxkernel.h"
#include "qxglobals.h"
#include "qxdriver.h"

// ---------------------------------------------------------------- event ring

// The write index names the slot of the newest word, the read index the slot
// of the word fetched last; both start at 0, so the first word goes to slot 1.
extern "C" BOOLEAN QueueUserEvent(ULONG word) {
    // Callers hold gEventQueueLock, since this takes no lock itself. A full ring refuses the word
    // and returns FALSE, so QxQueue leaves it uncounted and no semaphore unit is released for it.
    if (gEventCount >= QX_RING_SLOTS) return FALSE;
    ULONG next = gEventWriteIndex + 1;
    // Wrap-around: with the write index at QX_RING_SLOTS - 1, the next word goes to slot 0.
    if (next == QX_RING_SLOTS) next = 0;
    gEventWriteIndex = next;
    gEventQueue[next] = word;
    ++gEventCount;
    return TRUE;
}

// Takes one word under gEventQueueLock and returns FALSE, leaving *word untouched, when the ring
// is empty. The read index advances like the write index, so after three words queued and three
// fetched from a fresh ring, both indexes name slot 3.
extern "C" BOOLEAN DequeueUserEvent(PULONG word) {
    KIRQL irql;
    BOOLEAN found = FALSE;
    KeAcquireSpinLock(&gEventQueueLock, &irql);
    if (gEventCount > 0) {
        ULONG next = gEventReadIndex + 1;
        if (next == QX_RING_SLOTS) next = 0;
        gEventReadIndex = next;
        *word = gEventQueue[next];
        --gEventCount;
        found = TRUE;
    }
    ASSERT(gEventReadIndex < QX_RING_SLOTS && gEventWriteIndex < QX_RING_SLOTS);
    KeReleaseSpinLock(&gEventQueueLock, irql);
    return found;
}

// Queues a word and counts it only when the ring took it.
static inline void QxQueue(ULONG word, LONG* count) {
    // Counting only accepted words keeps the number of semaphore units released in QxFilterReport
    // equal to the number of words actually placed in the ring.
    if (QueueUserEvent(word)) ++*count;
}

// The exception filter of QxReleaseSemaphoreGuarded (semguard.S): only a
// release past the semaphore's maximum is handled.
extern "C" LONG QxSemaphoreLimitFilter(struct _EXCEPTION_POINTERS* pointers, PVOID) {
    // For the semaphore-limit code the handler runs, so the guarded release returns that status
    // instead of raising it; every other exception keeps searching past this frame.
    return pointers->ExceptionRecord->ExceptionCode == STATUS_SEMAPHORE_LIMIT_EXCEEDED ? EXCEPTION_EXECUTE_HANDLER
                                                                                        : EXCEPTION_CONTINUE_SEARCH;
}

// ---------------------------------------------------------------- report branches
// All of them run under gEventQueueLock and return the number of words queued.

static ULONG QxHatBit(ULONG hat) {
    // Only hat positions 0, 2, 4 and 6 map to a filter bit. Any other value, such as 3, yields 0,
    // so it is never swallowed and produces no enter or leave word.
    switch (hat) {
    case 0: return JOYFILTER_HAT_0;
    case 2: return JOYFILTER_HAT_2;
    case 4: return JOYFILTER_HAT_4;
    case 6: return JOYFILTER_HAT_6;
    default: return 0;
    }
}

// Handles gamepad reports for interface 0 or 1, each with its own mask, remembered state and word
// bases; any other interface number queues nothing and leaves the report as it is.
static LONG QxFilterGamepad(PDEVICE_EXTENSION ext, PUCHAR r) {
    LONG count = 0;
    // The buttons are a little-endian 16-bit bitmap: r[0] = 0x05 and r[1] = 0x01 give 0x0105.
    ULONG buttons = r[0] | (static_cast<ULONG>(r[1]) << 8);
    QX_TRACE(QXDBG_REPORT, "QX: InterNumber=0x%x, pJoy_Button=0x%x, preB=0x%x\n", ext->InterNo, buttons, preB);

    ULONG mask, buttonBase, leaveBase, enterBase;
    ULONG *preButtons, *preHat;
    if (ext->InterNo == 0) {
        mask = joy_filter0;
        preButtons = &preB;
        preHat = &preHat0;
        buttonBase = EVT_JOY0_BUTTONS;
        leaveBase = EVT_JOY0_HAT_LEAVE;
        enterBase = EVT_JOY0_HAT_ENTER;
    } else if (ext->InterNo == 1) {
        mask = joy_filter1;
        preButtons = &preB1;
        preHat = &preHat1;
        buttonBase = EVT_JOY1_BUTTONS;
        leaveBase = EVT_JOY1_HAT_LEAVE;
        enterBase = EVT_JOY1_HAT_ENTER;
    } else {
        return 0;
    }

    // The word is the base plus the raw bitmap, and the value remembered is the unmasked one, so
    // changes in swallowed buttons are still seen. Example: preB 0x0001 and a report of 0x0003
    // queue EVT_JOY0_BUTTONS + 3.
    if (buttons != *preButtons) QxQueue(buttonBase + buttons, &count);
    *preButtons = buttons;
    // Clears the reassigned buttons before the report goes up: with mask 0x0002, the bitmap 0x0003
    // reaches Windows as 0x0001.
    buttons &= ~mask & JOYFILTER_BUTTONS;
    r[0] = static_cast<UCHAR>(buttons);
    r[1] = static_cast<UCHAR>(buttons >> 8);

    // A reassigned hat position is reported when the hat enters and leaves
    // it, and is swallowed in every report while the hat stays there, so
    // that a report of another control's change does not let it through.
    ULONG hat = r[2];
    ULONG hatBit = QxHatBit(hat);
    BOOLEAN swallowed = hatBit && (mask & hatBit);
    BOOLEAN changed = hat != *preHat;
    if (changed) {
        // A leave word is queued only if the position left was reassigned. Moving from 2 to 4 with
        // only JOYFILTER_HAT_2 in the mask queues leaveBase + 2 and no enter word, and r[2] keeps
        // 4.
        ULONG previousBit = QxHatBit(*preHat);
        if (previousBit && (mask & previousBit)) QxQueue(leaveBase + *preHat, &count);
        if (swallowed) QxQueue(enterBase + hat, &count);
        *preHat = hat;
    }
    if (swallowed) r[2] = 0x0F;
    if (changed && ext->InterNo == 0) DbgPrint("QX: bDirectOut= 0x%x, pInput[2]=0x%x", swallowed ? 1 : 0, r[2]);
    return count;
}

// The receiver's consumer report names the one key now down, so a report
// with another usage, or with none, ends the key named before. A swallowed
// press gets its release word when it ends, however it ends. A report
// swallowed while Windows holds a key it saw go down reaches Windows as a
// release of that key (report id kept, usage cleared) instead of being
// dropped, so no key is left down there.
static LONG QxFilterConsumer(PUCHAR r) {
    // Trace: a usage U whose bit is in kb_filter_out queues its event word, is remembered in
    // g_perUsage and g_perKey, and has its usage bytes blanked. The next report with usage 0
    // queues EVT_CONSUMER_RELEASE and is blanked as well, because filter takes the value of ended.
    LONG count = 0;
    ULONG mask = kb_filter_out;
    // The usage is bytes 1 and 2, little-endian; byte 0 is treated below as the report id.
    USHORT usage = static_cast<USHORT>(r[1] | (r[2] << 8));
    QX_TRACE(QXDBG_REPORT, "QX: uHidCode= 0x%x, kb_filter_out= 0x%x\n", usage, mask);

    BOOLEAN ended = g_perUsage != 0 && usage != g_perUsage;
    if (ended) {
        QxQueue(EVT_CONSUMER_RELEASE, &count);
        g_perUsage = 0;
        g_perKey = 0;
    }
    BOOLEAN filter = FALSE;
    if (usage == 0) {
        filter = ended;
    } else {
        // QxConsumerUsageBit yields 0 for a usage without a filter bit; such a report passes and
        // becomes g_passedUsage.
        ULONG bit = QxConsumerUsageBit(usage);
        if (bit && (mask & bit)) {
            filter = TRUE;
            QxQueue(QxMakeConsumerEvent(usage), &count);
            g_perUsage = usage;
            g_perKey = bit;
        }
    }
    QX_TRACE(QXDBG_REPORT, "QX: g_perKey=0x%x, bFilter=0x%x\n", g_perKey, filter);

    if (filter) {
        // Byte 0 is zeroed only when Windows holds no passed key. Otherwise the id stays, so the
        // cleared usage reaches Windows as a release.
        if (g_passedUsage == 0) r[0] = 0;
        r[1] = r[2] = 0;
        // After a swallowed report Windows holds no key, so the next swallowed report zeroes byte
        // 0 too.
        g_passedUsage = 0;
    } else {
        g_passedUsage = usage;
    }
    return count;
}

// A 3-byte report that leaves without the consumer branch (no semaphore, no
// consumer mask) reaches Windows as it came: the key it names is the one
// Windows now holds.
static inline void QxConsumerPassed(PUCHAR r, ULONG length) {
    // Any 3-byte report counts here, whatever device sent it.
    if (length == 3) g_passedUsage = r[1] | (static_cast<ULONG>(r[2]) << 8);
}

// Mouse reports of 7 bytes carry wheel and tilt in bytes 5 and 6, longer
// ones in bytes 6 and 7; shorter reports pass untouched.
static LONG QxFilterMouse(PUCHAR r, ULONG length) {
    if (length < 7) return 0;
    LONG count = 0;
    ULONG mask = ms_filter_out;
    // Example: length 8 puts the wheel at r[6] and tilt at r[7]; length 7 puts them at r[5] and
    // r[6].
    ULONG wheelAt = length == 7 ? 5 : 6;
    UCHAR buttons = r[1];
    QX_TRACE(QXDBG_REPORT, "QX: pMouseData=0x%x, pScrollData=0x%x, pTiltData=0x%x\n", buttons, r[wheelAt],
             r[wheelAt + 1]);

    // As in the gamepad branch, the word carries the raw bitmap from r[1], and change detection
    // uses the unmasked value.
    if (buttons != preMouseButton) QxQueue(EVT_MOUSE_BUTTONS + buttons, &count);
    preMouseButton = buttons;
    // Only bits present in both the mask and MSFILTER_BUTTONS are cleared.
    r[1] = static_cast<UCHAR>(buttons & ~(mask & MSFILTER_BUTTONS));

    UCHAR& wheel = r[wheelAt];
    // Only the single-step values 0x01 and 0xFF are tested; any other wheel value passes even when
    // its direction is masked. Zeroing through the reference edits the report in place.
    if (wheel == 0x01 && (mask & MSFILTER_WHEEL_UP)) {
        QxQueue(EVT_WHEEL_UP, &count);
        wheel = 0;
    } else if (wheel == 0xFF && (mask & MSFILTER_WHEEL_DOWN)) {
        QxQueue(EVT_WHEEL_DOWN, &count);
        wheel = 0;
    }
    UCHAR& tilt = r[wheelAt + 1];
    // The tilt test runs opposite to the wheel test: 0xFF is left and 0x01 is right.
    if (tilt == 0xFF && (mask & MSFILTER_TILT_LEFT)) {
        QxQueue(EVT_TILT_LEFT, &count);
        tilt = 0;
    } else if (tilt == 0x01 && (mask & MSFILTER_TILT_RIGHT)) {
        QxQueue(EVT_TILT_RIGHT, &count);
        tilt = 0;
    }
    return count;
}

static LONG QxFilterCombo(PUCHAR r, ULONG length) {
    // Reports shorter than four bytes cannot hold the bytes the key is built from.
    if (length < 4) return 0;
    LONG count = 0;
    // The key is built from bytes 0, 2 and 3; byte 1 takes no part in it.
    ULONG curKey = QxMakeFilterKey(r[0], r[2], r[3]);
    QX_TRACE(QXDBG_REPORT, "QX: curKey= 0x%x\n", curKey);
    for (ULONG i = 0; i < QX_FILTERKEY_COUNT; ++i) {
        ULONG entry = gFilterKey[i];
        QX_TRACE(QXDBG_REPORT, "QX: gFilterKey[%d]= 0x%x\n", i, entry);
        // Zero entries mark unused slots and never match. The first match blanks the four bytes
        // and queues one word; a duplicate entry later in the table is never reached.
        if (entry != 0 && entry == curKey) {
            r[0] = r[1] = r[2] = r[3] = 0;
            QxQueue(QxMakeComboEvent(curKey), &count);
            break;
        }
    }
    return count;
}

// Entry point from the completion routine. It snapshots both semaphores under gEventQueueLock,
// picks one branch by report length and interface type, and releases one unit per queued word to
// the semaphore of that branch. With neither semaphore set, nothing changes except g_passedUsage.
extern "C" VOID QxFilterReport(PDEVICE_EXTENSION ext, PUCHAR report, ULONG length) {
    KIRQL irql;
    KeAcquireSpinLock(&gEventQueueLock, &irql);
    PKSEMAPHORE user = UserEvent;
    PKSEMAPHORE joy = JoyUserEvent;
    if (!user && !joy) {
        QxConsumerPassed(report, length);
        KeReleaseSpinLock(&gEventQueueLock, irql);
        return;
    }

    ULONG writeBefore = gEventWriteIndex;
    ULONG countBefore = gEventCount;
    LONG queued = 0;
    PKSEMAPHORE target = NULL;
    BOOLEAN consumer = FALSE;
    // A 27-byte report goes to the gamepad branch only while JoyUserEvent is set; without it, the
    // same report may still reach the mouse or keyboard branch by InterType.
    if (length == 27 && joy) {
        queued = QxFilterGamepad(ext, report);
        target = joy;
    } else if (user) {
        // Mouse, consumer and keyboard input is swallowed only while a
        // program waits for its words.
        if (length == 3 && kb_filter_out != 0) {
            // A 3-byte report takes this branch only while kb_filter_out is nonzero, whatever its
            // interface type; with a zero mask it falls through to the mouse and keyboard tests.
            queued = QxFilterConsumer(report);
            consumer = TRUE;
        } else if (ext->InterType == QX_INTERTYPE_MOUSE) {
            queued = QxFilterMouse(report, length);
        } else if (ext->InterType == QX_INTERTYPE_KEYBOARD) {
            queued = QxFilterCombo(report, length);
        }
        // The user semaphore is the target even when no branch matched; queued then stays 0 and
        // nothing is released.
        target = user;
    }
    // The mouse and keyboard branches leave 3-byte reports untouched.
    if (!consumer) QxConsumerPassed(report, length);

    // Released under the lock, so no clear code can drop the reference
    // meanwhile, and so that the words of a report whose units the semaphore
    // cannot take leave the ring again: one unit per queued word, always.
    if (queued > 0) {
        if (QxReleaseSemaphoreGuarded(target, queued) == STATUS_SEMAPHORE_LIMIT_EXCEEDED) {
            // Because the lock keeps other writers out, restoring the write index and count drops
            // exactly this report's words; the read index is untouched. The report itself has
            // already been edited by its branch.
            gEventWriteIndex = writeBefore;
            gEventCount = countBefore;
        }
    }
    ASSERT(gEventCount <= QX_RING_SLOTS);
    KeReleaseSpinLock(&gEventQueueLock, irql);
}

// ---------------------------------------------------------------- internal device control

extern "C" NTSTATUS UrbFilterCompletion(PDEVICE_OBJECT, PIRP irp, PVOID context) {
    // The context is the extension handed to IoSetCompletionRoutine in QxForwardInternal.
    PDEVICE_EXTENSION ext = static_cast<PDEVICE_EXTENSION>(context);
    // Carries the pending state up the stack, as a completion routine returning STATUS_SUCCESS
    // must.
    if (irp->PendingReturned) IoMarkIrpPending(irp);

    PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
    PURB urb = static_cast<PURB>(sp->Parameters.Others.Argument1);
    // A NULL Argument1 or another URB function gets no filtering, only the count lowered.
    if (urb && urb->UrbHeader.Function == URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER) {
        struct _URB_BULK_OR_INTERRUPT_TRANSFER& t = urb->UrbBulkOrInterruptTransfer;
        ULONG length = t.TransferBufferLength;
        QX_TRACE(QXDBG_REPORT,
                 "QX: UserEvent=0x%x, JoyUserEvent=0x%x, InterType=0x%x, InterNo=0x%x, bufferLength=0x%d\n",
                 (ULONG)(ULONG_PTR)UserEvent, (ULONG)(ULONG_PTR)JoyUserEvent, ext->InterType, ext->InterNo, length);
        // Only what a successful IN transfer delivered is a report.
        if (length > 0 && NT_SUCCESS(irp->IoStatus.Status) && USBD_SUCCESS(urb->UrbHeader.Status) &&
            (t.TransferFlags & USBD_TRANSFER_DIRECTION_IN)) {
            PUCHAR buffer = static_cast<PUCHAR>(t.TransferBuffer);
            // With only an MDL, the buffer is mapped into system space; if the mapping fails, the
            // report goes up unfiltered.
            if (!buffer && t.TransferBufferMDL) {
                buffer = static_cast<PUCHAR>(MmGetSystemAddressForMdlSafe(t.TransferBufferMDL, NormalPagePriority));
            }
            if (buffer) QxFilterReport(ext, buffer, length);
        }
    }
    // Pairs with the QxIncrementIo in QxForwardInternal. Returning STATUS_SUCCESS lets completion
    // continue to the drivers above.
    QxDecrementIo(ext);
    return STATUS_SUCCESS;
}

extern "C" NTSTATUS DispatchInternalDeviceControl(PDEVICE_OBJECT device, PIRP irp) {
    return QxForwardInternal(device, irp, UrbFilterCompletion);
}

// Forwards an internal device control below a filter device, holding one count on the extension
// until a completion routine lowers it. The control device refuses such requests.
extern "C" NTSTATUS QxForwardInternal(PDEVICE_OBJECT device, PIRP irp, PIO_COMPLETION_ROUTINE transferCompletion) {
    if (QxIsControlDevice(device)) return QxComplete(irp, STATUS_NOT_SUPPORTED);

    PDEVICE_EXTENSION ext = static_cast<PDEVICE_EXTENSION>(device->DeviceExtension);
    QxIncrementIo(ext);
    // Removed is read here without the lock; a removal that starts afterward is caught by the
    // recheck under the lock below.
    if (ext->Removed) return QxCompleteCounted(ext, irp, STATUS_DELETE_PENDING);

    KIRQL irql;
    KeAcquireSpinLock(&gEventQueueLock, &irql);
    // Records the device that forwarded most recently as the target of the transfer codes.
    // QxMarkRemoved sets Removed under the same lock, so a device once marked removed is never
    // recorded again.
    if (!ext->Removed) gActiveFilterDevice = device;
    KeReleaseSpinLock(&gEventQueueLock, irql);

    PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
    PURB urb = static_cast<PURB>(sp->Parameters.Others.Argument1);
    // The copy comes before IoSetCompletionRoutine, which writes into the next stack location.
    IoCopyCurrentIrpStackLocationToNext(irp);
    if (sp->Parameters.DeviceIoControl.IoControlCode == IOCTL_INTERNAL_USB_SUBMIT_URB && urb &&
        urb->UrbHeader.Function == URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER) {
        // Completion is requested on success, error and cancel, so the count is lowered on every
        // path.
        IoSetCompletionRoutine(irp, transferCompletion, ext, TRUE, TRUE, TRUE);
    } else {
        IoSetCompletionRoutine(irp, ForwardCompletion, ext, TRUE, TRUE, TRUE);
    }
    // The count is lowered by the completion routine.
    return IoCallDriver(ext->NextLowerDriver, irp);
}

// Resident: pageable code never holds the spin lock.
extern "C" VOID QxMarkRemoved(PDEVICE_EXTENSION ext) {
    KIRQL irql;
    KeAcquireSpinLock(&gEventQueueLock, &irql);
    // Setting the flag under gEventQueueLock orders it against the recheck in QxForwardInternal
    // and the checks in QxAcquireActiveFilter.
    ext->Removed = TRUE;
    KeReleaseSpinLock(&gEventQueueLock, irql);
}

extern "C" VOID QxForgetActiveFilter(PDEVICE_EXTENSION ext) {
    KIRQL irql;
    KeAcquireSpinLock(&gEventQueueLock, &irql);
    // Clears the record only while it still names this device, so a different device recorded
    // since stays.
    if (gActiveFilterDevice == ext->Self) gActiveFilterDevice = NULL;
    KeReleaseSpinLock(&gEventQueueLock, irql);
}

// ---------------------------------------------------------------- control transfers

extern "C" NTSTATUS SubmitUrbCompletion(PDEVICE_OBJECT, PIRP, PVOID context) {
    // Wakes the waiter in SubmitUrbSync. STATUS_MORE_PROCESSING_REQUIRED halts completion, so the
    // request stays valid for SubmitUrbSync to read and free.
    KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// The request is the driver's own until its completion routine has run, so a
// time-out can cancel it without racing its completion, and it is freed here.
extern "C" NTSTATUS SubmitUrbSync(PDEVICE_EXTENSION ext, PURB urb) {
    PDEVICE_OBJECT lower = ext->NextLowerDriver;
    // Sized for the stack below, without charging quota; the request starts at the next stack
    // location.
    PIRP irp = IoAllocateIrp(lower->StackSize, FALSE);
    if (!irp) return STATUS_INSUFFICIENT_RESOURCES;

    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    // This preset status is what the caller gets if no lower driver sets another.
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    irp->IoStatus.Information = 0;
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->Parameters.Others.Argument1 = urb;
    IoSetCompletionRoutine(irp, SubmitUrbCompletion, &event, TRUE, TRUE, TRUE);

    NTSTATUS status = IoCallDriver(lower, irp);
    // When IoCallDriver does not return STATUS_PENDING, the completion routine has already run, so
    // the status can be read at once.
    if (status == STATUS_PENDING) {
        LARGE_INTEGER timeout;
        timeout.QuadPart = QX_TRANSFER_TIMEOUT_100NS;
        if (KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &timeout) == STATUS_TIMEOUT) {
            // After the cancel, the untimed wait lasts until the completion routine has run, so
            // IoFreeIrp never frees a request still held below. The result is STATUS_IO_TIMEOUT
            // whatever status the cancelled request ended with.
            IoCancelIrp(irp);
            KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, NULL);
            status = STATUS_IO_TIMEOUT;
        } else {
            status = irp->IoStatus.Status;
        }
    } else {
        status = irp->IoStatus.Status;
    }
    IoFreeIrp(irp);
    return status;
}

extern "C" NTSTATUS SendClassRequest(PDEVICE_EXTENSION ext, USHORT function, UCHAR request, USHORT value,
                                     USHORT index, PVOID buffer, ULONG length, BOOLEAN directionIn) {
    // An IN transfer needs somewhere to put its data; an OUT transfer may carry zero bytes and no
    // buffer.
    if (directionIn && (!buffer || length == 0)) return STATUS_NO_MEMORY;
    const USHORT size = sizeof(struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST);
    // The URB is freed only after SubmitUrbSync returns, which is after its completion routine has
    // run.
    PURB urb = static_cast<PURB>(ExAllocatePoolWithTag(NonPagedPool, size, QX_POOL_TAG));
    if (!urb) return STATUS_UNSUCCESSFUL;
    RtlZeroMemory(urb, size);
    // function chooses class or vendor and the recipient; no MDL and no linked URB are given.
    UsbBuildVendorRequest(urb, function, size, directionIn ? USBD_TRANSFER_DIRECTION_IN : 0, 0, request, value,
                          index, buffer, NULL, length, NULL);
    NTSTATUS status = SubmitUrbSync(ext, urb);
    ExFreePoolWithTag(urb, QX_POOL_TAG);
    return status;
}

// The filter device below which the transfer codes go, with its count
// raised; the caller lowers it when the transfer has ended.
static NTSTATUS QxAcquireActiveFilter(PDEVICE_EXTENSION* out) {
    // The checks and the increment share one hold of the lock, so a device marked removed never
    // gains a count afterward. It fails with STATUS_NO_SUCH_DEVICE when no device is recorded or
    // gDeviceStarted is clear.
    NTSTATUS status;
    KIRQL irql;
    KeAcquireSpinLock(&gEventQueueLock, &irql);
    PDEVICE_OBJECT device = gActiveFilterDevice;
    if (!device) {
        status = STATUS_NO_SUCH_DEVICE;
    } else {
        PDEVICE_EXTENSION ext = static_cast<PDEVICE_EXTENSION>(device->DeviceExtension);
        if (ext->Removed) {
            status = STATUS_DELETE_PENDING;
        } else if (!gDeviceStarted) {
            status = STATUS_NO_SUCH_DEVICE;
        } else {
            QxIncrementIo(ext);
            *out = ext;
            status = STATUS_SUCCESS;
        }
    }
    KeReleaseSpinLock(&gEventQueueLock, irql);
    return status;
}

static NTSTATUS QxTransfer(USHORT function, UCHAR request, USHORT value, USHORT index, PVOID buffer, ULONG length,
                           BOOLEAN directionIn) {
    // The count taken on the active device keeps its extension alive through the synchronous wait
    // in SendClassRequest.
    PDEVICE_EXTENSION ext = NULL;
    NTSTATUS status = QxAcquireActiveFilter(&ext);
    if (!NT_SUCCESS(status)) return status;
    status = SendClassRequest(ext, function, request, value, index, buffer, length, directionIn);
    QxDecrementIo(ext);
    return status;
}

static BOOLEAN QxIsVendorOrClassFunction(UCHAR function) {
    // Only the vendor and class range plus the two OTHER codes pass, so no other kind of URB can
    // be sent this way.
    return (function >= URB_FUNCTION_VENDOR_DEVICE && function <= URB_FUNCTION_CLASS_ENDPOINT) ||
           function == URB_FUNCTION_CLASS_OTHER || function == URB_FUNCTION_VENDOR_OTHER;
}

// The buffer holds a header of QX_HID_REQUEST_HEADER bytes followed by wLength data bytes in both
// directions. Example: with wLength 8, an IN request needs outLength of at least the header size
// plus 8, and cbReturn no larger than outLength.
static NTSTATUS QxHidRequest(PUCHAR buffer, ULONG inLength, ULONG outLength, ULONG_PTR* information) {
    if (!buffer || inLength < QX_HID_REQUEST_HEADER) return STATUS_NO_MEMORY;
    HID_REQUEST header;
    RtlCopyMemory(&header, buffer, QX_HID_REQUEST_HEADER);
    ULONG needed = QX_HID_REQUEST_HEADER + header.wLength;
    BOOLEAN in = header.bIn != 0;
    if (in) {
        if (outLength < needed || header.cbReturn > outLength) return STATUS_NO_MEMORY;
    } else if (inLength < needed) {
        return STATUS_NO_MEMORY;
    }
    if (!QxIsVendorOrClassFunction(header.UrbFunction)) return STATUS_INVALID_PARAMETER;

    PUCHAR data = buffer + QX_HID_REQUEST_HEADER;
    // Nothing but what the device sends may reach the caller.
    if (in) RtlZeroMemory(data, outLength - QX_HID_REQUEST_HEADER);
    NTSTATUS status =
        QxTransfer(header.UrbFunction, header.bRequest, header.wValue, header.wIndex, data, header.wLength, in);
    // cbReturn counts from the start of the buffer, header included, and was checked against
    // outLength above; it is reported only for a successful IN request.
    if (NT_SUCCESS(status) && in) *information = header.cbReturn;
    return status;
}

// ---------------------------------------------------------------- semaphores

static NTSTATUS QxSetSemaphore(PIRP irp, PVOID buffer, ULONG inLength, PKSEMAPHORE* slot, PFILE_OBJECT* owner,
                               BOOLEAN discardWaiting) {
    // A 32-bit caller passes a 4-byte handle; any other caller needs QX_HANDLE64_BYTES.
    if (!buffer || inLength < QX_HANDLE32_BYTES) return STATUS_NO_MEMORY;
    HANDLE handle;
    if (IoIs32bitProcess(irp)) {
        LONG value32;
        RtlCopyMemory(&value32, buffer, sizeof(value32));
        handle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(value32));  // sign-extended, as WOW64 does
    } else {
        if (inLength < QX_HANDLE64_BYTES) return STATUS_NO_MEMORY;
        RtlCopyMemory(&handle, buffer, sizeof(handle));
    }

    PVOID object = NULL;
    // With UserMode, the caller's handle is checked for modify and synchronize rights and for the
    // object type. The reference taken here stays in the slot until it is cleared or replaced.
    NTSTATUS status = ObReferenceObjectByHandle(handle, SEMAPHORE_MODIFY_STATE | SYNCHRONIZE,
                                                QX_SEMAPHORE_OBJECT_TYPE, UserMode, &object, NULL);
    if (!NT_SUCCESS(status)) return status;

    KIRQL irql;
    KeAcquireSpinLock(&gEventQueueLock, &irql);
    PKSEMAPHORE previous = *slot;
    *slot = static_cast<PKSEMAPHORE>(object);
    *owner = IoGetCurrentIrpStackLocation(irp)->FileObject;
    if (discardWaiting) {
        // The new semaphore holds no units: words not fetched yet go.
        gEventReadIndex = gEventWriteIndex;
        gEventCount = 0;
    }
    KeReleaseSpinLock(&gEventQueueLock, irql);

    // The replaced semaphore's reference is dropped after the lock is released.
    if (previous) ObDereferenceObject(previous);
    return STATUS_SUCCESS;
}

// The masks stay as they are; with the slot NULL, QxFilterReport no longer reaches the branches
// that read them.
static VOID QxClearSemaphore(PKSEMAPHORE* slot, PFILE_OBJECT* owner) {
    KIRQL irql;
    KeAcquireSpinLock(&gEventQueueLock, &irql);
    PKSEMAPHORE previous = *slot;
    *slot = NULL;
    *owner = NULL;
    KeReleaseSpinLock(&gEventQueueLock, irql);
    if (previous) ObDereferenceObject(previous);
}

// Drops only the semaphores that fileObject set, and also zeroes their masks, so a semaphore set
// later by another handle starts with nothing reassigned.
extern "C" VOID QxReleaseSemaphoresOf(PFILE_OBJECT fileObject) {
    if (!fileObject) return;
    PKSEMAPHORE user = NULL, joy = NULL;
    KIRQL irql;
    KeAcquireSpinLock(&gEventQueueLock, &irql);
    if (UserEvent && gUserEventOwner == fileObject) {
        user = UserEvent;
        UserEvent = NULL;
        gUserEventOwner = NULL;
        ms_filter_out = 0;
        kb_filter_out = 0;
    }
    if (JoyUserEvent && gJoyUserEventOwner == fileObject) {
        joy = JoyUserEvent;
        JoyUserEvent = NULL;
        gJoyUserEventOwner = NULL;
        joy_filter0 = 0;
        joy_filter1 = 0;
    }
    KeReleaseSpinLock(&gEventQueueLock, irql);
    if (user) ObDereferenceObject(user);
    if (joy) ObDereferenceObject(joy);
}

// Drops both semaphores whatever file object set them.
extern "C" VOID QxReleaseAllSemaphores(VOID) {
    QxClearSemaphore(&UserEvent, &gUserEventOwner);
    QxClearSemaphore(&JoyUserEvent, &gJoyUserEventOwner);
}

// ---------------------------------------------------------------- control codes

static NTSTATUS QxSetMask(PVOID buffer, ULONG inLength, volatile ULONG* target, const char* name) {
    // The mask is 4 bytes, copied as is; each branch reads its mask once per report.
    if (!buffer || inLength < QX_MASK_BYTES) return STATUS_NO_MEMORY;
    ULONG value;
    RtlCopyMemory(&value, buffer, sizeof(value));
    *target = value;
    QX_TRACE(QXDBG_IOCTL, "QX: %s=0x%x", name, *target);
    return STATUS_SUCCESS;
}

// Serves the control codes through SystemBuffer, which holds the input on entry and the output on
// return. *information is set only on success paths, and DispatchDeviceControl reports 0
// otherwise.
static NTSTATUS QxServeControl(PIRP irp, ULONG_PTR* information) {
    PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
    ULONG code = sp->Parameters.DeviceIoControl.IoControlCode;
    ULONG inLength = sp->Parameters.DeviceIoControl.InputBufferLength;
    ULONG outLength = sp->Parameters.DeviceIoControl.OutputBufferLength;
    PUCHAR buffer = static_cast<PUCHAR>(irp->AssociatedIrp.SystemBuffer);
    QX_TRACE(QXDBG_IOCTL, "QX: IoControlCode=0x%x,ioBuffer=0x%x,inputBufferLength=%d,outputBufferLength=%d\n", code,
             (ULONG)(ULONG_PTR)buffer, inLength, outLength);

    NTSTATUS status;
    switch (code) {
    case IOCTL_SET_USEREVENT:
        // TRUE empties the ring along with the swap.
        return QxSetSemaphore(irp, buffer, inLength, &UserEvent, &gUserEventOwner, TRUE);
    case IOCTL_CLR_USEREVENT:
        QxClearSemaphore(&UserEvent, &gUserEventOwner);
        return STATUS_SUCCESS;
    case IOCTL_SET_JOYUSEREVENT:
        return QxSetSemaphore(irp, buffer, inLength, &JoyUserEvent, &gJoyUserEventOwner, FALSE);
    case IOCTL_CLR_JOYUSEREVENT:
        QxClearSemaphore(&JoyUserEvent, &gJoyUserEventOwner);
        return STATUS_SUCCESS;

    case IOCTL_GET_EVENTDATA: {
        if (!buffer || outLength < QX_EVENTWORD_BYTES) return STATUS_NO_MEMORY;
        ULONG word;
        // One word per request; an empty ring gives STATUS_NO_MORE_ENTRIES.
        if (!DequeueUserEvent(&word)) return STATUS_NO_MORE_ENTRIES;
        RtlCopyMemory(buffer, &word, sizeof(word));
        *information = sizeof(word);
        return STATUS_SUCCESS;
    }

    case IOCTL_SET_MSFILTER:
        return QxSetMask(buffer, inLength, &ms_filter_out, "ms_filter_out");
    case IOCTL_SET_KBFILTER:
        return QxSetMask(buffer, inLength, &kb_filter_out, "kb_filter_out");
    case IOCTL_SET_DEBUG:
        return QxSetMask(buffer, inLength, &bDebug, "bDebug");
    case IOCTL_SET_JOYFILTER0:
        return QxSetMask(buffer, inLength, &joy_filter0, "joy_filter0");
    case IOCTL_SET_JOYFILTER1:
        return QxSetMask(buffer, inLength, &joy_filter1, "joy_filter1");

    case IOCTL_SET_COMBOFILTER: {
        if (!buffer || inLength < QX_FILTERKEY_BYTES) return STATUS_NO_MEMORY;
        // Takes QX_FILTERKEY_COUNT 4-byte entries in order and overwrites every slot; zero entries
        // stay unused.
        for (ULONG i = 0; i < QX_FILTERKEY_COUNT; ++i) {
            ULONG entry;
            RtlCopyMemory(&entry, buffer + 4 * i, sizeof(entry));
            gFilterKey[i] = entry;
        }
        return STATUS_SUCCESS;
    }
    case IOCTL_GET_COMBOFILTER: {
        QX_TRACE(QXDBG_IOCTL, "QX: sizeof(gFilterKey)=%d", (int)QX_FILTERKEY_BYTES);
        if (!buffer || outLength < QX_FILTERKEY_BYTES) return STATUS_NO_MEMORY;
        for (ULONG i = 0; i < QX_FILTERKEY_COUNT; ++i) {
            ULONG entry = gFilterKey[i];
            RtlCopyMemory(buffer + 4 * i, &entry, sizeof(entry));
        }
        *information = QX_FILTERKEY_BYTES;
        return STATUS_SUCCESS;
    }

    case IOCTL_HID_REQUEST:
        return QxHidRequest(buffer, inLength, outLength, information);
    case IOCTL_SET_REPORT_BA:
        if (!buffer || inLength == 0) return STATUS_NO_MEMORY;
        // The report id is ORed into value; the class request goes OUT to interface index 0 with
        // inLength bytes from the input buffer.
        return QxTransfer(URB_FUNCTION_CLASS_INTERFACE, 0x09, 0x0200 | QX_REPORT_ID_BA, 0, buffer, inLength, FALSE);
    case IOCTL_SET_REPORT0:
        if (!buffer || inLength == 0) return STATUS_NO_MEMORY;
        return QxTransfer(URB_FUNCTION_CLASS_INTERFACE, 0x09, 0x0200 | QX_REPORT_ID_0, 0, buffer, inLength, FALSE);
    case IOCTL_GET_REPORT_BA:
    case IOCTL_GET_REPORT0: {
        if (!buffer || outLength == 0) return STATUS_NO_MEMORY;
        USHORT value = 0x0100 | (code == IOCTL_GET_REPORT_BA ? QX_REPORT_ID_BA : QX_REPORT_ID_0);
        // The whole output buffer is cleared first, and on success all outLength bytes are
        // reported to the caller.
        RtlZeroMemory(buffer, outLength);
        status = QxTransfer(URB_FUNCTION_CLASS_INTERFACE, 0x01, value, 0, buffer, outLength, TRUE);
        if (NT_SUCCESS(status)) *information = outLength;
        return status;
    }

    default:
        // An unknown code fails here, and DispatchDeviceControl still completes the request.
        return STATUS_NOT_SUPPORTED;
    }
}

extern "C" NTSTATUS DispatchDeviceControl(PDEVICE_OBJECT device, PIRP irp) {
    // On a filter device the request is the lower driver's.
    if (!QxIsControlDevice(device)) return DispatchPassThrough(device, irp);

    ULONG_PTR information = 0;
    NTSTATUS status = QxServeControl(irp, &information);
    irp->IoStatus.Status = status;
    // Information is forced to 0 on failure, so no output bytes go back to the caller.
    irp->IoStatus.Information = NT_SUCCESS(status) ? information : 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}
