// The control codes: every golden request vector through the real dispatch
// routine, the semaphore handle cases, cleanup after a program dies, and the
// transfer codes' USB requests.
#include "fixture.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "golden.h"
#include "golden_ioctl_text.h"

namespace qxtest_driver {
namespace {

class GoldenVectors : public DriverFixture {};

// Parses the golden text, which must yield no error and at least 40 vectors. Each vector then runs
// on a freshly loaded driver: the named state is built, the vector's code is sent with its input
// and output length, and the status, Information and leading output bytes are compared against the
// vector.
TEST_F(GoldenVectors, EveryVectorGivesItsStatusInformationAndOutput) {
    std::string error;
    auto vectors = qxgolden::Parse(kQxGoldenIoctlText, &error);
    ASSERT_EQ(error, "");
    ASSERT_GE(vectors.size(), 40u);
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.name);
        // Each vector on a freshly loaded driver in the state it names.
        TearDown();
        SetUp();
        simk::InterfaceId iface = 0;
        // Any state but "fresh" adds a started mouse interface whose control transfers answer with
        // eight bytes. For "silent", those transfers go unanswered.
        if (v.state != "fresh") {
            simk::UsbOptions o;
            o.configDescriptor = ConfigDescriptor(Iface::Mouse, 0);
            o.controlResponse = {1, 2, 3, 4, 5, 6, 7, 8};
            o.silentControl = v.state == "silent";
            iface = AddStarted(o);
            // The filter device becomes the remembered one by passing a transfer.
            simk::PassReport(iface, Bytes(8, 0));
        }
        // ext is null only in the "fresh" state, and "removing" is never fresh, so the probe below
        // always gets a real extension.
        void* ext = iface ? simk::DeviceExtension(simk::FilterDevice(iface)) : nullptr;
        // Sets the extension's Removed flag directly, so the request meets a device in removal. It
        // is cleared again after the comparisons, before the next vector reloads the driver.
        if (v.state == "removing") QxProbeSetRemoved(ext, 1);

        Bytes in;
        // The input is a 4-byte handle to a new semaphore or event of the test process, or the
        // vector's literal bytes. Any other input kind leaves it empty.
        if (v.input == qxgolden::Input::Semaphore) {
            in = HandleBytes(simk::CreateSemaphore(proc_, 0, 8000, kSemaphoreAllAccess), 4);
        } else if (v.input == qxgolden::Input::Event) {
            in = HandleBytes(simk::CreateEvent(proc_, false, false, kEventAllAccess), 4);
        } else if (v.input == qxgolden::Input::Bytes) {
            in = v.bytes;
        }
        Bytes out;
        simk::IoResult r = Ioctl(v.code, in, &out, v.outlen);
        EXPECT_EQ(r.status, v.status) << "line " << v.line;
        EXPECT_EQ(r.information, v.information) << "line " << v.line;
        // Only the first v.output.size() bytes are compared; the output may be longer.
        if (v.hasOutput) {
            ASSERT_GE(out.size(), v.output.size());
            EXPECT_EQ(Bytes(out.begin(), out.begin() + v.output.size()), v.output);
        }
        if (v.state == "removing") QxProbeSetRemoved(ext, 0);
    }
}

// ---------------------------------------------------------------- buffer lengths

class BufferLengths : public DriverFixture {};

// Exactly one of in and out is non-zero in every case below.
struct LengthCase {
    uint32_t code;
    size_t in;   // input length needed (0: none)
    size_t out;  // output length needed (0: none)
};

// Every code that needs a buffer, with none, one byte short, exact and longer.
TEST_F(BufferLengths, MissingOrShortBuffersFailWithNoMemory) {
    // 160 bytes is the combo table of 40 four-byte words; 12 bytes is the HID request header.
    const LengthCase cases[] = {
        {IOCTL_SET_USEREVENT, 4, 0},   {IOCTL_GET_EVENTDATA, 0, 4},   {IOCTL_SET_MSFILTER, 4, 0},
        {IOCTL_SET_KBFILTER, 4, 0},    {IOCTL_SET_DEBUG, 4, 0},       {IOCTL_SET_JOYUSEREVENT, 4, 0},
        {IOCTL_SET_JOYFILTER0, 4, 0},  {IOCTL_SET_JOYFILTER1, 4, 0},  {IOCTL_SET_COMBOFILTER, 160, 0},
        {IOCTL_GET_COMBOFILTER, 0, 160}, {IOCTL_HID_REQUEST, 12, 0},
    };
    for (const auto& c : cases) {
        for (int variant = 0; variant < 4; ++variant) {
            SCOPED_TRACE(testing::Message() << std::hex << c.code << " variant " << variant);
            size_t need = c.in ? c.in : c.out;
            // Variant 0 passes no buffer, 1 passes one byte short, 2 passes exact and 3 passes one
            // byte more. For the combo table that is 0, 159, 160 and 161 bytes.
            size_t len = variant == 0 ? 0 : variant == 1 ? need - 1 : variant == 2 ? need : need + 1;
            Bytes in, out;
            size_t outLen = 0;
            if (c.in) {
                in.assign(len, 0);
                // Up to four bytes of a fresh semaphore handle go in, so the exact and longer
                // buffers succeed. At 3 bytes only three handle bytes are copied, and the length
                // check fails first.
                if (c.code == IOCTL_SET_USEREVENT || c.code == IOCTL_SET_JOYUSEREVENT) {
                    uint64_t h = simk::CreateSemaphore(proc_, 0, 8000, kSemaphoreAllAccess);
                    std::memcpy(in.data(), &h, std::min<size_t>(len, 4));
                }
                // Byte 4 is the function field (see Header). Function 0x1B with bIn 0 and data
                // length 0 passes the length checks and then fails, because no filter device is
                // remembered.
                if (c.code == IOCTL_HID_REQUEST && len >= 12) {
                    in[4] = 0x1B;  // host-to-device class request of no data: needs a device
                }
            } else {
                outLen = len;
            }
            simk::IoResult r = Ioctl(c.code, in, &out, outLen);
            // Variants 0 and 1 are too short: NO_MEMORY with Information 0, for every code.
            if (variant < 2) {
                EXPECT_EQ(r.status, QX_STATUS_NO_MEMORY);
                EXPECT_EQ(r.information, 0u);
            } else if (c.code == IOCTL_HID_REQUEST) {
                EXPECT_EQ(r.status, QX_STATUS_NO_SUCH_DEVICE);  // long enough; no receiver
            } else if (c.code == IOCTL_GET_EVENTDATA) {
                EXPECT_EQ(r.status, kStatusNoMoreEntries);  // long enough; the ring is empty
            } else {
                EXPECT_EQ(r.status, QX_STATUS_SUCCESS);
            }
            // Clearing after every variant drops the reference a successful set took. Clearing
            // with nothing set also succeeds.
            if (c.code == IOCTL_SET_USEREVENT || c.code == IOCTL_SET_JOYUSEREVENT) {
                Ioctl(c.code == IOCTL_SET_USEREVENT ? IOCTL_CLR_USEREVENT : IOCTL_CLR_JOYUSEREVENT, {});
            }
        }
    }
}

// A 3-byte mask is rejected before anything is stored, so the earlier 0x21 stays.
TEST_F(BufferLengths, ShortMaskLeavesTheMaskAlone) {
    ASSERT_EQ(SetValue(IOCTL_SET_MSFILTER, 0x21).status, QX_STATUS_SUCCESS);
    EXPECT_EQ(Ioctl(IOCTL_SET_MSFILTER, Bytes{0xFF, 0xFF, 0xFF}).status, QX_STATUS_NO_MEMORY);
    EXPECT_EQ(QxProbeReadState().msFilter, 0x21u);
}

// Stores 14 entries: twelve from QxFilterKeyFn plus the two keypad keys. The 160-byte read returns
// all 40 words, the 26 past the entries being zero.
TEST_F(BufferLengths, ComboTableRoundTripsWhole) {
    Words entries;
    for (unsigned n = 0; n < 12; ++n) entries.push_back(QxFilterKeyFn(n));
    entries.push_back(QX_FILTERKEY_WIN_KP_PLUS);
    entries.push_back(QX_FILTERKEY_WIN_KP_MINUS);
    SetFilterKeys(entries);
    Bytes out;
    simk::IoResult r = Ioctl(IOCTL_GET_COMBOFILTER, {}, &out, 160);
    ASSERT_EQ(r.status, QX_STATUS_SUCCESS);
    ASSERT_EQ(r.information, 160u);
    for (size_t k = 0; k < 40; ++k) {
        uint32_t e;
        std::memcpy(&e, out.data() + 4 * k, 4);
        EXPECT_EQ(e, k < entries.size() ? entries[k] : 0u) << k;
    }
}

// ---------------------------------------------------------------- handles

class Handles : public DriverFixture {};

// is32 picks the caller process's bitness, width is the input length, kind picks the handle passed
// and status is the expected result.
struct HandleCase {
    const char* name;
    bool is32;
    size_t width;
    enum { Good, Bad, Event, NoModify, NoSync, HighBit } kind;
    uint32_t status;
};

// Both semaphore codes run each case in a new process. The process first holds a good semaphore,
// then tries to replace it.
TEST_F(Handles, SetUserEventTakesOnlyAUsableSemaphoreAtTheCallersWidth) {
    const HandleCase cases[] = {
        {"32-bit caller, 4 bytes", true, 4, HandleCase::Good, QX_STATUS_SUCCESS},
        {"32-bit caller, 8 bytes: the first 4 count", true, 8, HandleCase::Good, QX_STATUS_SUCCESS},
        {"64-bit caller, 8 bytes", false, 8, HandleCase::Good, QX_STATUS_SUCCESS},
        {"64-bit caller, 4 bytes", false, 4, HandleCase::Good, QX_STATUS_NO_MEMORY},
        {"bad handle", true, 4, HandleCase::Bad, kStatusInvalidHandle},
        {"not a semaphore", true, 4, HandleCase::Event, kStatusObjectTypeMismatch},
        {"without SEMAPHORE_MODIFY_STATE", true, 4, HandleCase::NoModify, kStatusAccessDenied},
        {"without SYNCHRONIZE", true, 4, HandleCase::NoSync, kStatusAccessDenied},
        {"32-bit value with the top bit is sign-extended", true, 4, HandleCase::HighBit, kStatusInvalidHandle},
    };
    for (uint32_t code : {IOCTL_SET_USEREVENT, IOCTL_SET_JOYUSEREVENT}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " code " << std::hex << code);
            simk::ProcessId p = simk::CreateProcess(c.is32);
            uint64_t f = simk::Open(p);
            ASSERT_NE(f, 0u);
            // A semaphore held before must survive every failure.
            uint64_t before = simk::CreateSemaphore(p, 0, 8000, kSemaphoreAllAccess);
            // The held semaphore is passed at the caller's native width, 4 bytes for a 32-bit
            // process and 8 for a 64-bit one.
            Bytes b = HandleBytes(before, c.is32 ? 4 : 8);
            ASSERT_EQ(simk::DeviceIoControl(p, f, code, b.data(), b.size(), nullptr, 0).status, QX_STATUS_SUCCESS);
            void* held = code == IOCTL_SET_USEREVENT ? QxProbeReadState().userEvent : QxProbeReadState().joyUserEvent;

            uint64_t h = 0;
            switch (c.kind) {
            case HandleCase::Good: h = simk::CreateSemaphore(p, 0, 8000, kSemaphoreAllAccess); break;
            case HandleCase::Bad: h = 0x7FF0; break;
            case HandleCase::Event: h = simk::CreateEvent(p, false, false, kEventAllAccess); break;
            case HandleCase::NoModify: h = simk::CreateSemaphore(p, 0, 8000, kSynchronize); break;
            case HandleCase::NoSync: h = simk::CreateSemaphore(p, 0, 8000, kSemaphoreModifyState); break;
            case HandleCase::HighBit:
                // Found only if the value were zero-extended.
                ASSERT_NE(simk::CreateSemaphore(p, 0, 8000, kSemaphoreAllAccess, 0x80000404ull), 0u);
                h = 0x80000404ull;
                break;
            }
            // The handle is laid out in 8 bytes and cut to width. A 64-bit caller sending 4 bytes
            // fails on length alone (NO_MEMORY). A 32-bit caller sending 8 bytes has 0xEE in the
            // upper half, which must not matter.
            Bytes in = HandleBytes(h, 8);
            if (c.width == 8 && c.is32) std::memset(in.data() + 4, 0xEE, 4);  // ignored upper half
            in.resize(c.width);
            simk::IoResult r = simk::DeviceIoControl(p, f, code, in.data(), in.size(), nullptr, 0);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.information, 0u);
            void* now = code == IOCTL_SET_USEREVENT ? QxProbeReadState().userEvent : QxProbeReadState().joyUserEvent;
            // The count is the process handle plus the driver's pointer. On success the new object
            // has 2 and the replaced one 1. On failure the held one keeps 2 and stays stored.
            if (c.status == QX_STATUS_SUCCESS) {
                EXPECT_NE(now, held);
                // The replaced semaphore's reference is gone: only its handle is left.
                EXPECT_EQ(simk::ObjectReferences(p, before), 1);
                EXPECT_EQ(simk::ObjectReferences(p, h), 2);
            } else {
                EXPECT_EQ(now, held);
                EXPECT_EQ(simk::ObjectReferences(p, before), 2);
            }
            // Closing the file and ending the process must leave the driver holding no object
            // pointer, whether the set succeeded or not.
            simk::Close(p, f);
            simk::EndProcess(p);
            EXPECT_EQ(simk::ObjectPointerReferences(), 0);
        }
    }
}

// After a set, the semaphore has two references: the handle and the driver's. Clearing drops the
// driver's and stores NULL.
TEST_F(Handles, ClearDropsTheReference) {
    uint64_t h = SetSemaphore();
    EXPECT_EQ(simk::ObjectReferences(proc_, h), 2);
    EXPECT_EQ(Ioctl(IOCTL_CLR_USEREVENT, {}).status, QX_STATUS_SUCCESS);
    EXPECT_EQ(simk::ObjectReferences(proc_, h), 1);
    EXPECT_EQ(QxProbeReadState().userEvent, nullptr);
    EXPECT_EQ(Ioctl(IOCTL_CLR_USEREVENT, {}).status, QX_STATUS_SUCCESS);  // clearing twice is fine
}

// ---------------------------------------------------------------- cleanup

class Cleanup : public DriverFixture {
protected:
    // A second program that opens the control device and sets a semaphore
    // of its own with `code`; it dies without clearing anything.
    void StartDoomed(uint32_t code) {
        doomed_ = simk::CreateProcess(true);
        doomedFile_ = simk::Open(doomed_);
        ASSERT_NE(doomedFile_, 0u);
        uint64_t sem = simk::CreateSemaphore(doomed_, 0, 8000, kSemaphoreAllAccess);
        Bytes in = HandleBytes(sem, 4);
        // Status 0 is success.
        ASSERT_EQ(simk::DeviceIoControl(doomed_, doomedFile_, code, in.data(), 4, nullptr, 0).status, 0u);
    }
    // A mask set by that program.
    uint32_t DoomedSets(uint32_t code, uint32_t mask) {
        return simk::DeviceIoControl(doomed_, doomedFile_, code, &mask, 4, nullptr, 0).status;
    }

    simk::ProcessId doomed_{};
    uint64_t doomedFile_ = 0;
};

// The doomed program sets UserEvent and the left and wheel-up mask bits. The press report (button
// byte 1, wheel byte 1) comes back all zero and queues two words.
TEST_F(Cleanup, AProgramThatDiesReleasesItsSemaphoreAndMasks) {
    simk::InterfaceId mouse = AddStarted(Iface::Mouse);
    ASSERT_NO_FATAL_FAILURE(StartDoomed(IOCTL_SET_USEREVENT));
    ASSERT_EQ(DoomedSets(IOCTL_SET_MSFILTER, MSFILTER_LEFT | MSFILTER_WHEEL_UP), 0u);
    Bytes press = {0, 1, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(simk::PassReport(mouse, press).bytes, (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));

    // Another program's handle closing changes nothing.
    simk::Close(proc_, file_);
    file_ = simk::Open(proc_);
    EXPECT_NE(QxProbeReadState().userEvent, nullptr);

    // Ending the process closes its file. Cleanup then drops the semaphore's pointer reference and
    // leaves both the mouse and keyboard masks at zero.
    simk::EndProcess(doomed_);
    EXPECT_EQ(simk::ObjectPointerReferences(), 0);
    QxProbeState s = QxProbeReadState();
    EXPECT_EQ(s.userEvent, nullptr);
    EXPECT_EQ(s.msFilter, 0u);
    EXPECT_EQ(s.kbFilter, 0u);
    // Reassigned buttons work again.
    Bytes release = {0, 0, 0, 0, 0, 0, 0, 0};
    // A release goes through first; then the same press passes unchanged, since no mask swallows
    // it now.
    simk::PassReport(mouse, release);
    EXPECT_EQ(simk::PassReport(mouse, press).bytes, press);
    // Only the words queued while the program lived are waiting.
    EXPECT_EQ(FetchAll(), (Words{0x01, EVT_WHEEL_UP}));
}

// Each semaphore belongs to the file object that set it: a dying program
// takes along only its own, with its own masks.
TEST_F(Cleanup, EachSemaphoreGoesWithTheFileThatSetIt) {
    // The doomed program holds JoyUserEvent and both joystick masks, while the fixture's process
    // holds UserEvent and the mouse and keyboard masks.
    ASSERT_NO_FATAL_FAILURE(StartDoomed(IOCTL_SET_JOYUSEREVENT));
    ASSERT_EQ(DoomedSets(IOCTL_SET_JOYFILTER0, 0x0001 | JOYFILTER_HAT_0), 0u);
    ASSERT_EQ(DoomedSets(IOCTL_SET_JOYFILTER1, 0x0001 | JOYFILTER_HAT_0), 0u);
    // The surviving program holds UserEvent and its masks.
    SetSemaphore(IOCTL_SET_USEREVENT);
    ASSERT_EQ(SetValue(IOCTL_SET_MSFILTER, MSFILTER_RIGHT).status, 0u);
    ASSERT_EQ(SetValue(IOCTL_SET_KBFILTER, KBFILTER_MUTE).status, 0u);

    // Only the dying file's semaphore and its joystick masks go; the other program's semaphore and
    // masks stay.
    simk::EndProcess(doomed_);
    QxProbeState s = QxProbeReadState();
    EXPECT_EQ(s.joyUserEvent, nullptr);
    EXPECT_EQ(s.joyFilter0, 0u);
    EXPECT_EQ(s.joyFilter1, 0u);
    EXPECT_NE(s.userEvent, nullptr);
    EXPECT_EQ(s.msFilter, MSFILTER_RIGHT);
    EXPECT_EQ(s.kbFilter, KBFILTER_MUTE);

    // Closing the fixture's own file releases UserEvent and clears its two masks. file_ is zeroed
    // because the handle is gone.
    simk::Close(proc_, file_);
    file_ = 0;
    s = QxProbeReadState();
    EXPECT_EQ(s.userEvent, nullptr);
    EXPECT_EQ(s.msFilter, 0u);
    EXPECT_EQ(s.kbFilter, 0u);
    EXPECT_EQ(simk::ObjectPointerReferences(), 0);
}

// A 64-bit process opens the control device while the fixture's process still has it open; closing
// it returns success.
TEST_F(Cleanup, CleanupAndCloseOfTheControlDeviceSucceed) {
    simk::ProcessId other = simk::CreateProcess(false);
    uint64_t f = simk::Open(other);
    ASSERT_NE(f, 0u);  // two programs at once
    EXPECT_EQ(simk::Close(other, f), QX_STATUS_SUCCESS);
}

// Two held semaphores are two pointer references, and unloading drops both. file_ is zeroed since
// the driver is gone.
TEST_F(Cleanup, UnloadReleasesASemaphoreStillHeld) {
    SetSemaphore(IOCTL_SET_USEREVENT);
    SetSemaphore(IOCTL_SET_JOYUSEREVENT);
    EXPECT_EQ(simk::ObjectPointerReferences(), 2);
    EXPECT_TRUE(simk::UnloadDriver());
    EXPECT_EQ(simk::ObjectPointerReferences(), 0);
    file_ = 0;
}

// ---------------------------------------------------------------- transfers

class Transfers : public DriverFixture {
protected:
    // Adds a started mouse interface whose control transfers answer with `response`, or never when
    // silent. It then passes one 8-byte report, so this filter device becomes the one the transfer
    // codes use.
    simk::InterfaceId Receiver(const Bytes& response = {}, bool silent = false) {
        simk::UsbOptions o;
        o.configDescriptor = ConfigDescriptor(Iface::Mouse, 0);
        o.controlResponse = response;
        o.silentControl = silent;
        simk::InterfaceId i = AddStarted(o);
        simk::PassReport(i, Bytes(8, 0));
        return i;
    }
    // Builds the 12-byte IOCTL_HID_REQUEST header in host byte order: cbReturn at 0, bIn at 2,
    // function at 4, request at 5, value at 6, index at 8 and data length at 10.
    static Bytes Header(uint16_t cbReturn, uint16_t bIn, uint8_t function, uint8_t request, uint16_t value,
                        uint16_t index, uint16_t length) {
        Bytes h(12);
        std::memcpy(&h[0], &cbReturn, 2);
        std::memcpy(&h[2], &bIn, 2);
        h[4] = function;
        h[5] = request;
        std::memcpy(&h[6], &value, 2);
        std::memcpy(&h[8], &index, 2);
        std::memcpy(&h[10], &length, 2);
        return h;
    }
};

// Sends four codes in order and checks the four transfers. Set codes use request 0x09, and the
// data length equals the input length. Get codes use request 0x01 with transfer flag 1, and the
// length equals the output length. The value's high byte is 0x02 for sets and 0x01 for gets; the
// low byte is 0xBA for the _BA codes and 0 otherwise.
TEST_F(Transfers, ReportCodesSendTheirHidClassRequests) {
    simk::InterfaceId i = Receiver({0x11, 0x22, 0x33});
    EXPECT_EQ(Ioctl(IOCTL_SET_REPORT_BA, Bytes{0xBA, 1, 2}).status, QX_STATUS_SUCCESS);
    EXPECT_EQ(Ioctl(IOCTL_SET_REPORT0, Bytes{0, 9}).status, QX_STATUS_SUCCESS);
    Bytes out;
    simk::IoResult r = Ioctl(IOCTL_GET_REPORT_BA, {}, &out, 6);
    EXPECT_EQ(r.status, QX_STATUS_SUCCESS);
    EXPECT_EQ(r.information, 6u);
    // What the device did not send is zero, not stale pool.
    EXPECT_EQ(out, (Bytes{0x11, 0x22, 0x33, 0, 0, 0}));
    r = Ioctl(IOCTL_GET_REPORT0, {}, &out, 3);
    EXPECT_EQ(r.status, QX_STATUS_SUCCESS);

    auto t = simk::ControlTransfers(i);
    ASSERT_EQ(t.size(), 4u);
    struct Expect { uint8_t request; uint16_t value; bool in; uint32_t length; };
    const Expect e[] = {{0x09, 0x02BA, false, 3}, {0x09, 0x0200, false, 2}, {0x01, 0x01BA, true, 6},
                        {0x01, 0x0100, true, 3}};
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(t[k].function, 0x1B);
        EXPECT_EQ(t[k].request, e[k].request);
        EXPECT_EQ(t[k].value, e[k].value);
        EXPECT_EQ(t[k].index, 0);
        EXPECT_EQ(t[k].in, e[k].in);
        EXPECT_EQ(t[k].transferFlags, e[k].in ? 1u : 0u);
        EXPECT_EQ(t[k].length, e[k].length);
    }
    EXPECT_EQ(t[0].data, (Bytes{0xBA, 1, 2}));
}

// cbReturn 20 is the 12-byte header plus 8 data bytes. The output echoes the header, then holds
// the two bytes the device sent followed by six zeros.
TEST_F(Transfers, HidRequestReadsIntoAZeroedDataArea) {
    simk::InterfaceId i = Receiver({0xA1, 0xA2});
    // cbReturn counts from the start of the record: header and data.
    Bytes in = Header(20, 1, 0x1A, 0x33, 0x1234, 0x0002, 8);
    Bytes out;
    simk::IoResult r = Ioctl(IOCTL_HID_REQUEST, in, &out, 12 + 8);
    ASSERT_EQ(r.status, QX_STATUS_SUCCESS);
    EXPECT_EQ(r.information, 20u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 12), in);
    EXPECT_EQ(Bytes(out.begin() + 12, out.end()), (Bytes{0xA1, 0xA2, 0, 0, 0, 0, 0, 0}));
    auto t = simk::ControlTransfers(i);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].function, 0x1A);
    EXPECT_EQ(t[0].request, 0x33);
    EXPECT_EQ(t[0].value, 0x1234);
    EXPECT_EQ(t[0].index, 2);
    EXPECT_TRUE(t[0].in);
    EXPECT_EQ(t[0].length, 8u);
}

// ok is a host-to-device header with data length 2 followed by its two data bytes, 14 bytes in
// all. A device-to-host request of 4 bytes needs 16 bytes of output, so 15 fails, and cbReturn 17
// exceeds a 16-byte output. Functions 0x0B, 0x09 and 0x1D are refused, while 0x17, 0x1F and 0x20
// are sent.
TEST_F(Transfers, HidRequestChecksItsHeader) {
    simk::InterfaceId i = Receiver({1});
    struct Case { const char* name; Bytes in; size_t outLen; uint32_t status; };
    Bytes ok = Header(0, 0, 0x1B, 9, 0x200, 0, 2);
    ok.push_back(7);
    ok.push_back(8);
    const Case cases[] = {
        {"host-to-device, data complete", ok, 0, QX_STATUS_SUCCESS},
        {"host-to-device, data one short", Bytes(ok.begin(), ok.end() - 1), 0, QX_STATUS_NO_MEMORY},
        {"device-to-host, output one short", Header(4, 1, 0x1B, 1, 0x100, 0, 4), 15, QX_STATUS_NO_MEMORY},
        {"device-to-host, cbReturn above the output", Header(17, 1, 0x1B, 1, 0x100, 0, 4), 16, QX_STATUS_NO_MEMORY},
        {"standard request function", Header(0, 0, 0x0B, 6, 0x200, 0, 0), 0, QX_STATUS_INVALID_PARAMETER},
        {"bulk transfer function", Header(0, 0, 0x09, 0, 0, 0, 0), 0, QX_STATUS_INVALID_PARAMETER},
        {"function 0x1D", Header(0, 0, 0x1D, 0, 0, 0, 0), 0, QX_STATUS_INVALID_PARAMETER},
        {"vendor device", Header(0, 0, 0x17, 1, 0, 0, 0), 0, QX_STATUS_SUCCESS},
        {"class other", Header(0, 0, 0x1F, 1, 0, 0, 0), 0, QX_STATUS_SUCCESS},
        {"vendor other", Header(0, 0, 0x20, 1, 0, 0, 0), 0, QX_STATUS_SUCCESS},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        simk::IoResult r = Ioctl(IOCTL_HID_REQUEST, c.in, &out, c.outLen);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.information, 0u);
        if (c.status == QX_STATUS_SUCCESS) ++sent;
    }
    // Only the four accepted requests reach the device, and the first carries ok's two data bytes.
    EXPECT_EQ(simk::ControlTransfers(i).size(), sent);
    EXPECT_EQ(simk::ControlTransfers(i)[0].data, (Bytes{7, 8}));
}

// No answer comes, so the request ends with IO_TIMEOUT and no control transfer is left pending at
// the device.
TEST_F(Transfers, ASilentReceiverTimesOutAndTheRequestIsCancelled) {
    simk::InterfaceId i = Receiver({}, true);
    Bytes out;
    simk::IoResult r = Ioctl(IOCTL_GET_REPORT0, {}, &out, 8);
    EXPECT_EQ(r.status, QX_STATUS_IO_TIMEOUT);
    EXPECT_EQ(r.information, 0u);
    EXPECT_EQ(simk::PendingControlTransfers(i), 0u);
}

// A failed IRP allocation gives INSUFFICIENT_RESOURCES, and a failed pool allocation with kPoolTag
// gives UNSUCCESSFUL. A failing device status is returned as it is, with Information 0.
TEST_F(Transfers, FailedAllocationsAndTransfers) {
    simk::InterfaceId i = Receiver({1, 2});
    Bytes out;
    simk::FailNext(simk::Fault::IrpAllocation);
    EXPECT_EQ(Ioctl(IOCTL_GET_REPORT0, {}, &out, 2).status, QX_STATUS_INSUFFICIENT_RESOURCES);
    simk::FailPoolTag(kPoolTag);
    EXPECT_EQ(Ioctl(IOCTL_GET_REPORT0, {}, &out, 2).status, QX_STATUS_UNSUCCESSFUL);
    simk::ClearFaults();
    simk::Options(i).controlStatus = 0xC0000001;
    simk::IoResult r = Ioctl(IOCTL_GET_REPORT0, {}, &out, 2);
    EXPECT_EQ(r.status, 0xC0000001u);
    EXPECT_EQ(r.information, 0u);
}

// Removing the remembered device clears it, so later transfer codes fail with NO_SUCH_DEVICE.
TEST_F(Transfers, RemovingTheRememberedDeviceStopsTheTransferCodes) {
    simk::InterfaceId i = Receiver({1});
    EXPECT_EQ(Ioctl(IOCTL_SET_REPORT0, Bytes{1}).status, QX_STATUS_SUCCESS);
    EXPECT_EQ(simk::RemoveDevice(i), QX_STATUS_SUCCESS);
    Forget(i);
    EXPECT_EQ(QxProbeReadState().activeFilter, nullptr);
    EXPECT_EQ(Ioctl(IOCTL_SET_REPORT0, Bytes{1}).status, QX_STATUS_NO_SUCH_DEVICE);
}

// A GET_REPORT0 runs on another thread against a silent receiver. The loop waits up to about two
// seconds (2000 times 1 ms) until its transfer is pending. Removal must then succeed, and the call
// must end within 10 seconds with a failing status.
TEST_F(Transfers, ATransferRunningDuringRemovalEndsBeforeTheDeviceGoes) {
    simk::InterfaceId i = Receiver({}, true);
    simk::ProcessId p = proc_;
    uint64_t f = file_;
    simk::AsyncCall call = simk::RunAsync(p, [p, f] {
        uint8_t out[8];
        return simk::DeviceIoControl(p, f, IOCTL_GET_REPORT0, nullptr, 0, out, sizeof out);
    });
    for (int n = 0; n < 2000 && simk::PendingControlTransfers(i) == 0; ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(simk::PendingControlTransfers(i), 1u);
    EXPECT_EQ(simk::RemoveDevice(i), QX_STATUS_SUCCESS);
    Forget(i);
    ASSERT_TRUE(call.Wait(10000));
    EXPECT_NE(call.Result().status, QX_STATUS_SUCCESS);
}

// ---------------------------------------------------------------- debug prints

class DebugMask : public DriverFixture {};

// With bDebug 0 nothing prints, and setting QXDBG_IOCTL prints the new value. Each later control
// request prints its code, buffer address and lengths; the address varies, so only the prefix and
// suffix are checked. The mask set then prints its new value.
TEST_F(DebugMask, ControlRequestPrintsFollowBit4) {
    simk::ClearDebugOutput();
    ASSERT_EQ(SetValue(IOCTL_SET_DEBUG, 0).status, QX_STATUS_SUCCESS);
    EXPECT_EQ(simk::DebugOutput(), std::vector<std::string>{});
    ASSERT_EQ(SetValue(IOCTL_SET_DEBUG, QXDBG_IOCTL).status, QX_STATUS_SUCCESS);
    EXPECT_EQ(simk::DebugOutput(), std::vector<std::string>{"QX: bDebug=0x4"});
    simk::ClearDebugOutput();
    ASSERT_EQ(SetValue(IOCTL_SET_MSFILTER, 0x21).status, QX_STATUS_SUCCESS);
    auto out = simk::DebugOutput();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].rfind("QX: IoControlCode=0x22240c,ioBuffer=0x", 0), 0u) << out[0];
    EXPECT_NE(out[0].find(",inputBufferLength=4,outputBufferLength=0\n"), std::string::npos) << out[0];
    EXPECT_EQ(out[1], "QX: ms_filter_out=0x21");
}

}  // namespace
}  // namespace qxtest_driver
