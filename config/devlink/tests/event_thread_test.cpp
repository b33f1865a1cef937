// The event thread against the fake driver: injected words arrive as
// WM_DRIVER_EVENT in order, one fetch per unit, and the stop sequence.
#include "link_support.h"

#include <qxtest/wait.h>

#include <numeric>

using qxlinktest::DebugTexts;
using qxlinktest::EventSink;
using qxlinktest::LinkTest;

namespace {

// Adds a message-only window whose procedure collects the words the worker posts as
// WM_DRIVER_EVENT, so each test can compare them with what it injected.
class EventThreadTest : public LinkTest {
protected:
    // The worker is started before the link is opened, and the requests made while opening are
    // then cleared, so later counts see only fetches and the close sequence.
    void StartAndOpen() {
        ASSERT_TRUE(StartDriverEventThread(sink_.hwnd(), nullptr));
        ASSERT_NE(g_hEventSemaphore, nullptr);
        ASSERT_NE(g_hEventThread, nullptr);
        ASSERT_TRUE(EnsureDriverLink());
        fake_.ClearRequests();
    }
    // Keeps only IOCTL_GET_EVENTDATA requests, in the order the fake recorded them, so the
    // one-fetch-per-unit counts ignore every other code.
    std::vector<CFakeDriver::Request> Fetches() const {
        std::vector<CFakeDriver::Request> out;
        for (const auto& r : fake_.Requests())
            if (r.code == IOCTL_GET_EVENTDATA) out.push_back(r);
        return out;
    }
    EventSink sink_;
};

}  // namespace

TEST_F(EventThreadTest, ThreeUnitsGiveThreeFetchesAndThreeMessagesInOrder) {
    StartAndOpen();
    const DWORD words[] = {0x01, 0x40002003, 0x00};
    ASSERT_TRUE(fake_.Inject(words, 3));
    ASSERT_TRUE(sink_.WaitFor(3));
    // The extra 100 ms of pumping lets any surplus message arrive, so the equality also catches a
    // duplicate post.
    qxtest::Pump(100);
    EXPECT_EQ(sink_.words(), (std::vector<DWORD>{0x01, 0x40002003, 0x00}));
    auto fetches = Fetches();
    ASSERT_EQ(fetches.size(), 3u);
    // Each fetch must come from the worker, not the test thread, with a four-byte input and a
    // four-byte output buffer.
    for (const auto& f : fetches) {
        EXPECT_NE(f.thread, GetCurrentThreadId());
        EXPECT_EQ(f.input.size(), 4u);
        EXPECT_EQ(f.outLen, 4u);
    }
}

TEST_F(EventThreadTest, ExactlyOneFetchPerUnitOverManyWords) {
    StartAndOpen();
    std::vector<DWORD> expected;
    // Batches stay below the ring's 80 words, as a prompt program keeps it.
    for (int batch = 0; batch < 10; ++batch) {
        std::vector<DWORD> words(60);
        // Batch 2, for example, holds 0x500000C8 through 0x50000103, so all 600 words are distinct
        // and any reordering shows.
        std::iota(words.begin(), words.end(), static_cast<DWORD>(0x50000000 + batch * 100));
        ASSERT_TRUE(fake_.Inject(words.data(), words.size()));
        expected.insert(expected.end(), words.begin(), words.end());
        ASSERT_TRUE(sink_.WaitFor(expected.size()));
    }
    qxtest::Pump(100);
    EXPECT_EQ(sink_.words(), expected);
    // 600 words must take exactly 600 fetches, with neither a retry nor a skipped unit.
    EXPECT_EQ(Fetches().size(), expected.size());
}

TEST_F(EventThreadTest, FailedFetchPostsNothingAndTheNextUnitWorks) {
    StartAndOpen();
    fake_.FailCode(IOCTL_GET_EVENTDATA, QX_STATUS_NO_MEMORY);
    ASSERT_TRUE(fake_.Inject(0x101));
    // A failed fetch posts nothing, so the test waits for the request itself rather than for a
    // message.
    ASSERT_TRUE(qxtest::PumpUntil([&] { return Fetches().size() == 1; }, qxtest::kPatienceMs));
    qxtest::Pump(100);
    EXPECT_TRUE(sink_.words().empty());
    fake_.FailCode(IOCTL_GET_EVENTDATA, 0);
    ASSERT_TRUE(fake_.Inject(0x1FF));
    ASSERT_TRUE(sink_.WaitFor(1));
    qxtest::Pump(100);
    EXPECT_EQ(sink_.words().size(), 1u);
    // Two fetches in all: the failed unit is not fetched again, and the next unit is served
    // normally.
    EXPECT_EQ(Fetches().size(), 2u);
}

TEST_F(EventThreadTest, UnitTakenWhileTheLinkIsClosedIsLostWithoutAFetch) {
    ASSERT_TRUE(StartDriverEventThread(sink_.hwnd(), nullptr));
    // Two units are released directly, with no link open and nothing in the ring.
    ReleaseSemaphore(g_hEventSemaphore, 2, nullptr);
    qxtest::Pump(200);
    EXPECT_TRUE(fake_.Requests().empty());
    EXPECT_TRUE(sink_.words().empty());
    // The worker took both units.
    EXPECT_EQ(WaitForSingleObject(g_hEventSemaphore, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(EventThreadTest, StopSequenceEndsTheThreadWithNoRequestAfterTheClose) {
    StartAndOpen();
    ASSERT_TRUE(fake_.Inject(0x02));
    ASSERT_TRUE(sink_.WaitFor(1));
    HANDLE thread = nullptr;
    // The handle is duplicated first because StopDriverEventThread leaves g_hEventThread null, and
    // the copy is still needed to check that the thread has ended with exit code 0.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), g_hEventThread, GetCurrentProcess(), &thread, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    fake_.ClearRequests();
    StopDriverEventThread();
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    // Preset to 1 so a failed GetExitCodeThread cannot pass as exit code 0.
    DWORD exitCode = 1;
    GetExitCodeThread(thread, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(thread);
    EXPECT_EQ(g_hEventThread, nullptr);
    EXPECT_EQ(g_hEventSemaphore, nullptr);
    EXPECT_EQ(g_hDriver, nullptr);
    // After the stop, only the close sequence goes out, with no fetch.
    EXPECT_EQ(fake_.Codes(), (std::vector<DWORD>{IOCTL_SET_MSFILTER, IOCTL_SET_KBFILTER, IOCTL_CLR_USEREVENT,
                                                 IOCTL_SET_DEBUG}));
    for (const auto& r : fake_.Requests()) EXPECT_FALSE(r.afterClose);
    EXPECT_FALSE(fake_.HoldsSemaphore());
    EXPECT_FALSE(fake_.IsOpen());
}

TEST_F(EventThreadTest, StopWhileWordsArriveNeverFetchesOnAClosedHandle) {
    StartAndOpen();
    // 70 words fit in the 80-word ring; the stop comes while the worker is still fetching them,
    // and every fetch it made must have succeeded and come before the handle closed.
    std::vector<DWORD> words(70, 0x201);
    ASSERT_TRUE(fake_.Inject(words.data(), words.size()));
    StopDriverEventThread();
    for (const auto& r : fake_.Requests()) {
        EXPECT_FALSE(r.afterClose) << std::hex << r.code;
        if (r.code == IOCTL_GET_EVENTDATA) {
            EXPECT_TRUE(r.ok);
        }
    }
}

TEST_F(LinkTest, ThreadLeavesItsLoopWhenTheWaitFails) {
    // A handle that is no semaphore: the wait fails at once and the worker
    // returns instead of spinning.
    g_hEventSemaphore = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x7FF0));
    EXPECT_EQ(DriverEventThread(nullptr), 0u);
    EXPECT_TRUE(fake_.Requests().empty());
    // Reset so TearDown does not pass this value to CloseHandle.
    g_hEventSemaphore = nullptr;
}
