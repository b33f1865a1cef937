// The driver loaded on the simulated kernel, a 32-bit program's process
// with the control device open, and helpers to build receiver interfaces
// and talk to the driver. Every test ends with no leaked pool, IRP or object
// reference, no rule break and no failed assertion.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "probe.h"
#include "qxioctl.h"
#include "simkernel/harness.h"

// SetUp loads the driver through DriverEntry.
extern "C" long DriverEntry(void* driverObject, void* registryPath);
extern "C" long GsDriverEntry(void* driverObject, void* registryPath);

namespace qxtest_driver {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint32_t>;

// Windows access rights and NTSTATUS codes, as unsigned 32-bit values that compare directly with
// the statuses returned.
constexpr uint32_t kSemaphoreModifyState = 0x0002;
constexpr uint32_t kSynchronize = 0x00100000;
constexpr uint32_t kSemaphoreAllAccess = 0x001F0003;
constexpr uint32_t kEventAllAccess = 0x001F0003;
constexpr uint32_t kStatusInvalidHandle = 0xC0000008;
constexpr uint32_t kStatusAccessDenied = 0xC0000022;
constexpr uint32_t kStatusObjectTypeMismatch = 0xC0000024;
constexpr uint32_t kStatusNoMoreEntries = QX_STATUS_NO_MORE_ENTRIES;
constexpr uint32_t kStatusInvalidDeviceRequest = 0xC0000010;
constexpr uint32_t kPoolTag = 0x756C6156;

// Kinds of interface ConfigDescriptor builds: HID mouse or keyboard, HID with protocol 0, or
// vendor class.
enum class Iface { Mouse, Keyboard, Hid, Other };

// A configuration descriptor with one interface (and its HID and endpoint
// descriptors): class 3 with protocol 2 (mouse), 1 (keyboard) or 0, or a
// vendor-class interface.
inline Bytes ConfigDescriptor(Iface kind, uint8_t interfaceNumber) {
    // USB class 0xFF is vendor-specific; 3 is HID.
    uint8_t cls = kind == Iface::Other ? 0xFF : 3;
    // Subclass 1 (boot interface) only for mouse and keyboard, since HID protocols 1 and 2 are
    // defined only for boot devices.
    uint8_t sub = (kind == Iface::Mouse || kind == Iface::Keyboard) ? 1 : 0;
    uint8_t proto = kind == Iface::Mouse ? 2 : kind == Iface::Keyboard ? 1 : 0;
    // 34 bytes in all, 9 + 9 + 9 + 7, matching total length 0x22 in bytes 2 and 3 of the header;
    // the one endpoint is interrupt IN 0x81 with a maximum packet of 8.
    Bytes d = {0x09, 0x02, 0x22, 0x00, 0x01, 0x01, 0x00, 0xA0, 0x32,
               0x09, 0x04, interfaceNumber, 0x00, 0x01, cls, sub, proto, 0x00,
               0x09, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x34, 0x00,
               0x07, 0x05, 0x81, 0x03, 0x08, 0x00, 0x0A};
    return d;
}

// Each test gets a fresh simulated kernel with the driver loaded and a program's control handle
// open. TearDown undoes that and then checks the counts. The table tests call TearDown and SetUp
// themselves for each row.
class DriverFixture : public ::testing::Test {
protected:
    void SetUp() override {
        simk::Reset();
        simk::SetTimeScale(0.01);
        QxProbeResetImage();
        ASSERT_EQ(simk::LoadDriver(&DriverEntry), QX_STATUS_SUCCESS);
        proc_ = simk::CreateProcess(true);
        file_ = simk::Open(proc_);
        // An open failure ends SetUp, so the test body does not run.
        ASSERT_NE(file_, 0u);
    }

    // Order matters: the handle is closed and the filters removed before unload, so UnloadDriver
    // can succeed and the leak counts below are final. Reset comes last for the next test.
    void TearDown() override {
        if (file_) simk::Close(proc_, file_);
        file_ = 0;
        for (auto i : interfaces_) {
            // Only interfaces whose filter device still exists are removed, so one the test
            // already removed is not removed twice.
            if (simk::FilterDevice(i)) simk::RemoveDevice(i);
        }
        interfaces_.clear();
        if (simk::DriverLoaded()) {
            EXPECT_TRUE(simk::UnloadDriver());
        }
        EXPECT_EQ(simk::OutstandingPool().size(), 0u);
        EXPECT_EQ(simk::OutstandingIrps(), 0);
        EXPECT_EQ(simk::ObjectPointerReferences(), 0);
        EXPECT_EQ(simk::Violations(), std::vector<std::string>{});
        EXPECT_EQ(simk::Assertions(), std::vector<std::string>{});
        simk::Reset();
    }

    // An interface of the receiver with the filter attached, started.
    simk::InterfaceId AddStarted(Iface kind, uint8_t number = 0) {
        simk::UsbOptions o;
        o.configDescriptor = ConfigDescriptor(kind, number);
        return AddStarted(o);
    }
    // The interface is recorded before AddDevice and start, so TearDown removes it even when
    // either fails; the EXPECTs do not stop the test.
    simk::InterfaceId AddStarted(const simk::UsbOptions& o) {
        simk::InterfaceId i = simk::AddInterface(o);
        interfaces_.push_back(i);
        EXPECT_EQ(simk::AddDeviceStatus(i), QX_STATUS_SUCCESS);
        EXPECT_EQ(simk::StartDevice(i), QX_STATUS_SUCCESS);
        return i;
    }
    // Drops the first matching entry, so TearDown leaves alone an interface the test takes over
    // itself.
    void Forget(simk::InterfaceId i) {
        for (auto it = interfaces_.begin(); it != interfaces_.end(); ++it) {
            if (*it == i) {
                interfaces_.erase(it);
                return;
            }
        }
    }

    QxProbeExtension Ext(simk::InterfaceId i) {
        return QxProbeReadExtension(simk::DeviceExtension(simk::FilterDevice(i)));
    }

    // out is resized and zeroed to outLen first; an empty input or a zero outLen passes a null
    // buffer, so tests can send requests with no buffer.
    simk::IoResult Ioctl(uint32_t code, const Bytes& in, Bytes* out = nullptr, size_t outLen = 0) {
        if (out) out->assign(outLen, 0);
        return simk::DeviceIoControl(proc_, file_, code, in.empty() ? nullptr : in.data(), in.size(),
                                     out && outLen ? out->data() : nullptr, outLen);
    }
    // Sends the value as a 4-byte input in host byte order.
    simk::IoResult SetValue(uint32_t code, uint32_t value) {
        Bytes in(4);
        std::memcpy(in.data(), &value, 4);
        return Ioctl(code, in);
    }
    // Copies the low width bytes of the handle; on a little-endian host width 4 gives the 32-bit
    // value a 32-bit program sends.
    static Bytes HandleBytes(uint64_t handle, size_t width) {
        Bytes b(width);
        std::memcpy(b.data(), &handle, width);
        return b;
    }
    // A semaphore of the program's kind (count 0, maximum 8000) set as UserEvent.
    uint64_t SetSemaphore(uint32_t code = IOCTL_SET_USEREVENT, int32_t limit = 8000) {
        uint64_t h = simk::CreateSemaphore(proc_, 0, limit, kSemaphoreAllAccess);
        EXPECT_NE(h, 0u);
        EXPECT_EQ(Ioctl(code, HandleBytes(h, 4)).status, QX_STATUS_SUCCESS);
        return h;
    }
    // Every word waiting in the ring, fetched as the event thread does.
    Words FetchAll() {
        Words words;
        // At most 200 fetches, well over the ring's 80 slots, so a driver that never reports the
        // ring empty cannot hang the test.
        for (int n = 0; n < 200; ++n) {
            Bytes out;
            simk::IoResult r = Ioctl(IOCTL_GET_EVENTDATA, Bytes(4), &out, 4);
            // Any failure must be the empty-ring status with no bytes returned.
            if (r.status != QX_STATUS_SUCCESS) {
                EXPECT_EQ(r.status, kStatusNoMoreEntries);
                EXPECT_EQ(r.information, 0u);
                break;
            }
            EXPECT_EQ(r.information, 4u);
            uint32_t w;
            std::memcpy(&w, out.data(), 4);
            words.push_back(w);
        }
        return words;
    }
    // Writes entries 4 bytes each into a zeroed table of QX_FILTERKEY_BYTES. Entries past
    // QX_FILTERKEY_COUNT are ignored, and unused slots stay 0, as slot 1 does in the Win+Keypad+
    // row.
    void SetFilterKeys(const Words& entries) {
        Bytes table(QX_FILTERKEY_BYTES, 0);
        for (size_t k = 0; k < entries.size() && k < QX_FILTERKEY_COUNT; ++k)
            std::memcpy(table.data() + 4 * k, &entries[k], 4);
        ASSERT_EQ(Ioctl(IOCTL_SET_COMBOFILTER, table).status, QX_STATUS_SUCCESS);
    }

    // The program's process and control handle; file_ is 0 once TearDown has closed it.
    simk::ProcessId proc_ = 0;
    uint64_t file_ = 0;
    // Interfaces AddStarted created, removed by TearDown unless Forget dropped them.
    std::vector<simk::InterfaceId> interfaces_;
};

}  // namespace qxtest_driver
