// Two completion threads filtering reports of two interfaces at once, a
// fetcher taking one word per unit, and the program's semaphore set and
// cleared meanwhile: every unit released is one word fetched, and nothing
// leaks.
#include "fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace qxtest_driver {
namespace {

class Stress : public DriverFixture {};

TEST_F(Stress, TwoCompletionThreadsAFetcherAndSemaphoreChanges) {
    simk::InterfaceId mouse = AddStarted(Iface::Mouse, 0);
    simk::InterfaceId keyboard = AddStarted(Iface::Keyboard, 1);
    SetValue(IOCTL_SET_MSFILTER, MSFILTER_LEFT | MSFILTER_WHEEL_UP);
    SetFilterKeys({0x3A00});

    constexpr int kReports = 3000;
    std::atomic<bool> failed{false};
    std::atomic<int> running{2};
    // The reports begin once the first semaphore is held: a busy machine
    // could otherwise run both producers to their end before it is set.
    std::atomic<bool> go{false};
    auto producer = [&](simk::InterfaceId i, bool isMouse) {
        while (!go) std::this_thread::yield();
        for (int n = 0; n < kReports; ++n) {
            Bytes report = isMouse ? Bytes{0, static_cast<uint8_t>(n % 2), 0, 0, 0, 0, static_cast<uint8_t>(n % 3 == 0), 0}
                                   : Bytes{0, 0, static_cast<uint8_t>(n % 2 ? 0x3A : 0), 0, 0, 0, 0, 0};
            simk::ReportResult r = simk::PassReport(i, report);
            if (!r.completed || r.bytes.size() != 8) failed = true;
            // Swallowed input never reaches the drivers above while a semaphore is held;
            // with none held it passes, so only the shape is checked here.
        }
        --running;
    };

    uint64_t fetched = 0, released = 0;
    int rounds = 0;
    std::thread a(producer, mouse, true);
    std::thread b(producer, keyboard, false);
    while (running > 0 || rounds < 2) {
        ++rounds;
        uint64_t sem = SetSemaphore();
        go = true;
        uint64_t fetchedHere = 0;
        auto fetch = [&] {
            Bytes out;
            simk::IoResult r = Ioctl(IOCTL_GET_EVENTDATA, Bytes(4), &out, 4);
            EXPECT_EQ(r.status, QX_STATUS_SUCCESS);
            if (r.status == QX_STATUS_SUCCESS) ++fetchedHere;
        };
        // The first round lasts until a unit came (or the producers are
        // done), however late the producers get going.
        for (int k = 0; k < 300 || (rounds == 1 && fetchedHere == 0 && running > 0); ++k) {
            if (!simk::WaitSemaphore(proc_, sem, 1)) continue;
            // One unit, one word: the fetch never finds the ring empty.
            fetch();
        }
        EXPECT_EQ(Ioctl(IOCTL_CLR_USEREVENT, {}).status, QX_STATUS_SUCCESS);
        // Units left after the clear stand for words still in the ring.
        while (simk::WaitSemaphore(proc_, sem, 0)) fetch();
        EXPECT_EQ(simk::SemaphoreReleasedUnits(proc_, sem), fetchedHere);
        EXPECT_EQ(QxProbeReadState().count, 0u);
        fetched += fetchedHere;
        released += simk::SemaphoreReleasedUnits(proc_, sem);
        simk::CloseHandle(proc_, sem);
    }
    a.join();
    b.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(released, fetched);
    EXPECT_GT(fetched, 0u);
    EXPECT_EQ(simk::ObjectPointerReferences(), 0);
    EXPECT_EQ(Ext(mouse).outstandingIo, 1);
    EXPECT_EQ(Ext(keyboard).outstandingIo, 1);
}

// The same completions while one thread swaps and clears semaphores (closing
// each handle right after) and another fetches without waiting: no release
// ever reaches a semaphore after the driver dropped its reference (the
// simulated kernel reports that), and nothing stays referenced.
TEST_F(Stress, SemaphoresSwappedAndClosedUnderRunningCompletions) {
    simk::InterfaceId mouse = AddStarted(Iface::Mouse, 0);
    simk::InterfaceId keyboard = AddStarted(Iface::Keyboard, 1);
    SetValue(IOCTL_SET_MSFILTER, MSFILTER_WHEEL_UP);
    SetFilterKeys({0x3A00});

    std::atomic<bool> stop{false};
    auto producer = [&](simk::InterfaceId i, bool isMouse) {
        for (int n = 0; !stop; ++n) {
            Bytes report = isMouse ? Bytes{0, static_cast<uint8_t>(n % 2), 0, 0, 0, 0, 1, 0}
                                   : Bytes{0, 0, static_cast<uint8_t>(n % 2 ? 0x3A : 0), 0, 0, 0, 0, 0};
            simk::PassReport(i, report);
        }
    };
    std::atomic<uint64_t> fetched{0};
    auto fetcher = [&] {
        while (!stop) {
            uint32_t word = 0;
            if (simk::DeviceIoControl(proc_, file_, IOCTL_GET_EVENTDATA, &word, 4, &word, 4).status == 0) ++fetched;
        }
    };
    std::thread a(producer, mouse, true), b(producer, keyboard, false), f(fetcher);
    // At least 200 ms of swapping, and until words got through (at most 5 s).
    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
    for (int round = 0; elapsed() < std::chrono::milliseconds(200) ||
                        (fetched == 0 && elapsed() < std::chrono::seconds(5));
         ++round) {
        uint64_t sem = simk::CreateSemaphore(proc_, 0, round % 3 == 0 ? 2 : 8000, kSemaphoreAllAccess);
        Bytes in = HandleBytes(sem, 4);
        EXPECT_EQ(simk::DeviceIoControl(proc_, file_, IOCTL_SET_USEREVENT, in.data(), 4, nullptr, 0).status, 0u);
        simk::CloseHandle(proc_, sem);  // the driver's reference keeps it alive
        std::this_thread::yield();
        if (round % 2) {
            EXPECT_EQ(simk::DeviceIoControl(proc_, file_, IOCTL_CLR_USEREVENT, nullptr, 0, nullptr, 0).status, 0u);
        }
    }
    stop = true;
    a.join();
    b.join();
    f.join();
    EXPECT_EQ(Ioctl(IOCTL_CLR_USEREVENT, {}).status, QX_STATUS_SUCCESS);
    EXPECT_GT(fetched.load(), 0u);
    EXPECT_LE(QxProbeReadState().count, 80u);
    EXPECT_EQ(simk::ObjectPointerReferences(), 0);
    EXPECT_EQ(Ext(mouse).outstandingIo, 1);
    EXPECT_EQ(Ext(keyboard).outstandingIo, 1);
}

}  // namespace
}  // namespace qxtest_driver
