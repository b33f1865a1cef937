// The fake USB device below the filter (the physical device object of one
// HID interface), the HID driver's side of the stack, and the USBD helpers.
#include <algorithm>
#include <cstring>
#include <deque>
#include <thread>

#include "sim_internal.h"

namespace simk {
namespace detail {

IrpResult SendIrpImpl(PDEVICE_OBJECT d, const IrpSpec& spec, uint32_t timeoutMs, PFILE_OBJECT file, bool userMode);
PDRIVER_OBJECT NewDriverObject(const std::wstring& name);
void FreeDriverObject(PDRIVER_OBJECT d);
PDRIVER_OBJECT LoadedDriver();

// State of one simulated interface: the options it answers with, its PDO, the requests it holds
// for later (reads, control transfers, wait-wakes), and the records the harness reads back
// (transfers, lower IRPs, completed reads). m guards the held queues and the records; jobsLock
// guards only the worker's job list.
struct FakeUsb {
    InterfaceId id = 0;
    UsbOptions opt;
    PDEVICE_OBJECT pdo = nullptr;
    // What the driver's AddDevice returned, or STATUS_UNSUCCESSFUL when no driver or no AddDevice
    // routine is loaded; AddDeviceStatus reads it.
    uint32_t addStatus = 0;
    std::mutex m;
    // IN interrupt transfers waiting for a report; PassReport and CompleteRead claim from it,
    // PdoCancel and FailAllHeld take IRPs out of it.
    std::deque<PIRP> reads;
    std::deque<PIRP> controls;
    std::deque<PIRP> waitWakes;
    // Every vendor or class control transfer that reached the device, recorded before it is
    // answered or held.
    std::vector<ControlTransfer> transfers;
    // Every IRP that reached PdoDispatch, recorded before it is handled.
    std::vector<LowerIrp> lower;
    // Results of reads whose ReadCtx has record set; TakeCompletedReads empties it.
    std::vector<ReportResult> completed;
    // Keyed by the address of the URB inside each ReadCtx, so CompleteRead can go from a claimed
    // IRP (via UrbOf) back to its context.
    std::map<void*, struct ReadCtx*> reading;  // URB -> the HID driver's read

    // What the device answers later, answered in order by a thread of its
    // own that runs from the device's creation: an answer waits for a
    // thread that is already there, never for one to be made (which a
    // busy machine can stretch past a driver's time-out).
    FakeUsb() : worker([this] { Answer(); }) {}
    // Stop answers every queued job first, so destroying a device runs what it still owed; after
    // an earlier Stop the worker is no longer joinable and this second Stop only sets the flag.
    ~FakeUsb() { Stop(); }
    // Jobs run on the worker in the order queued, and without jobsLock held, so a job may itself
    // call Later.
    void Later(std::function<void()> job) {
        std::lock_guard<std::mutex> g(jobsLock);
        jobs.push_back(std::move(job));
        jobsReady.notify_one();
    }
    // Answers what is queued, then ends the thread.
    void Stop() {
        {
            // stopping is set under the lock so the worker's wait predicate cannot miss it between
            // its check and its sleep.
            std::lock_guard<std::mutex> g(jobsLock);
            stopping = true;
            jobsReady.notify_one();
        }
        if (worker.joinable()) worker.join();
    }

private:
    void Answer() {
        // The loop returns only when woken with an empty list, so jobs queued before Stop still
        // run after stopping is set.
        std::unique_lock<std::mutex> lk(jobsLock);
        for (;;) {
            jobsReady.wait(lk, [this] { return stopping || !jobs.empty(); });
            if (jobs.empty()) return;
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            // The lock is dropped around the job so that Later from other threads, or from the job
            // itself, does not block on it.
            lk.unlock();
            job();
            lk.lock();
        }
    }
    std::mutex jobsLock;
    std::condition_variable jobsReady;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    // Declared last on purpose: members are built in declaration order, and the constructor starts
    // this thread, which reads jobsLock, jobsReady, jobs and stopping at once.
    std::thread worker;
};

// The device extension of each fake PDO; AddInterface creates the PDO with exactly this size and
// stores the owning device in it, and DevOf reads it back.
struct PdoExtension {
    FakeUsb* dev;
};

static std::map<InterfaceId, std::unique_ptr<FakeUsb>>& Interfaces() {
    static std::map<InterfaceId, std::unique_ptr<FakeUsb>> m;
    return m;
}
// Restarts at 1 in ForgetUsb, so ids repeat across harness resets.
static InterfaceId g_nextInterface = 1;
static PDRIVER_OBJECT g_busDriver = nullptr;

// The returned pointer is used after the lock is released; it stays valid until ForgetUsb clears
// the map. Unknown ids give null.
static FakeUsb* Dev(InterfaceId i) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto it = Interfaces().find(i);
    return it == Interfaces().end() ? nullptr : it->second.get();
}

static FakeUsb* DevOf(PDEVICE_OBJECT pdo) { return static_cast<PdoExtension*>(pdo->DeviceExtension)->dev; }

// Rebuilds the buffer address from StartVa plus ByteOffset, the reverse of how Submit splits it:
// an address 0x12345 with 4 KB pages becomes StartVa 0x12000 and ByteOffset 0x345, which add back
// to 0x12345.
static uint8_t* MdlAddress(PMDL m) { return m ? static_cast<uint8_t*>(m->StartVa) + m->ByteOffset : nullptr; }

// A submit-URB request carries its URB in Argument1 of the current stack location.
static PURB UrbOf(PIRP irp) { return static_cast<PURB>(IoGetCurrentIrpStackLocation(irp)->Parameters.Others.Argument1); }

// URBs complete at DISPATCH_LEVEL, as the host controller's DPC completes them.
static void CompleteNow(PIRP irp, NTSTATUS status, USBD_STATUS urbStatus) {
    PIO_STACK_LOCATION s = IoGetCurrentIrpStackLocation(irp);
    // Only a submit-URB request with a URB gets a URB status and the raised IRQL; any other IRP
    // completes at the caller's IRQL.
    bool urb = s->MajorFunction == IRP_MJ_INTERNAL_DEVICE_CONTROL &&
               s->Parameters.DeviceIoControl.IoControlCode == IOCTL_INTERNAL_USB_SUBMIT_URB && UrbOf(irp);
    if (urb) UrbOf(irp)->UrbHeader.Status = urbStatus;
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = 0;
    KIRQL old = ThreadIrql();
    if (urb && old < DISPATCH_LEVEL) ThreadIrql() = DISPATCH_LEVEL;
    IofCompleteRequest(irp, IO_NO_INCREMENT);
    ThreadIrql() = old;
    // The IRQL may have just dropped, which is a delivery point for this thread's built IRPs.
    ApcDeliveryPoint();
}

static VOID NTAPI PdoCancel(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
    // The cancel spin lock is released before d->m is taken. Whoever clears the cancel routine
    // first (this routine, Hold or Claim) owns completion, so the erase here may find nothing.
    IoReleaseCancelSpinLock(Irp->CancelIrql);
    FakeUsb* d = DevOf(DeviceObject);
    {
        std::lock_guard<std::mutex> g(d->m);
        for (auto* q : {&d->reads, &d->controls, &d->waitWakes}) q->erase(std::remove(q->begin(), q->end(), Irp), q->end());
    }
    CompleteNow(Irp, STATUS_CANCELLED, USBD_STATUS_CANCELED);
}

// Queues a request that the device answers later; it can be cancelled.
static NTSTATUS Hold(FakeUsb* d, std::deque<PIRP>& q, PIRP irp) {
    // Marked pending before it is queued, because once in the queue another thread may complete
    // it.
    IoMarkIrpPending(irp);
    {
        std::lock_guard<std::mutex> g(d->m);
        q.push_back(irp);
        (void)IoSetCancelRoutine(irp, PdoCancel);
        // Already cancelled: a non-null result from clearing the routine means PdoCancel was not
        // called and never will be, so this path completes the IRP itself. A null result means
        // PdoCancel is running and completes it.
        if (irp->Cancel && IoSetCancelRoutine(irp, nullptr)) {
            q.erase(std::remove(q.begin(), q.end(), irp), q.end());
        } else {
            return STATUS_PENDING;
        }
    }
    CompleteNow(irp, STATUS_CANCELLED, USBD_STATUS_CANCELED);
    // STATUS_PENDING in both cases, matching IoMarkIrpPending above.
    return STATUS_PENDING;
}

// Takes a held request out of its queue so the device may complete it; null
// when it is gone or being cancelled.
static PIRP Claim(FakeUsb* d, std::deque<PIRP>& q, PIRP which) {
    // With which set, takes that IRP; otherwise the oldest one. If clearing the cancel routine
    // fails, a cancel is in flight and owns the IRP: for a named IRP this returns null, for any
    // IRP it moves on to the next one.
    for (;;) {
        PIRP irp = nullptr;
        {
            std::lock_guard<std::mutex> g(d->m);
            if (which) {
                auto it = std::find(q.begin(), q.end(), which);
                if (it == q.end()) return nullptr;
                q.erase(it);
                irp = which;
            } else {
                if (q.empty()) return nullptr;
                irp = q.front();
                q.pop_front();
            }
        }
        if (IoSetCancelRoutine(irp, nullptr)) return irp;
        if (which) return nullptr;  // its cancel routine completes it
    }
}

static void CheckTransferBuffer(const void* buf, ULONG len, const char* what) {
    bool inside = true;
    // Only buffers inside a known pool block are checked; buffers elsewhere (a vector, the stack)
    // pass unchecked.
    if (buf && PoolRangeKnown(buf, len, &inside) && !inside)
        Violation(Format("%s: transfer length %lu runs past the end of its pool block", what, static_cast<unsigned long>(len)));
}

// A nonzero descriptorStatus fails every descriptor request. A device descriptor comes from a
// fixed table, a configuration descriptor from the options, and any other type fails. A missing
// buffer is refused only once the type is known. The return value matches the completion status,
// and it is discarded when the worker runs this.
static NTSTATUS Descriptor(FakeUsb* d, PIRP irp, PURB urb) {
    auto& r = urb->UrbControlDescriptorRequest;
    uint8_t* buf = r.TransferBuffer ? static_cast<uint8_t*>(r.TransferBuffer) : MdlAddress(r.TransferBufferMDL);
    CheckTransferBuffer(buf, r.TransferBufferLength, "GET_DESCRIPTOR");
    if (urb->UrbHeader.Length < sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST))
        Violation(Format("GET_DESCRIPTOR URB with header length %u", urb->UrbHeader.Length));
    if (d->opt.descriptorStatus) {
        r.TransferBufferLength = 0;
        CompleteNow(irp, static_cast<NTSTATUS>(d->opt.descriptorStatus), USBD_STATUS_STALL_PID);
        return static_cast<NTSTATUS>(d->opt.descriptorStatus);
    }
    std::vector<uint8_t> table;
    if (r.DescriptorType == USB_CONFIGURATION_DESCRIPTOR_TYPE) {
        table = d->opt.configDescriptor;
    } else if (r.DescriptorType == USB_DEVICE_DESCRIPTOR_TYPE) {
        table = {18, 1, 0x00, 0x02, 0, 0, 0, 8, 0x34, 0x12, 0x78, 0x56, 0x00, 0x01, 1, 2, 0, 1};
    } else {
        r.TransferBufferLength = 0;
        CompleteNow(irp, STATUS_UNSUCCESSFUL, USBD_STATUS_STALL_PID);
        return STATUS_UNSUCCESSFUL;
    }
    if (!buf) {
        CompleteNow(irp, STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER);
        return STATUS_INVALID_PARAMETER;
    }
    // Copies at most the buffer length. For the configuration descriptor, a
    // reportedDescriptorLength of zero or more replaces the copied count, capped by the buffer.
    // Example: a 34-byte table, a 256-byte buffer and a reported length of 100 copy 34 bytes but
    // report 100; with a 9-byte buffer both are 9.
    size_t n = std::min<size_t>(table.size(), r.TransferBufferLength);
    memcpy(buf, table.data(), n);
    size_t reported = n;
    if (d->opt.reportedDescriptorLength >= 0 && r.DescriptorType == USB_CONFIGURATION_DESCRIPTOR_TYPE)
        reported = std::min<size_t>(static_cast<size_t>(d->opt.reportedDescriptorLength), r.TransferBufferLength);
    r.TransferBufferLength = static_cast<ULONG>(reported);
    CompleteNow(irp, STATUS_SUCCESS, USBD_STATUS_SUCCESS);
    return STATUS_SUCCESS;
}

// Every function code from URB_FUNCTION_VENDOR_DEVICE through URB_FUNCTION_CLASS_ENDPOINT, plus
// the two OTHER codes, counts as a control transfer.
static bool IsClassOrVendor(USHORT f) {
    return (f >= URB_FUNCTION_VENDOR_DEVICE && f <= URB_FUNCTION_CLASS_ENDPOINT) || f == URB_FUNCTION_VENDOR_OTHER ||
           f == URB_FUNCTION_CLASS_OTHER;
}

// On success, an IN transfer receives up to its buffer length of controlResponse and its length
// becomes the count copied; an OUT transfer keeps the driver's length. On failure the length is
// zeroed and the URB reports a stall.
static void AnswerControl(FakeUsb* d, PIRP irp) {
    auto& r = UrbOf(irp)->UrbControlVendorClassRequest;
    uint8_t* buf = r.TransferBuffer ? static_cast<uint8_t*>(r.TransferBuffer) : MdlAddress(r.TransferBufferMDL);
    NTSTATUS st = static_cast<NTSTATUS>(d->opt.controlStatus);
    if (NT_SUCCESS(st) && (r.TransferFlags & USBD_TRANSFER_DIRECTION_IN)) {
        size_t n = std::min<size_t>(d->opt.controlResponse.size(), r.TransferBufferLength);
        if (buf && n) memcpy(buf, d->opt.controlResponse.data(), n);
        r.TransferBufferLength = static_cast<ULONG>(n);
    } else if (!NT_SUCCESS(st)) {
        r.TransferBufferLength = 0;
    }
    CompleteNow(irp, st, NT_SUCCESS(st) ? USBD_STATUS_SUCCESS : USBD_STATUS_STALL_PID);
}

static NTSTATUS ControlTransferIrp(FakeUsb* d, PIRP irp, PURB urb) {
    auto& r = urb->UrbControlVendorClassRequest;
    ControlTransfer t;
    t.function = urb->UrbHeader.Function;
    t.request = r.Request;
    t.value = r.Value;
    t.index = r.Index;
    t.transferFlags = r.TransferFlags;
    t.reservedBits = r.RequestTypeReservedBits;
    t.in = (r.TransferFlags & USBD_TRANSFER_DIRECTION_IN) != 0;
    t.length = r.TransferBufferLength;
    uint8_t* buf = r.TransferBuffer ? static_cast<uint8_t*>(r.TransferBuffer) : MdlAddress(r.TransferBufferMDL);
    CheckTransferBuffer(buf, r.TransferBufferLength, "control transfer");
    if (urb->UrbHeader.Length < sizeof(struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST))
        Violation(Format("control transfer URB with header length %u", urb->UrbHeader.Length));
    // Checked before anything is recorded, so a refused transfer does not appear in transfers.
    if (!buf && r.TransferBufferLength) {
        // The bus driver refuses a data stage without a buffer.
        r.TransferBufferLength = 0;
        CompleteNow(irp, STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER);
        return STATUS_INVALID_PARAMETER;
    }
    // OUT data is captured before completion, while the buffer is still the driver's.
    if (!t.in && buf) t.data.assign(buf, buf + r.TransferBufferLength);
    {
        std::lock_guard<std::mutex> g(d->m);
        d->transfers.push_back(t);
    }
    // With silentControl the transfer is never answered; only a cancel or a removal (FailAllHeld)
    // completes it.
    if (d->opt.silentControl) return Hold(d, d->controls, irp);
    NTSTATUS st = static_cast<NTSTATUS>(d->opt.controlStatus);
    AnswerControl(d, irp);
    return st;
}

// Claim with no IRP named drains each queue, skipping any IRP whose cancel is already in flight.
static void FailAllHeld(FakeUsb* d) {
    for (auto* q : {&d->reads, &d->controls, &d->waitWakes}) {
        while (PIRP irp = Claim(d, *q, nullptr)) CompleteNow(irp, STATUS_NO_SUCH_DEVICE, USBD_STATUS_DEVICE_GONE);
    }
}

static NTSTATUS NTAPI PdoDispatch(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
    FakeUsb* d = DevOf(DeviceObject);
    PIO_STACK_LOCATION s = IoGetCurrentIrpStackLocation(Irp);
    LowerIrp rec;
    rec.major = s->MajorFunction;
    rec.minor = s->MinorFunction;
    bool isUrb = false;
    // The control code is recorded only for the two device-control majors, and the URB function
    // only when a URB pointer is present.
    if (s->MajorFunction == IRP_MJ_INTERNAL_DEVICE_CONTROL || s->MajorFunction == IRP_MJ_DEVICE_CONTROL)
        rec.ioControlCode = s->Parameters.DeviceIoControl.IoControlCode;
    if (s->MajorFunction == IRP_MJ_INTERNAL_DEVICE_CONTROL && rec.ioControlCode == IOCTL_INTERNAL_USB_SUBMIT_URB &&
        s->Parameters.Others.Argument1) {
        isUrb = true;
        rec.urbFunction = UrbOf(Irp)->UrbHeader.Function;
    }
    {
        std::lock_guard<std::mutex> g(d->m);
        d->lower.push_back(rec);
    }
    // The status for everything not handled below, including internal device controls that carry
    // no URB.
    NTSTATUS other = static_cast<NTSTATUS>(d->opt.otherStatus);
    switch (s->MajorFunction) {
    case IRP_MJ_PNP:
        switch (s->MinorFunction) {
        case IRP_MN_START_DEVICE:
            // startPending completes the start from the worker about 20 ms later, outside the
            // caller's thread.
            if (d->opt.startPending) {
                IoMarkIrpPending(Irp);
                NTSTATUS st = static_cast<NTSTATUS>(d->opt.startStatus);
                d->Later([Irp, st] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    Irp->IoStatus.Status = st;
                    IofCompleteRequest(Irp, IO_NO_INCREMENT);
                });
                return STATUS_PENDING;
            }
            Irp->IoStatus.Status = static_cast<NTSTATUS>(d->opt.startStatus);
            break;
        case IRP_MN_REMOVE_DEVICE:
        case IRP_MN_SURPRISE_REMOVAL:
            // Held reads, control transfers and wait-wakes fail with STATUS_NO_SUCH_DEVICE before
            // the removal itself succeeds.
            FailAllHeld(d);
            Irp->IoStatus.Status = STATUS_SUCCESS;
            break;
        case IRP_MN_STOP_DEVICE:
        case IRP_MN_QUERY_STOP_DEVICE:
        case IRP_MN_CANCEL_STOP_DEVICE:
        case IRP_MN_QUERY_REMOVE_DEVICE:
        case IRP_MN_CANCEL_REMOVE_DEVICE:
            Irp->IoStatus.Status = STATUS_SUCCESS;
            break;
        default:
            break;  // a bus driver leaves the status of requests it does not handle alone
        }
        {
            // Read before completion, since the IRP may be freed once IofCompleteRequest returns.
            NTSTATUS st = Irp->IoStatus.Status;
            IofCompleteRequest(Irp, IO_NO_INCREMENT);
            return st;
        }
    case IRP_MJ_POWER:
        // A wait-wake is held only when holdWaitWake is set; every other power IRP succeeds at
        // once.
        if (s->MinorFunction == IRP_MN_WAIT_WAKE && d->opt.holdWaitWake) return Hold(d, d->waitWakes, Irp);
        PoStartNextPowerIrp(Irp);
        Irp->IoStatus.Status = STATUS_SUCCESS;
        IofCompleteRequest(Irp, IO_NO_INCREMENT);
        return STATUS_SUCCESS;
    case IRP_MJ_INTERNAL_DEVICE_CONTROL:
        if (isUrb) {
            PURB urb = UrbOf(Irp);
            USHORT f = urb->UrbHeader.Function;
            bool control = f == URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE || IsClassOrVendor(f);
            // Control URBs are answered from the worker thread unless inlineTransfers is set, so
            // the caller sees STATUS_PENDING and the completion arrives on another thread.
            if (control && !d->opt.inlineTransfers) {
                IoMarkIrpPending(Irp);
                d->Later([d, Irp, urb, f] {
                    if (f == URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE)
                        Descriptor(d, Irp, urb);
                    else
                        ControlTransferIrp(d, Irp, urb);
                });
                return STATUS_PENDING;
            }
            if (f == URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE) return Descriptor(d, Irp, urb);
            if (f == URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER) {
                auto& t = urb->UrbBulkOrInterruptTransfer;
                // IN transfers wait for a report; OUT transfers succeed at once and their data is
                // dropped.
                if (t.TransferFlags & USBD_TRANSFER_DIRECTION_IN) return Hold(d, d->reads, Irp);
                CompleteNow(Irp, STATUS_SUCCESS, USBD_STATUS_SUCCESS);
                return STATUS_SUCCESS;
            }
            if (IsClassOrVendor(f)) return ControlTransferIrp(d, Irp, urb);
            CompleteNow(Irp, STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_URB_FUNCTION);
            return STATUS_INVALID_PARAMETER;
        }
        // An internal device control without a URB falls through to otherStatus.
        break;
    default:
        break;
    }
    Irp->IoStatus.Status = other;
    Irp->IoStatus.Information = 0;
    IofCompleteRequest(Irp, IO_NO_INCREMENT);
    return other;
}

// Takes a snapshot under the state lock and stops the workers outside it, because their queued
// jobs may take it (Dev does). Only after that are the devices destroyed, the ids reset to 1 and
// the bus driver freed.
void ForgetUsb() {
    std::vector<FakeUsb*> devices;
    {
        std::lock_guard<std::recursive_mutex> g(StateLock());
        for (auto& kv : Interfaces()) devices.push_back(kv.second.get());
    }
    // Outside the state lock: what they still answer may take it.
    for (FakeUsb* d : devices) d->Stop();
    std::lock_guard<std::recursive_mutex> g(StateLock());
    Interfaces().clear();
    g_nextInterface = 1;
    if (g_busDriver) FreeDriverObject(g_busDriver);
    g_busDriver = nullptr;
}

// ------------------------------------------------------------ the HID driver's reads

struct ReadCtx {
    FakeUsb* dev = nullptr;
    // Embedded, so its address is stable for the life of the context and can serve as the key in
    // reading.
    URB urb{};
    std::vector<uint8_t> buffer;
    PMDL mdl = nullptr;
    PIRP irp = nullptr;
    // Also set by CompleteRead after the read is claimed, so the context survives until that
    // caller has copied the result.
    std::atomic<bool> keep{false};    // the submitter waits for this one itself
    // Only reads submitted with keep clear (SubmitRead) are recorded.
    std::atomic<bool> record{true};   // goes to the completed list
    std::atomic<bool> done{false};
    ReportResult result;
};

static NTSTATUS NTAPI ReadDone(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context) {
    (void)DeviceObject;
    auto* c = static_cast<ReadCtx*>(Context);
    auto& t = c->urb.UrbBulkOrInterruptTransfer;
    c->result.completed = true;
    c->result.status = static_cast<uint32_t>(Irp->IoStatus.Status);
    // The copy is clipped to the buffer even when the completed length claims more.
    size_t n = std::min<size_t>(t.TransferBufferLength, c->buffer.size());
    if (t.TransferBufferLength > c->buffer.size()) Violation("interrupt transfer completed with a length above its buffer");
    c->result.bytes.assign(c->buffer.begin(), c->buffer.begin() + static_cast<long>(n));
    // The I/O manager must not touch the IRP after IoFreeIrp, hence
    // STATUS_MORE_PROCESSING_REQUIRED below.
    free(c->mdl);  // the HID driver's own MDL, not from IoAllocateMdl
    IoFreeIrp(Irp);
    {
        std::lock_guard<std::mutex> g(c->dev->m);
        c->dev->reading.erase(&c->urb);
        if (c->record) c->dev->completed.push_back(c->result);
    }
    // Once done is set the submitter may delete c at any time, so nothing touches c after this
    // store.
    if (c->keep)
        c->done = true;  // the submitter deletes it
    else
        delete c;
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// Builds a read the way the HID driver issues one and sends it to the top of the stack. The
// context is registered in reading before the send, so a synchronous completion can remove it
// again. When keep is clear, the pointer returned may already be freed by ReadDone.
static ReadCtx* Submit(FakeUsb* d, size_t len, BufferKind kind, bool keep, NTSTATUS* status) {
    PDEVICE_OBJECT top = IoGetAttachedDevice(d->pdo);
    auto* c = new ReadCtx;
    c->dev = d;
    c->keep = keep;
    c->record = !keep;
    {
        std::lock_guard<std::mutex> g(d->m);
        d->reading[&c->urb] = c;
    }
    // Filled before sending, so that bytes the device does not write keep this fill.
    c->buffer.assign(len, 0xAA);
    auto& t = c->urb.UrbBulkOrInterruptTransfer;
    t.Hdr.Length = sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER);
    t.Hdr.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
    t.PipeHandle = reinterpret_cast<USBD_PIPE_HANDLE>(0x81);
    t.TransferFlags = USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK;
    t.TransferBufferLength = static_cast<ULONG>(len);
    if (kind == BufferKind::Transfer) {
        t.TransferBuffer = c->buffer.data();
    } else {
        // Allocated by the HID driver; never subject to fault injection.
        c->mdl = static_cast<PMDL>(calloc(1, sizeof(MDL) + 2 * sizeof(PFN_NUMBER)));
        auto va = reinterpret_cast<ULONG_PTR>(c->buffer.data());
        c->mdl->Size = sizeof(MDL) + 2 * sizeof(PFN_NUMBER);
        // StartVa is the page-aligned address and ByteOffset the remainder, which MdlAddress adds
        // back together.
        c->mdl->StartVa = reinterpret_cast<PVOID>(va & ~static_cast<ULONG_PTR>(PAGE_SIZE - 1));
        c->mdl->ByteOffset = static_cast<ULONG>(va & (PAGE_SIZE - 1));
        c->mdl->ByteCount = static_cast<ULONG>(len);
        c->mdl->MdlFlags = MDL_PAGES_LOCKED;
        if (kind == BufferKind::MdlMapped) {
            c->mdl->MdlFlags |= MDL_MAPPED_TO_SYSTEM_VA;
            c->mdl->MappedSystemVa = c->buffer.data();
        }
        t.TransferBufferMDL = c->mdl;
    }
    PIRP irp;
    {
        NoFaults nf;
        // Sized from the top device's StackSize, since the IRP enters the stack there; the next
        // stack location is the one the top device sees as current.
        irp = IoAllocateIrp(top->StackSize, FALSE);
    }
    c->irp = irp;
    PIO_STACK_LOCATION s = IoGetNextIrpStackLocation(irp);
    s->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    s->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    s->Parameters.Others.Argument1 = &c->urb;
    IoSetCompletionRoutine(irp, ReadDone, c, TRUE, TRUE, TRUE);
    // The initial status stays until some driver sets another.
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    // The HID driver submits its reads again from its completion routine,
    // at DISPATCH_LEVEL.
    KIRQL old = ThreadIrql();
    if (old < DISPATCH_LEVEL) ThreadIrql() = DISPATCH_LEVEL;
    *status = IofCallDriver(top, irp);
    ThreadIrql() = old;
    ApcDeliveryPoint();
    return c;
}

// Completes one held read with a report at DISPATCH_LEVEL.
static void Deliver(PIRP irp, const std::vector<uint8_t>& report, uint32_t status) {
    // Copies the report clipped to the transfer length and sets the length to the count copied; a
    // nonzero status completes with a device-not-responding URB status.
    auto& t = UrbOf(irp)->UrbBulkOrInterruptTransfer;
    uint8_t* buf = t.TransferBuffer ? static_cast<uint8_t*>(t.TransferBuffer) : MdlAddress(t.TransferBufferMDL);
    size_t n = std::min<size_t>(report.size(), t.TransferBufferLength);
    if (buf && n) memcpy(buf, report.data(), n);
    t.TransferBufferLength = static_cast<ULONG>(n);
    if (ThreadIrql() > DISPATCH_LEVEL) Violation("report delivered above DISPATCH_LEVEL");
    CompleteNow(irp, static_cast<NTSTATUS>(status), status ? USBD_STATUS_DEV_NOT_RESPONDING : USBD_STATUS_SUCCESS);
}

}  // namespace detail

using namespace detail;

// Creates the bus driver on first use, with PdoDispatch as the handler for every major function.
// The state lock covers registration and PDO creation and is released before AddDevice, which runs
// at the caller's IRQL. An id is returned even when no AddDevice routine exists.
InterfaceId AddInterface(const UsbOptions& options) {
    PDRIVER_OBJECT drv = LoadedDriver();
    std::unique_lock<std::recursive_mutex> g(StateLock());
    if (!g_busDriver) {
        g_busDriver = NewDriverObject(L"\\Driver\\simusb");
        for (auto& f : g_busDriver->MajorFunction) f = PdoDispatch;
    }
    auto dev = std::make_unique<FakeUsb>();
    FakeUsb* d = dev.get();
    d->id = g_nextInterface++;
    d->opt = options;
    Interfaces()[d->id] = std::move(dev);
    PDEVICE_OBJECT pdo = nullptr;
    {
        NoFaults nf;  // the bus's own device creation never fails
        IoCreateDevice(g_busDriver, sizeof(PdoExtension), nullptr, options.deviceType,
                       options.characteristics | FILE_AUTOGENERATED_DEVICE_NAME, FALSE, &pdo);
    }
    static_cast<PdoExtension*>(pdo->DeviceExtension)->dev = d;
    // DO_DEVICE_INITIALIZING is always cleared on the PDO and DO_BUS_ENUMERATED_DEVICE always set,
    // whatever the options ask for.
    pdo->Flags = (options.flags & ~DO_DEVICE_INITIALIZING) | DO_BUS_ENUMERATED_DEVICE;
    d->pdo = pdo;
    g.unlock();
    if (!drv || !drv->DriverExtension->AddDevice) {
        d->addStatus = STATUS_UNSUCCESSFUL;
        return d->id;
    }
    KIRQL before = ThreadIrql();
    CheckCallable(reinterpret_cast<const void*>(drv->DriverExtension->AddDevice), "the AddDevice routine");
    d->addStatus = static_cast<uint32_t>(drv->DriverExtension->AddDevice(drv, pdo));
    if (ThreadIrql() != before) Violation("AddDevice returned at another IRQL");
    if (NT_SUCCESS(static_cast<NTSTATUS>(d->addStatus)) && pdo->AttachedDevice &&
        (pdo->AttachedDevice->Flags & DO_DEVICE_INITIALIZING))
        Violation("AddDevice left DO_DEVICE_INITIALIZING set");
    // Frees the IRPs this thread built during AddDevice that completed while the IRQL was raised.
    FlushThreadIrps();
    return d->id;
}

uint32_t AddDeviceStatus(InterfaceId i) {
    FakeUsb* d = Dev(i);
    // All ones marks an unknown interface.
    return d ? d->addStatus : 0xFFFFFFFFu;
}
Device Pdo(InterfaceId i) {
    FakeUsb* d = Dev(i);
    return d ? d->pdo : nullptr;
}
// The top of the stack, whereas FilterDevice is the device directly attached to the PDO.
Device TopDevice(InterfaceId i) {
    FakeUsb* d = Dev(i);
    return d ? IoGetAttachedDevice(d->pdo) : nullptr;
}
Device FilterDevice(InterfaceId i) {
    FakeUsb* d = Dev(i);
    return d ? d->pdo->AttachedDevice : nullptr;
}
UsbOptions& Options(InterfaceId i) { return Dev(i)->opt; }

static uint32_t Pnp(InterfaceId i, UCHAR minor) {
    FakeUsb* d = Dev(i);
    if (!d) return STATUS_NO_SUCH_DEVICE;
    IrpSpec s;
    s.major = IRP_MJ_PNP;
    s.minor = minor;
    // A PnP IRP starts as STATUS_NOT_SUPPORTED, so a stack that handles no minor leaves that
    // status.
    s.initialStatus = STATUS_NOT_SUPPORTED;
    // Sent to the top of the stack with a 60-second time-out; only the status of the result is
    // kept.
    uint32_t st = SendIrpImpl(IoGetAttachedDevice(d->pdo), s, 60000, nullptr, false).status;
    FlushThreadIrps();
    return st;
}

uint32_t StartDevice(InterfaceId i) { return Pnp(i, IRP_MN_START_DEVICE); }
uint32_t StopDevice(InterfaceId i) { return Pnp(i, IRP_MN_STOP_DEVICE); }
uint32_t RemoveDevice(InterfaceId i) { return Pnp(i, IRP_MN_REMOVE_DEVICE); }

AsyncCall RemoveDeviceAsync(InterfaceId i) {
    return RunAsync(0, [i] {
        IoResult r;
        r.status = RemoveDevice(i);
        return r;
    });
}

IrpResult SendPower(InterfaceId i, uint8_t minor, uint32_t powerType, uint32_t state, uint32_t timeoutMs) {
    FakeUsb* d = Dev(i);
    if (!d) {
        IrpResult r;
        r.status = static_cast<uint32_t>(STATUS_NO_SUCH_DEVICE);
        return r;
    }
    IrpSpec s;
    s.major = IRP_MJ_POWER;
    s.minor = minor;
    s.powerType = powerType;
    s.powerState = state;
    // The power manager calls a stack whose top is not DO_POWER_PAGABLE at
    // DISPATCH_LEVEL.
    PDEVICE_OBJECT top = IoGetAttachedDevice(d->pdo);
    KIRQL old = ThreadIrql();
    // The IRQL is restored and delivery runs afterwards, whatever the stack did.
    if (!(top->Flags & DO_POWER_PAGABLE) && old < DISPATCH_LEVEL) ThreadIrql() = DISPATCH_LEVEL;
    IrpResult r = SendIrpImpl(top, s, timeoutMs, nullptr, false);
    ThreadIrql() = old;
    ApcDeliveryPoint();
    return r;
}

AsyncCall SendPowerAsync(InterfaceId i, uint8_t minor) {
    return RunAsync(0, [i, minor] {
        IrpResult r = SendPower(i, minor);
        IoResult o;
        o.status = r.status;
        o.information = r.information;
        return o;
    });
}

size_t HeldWaitWakes(InterfaceId i) {
    FakeUsb* d = Dev(i);
    if (!d) return 0;
    std::lock_guard<std::mutex> g(d->m);
    return d->waitWakes.size();
}

// Completes the oldest held wait-wake at the caller's IRQL, skipping any being cancelled; false
// when none is held.
bool CompleteWaitWake(InterfaceId i, uint32_t status) {
    FakeUsb* d = Dev(i);
    if (!d) return false;
    PIRP irp = Claim(d, d->waitWakes, nullptr);
    if (!irp) return false;
    irp->IoStatus.Status = static_cast<NTSTATUS>(status);
    IofCompleteRequest(irp, IO_NO_INCREMENT);
    return true;
}

ReportResult PassReport(InterfaceId i, const std::vector<uint8_t>& report, BufferKind kind, uint32_t status,
                        size_t bufferLength) {
    ReportResult r;
    FakeUsb* d = Dev(i);
    if (!d) return r;
    NTSTATUS st;
    // A zero bufferLength sizes the buffer to the report; a 4-byte bufferLength with an 8-byte
    // report delivers 4 bytes. keep is set, so the result is not added to completed.
    ReadCtx* c = Submit(d, bufferLength ? bufferLength : report.size(), kind, true, &st);
    PIRP irp = c->irp;
    // If the read already completed synchronously, there is nothing to claim.
    if (!c->done) {
        // Claims this IRP by name; a null result means a cancel completes it instead, and the loop
        // below waits for either outcome.
        if (PIRP held = Claim(d, d->reads, irp)) Deliver(held, report, status);
    }
    while (!c->done) std::this_thread::yield();  // a cancel in flight completes it
    r = c->result;
    delete c;
    FlushThreadIrps();
    return r;
}

IoResult SubmitRead(InterfaceId i, size_t bufferLength, BufferKind kind) {
    IoResult r;
    FakeUsb* d = Dev(i);
    if (!d) return r;
    NTSTATUS st;
    // The read stays held until a report, a cancel or a removal; its result then goes to
    // completed.
    Submit(d, bufferLength, kind, false, &st);
    r.status = static_cast<uint32_t>(st);
    FlushThreadIrps();
    return r;
}

size_t PendingReads(InterfaceId i) {
    FakeUsb* d = Dev(i);
    if (!d) return 0;
    std::lock_guard<std::mutex> g(d->m);
    return d->reads.size();
}

bool CompleteRead(InterfaceId i, const std::vector<uint8_t>& report, uint32_t status, ReportResult* result) {
    FakeUsb* d = Dev(i);
    if (!d) return false;
    PIRP irp = Claim(d, d->reads, nullptr);
    if (!irp) return false;
    ReadCtx* c = nullptr;
    if (result) {
        std::lock_guard<std::mutex> g(d->m);
        auto it = d->reading.find(UrbOf(irp));
        if (it != d->reading.end()) {
            c = it->second;
            // Set under d->m before delivery, so ReadDone does not delete the context before its
            // result is copied.
            c->keep = true;  // claimed: nobody else completes it meanwhile
        }
    }
    Deliver(irp, report, status);
    if (c) {
        while (!c->done) std::this_thread::yield();
        *result = c->result;
        delete c;
    }
    return true;
}

std::vector<ReportResult> TakeCompletedReads(InterfaceId i) {
    FakeUsb* d = Dev(i);
    if (!d) return {};
    std::lock_guard<std::mutex> g(d->m);
    std::vector<ReportResult> v;
    // The swap leaves the list empty, so each result is returned once.
    v.swap(d->completed);
    return v;
}

size_t CancelReads(InterfaceId i) {
    FakeUsb* d = Dev(i);
    if (!d) return 0;
    std::vector<PIRP> irps;
    {
        std::lock_guard<std::mutex> g(d->m);
        // A snapshot, so IoCancelIrp runs without d->m held; PdoCancel takes d->m itself.
        irps.assign(d->reads.begin(), d->reads.end());
    }
    size_t n = 0;
    // Counts only the IRPs that IoCancelIrp reported as cancelled.
    for (PIRP irp : irps) n += IoCancelIrp(irp) ? 1 : 0;
    return n;
}

std::vector<ControlTransfer> ControlTransfers(InterfaceId i) {
    FakeUsb* d = Dev(i);
    if (!d) return {};
    std::lock_guard<std::mutex> g(d->m);
    return d->transfers;
}

size_t PendingControlTransfers(InterfaceId i) {
    FakeUsb* d = Dev(i);
    if (!d) return 0;
    std::lock_guard<std::mutex> g(d->m);
    return d->controls.size();
}

std::vector<LowerIrp> LowerIrps(InterfaceId i) {
    FakeUsb* d = Dev(i);
    if (!d) return {};
    std::lock_guard<std::mutex> g(d->m);
    return d->lower;
}

}  // namespace simk

using namespace simk::detail;

// ------------------------------------------------------------ USBD

extern "C" PUSB_COMMON_DESCRIPTOR NTAPI USBD_ParseDescriptors(PVOID DescriptorBuffer, ULONG TotalLength,
                                                              PVOID StartPosition, LONG DescriptorType) {
    // Walks from StartPosition in steps of bLength and returns the first descriptor of the wanted
    // type. A zero bLength or a descriptor running past the end stops the walk. Example: a 9-byte
    // configuration descriptor followed by a 9-byte interface descriptor, with a TotalLength of 18
    // and a start at base, finds the interface descriptor at offset 9.
    auto* base = static_cast<uint8_t*>(DescriptorBuffer);
    auto* end = base + TotalLength;
    bool inside = true;
    if (PoolRangeKnown(base, TotalLength, &inside) && !inside)
        Violation("USBD_ParseDescriptors: the total length runs past the end of the pool block");
    auto* p = static_cast<uint8_t*>(StartPosition);
    while (p + sizeof(USB_COMMON_DESCRIPTOR) <= end) {
        auto* c = reinterpret_cast<PUSB_COMMON_DESCRIPTOR>(p);
        if (c->bLength == 0) break;
        if (p + c->bLength > end) break;
        if (c->bDescriptorType == DescriptorType) return c;
        p += c->bLength;
    }
    return nullptr;
}

extern "C" PUSB_INTERFACE_DESCRIPTOR NTAPI USBD_ParseConfigurationDescriptorEx(
    PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor, PVOID StartPosition, LONG InterfaceNumber,
    LONG AlternateSetting, LONG InterfaceClass, LONG InterfaceSubClass, LONG InterfaceProtocol) {
    auto* base = reinterpret_cast<uint8_t*>(ConfigurationDescriptor);
    // The walk is bounded by wTotalLength, not by the size of any buffer.
    ULONG total = ConfigurationDescriptor->wTotalLength;
    auto* p = static_cast<uint8_t*>(StartPosition);
    for (;;) {
        auto* c = USBD_ParseDescriptors(base, total, p, USB_INTERFACE_DESCRIPTOR_TYPE);
        if (!c) return nullptr;
        auto* i = reinterpret_cast<PUSB_INTERFACE_DESCRIPTOR>(c);
        // An interface descriptor cut short by the total length ends the search.
        if (reinterpret_cast<uint8_t*>(c) + sizeof(USB_INTERFACE_DESCRIPTOR) > base + total) return nullptr;
        bool match = (InterfaceNumber == -1 || i->bInterfaceNumber == InterfaceNumber) &&
                     (AlternateSetting == -1 || i->bAlternateSetting == AlternateSetting) &&
                     (InterfaceClass == -1 || i->bInterfaceClass == InterfaceClass) &&
                     (InterfaceSubClass == -1 || i->bInterfaceSubClass == InterfaceSubClass) &&
                     (InterfaceProtocol == -1 || i->bInterfaceProtocol == InterfaceProtocol);
        if (match) return i;
        // The next search starts just past the non-matching interface descriptor.
        p = reinterpret_cast<uint8_t*>(c) + c->bLength;
    }
}

extern "C" PUSB_INTERFACE_DESCRIPTOR NTAPI USBD_ParseConfigurationDescriptor(
    PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor, UCHAR InterfaceNumber, UCHAR AlternateSetting) {
    // The search starts at the configuration descriptor itself. UCHAR values are never -1 as LONG,
    // so the interface number and alternate setting are always compared exactly, while class,
    // subclass and protocol are wildcards.
    return USBD_ParseConfigurationDescriptorEx(ConfigurationDescriptor, ConfigurationDescriptor, InterfaceNumber,
                                               AlternateSetting, -1, -1, -1);
}
