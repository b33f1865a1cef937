// The receiver search against an in-process recorder of OpenHidDevice.
#include <devlink/receiver.h>
#include <qxtest/qxtest.h>

#include <string>
#include <vector>

namespace {

// One call to the open entry point, its five arguments in order; the text is copied into a wstring
// so it outlives the search's buffer.
struct Call {
    DWORD s1, s2;
    std::wstring text;
    DWORD z1, z2;
};

// Shared by every test and reset in SetUp. Each open attempt appends one Call, so its size counts
// the attempts.
std::vector<Call> g_calls;
std::vector<std::wstring> g_present;  // id texts that open
HANDLE g_answer = nullptr;            // what an absent receiver gives

// Records the call, then answers: a new event for any text in g_present, otherwise g_answer.
HANDLE __cdecl RecordingOpen(DWORD s1, DWORD s2, LPCWSTR text, DWORD z1, DWORD z2) {
    g_calls.push_back({s1, s2, text, z1, z2});
    // The match is on exact text, so a present id must be written exactly as the search formats
    // it, in upper-case hex with four digits per half.
    for (const auto& p : g_present)
        if (p == text) return CreateEventW(nullptr, FALSE, FALSE, nullptr);  // a real handle to close
    // nullptr by default; one test sets INVALID_HANDLE_VALUE to check that this also counts as not
    // opened.
    return g_answer;
}

class ReceiverSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // The globals outlive each test, so without this reset a previous test's calls and present
        // ids would leak into the counts.
        g_calls.clear();
        g_present.clear();
        g_answer = nullptr;
    }
    void TearDown() override {
        // Closes whatever handle the search or the test left in device_, skipping null and
        // INVALID_HANDLE_VALUE.
        if (device_ && device_ != INVALID_HANDLE_VALUE) CloseHandle(device_);
    }
    HANDLE device_ = nullptr;
};

// The id layout: vendor in the high 16 bits, product in the low 16. For example, 0x0ABC001A is
// written "VID_0ABC&PID_001A" and the search returns 0x001A.
const DWORD kMakerSpecial = (QX_MAKER_VENDOR_ID << 16) | QX_MAKER_SPECIAL_PID;

}  // namespace

// A zero first entry means an empty list. GetHandleInformation failing proves the previously held
// handle was closed.
TEST_F(ReceiverSearch, EmptyListCallsNothingButClosesTheHandleHeldBefore) {
    DWORD ids[20] = {};
    device_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE before = device_;
    EXPECT_EQ(SearchReceiverList(ids, RecordingOpen, &device_), 0u);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(device_, nullptr);
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(before, &flags));  // closed
}

TEST_F(ReceiverSearch, SecondOfTwoOpensWithTheOrdinarySelectors) {
    DWORD ids[20] = {0x12340001, 0x0ABC001A};
    g_present = {L"VID_0ABC&PID_001A"};
    EXPECT_EQ(SearchReceiverList(ids, RecordingOpen, &device_), 0x001Au);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].text, L"VID_1234&PID_0001");
    EXPECT_EQ(g_calls[0].s1, 0xFF00u);
    EXPECT_EQ(g_calls[0].s2, 0x000Eu);
    EXPECT_EQ(g_calls[1].text, L"VID_0ABC&PID_001A");
    EXPECT_EQ(g_calls[1].z1, 0u);
    EXPECT_EQ(g_calls[1].z2, 0u);
    EXPECT_NE(device_, nullptr);
}

// Only this vendor with this product gets 0xF1F2 for both selectors. Either half alone keeps the
// ordinary pair 0xFF00 and 0x000E.
TEST_F(ReceiverSearch, TheMakersProduct1000UsesItsOwnSelectorPair) {
    struct Row {
        DWORD id;
        DWORD s1, s2;
        const wchar_t* text;
    } rows[] = {
        {kMakerSpecial, 0xF1F2, 0xF1F2, nullptr},
        {(QX_MAKER_VENDOR_ID << 16) | 0x1001, 0xFF00, 0x000E, nullptr},
        {(0x1234u << 16) | QX_MAKER_SPECIAL_PID, 0xFF00, 0x000E, L"VID_1234&PID_1000"},
        {0xFFFFFFFF, 0xFF00, 0x000E, L"VID_FFFF&PID_FFFF"},
        {0x00010002, 0xFF00, 0x000E, L"VID_0001&PID_0002"},
        {0xABCDEF12, 0xFF00, 0x000E, L"VID_ABCD&PID_EF12"},
    };
    for (const Row& r : rows) {
        DWORD s1 = 0, s2 = 0;
        GetReceiverSelectors(r.id, &s1, &s2);
        EXPECT_EQ(s1, r.s1) << std::hex << r.id;
        EXPECT_EQ(s2, r.s2) << std::hex << r.id;
        if (r.text) {
            WCHAR text[QX_RECEIVER_ID_TEXT];
            FormatReceiverIdText(r.id, text);
            EXPECT_EQ(std::wstring(text), r.text);
        }
    }
}

TEST_F(ReceiverSearch, TwentyIdsNoneOpensMakesExactlyTwentyCalls) {
    // Twenty-one non-zero ids produce only 20 calls, because the search stops after 20 entries.
    DWORD ids[21];
    for (DWORD i = 0; i < 21; ++i) ids[i] = 0x11110000 + i + 1;
    EXPECT_EQ(SearchReceiverList(ids, RecordingOpen, &device_), 0u);
    EXPECT_EQ(g_calls.size(), 20u);
    EXPECT_EQ(device_, nullptr);
}

TEST_F(ReceiverSearch, ListEndsAtTheFirstZero) {
    // The id after the zero would open, but the search never reaches it.
    DWORD ids[20] = {0x11110001, 0, 0x11110003};
    g_present = {L"VID_1111&PID_0003"};
    EXPECT_EQ(SearchReceiverList(ids, RecordingOpen, &device_), 0u);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(ReceiverSearch, InvalidHandleValueMeansNotOpened) {
    DWORD ids[20] = {0x11110001, 0x22220002};
    g_answer = INVALID_HANDLE_VALUE;
    g_present = {L"VID_2222&PID_0002"};
    EXPECT_EQ(SearchReceiverList(ids, RecordingOpen, &device_), 0x0002u);
    EXPECT_EQ(g_calls.size(), 2u);
    EXPECT_NE(device_, INVALID_HANDLE_VALUE);

    // None opens: the kept handle is 0, not INVALID_HANDLE_VALUE.
    g_present.clear();
    g_calls.clear();
    // device_ still holds the handle from the first search. With nothing opening, it ends as
    // nullptr.
    EXPECT_EQ(SearchReceiverList(ids, RecordingOpen, &device_), 0u);
    EXPECT_EQ(device_, nullptr);
}

TEST_F(ReceiverSearch, FirstIdThatOpensWinsAndLaterIdsAreNotTried) {
    DWORD ids[20] = {0x11110001, 0x22220002, 0x33330003};
    g_present = {L"VID_1111&PID_0001", L"VID_3333&PID_0003"};
    EXPECT_EQ(SearchReceiverList(ids, RecordingOpen, &device_), 0x0001u);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(ReceiverSearch, NoEntryPointBoundFindsNothing) {
    DWORD ids[20] = {0x11110001};
    // Without an entry point, the search makes no call and returns 0.
    EXPECT_EQ(SearchReceiverList(ids, nullptr, &device_), 0u);
    EXPECT_EQ(device_, nullptr);
}
