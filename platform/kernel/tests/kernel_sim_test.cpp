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
}

namespace {

class KernelSim : public ::testing::Test {
protected:
    void SetUp() override {
        simk::Reset();
        ASSERT_EQ(0u, simk::LoadDriver(TdDriverEntry));
    }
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
    EXPECT_TRUE(simk::UnloadDriver());
    EXPECT_EQ(nullptr, simk::FindDevice(L"\\Device\\simtest"));
    EXPECT_FALSE(simk::SymbolicLinkExists(L"\\DosDevices\\simtest"));
}

TEST_F(KernelSim, FailedLinkCreationIsReported) {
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
    EXPECT_EQ(0u, simk::DeviceIoControl(p32, f32, 0x222008, nullptr, 0, &v, 4).status);
    EXPECT_EQ(1u, v);
    EXPECT_EQ(0u, simk::DeviceIoControl(p64, f64, 0x222008, nullptr, 0, &v, 4).status);
    EXPECT_EQ(0u, v);
    uint8_t in[6] = {1, 2, 3, 4, 5, 6}, out[4] = {};
    simk::IoResult r = simk::DeviceIoControl(p64, f64, 0x222000, in, 6, out, 4);
    EXPECT_EQ(0u, r.status);
    EXPECT_EQ(4u, r.information);
    EXPECT_EQ(4, out[3]);
    EXPECT_EQ(0xC00000BBu, simk::DeviceIoControl(p64, f64, 0x222100, nullptr, 0, nullptr, 0).status);
    EXPECT_EQ(0u, simk::Close(p32, f32));
    EXPECT_EQ(0u, simk::Close(p64, f64));
    EXPECT_EQ(0, simk::OutstandingIrps());
}

TEST_F(KernelSim, InformationAboveOutputLengthIsARuleBreak) {
    simk::ProcessId p = simk::CreateProcess(false);
    uint64_t f = simk::Open(p, L"\\\\.\\simtest");
    uint8_t out[4];
    simk::DeviceIoControl(p, f, 0x222004, nullptr, 0, out, 4);
    ASSERT_EQ(1u, simk::Violations().size());
    simk::ClearViolations();
    simk::Close(p, f);
}

TEST_F(KernelSim, UnknownPathFails) {
    simk::ProcessId p = simk::CreateProcess(false);
    uint32_t st = 0;
    EXPECT_EQ(0u, simk::Open(p, L"\\\\.\\nothing", &st));
    EXPECT_EQ(0xC0000034u, st);
}

TEST_F(KernelSim, SpinLockRaisesToDispatchAndRestores) {
    EXPECT_EQ(0x0200u, TdSpinLockIrqls());
    simk::RunAtDispatch([] { EXPECT_EQ(0x0202u, TdSpinLockIrqls()); });
    EXPECT_EQ(0, simk::CurrentIrql());
}

TEST_F(KernelSim, PagedCodeAtDispatchAssertsAndAssertionsAreCaptured) {
    TdPagedCode();
    EXPECT_TRUE(simk::Assertions().empty());
    simk::RunAtDispatch([] { TdPagedCode(); });
    EXPECT_EQ(1u, simk::Assertions().size());
    TdAssert(0);
    EXPECT_EQ(2u, simk::Assertions().size());
}

TEST_F(KernelSim, DbgPrintIsCapturedVerbatim) {
    TdPrint(0x1F);
    ASSERT_FALSE(simk::DebugOutput().empty());
    EXPECT_EQ("TD: value=0x1f\n", simk::DebugOutput().back());
}

TEST_F(KernelSim, PoolLeaksAndBadFreesShow) {
    void* a = TdAllocate(16, 0x756C6156);
    void* b = TdAllocate(8, 0x756C6156);
    EXPECT_EQ(2u, simk::OutstandingPoolWithTag(0x756C6156));
    EXPECT_EQ(0xCD, static_cast<uint8_t*>(a)[5]) << "fresh pool is not zeroed";
    TdFree(a, 0x756C6156);
    EXPECT_EQ(1u, simk::OutstandingPool().size());
    TdFree(b, 0x41414141);
    EXPECT_EQ(1u, simk::Violations().size()) << "wrong tag";
    simk::ClearViolations();
    simk::FailPoolTag(0x756C6156, 1);
    EXPECT_EQ(nullptr, TdAllocate(4, 0x756C6156));
    void* c = TdAllocate(4, 0x756C6156);
    EXPECT_NE(nullptr, c);
    TdFree(c, 0x756C6156);
    EXPECT_TRUE(simk::OutstandingPool().empty());
}

TEST_F(KernelSim, WaitsTimeOutOnRealThreads) {
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(0x102, TdWaitFresh(50, 0));  // STATUS_TIMEOUT
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(45));
    EXPECT_EQ(0, TdWaitFresh(50, 1));
    simk::SetTimeScale(0.01);
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(0x102, TdWaitFresh(3000, 0));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
}

TEST_F(KernelSim, HandleTableChecksTypeAccessAndCountsReferences) {
    simk::ProcessId p = simk::CreateProcess(true);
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
        simk::AsyncCall call = simk::RunAsync(p, [&] {
            simk::IoResult o;
            void* object = nullptr;
            o.status = static_cast<uint32_t>(TdReferenceSemaphore(c.handle, kModifySync, c.mode, &object));
            if (object) TdDereference(object);
            return o;
        });
        ASSERT_TRUE(call.Wait(5000));
        EXPECT_EQ(c.status, call.Result().status) << std::hex << c.handle;
    }
    // A reference outlives the handle; the object dies with the last one.
    simk::AsyncCall take = simk::RunAsync(p, [&] {
        simk::IoResult o;
        o.status = static_cast<uint32_t>(TdReferenceSemaphore(sem, kModifySync, 1, &obj));
        return o;
    });
    ASSERT_TRUE(take.Wait(5000));
    EXPECT_EQ(3, simk::ObjectReferences(p, sem));  // two handles + one reference
    EXPECT_EQ(1, simk::ObjectPointerReferences());
    void* evObj = nullptr;
    simk::AsyncCall takeEv = simk::RunAsync(p, [&] {
        simk::IoResult o;
        o.status = static_cast<uint32_t>(TdReferenceEvent(ev, 0x00100000, &evObj));
        return o;
    });
    ASSERT_TRUE(takeEv.Wait(5000));
    EXPECT_EQ(0u, takeEv.Result().status);
    TdDereference(evObj);
    EXPECT_TRUE(simk::CloseHandle(p, sem));
    EXPECT_TRUE(simk::CloseHandle(p, weak));
    EXPECT_EQ(0, TdReleaseSemaphore(obj, 1));
    TdDereference(obj);
    EXPECT_EQ(0, simk::ObjectPointerReferences());
    TdReleaseSemaphore(obj, 1);  // released after its last reference
    EXPECT_EQ(1u, simk::Violations().size());
    simk::ClearViolations();
}

TEST_F(KernelSim, NoHandleWithoutAProcess) {
    void* obj = nullptr;
    EXPECT_EQ(static_cast<long>(0xC0000008), TdReferenceSemaphore(4, 0, 1, &obj));
}

}  // namespace
