// The driver filter builder: model views to masks and key entries, and the
// requests that carry them.
#include <devlink/filters.h>
#include <settings/stores.h>

#include "link_support.h"

#include <cstring>
#include <initializer_list>

namespace {

using qxlinktest::SetModel;
using qxlinktest::View;

// A three-button mouse with wheel and tilt, nothing reassigned.
const std::initializer_list<QxButtonPair> kMouse = {{1, 1}, {2, 2}, {3, 3}, {9, 9}, {10, 10}, {16, 16}, {17, 17}};

// One row of the table: the model view, device type and Windows kind passed in, then the expected
// mouse mask, keyboard mask, F-key bits and count of keys found in no F-key table.
struct BuildCase {
    const char* name;
    QxModelView view;
    BYTE type;
    int osKind;
    DWORD ms, kb, fx;
    UINT misses;
};

class BuildFiltersTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildFiltersTest, MasksAndKeyBits) {
    const BuildCase& c = GetParam();
    QxFilterSet f = BuildDriverFilters(c.view, c.type, c.osKind);
    EXPECT_EQ(f.msMask, c.ms);
    EXPECT_EQ(f.kbMask, c.kb);
    EXPECT_EQ(f.fxBits, c.fx);
    EXPECT_EQ(f.fxMisses, c.misses);
}

}  // namespace

// MS0 and KB0 are the bits every built mask carries; each case ORs its reassigned-button bits on
// top.
const DWORD MS0 = QX_MSFILTER_ALWAYS, KB0 = QX_KBFILTER_ALWAYS;

namespace {

// Reading the rows: an untouched mouse gets fx 0 on osKind 6 and 7 but 0x3000 on 5 and on 0, and
// zoom buttons 35 and 36 ask for 0x3000 even on 6. Type 1 reads only the mouse list, 2 only the
// keys, 3 both. On F-key models a reassigned key turns into its F-key bit, 0x74 on 0x9070 into
// 0x400; a key left on its default, like 0x73 to 0x73, adds nothing; 0x05 on 0xAAA1 is in no table
// and counts one miss.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildFiltersTest,
    ::testing::Values(
        BuildCase{"MouseNothingReassignedWin7", View(0x100, kMouse, {}), 1, 6, MS0, KB0, 0, 0},
        BuildCase{"MouseNothingReassignedWin8", View(0x100, kMouse, {}), 1, 7, MS0, KB0, 0, 0},
        BuildCase{"MouseNothingReassignedVista", View(0x100, kMouse, {}), 1, 5, MS0, KB0, 0x3000, 0},
        BuildCase{"UnknownWindowsCountsAsOld", View(0x100, kMouse, {}), 1, 0, MS0, KB0, 0x3000, 0},
        BuildCase{"ForwardDefault4SetsForward", View(0x100, {{4, 1}}, {}), 1, 6, MS0 | MSFILTER_FORWARD, KB0, 0, 0},
        BuildCase{"BackDefault5SetsBack", View(0x100, {{5, 1}}, {}), 1, 6, MS0 | MSFILTER_BACK, KB0, 0, 0},
        BuildCase{"EveryMouseBit",
                  View(0x100, {{1, 2}, {2, 1}, {3, 20}, {9, 10}, {10, 9}, {16, 17}, {17, 16}}, {}), 1, 6,
                  MS0 | 0x1 | 0x2 | 0x4 | 0x20 | 0x40, KB0, 0, 0},
        BuildCase{"ZoomButtonsAskForTheirEntries", View(0x100, {{35, 1}, {36, 2}}, {}), 1, 6, MS0, KB0, 0x3000, 0},
        BuildCase{"KeyboardTypeIgnoresMouseList", View(0x200, {{1, 2}}, {{0x6E, 1}}), 2, 6, MS0,
                  KB0 | KBFILTER_PLAY_PAUSE, 0, 0},
        BuildCase{"MouseTypeIgnoresKeyList", View(0x100, {{1, 2}}, {{0x6E, 1}}), 1, 6, MS0 | MSFILTER_LEFT, KB0, 0, 0},
        BuildCase{"CombinedTakesBoth", View(0x300, {{2, 1}}, {{0x73, 1}, {0x53, 1}}), 3, 6, MS0 | MSFILTER_RIGHT,
                  KB0 | KBFILTER_MUTE | KBFILTER_MY_COMPUTER, 0, 0},
        BuildCase{"KeyTableWholeRow",
                  View(0x200, {}, {{0x04, 1}, {0x05, 1}, {0x62, 1}, {0x63, 1}, {0x64, 1}, {0x65, 1}, {0x66, 1},
                                   {0x67, 1}, {0x68, 1}, {0x69, 1}, {0x6D, 1}, {0x6F, 1}, {0x70, 1}, {0x71, 1},
                                   {0x72, 1}, {0x74, 1}, {0x75, 1}, {0x38, 1}, {0x39, 1}, {0x99, 1}}),
                  2, 6, MS0, KB0 | 0x4000 | 0x2000 | 0x8000 | 0x10000 | 0x20000 | 0x800 | 0x80 | 0x1000 |
                                 0x200000 | 0x400000 | 0x200 | 0x2 | 0x10 | 0x8 | 0x4 | 0x20 | 0x40,
                  0, 0},
        BuildCase{"Fx9070VolumeUpIsF11", View(0x9070, {}, {{0x74, 1}}), 2, 6, MS0, KB0, 0x400, 0},
        BuildCase{"FxAAA1MailIsF1", View(0xAAA1, {}, {{0x66, 1}, {0x73, 0x73}}), 2, 6, MS0, KB0, 0x001, 0},
        BuildCase{"FxAAA1BackIsInNoTable", View(0xAAA1, {}, {{0x05, 1}}), 2, 6, MS0, KB0, 0, 1},
        BuildCase{"FxOldWindowsKeepsZoomBits", View(0x9060, {}, {{0x73, 1}}), 2, 4, MS0, KB0, 0x3000 | 0x800, 0}),
    [](const ::testing::TestParamInfo<BuildCase>& i) { return std::string(i.param.name); });

// The counts claim 1000 entries while every slot holds the same pair, and the masks must come out
// as for a single entry of each list: one LEFT bit and one PLAY_PAUSE bit.
TEST(BuildFilters, CountsAboveCapacityAreCapped) {
    QxModelView v = View(0x100, {}, {});
    for (auto& b : v.mouse) b = {1, 2};
    for (auto& k : v.keys) k = {0x6E, 1};
    v.mouseCount = 1000;
    v.keyCount = 1000;
    QxFilterSet f = BuildDriverFilters(v, 3, 6);
    EXPECT_EQ(f.msMask, MS0 | MSFILTER_LEFT);
    EXPECT_EQ(f.kbMask, KB0 | KBFILTER_PLAY_PAUSE);
}

TEST(FxTables, LookupsBothWays) {
    // GetMediaForFx maps a model and F-key bit to a media code, and GetFxForMedia does the
    // reverse; 0 means no entry, as for bit 0x200 on 0xAAA1, every code on 0x9050 and the unknown
    // model 0x1234.
    EXPECT_EQ(GetMediaForFx(0x9060, 0x800), 0x73);
    EXPECT_EQ(GetMediaForFx(0x9080, 0x001), 0x05);
    EXPECT_EQ(GetMediaForFx(0xAAA1, 0x200), 0);
    EXPECT_EQ(GetMediaForFx(0xAAA1, 0x100), 0x73);
    EXPECT_EQ(GetFxForMedia(0x9070, 0x74), 0x400u);
    EXPECT_EQ(GetFxForMedia(0xAAA1, 0x74), 0x040u);
    for (int code = 0; code < 256; ++code) EXPECT_EQ(GetFxForMedia(0x9050, static_cast<BYTE>(code)), 0u);
    EXPECT_EQ(GetMediaForFx(0x1234, 0x1), 0);
    // These four ids are F-key media devices; 0x9061 and 0 are not.
    const DWORD fx[] = {0x9060, 0x9070, 0x9080, 0xAAA1};
    for (DWORD id : fx) EXPECT_TRUE(IsFxMediaDevice(id));
    EXPECT_FALSE(IsFxMediaDevice(0x9061));
    EXPECT_FALSE(IsFxMediaDevice(0));
}

}  // namespace

// ---------------------------------------------------------------- sending

class SendFiltersTest : public qxlinktest::LinkTest {
protected:
    // Turns each recorded request into its code and four-byte input value, or N (0xFFFFFFFF) when
    // the input has another length, as the 160-byte key-table requests do.
    std::vector<std::pair<DWORD, DWORD>> Sent() const {
        std::vector<std::pair<DWORD, DWORD>> out;
        for (const auto& r : fake_.Requests()) {
            DWORD v = 0;
            if (r.input.size() == 4) std::memcpy(&v, r.input.data(), 4);
            out.push_back({r.code, r.input.size() == 4 ? v : 0xFFFFFFFF});
        }
        return out;
    }
};

using Pairs = std::vector<std::pair<DWORD, DWORD>>;
const DWORD MS = IOCTL_SET_MSFILTER, KB = IOCTL_SET_KBFILTER, G = IOCTL_GET_COMBOFILTER,
            S = IOCTL_SET_COMBOFILTER, N = 0xFFFFFFFF;

TEST_F(SendFiltersTest, MouseModelOnWindows7SendsTheMasksAndNoEntries) {
    SetModel(0x100, 1, kMouse, {});
    OpenLink();
    EXPECT_TRUE(UpdateDriverFiltersFor(1, 6));
    // The order: both masks cleared to 0, both set, then the key table read; osKind 6 asks for no
    // entries, so no write follows.
    EXPECT_EQ(Sent(), (Pairs{{MS, 0}, {KB, 0}, {MS, MS0}, {KB, KB0}, {G, N}}));
    EXPECT_EQ(fake_.MsFilter(), MS0);
    EXPECT_EQ(fake_.KbFilter(), KB0);
}

TEST_F(SendFiltersTest, OnVistaTheZoomEntriesAreAdded) {
    SetModel(0x100, 1, kMouse, {});
    OpenLink();
    EXPECT_TRUE(UpdateDriverFiltersFor(1, 5));
    // osKind 5 adds 0x3000, so a write follows the read and puts the two zoom entries in the first
    // two slots.
    EXPECT_EQ(Sent(), (Pairs{{MS, 0}, {KB, 0}, {MS, MS0}, {KB, KB0}, {G, N}, {S, N}}));
    auto t = fake_.FilterTable();
    EXPECT_EQ(t[0], 0x5708u);
    EXPECT_EQ(t[1], 0x5608u);
}

TEST_F(SendFiltersTest, ReturningAButtonToItsDefaultClearsItsBitAndItsEntry) {
    // Key 0 has its default 0x74 reassigned to 1, which on 0x9070 is F11 (bit 0x400, entry
    // 0x4400); the keyboard mask stays at KB0, so the key is handled through the table alone.
    SetModel(0x9070, 2, {}, {{0x74, 1}, {0x73, 0x73}});
    OpenLink();
    EXPECT_TRUE(UpdateDriverFiltersFor(2, 6));
    EXPECT_EQ(fake_.FilterTable()[0], 0x4400u);
    EXPECT_EQ(fake_.KbFilter(), KB0);
    // Giving the key its default back makes the next update remove the entry it added.
    g_CurDeviceData.Keys[0].Function = 0x74;
    EXPECT_TRUE(UpdateDriverFiltersFor(2, 6));
    EXPECT_EQ(fake_.FilterTable()[0], 0u);
}

TEST_F(SendFiltersTest, FxKeyInNoTableIsReported) {
    SetModel(0xAAA1, 2, {}, {{0x05, 1}});
    OpenLink();
    // A key in no F-key table does not fail the update; it prints exactly one line.
    EXPECT_TRUE(UpdateDriverFiltersFor(2, 6));
    EXPECT_EQ(qxlinktest::DebugTexts(), std::vector<std::wstring>{L"QX: GetFxForMedia return 0\n"});
}

TEST_F(SendFiltersTest, ClosedLinkSendsNothing) {
    SetModel(0x100, 1, kMouse, {});
    // With no OpenLink, g_hDriver is null, so the update fails before any request.
    EXPECT_FALSE(UpdateDriverFiltersFor(1, 6));
    EXPECT_TRUE(fake_.Requests().empty());
}

TEST_F(SendFiltersTest, ClearingFailuresEndTheUpdate) {
    SetModel(0x100, 1, kMouse, {});
    OpenLink();
    fake_.FailCode(MS, QX_STATUS_NO_MEMORY);
    EXPECT_FALSE(UpdateDriverFiltersFor(1, 6));
    // A failed clearing request ends the update at once: nothing follows it and one error line is
    // printed.
    EXPECT_EQ(Sent(), (Pairs{{MS, 0}}));
    EXPECT_EQ(qxlinktest::DebugTexts(),
              std::vector<std::wstring>{L"ERROR: IOCTL_SET_MSFILTER failed, error=8\n"});

    fake_.FailCode(MS, 0);
    fake_.FailCode(KB, QX_STATUS_NO_MEMORY);
    // Requests and texts are cleared so the second run, where only the keyboard clear fails, is
    // judged on its own.
    fake_.ClearRequests();
    qxlinktest::DebugTexts().clear();
    EXPECT_FALSE(UpdateDriverFiltersFor(1, 6));
    EXPECT_EQ(Sent(), (Pairs{{MS, 0}, {KB, 0}}));
    EXPECT_EQ(qxlinktest::DebugTexts(),
              std::vector<std::wstring>{L"ERROR: IOCTL_SET_KBFILTER failed, error=8\n"});
}

TEST_F(SendFiltersTest, LateMaskFailureIsPrintedAndTheEntriesStillGo) {
    SetModel(0x100, 1, kMouse, {});
    OpenLink();
    fake_.FailCode(MS, QX_STATUS_NO_MEMORY, 1);  // the clearing request passes, the mask fails
    fake_.FailCode(KB, QX_STATUS_NO_MEMORY, 1);
    // Failures of the mask-setting requests are printed but do not stop the update: it returns
    // true and the zoom entry still reaches the table.
    EXPECT_TRUE(UpdateDriverFiltersFor(1, 5));
    EXPECT_EQ(Sent(), (Pairs{{MS, 0}, {KB, 0}, {MS, MS0}, {KB, KB0}, {G, N}, {S, N}}));
    EXPECT_EQ(qxlinktest::DebugTexts(), (std::vector<std::wstring>{L"ERROR: IOCTL_SET_MSFILTER failed, error=8\n",
                                                                   L"ERROR: IOCTL_SET_KBFILTER failed, error=8\n"}));
    EXPECT_EQ(fake_.FilterTable()[0], 0x5708u);
}
