// The decision rules of the driver-event dispatch as tables: which button a
// word runs, in which order, and the state it leaves.
#include <devlink/dispatch.h>
#include <qxtest/qxtest.h>

#include "link_support.h"

#include <initializer_list>
#include <vector>

namespace {

using qxlinktest::View;

using Runs = std::vector<int>;  // indices run, in order

// One driver word handed to DecideMouseEvent at tick now, with the mouse indices it must run in
// that order and whether it must ask for the hold-off timer.
struct Step {
    DWORD word;
    DWORD now;
    Runs runs;
    bool timer;
};

// A named run of steps over one model. curDeviceId is the id the hold-off rules go by, which need
// not be the view's own id, and start is the state before the first step.
struct MouseCase {
    const char* name;
    QxModelView view;
    DWORD curDeviceId;
    QxDispatchState start;
    std::vector<Step> steps;
};

// Mouse: 0 left(remapped) 1 right(remapped) 2 middle(default) 3 back(5, remapped)
// 4 forward(4, remapped) 5 wheel up(9, remapped) 6 wheel down(10, default)
// 7 tilt left 8 tilt right 9 task(8) 10 zoom in(35) 11 zoom out(36) 12 87 13 86
const QxModelView kMouse = View(0x100,
                                {{1, 2}, {2, 1}, {3, 3}, {5, 80}, {4, 81}, {9, 86}, {10, 10}, {16, 16},
                                 {17, 17}, {8, 8}, {35, 35}, {36, 36}, {87, 87}, {86, 86}},
                                {});
// Pairs are (type, function). Left at index 0 keeps its default, wheel up (type 9) at index 1 is
// remapped, and wheel down (type 10) at index 2 keeps its default.
const QxModelView kHoldOffMouse = View(0x800120, {{1, 1}, {9, 86}, {10, 10}}, {});

class MouseRules : public ::testing::TestWithParam<MouseCase> {};

TEST_P(MouseRules, Steps) {
    const MouseCase& c = GetParam();
    // The state is copied once per case and carried through its steps, so each step sees the
    // button byte, hold-off flag and zoom stamps the step before it left.
    QxDispatchState s = c.start;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i << " word 0x" << std::hex << step.word);
        QxDispatchResult r;
        DecideMouseEvent(step.word, c.curDeviceId, c.view, s, step.now, r);
        Runs got;
        for (int k = 0; k < r.count; ++k) {
            EXPECT_EQ(r.runs[k].list, QX_LIST_MOUSE);
            got.push_back(r.runs[k].index);
        }
        EXPECT_EQ(got, step.runs);
        EXPECT_EQ(r.startHoldOffTimer != FALSE, step.timer);
        // Words up to 0xFF are button reports. After one, the state must hold the whole byte, bits
        // 5 to 7 included, as the previous buttons the next report is compared with.
        if (step.word <= 0xFF) {
            EXPECT_EQ(s.prevMouseButtons, step.word);
        }
    }
}

// A state whose hold-off flag is already set, as a first wheel step on the hold-off model leaves
// it until the timer clears it.
QxDispatchState HeldOff() {
    QxDispatchState s;
    s.wheelHoldOff = TRUE;
    return s;
}

// Buttons run on press edges only: 0x01 then 0x03 runs index 1 alone, since bit 0 was already
// down, and plain buttons run only when remapped. On other models a wheel, tilt or consumer word
// runs its button even when unremapped, as wheel down at index 6 shows. On the hold-off model,
// judged by curDeviceId 0x800120, the first wheel step runs and asks for the timer, and later
// steps are dropped while the flag stays set.
INSTANTIATE_TEST_SUITE_P(
    Cases, MouseRules,
    ::testing::Values(
        MouseCase{"LeftAndRightInOneReportRunLeftFirst", kMouse, 0x100, {}, {{0x03, 0, {0, 1}, false}}},
        MouseCase{"SameByteTwiceRunsOnce", kMouse, 0x100, {}, {{0x01, 0, {0}, false}, {0x01, 0, {}, false}}},
        MouseCase{"ReleasesRunNothing", kMouse, 0x100, {}, {{0x03, 0, {0, 1}, false}, {0x01, 0, {}, false},
                                                            {0x00, 0, {}, false}}},
        // Releasing left while pressing right runs right: the driver swallowed it.
        MouseCase{"ReleaseAndPressInOneReportRunsThePress", kMouse, 0x100, {},
                  {{0x01, 0, {0}, false}, {0x02, 0, {1}, false}}},
        MouseCase{"PressNextToAHeldButton", kMouse, 0x100, {}, {{0x01, 0, {0}, false}, {0x03, 0, {1}, false}}},
        MouseCase{"ButtonNotRemappedNeverRuns", kMouse, 0x100, {}, {{0x04, 0, {}, false}}},
        MouseCase{"BackIsBit3ForwardIsBit4", kMouse, 0x100, {}, {{0x08, 0, {3}, false}, {0x18, 0, {4}, false}}},
        MouseCase{"BitsFiveToSevenIgnored", kMouse, 0x100, {}, {{0xE0, 0, {}, false}, {0xE1, 0, {0}, false}}},
        MouseCase{"PreviousWordFromBeforeCounts", kMouse, 0x100, QxDispatchState{0x01, FALSE, 0, 0},
                  {{0x01, 0, {}, false}}},
        MouseCase{"ModelWithoutTheButton", View(0x100, {{2, 1}}, {}), 0x100, {}, {{0x01, 0, {}, false}}},
        MouseCase{"WheelRunsAlwaysOnOtherModels", kMouse, 0x100, {},
                  {{0x101, 0, {5}, false}, {0x1FF, 0, {6}, false}, {0x101, 1, {5}, false}}},
        MouseCase{"TiltAndConsumerWordsRunAlways", kMouse, 0x100, {},
                  {{0x2FF, 0, {7}, false}, {0x201, 0, {8}, false}, {0x400001A2, 0, {9}, false},
                   {0x40002003, 0, {12}, false}, {0x40002103, 0, {13}, false}}},
        MouseCase{"HoldOffRunsTheFirstWheelStepOnly", kHoldOffMouse, 0x800120, {},
                  {{0x101, 0, {1}, true}, {0x101, 100, {}, false}, {0x101, 200, {}, false}}},
        MouseCase{"HoldOffOverRunsAgain", kHoldOffMouse, 0x800120, {}, {{0x101, 0, {1}, true}}},
        MouseCase{"HoldOffDropsWhileSet", kHoldOffMouse, 0x800120, HeldOff(), {{0x101, 0, {}, false}}},
        MouseCase{"HoldOffModelWheelNotRemappedDoesNothing", kHoldOffMouse, 0x800120, {},
                  {{0x1FF, 0, {}, false}}},
        MouseCase{"HoldOffFollowsTheWindowsModelId", kHoldOffMouse, 0x100, {},
                  {{0x1FF, 0, {2}, false}, {0x101, 0, {1}, false}}},
        MouseCase{"ZoomRepeatGuard", kMouse, 0x100, {},
                  {{0x50005708, 10000, {10}, false}, {0x50005708, 10300, {}, false},
                   {0x50005708, 10700, {}, false}, {0x50005708, 11300, {10}, false},
                   {0x50005608, 11301, {11}, false}, {0x50005608, 11801, {}, false}}},
        MouseCase{"ZoomGuardAcrossTheTickWrap", kMouse, 0x100, QxDispatchState{0, FALSE, 0, 0xFFFFFF00u},
                  {{0x50005708, 0x00000300u, {10}, false}}},
        MouseCase{"UnknownWordsDoNothing", kMouse, 0x100, {},
                  {{0x40000000, 0, {}, false}, {0x400000CD, 0, {}, false}, {0x50003A00, 0, {}, false},
                   {0x02000001, 0, {}, false}, {0x102, 0, {}, false}}}),
    [](const ::testing::TestParamInfo<MouseCase>& i) { return std::string(i.param.name); });

// The timer is not run here. Clearing wheelHoldOff by hand plays its part, after which the next
// wheel step runs and asks for the timer again.
TEST(MouseRules, HoldOffSetsTheFlagAndRunsAgainOnceTheTimerCleared) {
    QxDispatchState s;
    QxDispatchResult r1, r2, r3;
    DecideMouseEvent(0x101, 0x800120, kHoldOffMouse, s, 0, r1);
    EXPECT_TRUE(s.wheelHoldOff);
    DecideMouseEvent(0x101, 0x800120, kHoldOffMouse, s, 0, r2);
    EXPECT_EQ(r2.count, 0);
    s.wheelHoldOff = FALSE;  // what the timer does
    DecideMouseEvent(0x101, 0x800120, kHoldOffMouse, s, 0, r3);
    EXPECT_EQ(r3.count, 1);
    EXPECT_TRUE(r3.startHoldOffTimer);
}

// Zoom words move their own stamp even when no button runs. In ZoomRepeatGuard the plus combo runs
// at 10000. It is dropped at 10300, and again at 10700 although 700 ticks have passed since it
// last ran, because the 10300 word moved the stamp. It runs at 11300, a gap of 600. Minus keeps
// its own stamp, so it runs at 11301 and is dropped at 11801, a gap of 500. The wrap case runs
// because 0x300 - 0xFFFFFF00 in unsigned 32 bits is 0x400.
TEST(MouseRules, ZoomStampMovesWhetherOrNotAButtonRan) {
    QxDispatchState s;
    QxDispatchResult r;
    DecideMouseEvent(0x50005608, 5000, View(0x100, {}, {}), s, 5000, r);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(s.lastWinMinusTick, 5000u);
    EXPECT_EQ(s.lastWinPlusTick, 0u);
}

// ---------------------------------------------------------------- keyboard

struct KeyCase {
    const char* name;
    QxModelView view;
    DWORD word;
    Runs runs;
};

class KeyboardRules : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyboardRules, Word) {
    const KeyCase& c = GetParam();
    QxDispatchResult r;
    // DecideKeyboardEvent takes no state, so each case is one word on its own.
    DecideKeyboardEvent(c.word, c.view, r);
    Runs got;
    for (int k = 0; k < r.count; ++k) {
        EXPECT_EQ(r.runs[k].list, QX_LIST_KEYS);
        got.push_back(r.runs[k].index);
    }
    EXPECT_EQ(got, c.runs);
}

// Every row of the usage table, remapped, at index = row.
QxModelView AllUsagesRemapped() {
    // Row i holds the key type for usages[i] in KeyCases, with function 1, which differs from
    // every type listed, so every row counts as remapped.
    return View(0x200, {}, {{113, 1}, {112, 1}, {114, 1}, {110, 1}, {115, 1}, {116, 1}, {117, 1},
                            {111, 1}, {102, 1}, {109, 1}, {83, 1},  {101, 1}, {103, 1}, {5, 1},
                            {4, 1},   {98, 1},  {99, 1},  {100, 1}, {86, 1},  {87, 1}});
}
QxModelView AllUsagesDefault() {
    QxModelView v = AllUsagesRemapped();
    // Setting each function equal to its type undoes the remap, so consumer words must run nothing
    // on this model.
    for (UINT i = 0; i < v.keyCount; ++i) v.keys[i].function = v.keys[i].type;
    return v;
}
// Vendor words 0x40000308 and 0x4000030D run the keys of types 57 and 56 even though neither is
// remapped.
const QxModelView kVendorKeys = View(0x200, {}, {{57, 57}, {56, 56}});
// Fx model 0x9060: F12 is mute (0x73), F1 back (0x05).
const QxModelView kFx = View(0x9060, {}, {{0x73, 0x73}, {0x05, 0x05}, {0x70, 1}});
// On this model F9 (HID key code 0x42 in the word's second byte) reaches the 0x73 key, and F10 has
// no table entry. On kFx, F12 (0x45) reaches 0x73, F1 (0x3A) reaches 0x05 and F8 (0x41) reaches
// 0x70, all without a remap test. On model 0x200 the same word runs nothing, and a nonzero low
// byte, as in 0x50004501, makes it no F-key word.
const QxModelView kFxA = View(0xAAA1, {}, {{0x73, 0x73}});

std::vector<KeyCase> KeyCases() {
    std::vector<KeyCase> cases = {
        {"Vendor308RunsAlways", kVendorKeys, 0x40000308, {0}},
        {"Vendor30DRunsAlways", kVendorKeys, 0x4000030D, {1}},
        {"Usage2003IsKey86", AllUsagesRemapped(), 0x40002003, {18}},
        {"Usage2103IsKey87", AllUsagesRemapped(), 0x40002103, {19}},
        {"ReleaseWordDoesNothing", AllUsagesRemapped(), 0x40000000, {}},
        {"TaskSelectIsMouseSideOnly", View(0x200, {}, {{8, 1}}), 0x400001A2, {}},
        {"UsageWithHighBitsIsNoConsumerWord", AllUsagesRemapped(), 0x400100CD, {}},
        {"MouseWordsIgnored", AllUsagesRemapped(), 0x01, {}},
        {"WheelIgnored", AllUsagesRemapped(), 0x101, {}},
        {"FKeyOnFxModelRunsWithoutRemapTest", kFx, 0x50004500, {0}},
        {"F1OnFxModel", kFx, 0x50003A00, {1}},
        {"F8OnFxModelIsPrevious", kFx, 0x50004100, {2}},
        {"FKeyWhoseCodeNoKeyHas", kFx, 0x50003B00, {}},
        {"FKeyWithNoTableEntry", kFxA, 0x50004300, {}},
        {"F9OnModelAAA1", kFxA, 0x50004200, {0}},
        {"FKeyOnOrdinaryModelDoesNothing", View(0x200, {}, {{0x73, 0x73}}), 0x50004500, {}},
        {"FKeyWithModifierIsNoFxWord", kFx, 0x50004501, {}},
        {"ZoomComboIsMouseSideOnly", View(0x200, {}, {{35, 1}}), 0x50005708, {}},
    };
    // usages[i] pairs with row i of AllUsagesRemapped. The word 0x40000000 + usage must run key
    // index i on that model and nothing on AllUsagesDefault, which gives two generated cases per
    // usage.
    const WORD usages[] = {0xB5,  0xB6,  0xB7,  0xCD,  0xE2,  0xE9,  0xEA,  0x183,  0x18A,  0x192,
                           0x194, 0x221, 0x223, 0x224, 0x225, 0x226, 0x227, 0x22A, 0x2003, 0x2103};
    // Each case keeps only a c_str pointer to its name, so the names live in this static vector.
    // 64 slots are reserved up front because a reallocation while the 40 names are added would
    // move the strings those pointers refer to.
    static std::vector<std::string> names;
    names.reserve(64);
    for (int i = 0; i < 20; ++i) {
        names.push_back("Remapped" + std::to_string(usages[i]));
        cases.push_back({names.back().c_str(), AllUsagesRemapped(), 0x40000000u + usages[i], {i}});
        names.push_back("Default" + std::to_string(usages[i]));
        cases.push_back({names.back().c_str(), AllUsagesDefault(), 0x40000000u + usages[i], {}});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyboardRules, ::testing::ValuesIn(KeyCases()),
                         [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

// Each finder returns the lowest index whose type matches, looking only below the count, and -1
// when none does.
TEST(Finders, LowestIndexBelowTheCappedCount) {
    QxModelView v;
    v.mouse[0] = v.keys[0] = {1, 1};
    v.mouse[1] = v.keys[1] = {2, 2};
    v.mouse[2] = v.keys[2] = {1, 1};
    v.mouseCount = v.keyCount = 3;
    EXPECT_EQ(FindMouseByType(v, 1), 0);
    EXPECT_EQ(FindMouseByType(v, 2), 1);
    EXPECT_EQ(FindKeyByType(v, 2), 1);
    EXPECT_EQ(FindMouseByType(v, 9), -1);
    v.mouseCount = v.keyCount = 1;
    EXPECT_EQ(FindMouseByType(v, 2), -1);
    EXPECT_EQ(FindKeyByType(v, 2), -1);
    // A count beyond the capacity is capped: 15 mouse buttons, 20 keys.
    v.keys[16] = {9, 9};
    v.mouse[14] = {8, 8};
    // Counts of 200 are capped at the capacity, so index 14 of the mouse list and index 16 of the
    // keys are still searched. Type 9, stored only among the keys, is still not found in the mouse
    // list.
    v.mouseCount = v.keyCount = 200;
    EXPECT_EQ(FindMouseByType(v, 8), 14);
    EXPECT_EQ(FindKeyByType(v, 9), 16);
    EXPECT_EQ(FindMouseByType(v, 9), -1);
}

}  // namespace

// ---------------------------------------------------------------- current records

#include <settings/stores.h>

#include <cstring>

// FindMouseButtonByType, FindKeyButtonByType and CurrentModelView read g_CurUiInfo and
// g_CurDeviceData directly, so the test zeroes both before and after.
TEST(CurrentRecords, FindersAndTheViewCapTheStoredCounts) {
    std::memset(&g_CurUiInfo, 0, sizeof(g_CurUiInfo));
    std::memset(&g_CurDeviceData, 0, sizeof(g_CurDeviceData));
    g_CurUiInfo.DeviceId = 0x9070;
    g_CurUiInfo.MouseButtonCount = 1000;  // stored bytes are outside input
    g_CurUiInfo.KeyCount = 1000;
    // Types are index + 1 for buttons and index + 100 for keys, so the last slots hold 15 and 119,
    // and types 16 and 120 are absent.
    for (int i = 0; i < 15; ++i) g_CurUiInfo.MouseButtons[i].ButtonType = static_cast<uint8_t>(i + 1);
    for (int i = 0; i < 20; ++i) g_CurUiInfo.Keys[i].ButtonType = static_cast<uint8_t>(i + 100);
    g_CurDeviceData.MouseButtons[3].Function = 77;
    g_CurDeviceData.Keys[19].Function = 55;
    EXPECT_EQ(FindMouseButtonByType(1), 0);
    EXPECT_EQ(FindMouseButtonByType(15), 14);
    EXPECT_EQ(FindMouseButtonByType(16), -1);
    EXPECT_EQ(FindKeyButtonByType(119), 19);
    EXPECT_EQ(FindKeyButtonByType(120), -1);
    // The view takes each type from the UI record and the function from the device data at the
    // same index, with the counts capped at 15 and 20.
    QxModelView v = CurrentModelView();
    EXPECT_EQ(v.deviceId, 0x9070u);
    EXPECT_EQ(v.mouseCount, 15u);
    EXPECT_EQ(v.keyCount, 20u);
    EXPECT_EQ(v.mouse[3].type, 4);
    EXPECT_EQ(v.mouse[3].function, 77);
    EXPECT_EQ(v.keys[19].type, 119);
    EXPECT_EQ(v.keys[19].function, 55);

    // Lowering the stored counts hides the entries above them: index 2, which holds type 3, and
    // every key once the key count is 0.
    g_CurUiInfo.MouseButtonCount = 2;
    g_CurUiInfo.KeyCount = 0;
    EXPECT_EQ(FindMouseButtonByType(3), -1);
    EXPECT_EQ(FindKeyButtonByType(100), -1);
    std::memset(&g_CurUiInfo, 0, sizeof(g_CurUiInfo));
    std::memset(&g_CurDeviceData, 0, sizeof(g_CurDeviceData));
}
