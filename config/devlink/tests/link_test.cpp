// Opening and closing the driver link, the debug mask from the registry and
// the key-combination table, against the fake driver.
#include "link_support.h"

#include <algorithm>
#include <cstring>
#include <memory>

using qxlinktest::DebugTexts;
using qxlinktest::LinkTest;

namespace {

// Reads a request's four-byte input as a DWORD; any other length, such as the empty input of
// IOCTL_CLR_USEREVENT, gives 0xFFFFFFFF.
DWORD ValueOf(const CFakeDriver::Request& r) {
    DWORD v = 0xFFFFFFFF;
    if (r.input.size() == 4) std::memcpy(&v, r.input.data(), 4);
    return v;
}

// Used as the status that makes the fake refuse IOCTL_SET_USEREVENT.
const uint32_t kStatusInvalidHandle = 0xC0000008u;

}  // namespace

// With no port set, the link code uses its real port, so this test expects a machine with no
// driver present; the failure text has no trailing newline.
TEST(DriverLinkRealPort, OpenFailsWithTheExactTextWhenNoDriverIsThere) {
    SetDriverPort(nullptr);
    SetDebugSink(qxlinktest::RecordDebugText);
    DebugTexts().clear();
    g_hDriver = nullptr;
    EXPECT_FALSE(EnsureDriverLink());
    EXPECT_EQ(g_hDriver, nullptr);
    ASSERT_EQ(DebugTexts().size(), 1u);
    EXPECT_EQ(DebugTexts()[0], L"Qx Wireless Drv: Open driver failed.");
    SetDebugSink(nullptr);
}

// Opening's first request is IOCTL_SET_USEREVENT carrying the semaphore handle cut to four bytes,
// with no output buffer; afterwards the fake holds the semaphore.
TEST_F(LinkTest, OpenHandsTheDriverTheSemaphoreAsFourBytes) {
    g_hEventSemaphore = CreateSemaphoreW(nullptr, 0, QX_EVENT_SEMAPHORE_MAX, nullptr);
    ASSERT_TRUE(EnsureDriverLink());
    EXPECT_NE(g_hDriver, nullptr);
    auto r = fake_.Requests();
    ASSERT_GE(r.size(), 1u);
    EXPECT_EQ(r[0].code, IOCTL_SET_USEREVENT);
    ASSERT_EQ(r[0].input.size(), 4u);
    EXPECT_EQ(ValueOf(r[0]), static_cast<DWORD>(reinterpret_cast<UINT_PTR>(g_hEventSemaphore)));
    EXPECT_EQ(r[0].outLen, 0u);
    EXPECT_TRUE(fake_.HoldsSemaphore());
}

// An already open link is reused: no request and no second open.
TEST_F(LinkTest, EnsureWhileOpenSendsNothing) {
    OpenLink();
    EXPECT_TRUE(EnsureDriverLink());
    EXPECT_TRUE(fake_.Requests().empty());
    EXPECT_EQ(fake_.OpenCount(), 1);
}

TEST_F(LinkTest, AbsentDriverLeavesTheLinkClosed) {
    fake_.SetPresent(false);
    EXPECT_FALSE(EnsureDriverLink());
    EXPECT_EQ(g_hDriver, nullptr);
    EXPECT_TRUE(fake_.Requests().empty());
    ASSERT_EQ(DebugTexts().size(), 1u);
    EXPECT_EQ(DebugTexts()[0], L"Qx Wireless Drv: Open driver failed.");
}

// When the driver refuses the semaphore, the handle is closed once and g_hDriver stays null, and
// unlike an absent driver nothing is printed.
TEST_F(LinkTest, RefusedSemaphoreClosesTheHandleSilently) {
    g_hEventSemaphore = CreateSemaphoreW(nullptr, 0, QX_EVENT_SEMAPHORE_MAX, nullptr);
    fake_.FailCode(IOCTL_SET_USEREVENT, kStatusInvalidHandle);
    EXPECT_FALSE(EnsureDriverLink());
    EXPECT_EQ(g_hDriver, nullptr);
    EXPECT_FALSE(fake_.IsOpen());
    EXPECT_EQ(fake_.CloseCount(), 1);
    EXPECT_TRUE(DebugTexts().empty());
}

TEST_F(LinkTest, CloseSendsTheExactSequenceAndASecondCloseNothing) {
    OpenLink();
    // Closing sends both masks as 0, IOCTL_CLR_USEREVENT with no input, and IOCTL_SET_DEBUG 0 with
    // its trace line, then closes the handle once.
    EXPECT_TRUE(CloseDriverLink());
    auto r = fake_.Requests();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].code, IOCTL_SET_MSFILTER);
    EXPECT_EQ(ValueOf(r[0]), 0u);
    EXPECT_EQ(r[1].code, IOCTL_SET_KBFILTER);
    EXPECT_EQ(ValueOf(r[1]), 0u);
    EXPECT_EQ(r[2].code, IOCTL_CLR_USEREVENT);
    EXPECT_TRUE(r[2].input.empty());
    EXPECT_EQ(r[3].code, IOCTL_SET_DEBUG);
    EXPECT_EQ(ValueOf(r[3]), 0u);
    EXPECT_EQ(DebugTexts(), std::vector<std::wstring>{L"QX: SetDebug, dwDebug=0\n"});
    EXPECT_EQ(fake_.CloseCount(), 1);
    EXPECT_FALSE(fake_.HoldsSemaphore());
    EXPECT_EQ(g_hDriver, nullptr);

    fake_.ClearRequests();
    // With g_hDriver already null, a second close still returns TRUE but sends and closes nothing.
    EXPECT_TRUE(CloseDriverLink());
    EXPECT_TRUE(fake_.Requests().empty());
    EXPECT_EQ(fake_.CloseCount(), 1);
}

TEST_F(LinkTest, CloseGoesOnPastFailuresAndPrintsEachError) {
    OpenLink();
    fake_.FailCode(IOCTL_SET_MSFILTER, QX_STATUS_NO_MEMORY);
    fake_.FailCode(IOCTL_SET_KBFILTER, QX_STATUS_NO_MEMORY);
    fake_.FailCode(IOCTL_CLR_USEREVENT, QX_STATUS_NO_MEMORY);
    fake_.FailCode(IOCTL_SET_DEBUG, QX_STATUS_NOT_SUPPORTED);
    // Every step runs despite failures and the call still returns TRUE; each failure is printed
    // except the IOCTL_CLR_USEREVENT one, and the debug trace comes before its request's error.
    EXPECT_TRUE(CloseDriverLink());
    EXPECT_EQ(DebugTexts(), (std::vector<std::wstring>{
                                L"ERROR: IOCTL_SET_MSFILTER failed, error=8\n",
                                L"ERROR: IOCTL_SET_KBFILTER failed, error=8\n",
                                L"QX: SetDebug, dwDebug=0\n",
                                L"ERROR: IOCTL_SET_DEBUG failed, error=32\n",
                            }));
    EXPECT_EQ(fake_.CloseCount(), 1);
}

// ---------------------------------------------------------------- debug mask

struct DebugCase {
    const char* name;
    // false leaves QX_DEBUG_KEY absent.
    bool key;
    // REG_NONE means no value is written under the key.
    DWORD type;
    std::vector<BYTE> bytes;
    // Whether IOCTL_SET_DEBUG is expected after IOCTL_SET_USEREVENT, and with which value.
    bool sent;
    DWORD value;
};

class DebugMaskTest : public LinkTest, public ::testing::WithParamInterface<DebugCase> {};

TEST_P(DebugMaskTest, RegistryValueDecidesTheDebugRequest) {
    const DebugCase& c = GetParam();
    // Any key left from an earlier run is deleted first, so each case starts from its own registry
    // state.
    qxtest::DeleteKeyTree(HKEY_LOCAL_MACHINE, QX_DEBUG_KEY);
    std::unique_ptr<qxtest::RegSandbox> key;
    if (c.key) {
        key.reset(new qxtest::RegSandbox(HKEY_LOCAL_MACHINE, QX_DEBUG_KEY));
        if (c.type != REG_NONE) {
            ASSERT_EQ(RegSetValueExW(key->key(), QX_DEBUG_VALUE, 0, c.type, c.bytes.data(),
                                     static_cast<DWORD>(c.bytes.size())),
                      ERROR_SUCCESS);
        }
    }
    g_hEventSemaphore = CreateSemaphoreW(nullptr, 0, QX_EVENT_SEMAPHORE_MAX, nullptr);
    EXPECT_TRUE(EnsureDriverLink());
    auto r = fake_.Requests();
    if (c.sent) {
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[1].code, IOCTL_SET_DEBUG);
        EXPECT_EQ(ValueOf(r[1]), c.value);
        wchar_t text[64];
        // The trace prints the value in lowercase hex without a prefix, as %x does.
        swprintf(text, 64, L"QX: SetDebug, dwDebug=%x\n", c.value);
        EXPECT_EQ(DebugTexts(), std::vector<std::wstring>{text});
    } else {
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].code, IOCTL_SET_USEREVENT);
        EXPECT_TRUE(DebugTexts().empty());
    }
}

// Among these rows, only a REG_DWORD of exactly four bytes is sent, zero included; the same bytes
// as REG_BINARY, a two-byte REG_DWORD, a REG_QWORD, a string, a missing value and a missing key
// all send and print nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DebugMaskTest,
    ::testing::Values(DebugCase{"NoKey", false, REG_NONE, {}, false, 0},
                      DebugCase{"NoValue", true, REG_NONE, {}, false, 0},
                      DebugCase{"Dword", true, REG_DWORD, {0x07, 0, 0, 0}, true, 7},
                      DebugCase{"DwordZero", true, REG_DWORD, {0, 0, 0, 0}, true, 0},
                      DebugCase{"Binary", true, REG_BINARY, {0x07, 0, 0, 0}, false, 0},
                      DebugCase{"ShortDword", true, REG_DWORD, {0x07, 0}, false, 0},
                      DebugCase{"Qword", true, REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, false, 0},
                      DebugCase{"Text", true, REG_SZ, {'7', 0, 0, 0}, false, 0}),
    [](const ::testing::TestParamInfo<DebugCase>& i) { return std::string(i.param.name); });

TEST_F(LinkTest, DebugRequestFailureIsPrintedAndTheLinkStaysOpen) {
    qxtest::RegSandbox key(HKEY_LOCAL_MACHINE, QX_DEBUG_KEY);
    DWORD v = 4;
    RegSetValueExW(key.key(), QX_DEBUG_VALUE, 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    fake_.FailCode(IOCTL_SET_DEBUG, QX_STATUS_NO_MEMORY);
    g_hEventSemaphore = CreateSemaphoreW(nullptr, 0, QX_EVENT_SEMAPHORE_MAX, nullptr);
    // A failed IOCTL_SET_DEBUG is printed after its trace but does not fail the open: the link
    // stays up.
    EXPECT_TRUE(EnsureDriverLink());
    EXPECT_NE(g_hDriver, nullptr);
    EXPECT_EQ(DebugTexts(), (std::vector<std::wstring>{L"QX: SetDebug, dwDebug=4\n",
                                                       L"ERROR: IOCTL_SET_DEBUG failed, error=8\n"}));
}

// ---------------------------------------------------------------- DebugPrint

TEST(DebugPrint, CutsLongTextAt255CharactersAndTerminates) {
    SetDebugSink(qxlinktest::RecordDebugText);
    DebugTexts().clear();
    std::wstring longText(300, L'a');
    // A 300-character text must be cut to 255.
    DebugPrint(L"%s", longText.c_str());
    // Short formatted text passes unchanged: 0xABC prints as abc.
    DebugPrint(L"x=%x\n", 0xABCu);
    SetDebugSink(nullptr);
    ASSERT_EQ(DebugTexts().size(), 2u);
    EXPECT_EQ(DebugTexts()[0], std::wstring(255, L'a'));
    EXPECT_EQ(DebugTexts()[1], L"x=abc\n");
}

// ---------------------------------------------------------------- key table

struct AddCase {
    const char* name;
    std::vector<DWORD> before;
    DWORD entry;
    BOOL result;
    // The request codes expected, in order.
    std::vector<DWORD> codes;
    std::vector<DWORD> after;
    std::vector<std::wstring> texts;
    // The request code made to fail with QX_STATUS_NO_MEMORY; 0 fails nothing.
    DWORD failCode;
};

// Builds a table with every slot in use: base, base + 1 and so on, QX_FILTERKEY_COUNT entries.
std::vector<DWORD> Full(DWORD base) {
    std::vector<DWORD> t;
    for (DWORD i = 0; i < QX_FILTERKEY_COUNT; ++i) t.push_back(base + i);
    return t;
}

// Extends a short expected table with zeros to QX_FILTERKEY_COUNT entries so it can be compared
// with the fake's full table.
std::vector<DWORD> Padded(std::vector<DWORD> t) {
    t.resize(QX_FILTERKEY_COUNT, 0);
    return t;
}

class AddFilterKeyTest : public LinkTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddFilterKeyTest, ReadModifyWriteOfTheWholeTable) {
    const AddCase& c = GetParam();
    OpenLink();
    fake_.SetFilterTable(c.before);
    if (c.failCode) fake_.FailCode(c.failCode, QX_STATUS_NO_MEMORY);
    EXPECT_EQ(AddFilterKey(c.entry), c.result);
    EXPECT_EQ(fake_.Codes(), c.codes);
    EXPECT_EQ(fake_.FilterTable(), Padded(c.after));
    EXPECT_EQ(DebugTexts(), c.texts);
    // The whole table travels both ways as 160 bytes: the read sends and receives 160, and the
    // write sends 160 with no output.
    for (const auto& r : fake_.Requests()) {
        if (r.code == IOCTL_GET_COMBOFILTER) {
            EXPECT_EQ(r.input.size(), 160u);
            EXPECT_EQ(r.outLen, 160u);
        }
        if (r.code == IOCTL_SET_COMBOFILTER) {
            EXPECT_EQ(r.input.size(), 160u);
            EXPECT_EQ(r.outLen, 0u);
        }
    }
}

const DWORD G = IOCTL_GET_COMBOFILTER, S = IOCTL_SET_COMBOFILTER;

// Rows: a zero entry sends nothing; an entry already present costs only the read; a new entry goes
// into the first zero slot, index 1 in {0x1111, 0, 0x2222}; a full table fails after the read; a
// failed read stops before writing, and a failed write returns FALSE; each failure prints one
// error line.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddFilterKeyTest,
    ::testing::Values(
        AddCase{"ZeroEntrySendsNothing", {0x1111}, 0, TRUE, {}, {0x1111}, {}, 0},
        AddCase{"PresentEntryOnlyReads", {0x1111, 0x3A00}, 0x3A00, TRUE, {G}, {0x1111, 0x3A00}, {}, 0},
        AddCase{"EmptyTable", {}, 0x3A00, TRUE, {G, S}, {0x3A00}, {}, 0},
        AddCase{"FirstHoleIsUsed", {0x1111, 0, 0x2222}, 0x5708, TRUE, {G, S}, {0x1111, 0x5708, 0x2222}, {}, 0},
        AddCase{"FullTable", Full(0x100), 0x3A00, FALSE, {G}, Full(0x100), {}, 0},
        AddCase{"ReadFails", {}, 0x3A00, FALSE, {G}, {}, {L"ERROR: IOCTL_GET_COMBOFILTER failed, error=8\n"}, G},
        AddCase{"WriteFails", {}, 0x3A00, FALSE, {G, S}, {}, {L"ERROR: IOCTL_SET_COMBOFILTER failed, error=8\n"}, S}),
    [](const ::testing::TestParamInfo<AddCase>& i) { return std::string(i.param.name); });

struct FxCase {
    const char* name;
    std::vector<DWORD> before;
    DWORD bits;
    BOOL result;
    std::vector<DWORD> codes;
    std::vector<DWORD> after;
};

class FxKeyFiltersTest : public LinkTest, public ::testing::WithParamInterface<FxCase> {};

// In these rows each call reads the table once and writes it at most once, and only when something
// changed.
TEST_P(FxKeyFiltersTest, OneReadModifyWrite) {
    const FxCase& c = GetParam();
    OpenLink();
    fake_.SetFilterTable(c.before);
    EXPECT_EQ(SetFxKeyFilters(c.bits), c.result);
    EXPECT_EQ(fake_.Codes(), c.codes);
    EXPECT_EQ(fake_.FilterTable(), Padded(c.after));
}

// Bits 0x001 to 0x800 are F1 to F12, with entry 0x3A00 plus 0x100 per bit position, so 0x400 gives
// 0x4400; 0x3000 gives 0x5708 then 0x5608, and bits above 0x3FFF are ignored. Entries already
// there stay put and new ones take the first hole: in StaleOwnEntriesRemoved, 0x3A00, 0x5708 and
// 0x4500 go, 0x3B00 takes slot 0 and 0x1234 stays. 0x3A01 does not count as an F1 entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, FxKeyFiltersTest,
    ::testing::Values(
        FxCase{"F1AndBothZoomKeysInOrder", {}, 0x3001, TRUE, {G, S}, {0x3A00, 0x5708, 0x5608}},
        FxCase{"AllTwelveFKeys", {}, 0xFFF, TRUE, {G, S},
               {0x3A00, 0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400, 0x4500}},
        FxCase{"HigherBitsIgnored", {}, 0xFFFFC000u | 0x400, TRUE, {G, S}, {0x4400}},
        FxCase{"NothingAskedNothingOwnedNoWrite", {0x1234}, 0, TRUE, {G}, {0x1234}},
        FxCase{"AlreadyThereNoWrite", {0x5708, 0x5608}, 0x3000, TRUE, {G}, {0x5708, 0x5608}},
        // Entries the settings no longer ask for go; foreign ones stay.
        FxCase{"StaleOwnEntriesRemoved", {0x3A00, 0x1234, 0x5708, 0x4500}, 0x002, TRUE, {G, S},
               {0x3B00, 0x1234, 0, 0}},
        FxCase{"SwitchAwayFromFxModelClearsFKeys", {0x3A00, 0x3B00, 0x0300, 0x5708}, 0x3000, TRUE, {G, S},
               {0x5608, 0, 0x0300, 0x5708}},
        FxCase{"ModifiedFKeyIsNotOurs", {0x3A01, 0x3A02}, 0, TRUE, {G}, {0x3A01, 0x3A02}},
        FxCase{"FullTableStopsButKeepsWhatFitted", Padded(Full(0x100)), 0x3000, FALSE, {G}, Full(0x100)}),
    [](const ::testing::TestParamInfo<FxCase>& i) { return std::string(i.param.name); });

TEST_F(LinkTest, FxKeyFiltersWithTheLinkClosedSendNothing) {
    // With the link closed, nothing is read or written and the call returns FALSE.
    EXPECT_FALSE(SetFxKeyFilters(0x3001));
    EXPECT_TRUE(fake_.Requests().empty());
}

TEST_F(LinkTest, FxKeyFiltersStopAtTheFirstEntryThatDoesNotFit) {
    OpenLink();
    std::vector<DWORD> t = Full(0x100);
    t[39] = 0;  // room for one
    fake_.SetFilterTable(t);
    // 0x3A00 takes the one free slot at index 39 and 0x5708 finds none, so the call returns FALSE
    // yet still writes the partial table.
    EXPECT_FALSE(SetFxKeyFilters(0x3001));
    auto after = fake_.FilterTable();
    EXPECT_EQ(after[39], 0x3A00u);
    EXPECT_EQ(std::count(after.begin(), after.end(), 0x5708u), 0);
    EXPECT_EQ(fake_.Codes(), (std::vector<DWORD>{G, S}));
}
