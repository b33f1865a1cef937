// Tests of the simulated kernel itself, through a small test driver built
// against the kit's headers.
#include <gtest/gtest.h>

#include <thread>

#include "simkernel/harness.h"

extern "C" {
long TdDriverEntry(void* driver, void* path);
long TdCompletions(void);
void TdSetCompletionReturn(long st);
unsigned long TdSpinLockIrqls(void);
long TdWaitFresh(long ms, unsigned char signalled);
long TdReferenceSemaphore(uintptr_t handle, unsigned long access, char mode, void** object);
long TdReferenceEvent(uintptr_t handle, unsigned long access, void** object);
void TdDereference(void* object);
long TdReleaseSemaphore(void* sem, long count);
void* TdAllocate(size_t n, unsigned long tag);
void TdFree(void* p, unsigned long tag);
void TdPrint(unsigned long v);
void TdAssert(unsigned char ok);
void TdPagedCode(void);
void TdSetCompletionFlags(unsigned char onSuccess, unsigned char onError, unsigned char onCancel);
unsigned char TdCompleteStashed(void);
void TdSetMarkPending(unsigned char mark);
void TdSetPagedCompletion(unsigned char paged);
void TdSetClaimSuccess(unsigned char claim);
void TdSetSkipThenSet(unsigned char on);
void TdPrintName(void);
long TdBuiltRequestFailingAtOnce(void* filter, long* signalled);
void* TdMapUnlocked(void* buffer, unsigned long length);
long TdPowerIrql(void);
long TdBuiltRequestTypeAfterCall(void* filter, void* buffer, unsigned long length);
long TdGetConfigDescriptor(void* filter, void* buffer, unsigned long length, unsigned long* transferred);
long TdClassRequest(void* filter, unsigned char in, void* buffer, unsigned long length, long timeoutMs,
                    unsigned long* transferred);
long TdFirstInterface(void* config);
void* TdMapBuffer(void* buffer, unsigned long length, void** mdl);
void TdFreeMdl(void* mdl);
long TdProtectControlDevice(void);
long TdProtectThroughHandle(unsigned char leaveOpen);
}

namespace {

// Each test starts from a reset simulator with the test driver loaded, and fails at teardown if
// any rule break is still recorded that the test did not clear with ClearViolations.
class KernelSim : public ::testing::Test {
protected:
    void SetUp() override {
        simk::Reset();
        ASSERT_EQ(0u, simk::LoadDriver(TdDriverEntry));
    }
    // Unloads only when the test left the driver loaded, since several tests unload it themselves;
    // the message calling front() is built only when the expectation fails, so it never reads an
    // empty list.
    void TearDown() override {
        if (simk::DriverLoaded()) simk::UnloadDriver();
        EXPECT_TRUE(simk::Violations().empty()) << simk::Violations().front();
        simk::Reset();
    }
};

TEST_F(KernelSim, DriverEntryCreatesNamedDeviceAndLink) {
    simk::Device d = simk::FindDevice(L"\\Device\\simtest");
    ASSERT_NE(nullptr, d);
    EXPECT_TRUE(simk::SymbolicLinkExists(L"\\DosDevices\\simtest"));
    EXPECT_EQ(L"\\Device\\simtest", simk::SymbolicLinkTarget(L"\\DosDevices\\simtest"));
    simk::DeviceInfo info = simk::GetDeviceInfo(d);
    EXPECT_EQ(0x22u, info.type);
    EXPECT_EQ(0u, info.flags & 0x80u) << "DO_DEVICE_INITIALIZING cleared after DriverEntry";
    EXPECT_TRUE(simk::DriverHasUnload());
    // UnloadDriver runs TdUnload, which deletes the link and the control device, so both lookups
    // after it come back empty.
    EXPECT_TRUE(simk::UnloadDriver());
    EXPECT_EQ(nullptr, simk::FindDevice(L"\\Device\\simtest"));
    EXPECT_FALSE(simk::SymbolicLinkExists(L"\\DosDevices\\simtest"));
}

TEST_F(KernelSim, FailedLinkCreationIsReported) {
    // The fixture loaded the driver already, so it is unloaded first. TdDriverEntry deletes the
    // control device when the link fails, so no driver stays loaded, and each fault hits only the
    // next load, as the third load shows.
    simk::UnloadDriver();
    simk::FailNext(simk::Fault::SymbolicLink);
    EXPECT_EQ(0xC000009Au, simk::LoadDriver(TdDriverEntry));
    EXPECT_FALSE(simk::DriverLoaded());
    simk::FailNext(simk::Fault::DeviceCreation);
    EXPECT_EQ(0xC000009Au, simk::LoadDriver(TdDriverEntry));
    EXPECT_EQ(0u, simk::LoadDriver(TdDriverEntry));
}

TEST_F(KernelSim, OpenAndBufferedControlAs32And64BitProcesses) {
    simk::ProcessId p32 = simk::CreateProcess(true);
    simk::ProcessId p64 = simk::CreateProcess(false);
    uint64_t f32 = simk::Open(p32, L"\\\\.\\simtest");
    uint64_t f64 = simk::Open(p64, L"\\\\.\\simtest");
    ASSERT_NE(0u, f32);
    ASSERT_NE(0u, f64);
    uint32_t v = 7;
    // 0x222008 writes IoIs32bitProcess into the first 4 bytes; v starts at 7, so both the 1 and
    // the 0 prove that a write happened.
    EXPECT_EQ(0u, simk::DeviceIoControl(p32, f32, 0x222008, nullptr, 0, &v, 4).status);
    EXPECT_EQ(1u, v);
    EXPECT_EQ(0u, simk::DeviceIoControl(p64, f64, 0x222008, nullptr, 0, &v, 4).status);
    EXPECT_EQ(0u, v);
    uint8_t in[6] = {1, 2, 3, 4, 5, 6}, out[4] = {};
    // The driver leaves the input in the system buffer and sets Information to min(6, 4) = 4, so
    // the first four input bytes are copied back and out[3] is 4.
    simk::IoResult r = simk::DeviceIoControl(p64, f64, 0x222000, in, 6, out, 4);
    EXPECT_EQ(0u, r.status);
    EXPECT_EQ(4u, r.information);
    EXPECT_EQ(4, out[3]);
    // A code TdDispatch does not handle falls through to its STATUS_NOT_SUPPORTED completion.
    EXPECT_EQ(0xC00000BBu, simk::DeviceIoControl(p64, f64, 0x222100, nullptr, 0, nullptr, 0).status);
    EXPECT_EQ(0u, simk::Close(p32, f32));
    EXPECT_EQ(0u, simk::Close(p64, f64));
    // The driver completed every request at once, create and close included, so no IRP is left.
    EXPECT_EQ(0, simk::OutstandingIrps());
}

TEST_F(KernelSim, DirectAndNeitherMethodsReachTheDriverAsSuch) {
    simk::ProcessId p = simk::CreateProcess(false);
    uint64_t f = simk::Open(p, L"\\\\.\\simtest");
    uint8_t in = 0x5A, out[3] = {};
    // Both codes fill the whole 3-byte output with the first input byte, once through the MDL and
    // once through the user buffer; out[2] is cleared after each pass so the second code must
    // write it again.
    for (uint32_t code : {0x22200Eu, 0x22200Fu}) {
        simk::IoResult r = simk::DeviceIoControl(p, f, code, &in, 1, out, 3);
        EXPECT_EQ(0u, r.status) << std::hex << code;
        EXPECT_EQ(3u, r.information);
        EXPECT_EQ(0x5A, out[2]);
        out[2] = 0;
    }
    simk::Close(p, f);
    // The direct method's MDL has to be released once the request completed.
    EXPECT_EQ(0, simk::OutstandingMdls());
}

TEST_F(KernelSim, InformationAboveOutputLengthIsARuleBreak) {
    simk::ProcessId p = simk::CreateProcess(false);
    uint64_t f = simk::Open(p, L"\\\\.\\simtest");
    uint8_t out[4];
    // 0x222004 reports Information = 4 + 4 = 8 for a 4-byte output: one violation, cleared here so
    // that teardown does not see it.
    simk::DeviceIoControl(p, f, 0x222004, nullptr, 0, out, 4);
    ASSERT_EQ(1u, simk::Violations().size());
    simk::ClearViolations();
    simk::Close(p, f);
}

// The I/O manager checks the handle's access before the driver sees a read,
// a write or a control code that asks for access.
TEST_F(KernelSim, RequestsNeedTheAccessTheHandleWasOpenedWith) {
    simk::ProcessId p = simk::CreateProcess(false);
    // Opened for writing only; the requests below check that access on a read, a write and two
    // control codes.
    uint64_t f = simk::Open(p, L"\\\\.\\simtest", nullptr, 0x40000000u /*GENERIC_WRITE*/);
    ASSERT_NE(0u, f);
    uint8_t b[4] = {};
    EXPECT_EQ(0xC0000022u, simk::Read(p, f, b, sizeof b).status);
    // The handle has write access, so the write reaches TdDispatch, which rejects any write to the
    // control device as unsupported.
    EXPECT_EQ(0xC00000BBu, simk::Write(p, f, b, sizeof b).status);  // reaches the driver
    EXPECT_EQ(0xC0000022u, simk::DeviceIoControl(p, f, 0x226000 /*FILE_READ_ACCESS*/, b, 4, b, 4).status);
    EXPECT_EQ(0u, simk::DeviceIoControl(p, f, 0x222000 /*FILE_ANY_ACCESS*/, b, 4, b, 4).status);
    simk::Close(p, f);
}

TEST_F(KernelSim, WritingPastTheSystemBufferIsARuleBreak) {
    simk::ProcessId p = simk::CreateProcess(false);
    uint64_t f = simk::Open(p, L"\\\\.\\simtest");
    uint8_t in[6] = {}, out[4];
    // The system buffer is max(6, 4) = 6 bytes and the driver fills 6 + 1 = 7 of them, a one-byte
    // overrun, while the call itself still reports success.
    EXPECT_EQ(0u, simk::DeviceIoControl(p, f, 0x222010, in, sizeof in, out, sizeof out).status);
    auto v = simk::Violations();
    simk::ClearViolations();
    ASSERT_EQ(1u, v.size());
    EXPECT_NE(std::string::npos, v[0].find("past the end of the 6-byte system buffer")) << v[0];
    simk::Close(p, f);
}

TEST_F(KernelSim, UnknownPathFails) {
    simk::ProcessId p = simk::CreateProcess(false);
    uint32_t st = 0;
    // Open returns 0 on failure and passes the status back through st.
    EXPECT_EQ(0u, simk::Open(p, L"\\\\.\\nothing", &st));
    EXPECT_EQ(0xC0000034u, st);
}

TEST_F(KernelSim, SpinLockRaisesToDispatchAndRestores) {
    // TdSpinLockIrqls packs the IRQL inside the lock above bit 8 and the one after release in the
    // low byte: 0x0200 is 2 inside and 0 after; at dispatch the release restores 2, giving 0x0202.
    EXPECT_EQ(0x0200u, TdSpinLockIrqls());
    simk::RunAtDispatch([] { EXPECT_EQ(0x0202u, TdSpinLockIrqls()); });
    // RunAtDispatch has to put the thread back at IRQL 0 once its callback returns.
    EXPECT_EQ(0, simk::CurrentIrql());
}

TEST_F(KernelSim, PagedCodeAtDispatchAssertsAndAssertionsAreCaptured) {
    TdPagedCode();
    EXPECT_TRUE(simk::Assertions().empty());
    // PAGED_CODE at passive level records nothing; at dispatch it records one assertion, and the
    // failing ASSERT after it adds a second, so assertions are collected rather than stopping the
    // test.
    simk::RunAtDispatch([] { TdPagedCode(); });
    EXPECT_EQ(1u, simk::Assertions().size());
    TdAssert(0);
    EXPECT_EQ(2u, simk::Assertions().size());
}

TEST_F(KernelSim, DbgPrintIsCapturedVerbatim) {
    TdPrint(0x1F);
    ASSERT_FALSE(simk::DebugOutput().empty());
    // TdPrint formats with %x, so 0x1F comes out in lower case.
    EXPECT_EQ("TD: value=0x1f\n", simk::DebugOutput().back());
    TdPrintName();  // a Unicode conversion: fine at PASSIVE_LEVEL only
    EXPECT_TRUE(simk::Violations().empty());
    // The %ws conversion is allowed at passive level only; at dispatch it gives one violation
    // naming IRQL 2.
    simk::RunAtDispatch([] { TdPrintName(); });
    auto v = simk::Violations();
    simk::ClearViolations();
    ASSERT_EQ(1u, v.size());
    EXPECT_NE(std::string::npos, v[0].find("Unicode conversion at IRQL 2")) << v[0];
}

TEST_F(KernelSim, PoolLeaksAndBadFreesShow) {
    // Both blocks carry the same tag, so OutstandingPoolWithTag counts 2.
    void* a = TdAllocate(16, 0x756C6156);
    void* b = TdAllocate(8, 0x756C6156);
    EXPECT_EQ(2u, simk::OutstandingPoolWithTag(0x756C6156));
    // Fresh pool is filled with a non-zero pattern, so a driver that relies on zeroed memory reads
    // garbage.
    EXPECT_EQ(0xCD, static_cast<uint8_t*>(a)[5]) << "fresh pool is not zeroed";
    TdFree(a, 0x756C6156);
    EXPECT_EQ(1u, simk::OutstandingPool().size());
    // Freeing with the wrong tag is one violation, yet the block is still released: the pool is
    // empty once c is freed below.
    TdFree(b, 0x41414141);
    EXPECT_EQ(1u, simk::Violations().size()) << "wrong tag";
    simk::ClearViolations();
    // FailPoolTag fails the next 1 allocation with this tag: the first TdAllocate returns null and
    // the second succeeds.
    simk::FailPoolTag(0x756C6156, 1);
    EXPECT_EQ(nullptr, TdAllocate(4, 0x756C6156));
    void* c = TdAllocate(4, 0x756C6156);
    EXPECT_NE(nullptr, c);
    TdFree(c, 0x756C6156);
    EXPECT_TRUE(simk::OutstandingPool().empty());
    void* d = TdAllocate(8, 0x756C6156);
    // Index 8 of an 8-byte block is the first byte past its end; the damage is found when the
    // block is freed.
    static_cast<uint8_t*>(d)[8] = 0;  // one byte past the block
    TdFree(d, 0x756C6156);
    auto v = simk::Violations();
    simk::ClearViolations();
    ASSERT_EQ(1u, v.size());
    EXPECT_NE(std::string::npos, v[0].find("'Valu' (8 bytes) written past its end")) << v[0];
}

TEST_F(KernelSim, WaitsTimeOutOnRealThreads) {
    auto t0 = std::chrono::steady_clock::now();
    // An unsignalled event with a 50 ms relative time-out has to really wait; 45 ms leaves room
    // for timer granularity.
    EXPECT_EQ(0x102, TdWaitFresh(50, 0));  // STATUS_TIMEOUT
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(45));
    // An event created signalled satisfies the wait at once, with status 0.
    EXPECT_EQ(0, TdWaitFresh(50, 1));
    // At a time scale of 0.01 a 3000 ms time-out lasts about 30 ms of real time, well under the
    // 1000 ms bound.
    simk::SetTimeScale(0.01);
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(0x102, TdWaitFresh(3000, 0));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
}

TEST_F(KernelSim, HandleTableChecksTypeAccessAndCountsReferences) {
    simk::ProcessId p = simk::CreateProcess(true);
    // The access every lookup asks for, modify state plus SYNCHRONIZE; weak below holds
    // SYNCHRONIZE alone.
    const uint32_t kModifySync = 0x0002 | 0x00100000;
    uint64_t sem = simk::CreateSemaphore(p, 0, 2, 0x001F0003);
    uint64_t weak = simk::DuplicateHandle(p, sem, 0x00100000);  // SYNCHRONIZE only
    uint64_t ev = simk::CreateEvent(p, true, false, 0x001F0003);
    void* obj = nullptr;
    struct Case {
        uint64_t handle;
        char mode;
        uint32_t status;
    } cases[] = {
        {0x4444, 1, 0xC0000008u},  // bad handle
        {ev, 1, 0xC0000024u},      // not a semaphore
        {weak, 1, 0xC0000022u},    // lacking SEMAPHORE_MODIFY_STATE
        {weak, 0, 0u},             // kernel mode skips the access check
        {sem, 1, 0u},
    };
    for (const Case& c : cases) {
        // Each lookup runs inside process p because handles resolve in the current process's
        // table; capturing c by reference holds since Wait ends the call before the loop moves on.
        simk::AsyncCall call = simk::RunAsync(p, [&] {
            simk::IoResult o;
            void* object = nullptr;
            o.status = static_cast<uint32_t>(TdReferenceSemaphore(c.handle, kModifySync, c.mode, &object));
            // Drops any reference taken so the counts checked below start from the handles alone.
            if (object) TdDereference(object);
            return o;
        });
        ASSERT_TRUE(call.Wait(5000));
        EXPECT_EQ(c.status, call.Result().status) << std::hex << c.handle;
    }
    // A reference outlives the handle; the object dies with the last one.
    simk::AsyncCall take = simk::RunAsync(p, [&] {
        simk::IoResult o;
        // obj keeps this reference for the rest of the test.
        o.status = static_cast<uint32_t>(TdReferenceSemaphore(sem, kModifySync, 1, &obj));
        return o;
    });
    ASSERT_TRUE(take.Wait(5000));
    // sem and weak are two handles to one semaphore, plus this one reference: 3.
    EXPECT_EQ(3, simk::ObjectReferences(p, sem));  // two handles + one reference
    EXPECT_EQ(1, simk::ObjectPointerReferences());
    void* evObj = nullptr;
    simk::AsyncCall takeEv = simk::RunAsync(p, [&] {
        simk::IoResult o;
        // Unlike the semaphore lookup, this one dereferences *ExEventObjectType and always uses
        // UserMode.
        o.status = static_cast<uint32_t>(TdReferenceEvent(ev, 0x00100000, &evObj));
        return o;
    });
    ASSERT_TRUE(takeEv.Wait(5000));
    EXPECT_EQ(0u, takeEv.Result().status);
    TdDereference(evObj);
    // With both handles closed, the semaphore lives on through obj's reference alone, so the
    // release still works and returns the previous count 0.
    EXPECT_TRUE(simk::CloseHandle(p, sem));
    EXPECT_TRUE(simk::CloseHandle(p, weak));
    EXPECT_EQ(0, TdReleaseSemaphore(obj, 1));
    TdDereference(obj);
    EXPECT_EQ(0, simk::ObjectPointerReferences());
    // The last reference is gone, so this release touches a dead object, recorded as one
    // violation.
    TdReleaseSemaphore(obj, 1);  // released after its last reference
    EXPECT_EQ(1u, simk::Violations().size());
    simk::ClearViolations();
}

// ------------------------------------------------------------ device stacks

const std::vector<uint8_t> kMouseConfig = {0x09, 0x02, 0x22, 0x00, 0x01, 0x01, 0x00, 0xA0, 0x32,
                                           0x09, 0x04, 0x01, 0x00, 0x01, 0x03, 0x01, 0x02, 0x00,
                                           0x09, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x34, 0x00,
                                           0x07, 0x05, 0x81, 0x03, 0x08, 0x00, 0x0A};

// Adds one USB interface whose fake device reports kMouseConfig, with the test driver's filter
// attached above it. The driver's globals are static and are not reset by a reload, so SetUp puts
// each back to the value it starts with.
class Stack : public KernelSim {
protected:
    void SetUp() override {
        KernelSim::SetUp();
        TdSetCompletionFlags(1, 1, 1);
        TdSetCompletionReturn(0);
        TdSetMarkPending(1);
        TdSetPagedCompletion(0);
        TdSetClaimSuccess(0);
        TdSetSkipThenSet(0);
        simk::UsbOptions o;
        o.configDescriptor = kMouseConfig;
        o.flags = 0x2000 | 0x10;  // power pageable, direct I/O
        iface_ = simk::AddInterface(o);
    }
    // Removes the device unless the test already did; after that every IRP and MDL must be
    // accounted for, except the lostIrps_ a test declares.
    void TearDown() override {
        if (simk::FilterDevice(iface_)) {
            EXPECT_EQ(0u, simk::RemoveDevice(iface_));
        }
        EXPECT_EQ(lostIrps_, simk::OutstandingIrps());
        EXPECT_EQ(0, simk::OutstandingMdls());
        KernelSim::TearDown();
    }
    simk::InterfaceId iface_ = 0;
    int64_t lostIrps_ = 0;  // requests a broken test driver lost on purpose
};

TEST_F(Stack, AddDeviceAttachesAboveTheFakeDevice) {
    ASSERT_EQ(0u, simk::AddDeviceStatus(iface_));
    simk::Device filter = simk::FilterDevice(iface_);
    ASSERT_NE(nullptr, filter);
    // The filter sits directly on the PDO and is the top of the stack, so the stack holds 2
    // devices.
    EXPECT_EQ(filter, simk::TopDevice(iface_));
    simk::DeviceInfo info = simk::GetDeviceInfo(filter);
    EXPECT_EQ(simk::Pdo(iface_), info.attachedTo);
    EXPECT_EQ(2, info.stackSize);
    // 0x2010 is the 0x2000 | 0x10 the fixture gave the lower device, copied up by TdAddDevice's
    // flag mask.
    EXPECT_EQ(0x2010u, info.flags & 0x2010u);
    EXPECT_EQ(0u, simk::StartDevice(iface_));
    EXPECT_EQ(0u, simk::RemoveDevice(iface_));
    EXPECT_EQ(nullptr, simk::FilterDevice(iface_));
    EXPECT_TRUE(simk::GetDeviceInfo(filter).deleted);
    // LowerIrps lists what reached the fake device below: the two requests StartDevice and
    // RemoveDevice sent, each forwarded by TdDispatch with IoSkipCurrentIrpStackLocation.
    auto lower = simk::LowerIrps(iface_);
    ASSERT_EQ(2u, lower.size());
    EXPECT_EQ(0x1B, lower[0].major);
    EXPECT_EQ(0x02, lower[1].minor);
}

TEST_F(Stack, FailedAttachAndDeviceCreationLeaveNoDevice) {
    // When attaching fails, TdAddDevice deletes its new device and returns STATUS_UNSUCCESSFUL;
    // when creation fails it returns IoCreateDevice's status.
    simk::FailNext(simk::Fault::Attach);
    simk::UsbOptions o;
    simk::InterfaceId a = simk::AddInterface(o);
    EXPECT_EQ(0xC0000001u, simk::AddDeviceStatus(a));
    EXPECT_EQ(nullptr, simk::FilterDevice(a));
    simk::FailNext(simk::Fault::DeviceCreation);
    simk::InterfaceId b = simk::AddInterface(o);
    EXPECT_EQ(0xC000009Au, simk::AddDeviceStatus(b));
    // Neither failed AddDevice leaves a device behind, so only the control device and the
    // fixture's filter remain.
    EXPECT_EQ(2u, simk::DriverDevices().size()) << "control device and the first filter";
}

TEST_F(Stack, CompletionRoutinesRunByTheirInvokeFlags) {
    struct Case {
        unsigned char s, e, c;
        uint32_t status;
        bool cancel;
        long invoked;
    } cases[] = {
        {1, 0, 0, 0, false, 1},           {0, 1, 1, 0, false, 0},
        {0, 1, 0, 0xC0000001u, false, 1}, {1, 0, 1, 0xC0000001u, false, 0},
        {0, 0, 1, 0, true, 1},            {1, 0, 0, 0, true, 0},
    };
    // Each case sets the invoke flags for success, error and cancel, then ends one request one of
    // those ways; in every case the routine runs only when the flag for that outcome is set, e.g.
    // flags {0, 1, 1} with status 0 run it 0 times.
    for (const Case& c : cases) {
        TdSetCompletionFlags(c.s, c.e, c.c);
        long before = TdCompletions();
        if (c.cancel) {
            // Cancelling needs a read still pending, so this path submits one and cancels it
            // instead of passing a report.
            EXPECT_EQ(0x103u, simk::SubmitRead(iface_, 8).status);  // STATUS_PENDING
            EXPECT_EQ(1u, simk::CancelReads(iface_));
            auto done = simk::TakeCompletedReads(iface_);
            ASSERT_EQ(1u, done.size());
            EXPECT_EQ(0xC0000120u, done[0].status);  // STATUS_CANCELLED
        } else {
            simk::ReportResult r = simk::PassReport(iface_, {1, 2, 3}, simk::BufferKind::Transfer, c.status, 8);
            EXPECT_TRUE(r.completed);
            EXPECT_EQ(c.status, r.status);
            EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), r.bytes);
        }
        EXPECT_EQ(c.invoked, TdCompletions() - before) << int(c.s) << int(c.e) << int(c.c) << std::hex << c.status;
    }
}

TEST_F(Stack, MoreProcessingRequiredStopsCompletionUntilCompletedAgain) {
    // TdCompletion keeps the IRP in g_stashed and returns this status, so completion stops at the
    // filter.
    TdSetCompletionReturn(static_cast<long>(0xC0000016));
    EXPECT_EQ(0x103u, simk::SubmitRead(iface_, 4).status);
    // The fake device completes the read, but nothing reaches the top yet.
    EXPECT_TRUE(simk::CompleteRead(iface_, {9, 9}));
    EXPECT_TRUE(simk::TakeCompletedReads(iface_).empty());
    // Set back before resuming so that later completions are not kept too.
    TdSetCompletionReturn(0);
    // TdCompleteStashed resumes with IoCompleteRequest, and the read arrives with the bytes the
    // device gave.
    EXPECT_TRUE(TdCompleteStashed());
    auto done = simk::TakeCompletedReads(iface_);
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ((std::vector<uint8_t>{9, 9}), done[0].bytes);
}

// A filter that returns the lower driver's STATUS_PENDING and lets
// completion go on without IoMarkIrpPending breaks the rule at its own level.
TEST_F(Stack, PendingReturnedWithoutMarkingIsARuleBreak) {
    // TdCompletion now skips IoMarkIrpPending although PendingReturned is set; the violation comes
    // when CompleteRead runs it, and it names the driver object.
    TdSetMarkPending(0);
    EXPECT_EQ(0x103u, simk::SubmitRead(iface_, 4).status);
    EXPECT_TRUE(simk::CompleteRead(iface_, {1}));
    auto v = simk::Violations();
    simk::ClearViolations();
    ASSERT_EQ(1u, v.size());
    EXPECT_NE(std::string::npos, v[0].find("\\Driver\\qxwkmdrv"));
    EXPECT_NE(std::string::npos, v[0].find("without IoMarkIrpPending"));
}

// A filter kept a completed read (STATUS_MORE_PROCESSING_REQUIRED) and is
// removed before it lets completion go on: its device is deleted under it.
TEST_F(Stack, DeletingADeviceAnIrpStillPassesThroughIsARuleBreak) {
    // The read stays held by the filter, and RemoveDevice below deletes the filter while it still
    // holds it.
    TdSetCompletionReturn(static_cast<long>(0xC0000016));
    EXPECT_EQ(0x103u, simk::SubmitRead(iface_, 4).status);
    EXPECT_TRUE(simk::CompleteRead(iface_, {9}));
    TdSetCompletionReturn(0);
    EXPECT_EQ(0u, simk::RemoveDevice(iface_));
    auto v = simk::Violations();
    simk::ClearViolations();
    ASSERT_EQ(1u, v.size());
    EXPECT_NE(std::string::npos, v[0].find("an IRP still in progress passed through")) << v[0];
    // Letting the held IRP go on still delivers the read, so no IRP is left for teardown.
    EXPECT_TRUE(TdCompleteStashed());
    EXPECT_EQ(1u, simk::TakeCompletedReads(iface_).size());
}

// Reports complete at DISPATCH_LEVEL: a completion routine in the PAGE
// section would fault there when paged out.
TEST_F(Stack, PageableCompletionRoutineAtDispatchIsARuleBreak) {
    // TdDispatch installs TdPagedCompletion from the PAGE section; PassReport completes at
    // dispatch level, where the simulator flags it.
    TdSetPagedCompletion(1);
    simk::ReportResult r = simk::PassReport(iface_, {1, 2});
    EXPECT_TRUE(r.completed);
    TdSetPagedCompletion(0);
    auto v = simk::Violations();
    simk::ClearViolations();
    ASSERT_EQ(1u, v.size());
    EXPECT_NE(std::string::npos, v[0].find("a completion routine is pageable code")) << v[0];
}

// Success returned for a request that is still pending below, then marked
// pending by the completion routine: both halves of the rule break.
TEST_F(Stack, SuccessReturnedForAPendingRequestIsARuleBreak) {
    // TdDispatch returns STATUS_SUCCESS whatever IoCallDriver gave, here a pending status, so the
    // first violation comes at once.
    TdSetClaimSuccess(1);
    EXPECT_EQ(0u, simk::SubmitRead(iface_, 4).status);
    TdSetClaimSuccess(0);
    auto v = simk::Violations();
    ASSERT_EQ(1u, v.size());
    EXPECT_NE(std::string::npos, v[0].find("returned 0x00000000 while the IRP was not completed")) << v[0];
    // Completing the read runs TdCompletion, which sees PendingReturned and marks the IRP pending
    // at a level that returned success: the second violation.
    EXPECT_TRUE(simk::CompleteRead(iface_, {1}));
    v = simk::Violations();
    simk::ClearViolations();
    ASSERT_EQ(2u, v.size());
    EXPECT_NE(std::string::npos, v[1].find("marked the IRP pending but did not return STATUS_PENDING")) << v[1];
}

// IoSetCompletionRoutine after IoSkipCurrentIrpStackLocation writes into the
// caller's stack location: the caller's own routine is lost.
TEST_F(Stack, CompletionRoutineSetAfterSkipIsARuleBreak) {
    // TdDispatch skips its stack location and then sets TdCompletion, which lands in the caller's
    // location.
    TdSetSkipThenSet(1);
    EXPECT_EQ(0x103u, simk::SubmitRead(iface_, 4).status);
    TdSetSkipThenSet(0);
    auto v = simk::Violations();
    ASSERT_EQ(1u, v.size());
    EXPECT_NE(std::string::npos, v[0].find("after IoSkipCurrentIrpStackLocation")) << v[0];
    // The caller's completion routine was overwritten, so the read completed below never shows up
    // as completed above.
    EXPECT_TRUE(simk::CompleteRead(iface_, {1}));  // never reaches the HID driver now
    EXPECT_TRUE(simk::TakeCompletedReads(iface_).empty());
    simk::ClearViolations();
    // That IRP stays outstanding, and TearDown expects exactly one.
    lostIrps_ = 1;
}

TEST_F(Stack, ReportsFromSeveralThreadsAtDispatchLevel) {
    long before = TdCompletions();
    // 40 reads with MDL buffers wait at the device before any report arrives.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(0x103u, simk::SubmitRead(iface_, 8, simk::BufferKind::Mdl).status);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                simk::ReportResult r;
                std::vector<uint8_t> report = {uint8_t(t), uint8_t(i)};
                EXPECT_TRUE(simk::CompleteRead(iface_, report, 0, i % 2 ? &r : nullptr));
                if (i % 2) {
                    EXPECT_EQ(report, r.bytes) << "the result is this thread's read";
                }
            }
        });
    for (auto& t : threads) t.join();
    // All 40 reads are used up, so one more report finds none to complete.
    EXPECT_FALSE(simk::CompleteRead(iface_, {1}));
    EXPECT_EQ(40u, simk::TakeCompletedReads(iface_).size());
    // TdCompletion ran exactly once per read, with no count lost or doubled across the threads.
    EXPECT_EQ(40, TdCompletions() - before);
}

TEST_F(Stack, DescriptorsComeFromTheTableAndLengthsCanLie) {
    simk::Device filter = simk::FilterDevice(iface_);
    uint8_t buf[64];
    unsigned long n = 0;
    // With a 9-byte buffer only 9 bytes move, and buf[2] is byte 2 of kMouseConfig.
    EXPECT_EQ(0, TdGetConfigDescriptor(filter, buf, 9, &n));
    EXPECT_EQ(9u, n);
    EXPECT_EQ(0x22, buf[2]);
    // A 64-byte buffer takes the whole table, kMouseConfig.size() bytes.
    EXPECT_EQ(0, TdGetConfigDescriptor(filter, buf, sizeof buf, &n));
    EXPECT_EQ(kMouseConfig.size(), n);
    EXPECT_EQ(1, TdFirstInterface(buf));
    // The fake device reports 5 bytes transferred, and the length is passed back as the device
    // gave it.
    simk::Options(iface_).reportedDescriptorLength = 5;
    EXPECT_EQ(0, TdGetConfigDescriptor(filter, buf, sizeof buf, &n));
    EXPECT_EQ(5u, n);
    simk::Options(iface_).descriptorStatus = 0xC0000001u;
    // The device's failure status comes back through SubmitUrb's wait on the built request.
    EXPECT_EQ(static_cast<long>(0xC0000001), TdGetConfigDescriptor(filter, buf, sizeof buf, &n));
    // IoBuildDeviceIoControlRequest fails, so SubmitUrb returns its insufficient-resources status
    // without calling down.
    simk::FailNext(simk::Fault::IrpAllocation);
    EXPECT_EQ(static_cast<long>(0xC000009A), TdGetConfigDescriptor(filter, buf, sizeof buf, &n));
    // A transfer longer than its pool block is a rule break.
    simk::Options(iface_).descriptorStatus = 0;
    // A 9-byte pool block asked to take 34 bytes: the transfer itself is the first violation.
    void* small = TdAllocate(9, 0x756C6156);
    TdGetConfigDescriptor(filter, small, 34, &n);
    EXPECT_EQ(1u, simk::Violations().size());
    simk::ClearViolations();
    // The parser stays inside wTotalLength even when it lies.
    std::vector<uint8_t> lying(kMouseConfig);
    lying[2] = 12;  // ends inside the interface descriptor
    // Parsing stops at the shortened total length, finds no whole interface descriptor and returns
    // -1.
    EXPECT_EQ(-1, TdFirstInterface(lying.data()));
    TdFree(small, 0x756C6156);  // the device did write past it
    EXPECT_EQ(1u, simk::Violations().size());
    simk::ClearViolations();
}

TEST_F(Stack, ClassRequestsAreRecordedAndAnswered) {
    simk::Device filter = simk::FilterDevice(iface_);
    // The fake device answers IN control transfers with these 3 bytes.
    simk::Options(iface_).controlResponse = {0xBA, 1, 2};
    uint8_t buf[8] = {0x55, 0x66};
    unsigned long n = 0;
    // An OUT class request: TdClassRequest uses request 0x09 and value 0x0200 and sends buf's
    // first 2 bytes.
    EXPECT_EQ(0, TdClassRequest(filter, 0, buf, 2, 1000, &n));
    // The IN request offers 8 bytes but receives the 3 of the response, so n is 3 and buf[0]
    // becomes 0xBA.
    EXPECT_EQ(0, TdClassRequest(filter, 1, buf, 8, 1000, &n));
    EXPECT_EQ(3u, n);
    EXPECT_EQ(0xBA, buf[0]);
    auto t = simk::ControlTransfers(iface_);
    ASSERT_EQ(2u, t.size());
    EXPECT_EQ(0x1B, t[0].function);
    EXPECT_EQ(0x09, t[0].request);
    EXPECT_EQ(0x0200, t[0].value);
    EXPECT_FALSE(t[0].in);
    EXPECT_EQ((std::vector<uint8_t>{0x55, 0x66}), t[0].data);
    EXPECT_TRUE(t[1].in);
    // TdClassRequest sets USBD_TRANSFER_DIRECTION_IN for IN requests, seen here as bit 0 of the
    // recorded flags.
    EXPECT_EQ(1u, t[1].transferFlags & 1u);
}

// The completion APC frees a built request in its thread as soon as it
// completed there: by the time IoCallDriver returns it is gone.
TEST_F(Stack, BuiltRequestIsFreedOnceItCompleted) {
    simk::Options(iface_).inlineTransfers = true;  // completed before IoCallDriver returns
    uint8_t buf[9];
    // The request completes and is freed inside IoCallDriver, so the type field
    // TdBuiltRequestTypeAfterCall reads afterwards comes from the freed block, not from a live
    // IRP.
    EXPECT_EQ(0xDFDF, TdBuiltRequestTypeAfterCall(simk::FilterDevice(iface_), buf, sizeof buf));
    EXPECT_EQ(0, simk::OutstandingIrps());
}

// One that fails without pending is freed without touching its status block
// or event: only IoCallDriver's status tells.
TEST_F(Stack, BuiltRequestFailingAtOnceLeavesStatusBlockAndEventAlone) {
    simk::Options(iface_).descriptorStatus = 0xC0000001u;
    simk::Options(iface_).inlineTransfers = true;  // fails before IoCallDriver returns
    long signalled = -1;
    // iosb.Status was preset to 0x12345678 and comes back unchanged, and the event stays
    // unsignalled.
    EXPECT_EQ(0x12345678, TdBuiltRequestFailingAtOnce(simk::FilterDevice(iface_), &signalled));
    EXPECT_EQ(0, signalled);
    EXPECT_EQ(0, simk::OutstandingIrps());
    simk::Options(iface_).descriptorStatus = 0;
}

TEST_F(Stack, SilentDeviceTimesOutAndTheRequestIsCancelled) {
    simk::Device filter = simk::FilterDevice(iface_);
    // The device never answers control transfers, so only SubmitUrb's time-out ends the wait.
    simk::Options(iface_).silentControl = true;
    simk::SetTimeScale(0.01);
    uint8_t buf[4];
    unsigned long n = 0;
    auto t0 = std::chrono::steady_clock::now();
    // 3000 ms at scale 0.01 is about 30 ms; SubmitUrb then cancels, waits for the cancelled
    // request and returns STATUS_IO_TIMEOUT.
    EXPECT_EQ(static_cast<long>(0xC00000B5), TdClassRequest(filter, 1, buf, 4, 3000, &n));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
    // The cancel reached the device: no transfer is left pending there.
    EXPECT_EQ(0u, simk::PendingControlTransfers(iface_));
}

TEST_F(Stack, MdlMappingCanFail) {
    uint8_t buf[16];
    void* mdl = nullptr;
    // The mapped system address here is the buffer itself.
    EXPECT_EQ(buf, TdMapBuffer(buf, sizeof buf, &mdl));
    TdFreeMdl(mdl);
    simk::FailNext(simk::Fault::MdlMapping);
    // Mapping fails after the MDL was allocated and locked, so TdFreeMdl still has to unlock and
    // free it.
    EXPECT_EQ(nullptr, TdMapBuffer(buf, sizeof buf, &mdl));
    TdFreeMdl(mdl);
    simk::FailNext(simk::Fault::MdlAllocation);
    // Allocation fails first, so mdl comes back null and TdMapBuffer returns before probing.
    EXPECT_EQ(nullptr, TdMapBuffer(buf, sizeof buf, &mdl));
    // Maps without MmProbeAndLockPages, which the simulator reports as one violation.
    TdMapUnlocked(buf, sizeof buf);
    auto v = simk::Violations();
    simk::ClearViolations();
    ASSERT_EQ(1u, v.size());
    EXPECT_NE(std::string::npos, v[0].find("not locked")) << v[0];
}

TEST_F(Stack, HeldWaitWakeKeepsThePowerRequestPending) {
    // The fake device keeps the wait-wake request instead of completing it.
    simk::Options(iface_).holdWaitWake = true;
    simk::AsyncCall call = simk::SendPowerAsync(iface_, 0 /*IRP_MN_WAIT_WAKE*/);
    // Polls up to 200 × 5 ms = 1 s for the request to reach the device, since SendPowerAsync
    // returns before it gets there.
    for (int i = 0; i < 200 && simk::HeldWaitWakes(iface_) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(1u, simk::HeldWaitWakes(iface_));
    // While the request is held the call must not finish; 20 ms is enough to show that.
    EXPECT_FALSE(call.Wait(20));
    // Completing the held request with status 0 lets the power call end with that status.
    EXPECT_TRUE(simk::CompleteWaitWake(iface_, 0));
    ASSERT_TRUE(call.Wait(5000));
    EXPECT_EQ(0u, call.Result().status);
}

TEST_F(KernelSim, PowerRequestsReachANonPageableStackAtDispatchLevel) {
    // TdAddDevice copies DO_POWER_PAGABLE from the lower device; with it the power request reaches
    // TdDispatch at IRQL 0, without it at 2, as recorded in g_powerIrql.
    for (uint32_t flags : {0x2000u, 0u}) {
        simk::UsbOptions o;
        o.configDescriptor = kMouseConfig;
        o.flags = flags;
        simk::InterfaceId i = simk::AddInterface(o);
        EXPECT_EQ(0u, simk::SendPower(i, 0x02 /*IRP_MN_SET_POWER*/).status);
        EXPECT_EQ(flags ? 0 : 2, TdPowerIrql()) << flags;
        EXPECT_EQ(0, simk::CurrentIrql());
        // These interfaces are not the Stack fixture's, so each one is removed here.
        EXPECT_EQ(0u, simk::RemoveDevice(i));
    }
}

TEST_F(Stack, RemovalFailsRequestsStillHeldByTheDevice) {
    // The device keeps this read pending; removal has to complete it.
    ASSERT_EQ(0x103u, simk::SubmitRead(iface_, 8).status);
    EXPECT_EQ(0u, simk::RemoveDevice(iface_));
    auto done = simk::TakeCompletedReads(iface_);
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(0xC000000Eu, done[0].status);  // STATUS_NO_SUCH_DEVICE
}

// ------------------------------------------------------------ security

TEST_F(KernelSim, DaclDecidesWhoMayOpenAndSecureOpenCoversTheNamespace) {
    // The DACL lists SYSTEM and then Administrators, matching the two SIDs checked below.
    ASSERT_EQ(0, TdProtectControlDevice());
    simk::DeviceInfo info = simk::GetDeviceInfo(simk::FindDevice(L"\\Device\\simtest"));
    ASSERT_TRUE(info.hasDacl);
    ASSERT_EQ(2u, info.dacl.size());
    EXPECT_EQ("S-1-5-18", info.dacl[0].sid);
    EXPECT_EQ("S-1-5-32-544", info.dacl[1].sid);
    simk::ProcessId admin = simk::CreateProcess(true, true);
    simk::ProcessId user = simk::CreateProcess(true, false);
    simk::ProcessId system = simk::CreateProcess(false, false, true);
    uint32_t st = 0;
    uint64_t f = simk::Open(admin, L"\\\\.\\simtest", &st);
    EXPECT_NE(0u, f);
    simk::Close(admin, f);
    // The user process matches neither entry, so the open fails with an access status.
    EXPECT_EQ(0u, simk::Open(user, L"\\\\.\\simtest", &st));
    EXPECT_EQ(0xC0000022u, st);
    // FILE_DEVICE_SECURE_OPEN applies the same DACL to a name below the device, so the user fails
    // there too.
    EXPECT_EQ(0u, simk::Open(user, L"\\\\.\\simtest\\inside", &st)) << "FILE_DEVICE_SECURE_OPEN";
    f = simk::Open(system, L"\\\\.\\simtest", &st);
    EXPECT_NE(0u, f);
    simk::Close(system, f);
}

TEST_F(KernelSim, SecurityThroughAKernelHandle) {
    // This path adds only the SYSTEM entry and closes its handle, leaving no kernel handle.
    ASSERT_EQ(0, TdProtectThroughHandle(0));
    simk::DeviceInfo info = simk::GetDeviceInfo(simk::FindDevice(L"\\Device\\simtest"));
    ASSERT_EQ(1u, info.dacl.size());
    EXPECT_EQ("S-1-5-18", info.dacl[0].sid);
    EXPECT_EQ(0, simk::OutstandingKernelHandles());
    // Leaving the handle open still sets the DACL, but the handle counts as outstanding and
    // becomes a violation at unload.
    ASSERT_EQ(0, TdProtectThroughHandle(1));
    EXPECT_EQ(1, simk::OutstandingKernelHandles()) << "a handle left open shows";
    // Unloaded here rather than in TearDown so that the violation can be checked and cleared.
    simk::UnloadDriver();
    ASSERT_EQ(1u, simk::Violations().size());
    EXPECT_EQ("1 kernel handle(s) still open when the driver unloaded", simk::Violations()[0]);
    simk::ClearViolations();
}

TEST_F(KernelSim, EndedProcessClosesItsFiles) {
    simk::ProcessId p = simk::CreateProcess(true);
    ASSERT_NE(0u, simk::Open(p, L"\\\\.\\simtest"));
    uint64_t sem = simk::CreateSemaphore(p, 0, 5, 0x001F0003);
    // One handle and no other reference.
    EXPECT_EQ(1, simk::ObjectReferences(p, sem));
    simk::EndProcess(p);
    // Ending the process closes its handles and files: -1 shows the semaphore no longer exists,
    // and closing the file left no IRP.
    EXPECT_EQ(-1, simk::ObjectReferences(p, sem));
    EXPECT_EQ(0, simk::OutstandingIrps());
}

TEST_F(KernelSim, NoHandleWithoutAProcess) {
    void* obj = nullptr;
    // Called on the test thread, outside any simulated process, so there is no handle table and
    // the lookup fails as a bad handle.
    EXPECT_EQ(static_cast<long>(0xC0000008), TdReferenceSemaphore(4, 0, 1, &obj));
}

}  // namespace
