// The fake driver answers the eight codes the program sends exactly as the
// golden request vectors say the real driver does.
#include <fakedriver.h>
#include <golden.h>
#include <golden_ioctl_text.h>
#include <qxtest/qxtest.h>

namespace {

// Picks the golden vectors the fake must match: the eight listed codes, plus any value
// QxIsControlCode rejects.
bool ServedByTheFake(uint32_t code) {
    switch (code) {
    case IOCTL_SET_USEREVENT:
    case IOCTL_CLR_USEREVENT:
    case IOCTL_GET_EVENTDATA:
    case IOCTL_SET_MSFILTER:
    case IOCTL_SET_KBFILTER:
    case IOCTL_SET_DEBUG:
    case IOCTL_SET_COMBOFILTER:
    case IOCTL_GET_COMBOFILTER:
        return true;
    default:
        return !QxIsControlCode(code);  // codes that are none fail alike
    }
}

}  // namespace

TEST(FakeDriver, AnswersEveryGoldenVectorOfTheProgramsCodes) {
    std::string error;
    auto vectors = qxgolden::Parse(kQxGoldenIoctlText, &error);
    ASSERT_TRUE(error.empty()) << error;
    int checked = 0;
    for (const qxgolden::Vector& v : vectors) {
        // Only vectors recorded in the fresh state are replayed, each against a new fake with one
        // open handle.
        if (v.state != "fresh" || !ServedByTheFake(v.code)) continue;
        SCOPED_TRACE(v.name);
        CFakeDriver fake;
        HANDLE h = fake.Open(QX_USER_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, 0);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        HANDLE object = nullptr;
        std::vector<uint8_t> in = v.bytes;
        // Vectors that pass an object get a newly created semaphore or event, and its handle, cut
        // to a four-byte DWORD, replaces the recorded input bytes.
        if (v.input == qxgolden::Input::Semaphore) object = CreateSemaphoreW(nullptr, 0, 10, nullptr);
        if (v.input == qxgolden::Input::Event) object = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (object) {
            DWORD value = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(object));
            in.assign(reinterpret_cast<uint8_t*>(&value), reinterpret_cast<uint8_t*>(&value) + 4);
        }
        // One spare byte and a 0xCC fill let written bytes differ from bytes the fake left alone.
        std::vector<uint8_t> out(v.outlen + 1, 0xCC);
        // returned and the last error are preset so stale values cannot match the vector by
        // chance.
        DWORD returned = 0xDEAD;
        SetLastError(0);
        BOOL ok = fake.Control(h, v.code, v.input == qxgolden::Input::None ? nullptr : in.data(),
                               static_cast<DWORD>(in.size()), v.outlen ? out.data() : nullptr, v.outlen, &returned);
        // Success must match a zero status; on failure the Win32 error must match too, and the
        // returned count must match in both cases.
        EXPECT_EQ(ok != FALSE, v.status == 0);
        if (!ok) {
            EXPECT_EQ(GetLastError(), v.win32error);
        }
        EXPECT_EQ(returned, v.information);
        if (v.hasOutput) {
            ASSERT_LE(v.output.size(), out.size());
            EXPECT_TRUE(std::equal(v.output.begin(), v.output.end(), out.begin()));
        }
        if (object) CloseHandle(object);
        ++checked;
    }
    // At least 25 vectors must have been replayed, so an empty or wrongly filtered list fails.
    EXPECT_GE(checked, 25);
}

TEST(FakeDriver, RingHandsOutWordsInOrderAndReleasesOneUnitEach) {
    CFakeDriver fake;
    HANDLE h = fake.Open(QX_USER_DEVICE_PATH, 0, 0, OPEN_EXISTING, 0);
    HANDLE sem = CreateSemaphoreW(nullptr, 0, 8000, nullptr);
    DWORD value = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(sem)), returned = 0;
    EXPECT_FALSE(fake.Inject(1));  // no semaphore yet: nothing queued
    ASSERT_TRUE(fake.Control(h, IOCTL_SET_USEREVENT, &value, 4, nullptr, 0, &returned));
    std::vector<DWORD> words;
    // 80 words, 0x40000000 through 0x4000004F, fill the ring; each must cost one semaphore unit
    // and come back in order with 4 bytes returned.
    for (DWORD i = 0; i < 80; ++i) words.push_back(0x40000000 + i);
    ASSERT_TRUE(fake.Inject(words.data(), words.size()));
    for (DWORD i = 0; i < 80; ++i) {
        ASSERT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
        DWORD word = 0;
        ASSERT_TRUE(fake.Control(h, IOCTL_GET_EVENTDATA, &word, 4, &word, 4, &returned));
        EXPECT_EQ(word, 0x40000000 + i);
        EXPECT_EQ(returned, 4u);
    }
    // After 80 fetches no unit is left.
    EXPECT_EQ(WaitForSingleObject(sem, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(sem);
}

TEST(FakeDriver, RequestsOnAClosedHandleFail) {
    CFakeDriver fake;
    HANDLE h = fake.Open(QX_USER_DEVICE_PATH, 0, 0, OPEN_EXISTING, 0);
    ASSERT_TRUE(fake.Close(h));
    DWORD v = 0, returned = 0;
    // The request on the closed handle fails with ERROR_INVALID_HANDLE but is still recorded and
    // marked afterClose, which the event thread tests check for.
    EXPECT_FALSE(fake.Control(h, IOCTL_SET_MSFILTER, &v, 4, nullptr, 0, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    ASSERT_EQ(fake.Requests().size(), 1u);
    EXPECT_TRUE(fake.Requests()[0].afterClose);
}

TEST(FakeDriver, FullRingTakesNoMoreAndEmptyRingHandsOutNothing) {
    CFakeDriver fake;
    HANDLE h = fake.Open(QX_USER_DEVICE_PATH, 0, 0, OPEN_EXISTING, 0);
    HANDLE sem = CreateSemaphoreW(nullptr, 0, 8000, nullptr);
    DWORD value = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(sem)), returned = 0;
    ASSERT_TRUE(fake.Control(h, IOCTL_SET_USEREVENT, &value, 4, nullptr, 0, &returned));
    std::vector<DWORD> words(85);
    // Words 1 to 85 go into an 80-word ring: the first 80 are kept and the last five are dropped.
    for (DWORD i = 0; i < 85; ++i) words[i] = i + 1;
    EXPECT_FALSE(fake.Inject(words.data(), words.size()));  // five did not fit
    LONG units = 0;
    while (WaitForSingleObject(sem, 0) == WAIT_OBJECT_0) ++units;
    EXPECT_EQ(units, 80);
    for (DWORD i = 0; i < 80; ++i) {
        DWORD word = 0;
        ASSERT_TRUE(fake.Control(h, IOCTL_GET_EVENTDATA, &word, 4, &word, 4, &returned));
        EXPECT_EQ(word, i + 1);
    }
    DWORD word = 0xABCD;
    // A fetch from the empty ring fails with ERROR_NO_MORE_ITEMS and sets returned to 0.
    EXPECT_FALSE(fake.Control(h, IOCTL_GET_EVENTDATA, &word, 4, &word, 4, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(returned, 0u);
    CloseHandle(sem);
}
