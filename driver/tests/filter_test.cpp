// Report filtering through the real completion routine: tables of reports
// to what reaches the HID driver, the words queued and the units released;
// the event ring at and past its size; a semaphore at its limit.
#include "fixture.h"

namespace qxtest_driver {
namespace {

// One report handed to the completion routine and the bytes the completion must leave behind.
// Status and kind default to a successful transfer whose buffer is given directly, so most table
// rows give only the first two fields.
struct Step {
    Bytes report;
    Bytes passed;             // what the HID driver must get
    uint32_t status = 0;      // the transfer's status
    // Selects how the simulated request carries the buffer: directly, as an MDL the filter must
    // map, or as an MDL already mapped, as the two MDL rows of the table show.
    simk::BufferKind kind = simk::BufferKind::Transfer;
};

// One scenario of TableOfReports: the interface to build, the three masks and the key table set
// before any report, which semaphores the program holds, then the reports in order and the words
// and units expected after all of them.
struct ReportCase {
    const char* name;
    Iface iface;
    uint8_t interfaceNumber;
    // Values written through IOCTL_SET_MSFILTER, IOCTL_SET_KBFILTER and IOCTL_SET_JOYFILTER0
    // before the first report; a 0 sets no bit of that mask.
    uint32_t ms, kb, joy0;
    Words keys;               // gFilterKey entries
    bool user, joy;           // which semaphores are held
    std::vector<Step> steps;
    Words words;              // queued over all steps, in order
    // Units expected on the user and gamepad semaphores; each is checked only when the case holds
    // that semaphore.
    uint32_t userUnits, joyUnits;
};

// An 8-byte mouse report: buttons in byte 1, wheel in byte 6, tilt in byte 7, and the nonzero
// bytes 2 and 4, which every expected result keeps, so filtering must clear only buttons, wheel
// and tilt.
Bytes Mouse8(uint8_t buttons, uint8_t wheel = 0, uint8_t tilt = 0) { return {0, buttons, 5, 0, 0xFB, 0, wheel, tilt}; }
// Same fields as Mouse8 without the zero at byte 5, so the wheel sits in byte 5 and the tilt in
// byte 6.
Bytes Mouse7(uint8_t buttons, uint8_t wheel = 0, uint8_t tilt = 0) { return {0, buttons, 5, 0, 0xFB, wheel, tilt}; }
// An 8-byte keyboard report: modifiers in byte 0, the two key slots in bytes 2 and 3, and a
// further key 0x04 in byte 4. Swallowed reports come back as Keys(0, 0, 0), so the filter zeroes
// the modifiers and the two slots but leaves byte 4 as it was.
Bytes Keys(uint8_t mods, uint8_t k1, uint8_t k2 = 0) { return {mods, 0, k1, k2, 0x04, 0, 0, 0}; }
// A 3-byte consumer report with report id 3 and the 16-bit usage little-endian in bytes 1 and 2;
// Consumer(0) is the release.
Bytes Consumer(uint16_t usage) { return {0x03, static_cast<uint8_t>(usage), static_cast<uint8_t>(usage >> 8)}; }
// A 27-byte gamepad report: 16 button bits little-endian in bytes 0 and 1, the hat in byte 2, and
// 0x80 in every other byte. A swallowed button comes back as a cleared bit and a swallowed hat as
// 0x0F, while the 0x80 bytes must stay.
Bytes Pad(uint16_t buttons, uint8_t hat) {
    Bytes b(27, 0x80);
    b[0] = static_cast<uint8_t>(buttons);
    b[1] = static_cast<uint8_t>(buttons >> 8);
    b[2] = hat;
    return b;
}
// What the completion leaves of a 3-byte consumer report it swallows: all three bytes zeroed,
// report id included.
const Bytes kZero3 = {0, 0, 0};

// Rows are, in order: name, interface kind and number, mouse, consumer and gamepad-0 masks, key
// table, user and gamepad semaphores held, steps, then the words and the units on each semaphore.
// A wheel byte of 0x01 or 0xFF is filtered by its mask bit, while 0x02 and 0xFD pass even with
// both wheel bits set and queue nothing.
std::vector<ReportCase> Cases() {
    // Key table entry for F1: key code 0x3A above a modifier byte of 0. It matches Keys(0, 0x3A)
    // but not Keys(2, 0x3A), and the words queued for a match carry the entry in their low 16
    // bits, as 0x50003A00 and 0x50005708 show.
    const uint32_t F1 = 0x3A00;
    // Gamepad row traced: the hat starts at position 0, so the first report's 0x0F queues a hat
    // leave of 0, and buttons 0x0003 under mask bit 0 pass as 0x0002 with EVT_JOY0_BUTTONS + 3.
    // Hat 0 is then swallowed to 0x0F with an enter of 0, and hat 2 (no mask bit) passes with a
    // leave of 0. That makes four units on the gamepad semaphore and none on the user one.
    return {
        {"left press and release, no mask", Iface::Mouse, 0, 0, 0, 0, {}, true, false,
         {{Mouse8(1), Mouse8(1)}, {Mouse8(0), Mouse8(0)}}, {0x01, 0x00}, 2, 0},
        {"left press and release, left reassigned", Iface::Mouse, 0, MSFILTER_LEFT, 0, 0, {}, true, false,
         {{Mouse8(1), Mouse8(0)}, {Mouse8(0), Mouse8(0)}}, {0x01, 0x00}, 2, 0},
        {"all five buttons reassigned, right kept", Iface::Mouse, 0, MSFILTER_BUTTONS & ~MSFILTER_RIGHT, 0, 0, {}, true,
         false, {{Mouse8(0x1F), Mouse8(0x02)}}, {0x1F}, 1, 0},
        {"unchanged buttons queue nothing", Iface::Mouse, 0, 0, 0, 0, {}, true, false,
         {{Mouse8(2), Mouse8(2)}, {Mouse8(2), Mouse8(2)}}, {0x02}, 1, 0},
        {"button and wheel up in one report", Iface::Mouse, 0, MSFILTER_WHEEL_UP, 0, 0, {}, true, false,
         {{Mouse8(1, 0x01), Mouse8(1, 0)}}, {0x01, EVT_WHEEL_UP}, 2, 0},
        {"buttons, wheel and tilt: three words in order", Iface::Mouse, 0,
         MSFILTER_WHEEL_DOWN | MSFILTER_TILT_RIGHT | MSFILTER_LEFT, 0, 0, {}, true, false,
         {{Mouse8(1, 0xFF, 0x01), Mouse8(0, 0, 0)}}, {0x01, EVT_WHEEL_DOWN, EVT_TILT_RIGHT}, 3, 0},
        {"wheel +2 passes whatever the mask", Iface::Mouse, 0, MSFILTER_WHEEL_UP | MSFILTER_WHEEL_DOWN, 0, 0, {},
         true, false, {{Mouse8(0, 0x02), Mouse8(0, 0x02)}, {Mouse8(0, 0xFD), Mouse8(0, 0xFD)}}, {}, 0, 0},
        {"wheel down with only wheel up set passes", Iface::Mouse, 0, MSFILTER_WHEEL_UP, 0, 0, {}, true, false,
         {{Mouse8(0, 0xFF), Mouse8(0, 0xFF)}}, {}, 0, 0},
        {"tilt left", Iface::Mouse, 0, MSFILTER_TILT_LEFT, 0, 0, {}, true, false,
         {{Mouse8(0, 0, 0xFF), Mouse8(0, 0, 0)}}, {EVT_TILT_LEFT}, 1, 0},
        {"7-byte report: wheel in byte 5, tilt in byte 6", Iface::Mouse, 0,
         MSFILTER_WHEEL_UP | MSFILTER_TILT_LEFT, 0, 0, {}, true, false,
         {{Mouse7(0, 0x01, 0xFF), Mouse7(0, 0, 0)}}, {EVT_WHEEL_UP, EVT_TILT_LEFT}, 2, 0},
        {"6-byte mouse report passes untouched", Iface::Mouse, 0, MSFILTER_LEFT | MSFILTER_WHEEL_UP, 0, 0, {}, true,
         false, {{{0, 1, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 1}}}, {}, 0, 0},
        {"no semaphore: nothing touched", Iface::Mouse, 0, MSFILTER_LEFT | MSFILTER_WHEEL_UP, 0, 0, {}, false, false,
         {{Mouse8(1, 1), Mouse8(1, 1)}}, {}, 0, 0},
        {"only the gamepad semaphore: mouse input untouched", Iface::Mouse, 0, MSFILTER_LEFT, 0, 0, {}, false, true,
         {{Mouse8(1), Mouse8(1)}}, {}, 0, 0},
        {"failed transfer passes untouched", Iface::Mouse, 0, MSFILTER_LEFT, 0, 0, {}, true, false,
         {{Mouse8(1), Mouse8(1), 0xC0000001}}, {}, 0, 0},
        {"MDL to map", Iface::Mouse, 0, MSFILTER_LEFT, 0, 0, {}, true, false,
         {{Mouse8(1), Mouse8(0), 0, simk::BufferKind::Mdl}}, {0x01}, 1, 0},
        {"MDL already mapped", Iface::Mouse, 0, MSFILTER_LEFT, 0, 0, {}, true, false,
         {{Mouse8(1), Mouse8(0), 0, simk::BufferKind::MdlMapped}}, {0x01}, 1, 0},
        {"consumer key swallowed with its release", Iface::Hid, 1, 0, KBFILTER_VOLUME_UP, 0, {}, true, false,
         {{Consumer(0xE9), kZero3}, {Consumer(0), kZero3}}, {0x400000E9, EVT_CONSUMER_RELEASE}, 2, 0},
        {"consumer key whose bit is clear passes", Iface::Hid, 1, 0, KBFILTER_MUTE, 0, {}, true, false,
         {{Consumer(0xE9), Consumer(0xE9)}, {Consumer(0), Consumer(0)}}, {}, 0, 0},
        // 0x30D replaces the swallowed 0x30B: that press ends there, and
        // Windows, which saw 0x30D go down, gets its release.
        {"consumer range bit", Iface::Hid, 1, 0, KBFILTER_VENDOR_OTHER, 0, {}, true, false,
         {{Consumer(0x30B), kZero3}, {Consumer(0x30D), Consumer(0x30D)}, {Consumer(0), Consumer(0)}},
         {0x4000030B, EVT_CONSUMER_RELEASE}, 2, 0},
        {"reserved consumer bits select no usage", Iface::Hid, 1, 0, KBFILTER_RESERVED_21 | KBFILTER_RESERVED_22, 0, {},
         true, false, {{Consumer(0xE9), Consumer(0xE9)}, {Consumer(0), Consumer(0)}}, {}, 0, 0},
        {"a release whose press passed is not swallowed", Iface::Hid, 1, 0, KBFILTER_VOLUME_UP, 0, {}, true, false,
         {{Consumer(0xEA), Consumer(0xEA)}, {Consumer(0), Consumer(0)}}, {}, 0, 0},
        {"3-byte report on the mouse interface goes to the consumer branch", Iface::Mouse, 0, MSFILTER_LEFT,
         KBFILTER_PLAY_PAUSE, 0, {}, true, false, {{Consumer(0xCD), kZero3}}, {0x400000CD}, 1, 0},
        {"3-byte report on the mouse interface without a consumer mask", Iface::Mouse, 0, MSFILTER_LEFT, 0, 0, {}, true,
         false, {{{0, 1, 0}, {0, 1, 0}}}, {}, 0, 0},
        {"F1 alone swallowed", Iface::Keyboard, 0, 0, 0, 0, {F1}, true, false,
         {{Keys(0, 0x3A), Keys(0, 0, 0)}, {Keys(0, 0), Keys(0, 0)}}, {0x50003A00}, 1, 0},
        {"Shift+F1 does not match F1", Iface::Keyboard, 0, 0, 0, 0, {F1}, true, false,
         {{Keys(2, 0x3A), Keys(2, 0x3A)}}, {}, 0, 0},
        {"Win+Keypad+ in a later slot", Iface::Keyboard, 0, 0, 0, 0, {F1, 0, QX_FILTERKEY_WIN_KP_PLUS}, true, false,
         {{Keys(8, 0x57), Keys(0, 0, 0)}}, {0x50005708}, 1, 0},
        {"third key does not stop a match of the first two", Iface::Keyboard, 0, 0, 0, 0, {F1}, true, false,
         {{{0, 0, 0x3A, 0, 0x05, 0, 0, 0}, {0, 0, 0, 0, 0x05, 0, 0, 0}}}, {0x50003A00}, 1, 0},
        {"short keyboard report untouched", Iface::Keyboard, 0, 0, 0, 0, {0x0400}, true, false,
         {{{0, 0, 4}, {0, 0, 4}}}, {}, 0, 0},
        {"keyboard report on an interface of unknown type", Iface::Other, 0, 0, 0, 0, {F1}, true, false,
         {{Keys(0, 0x3A), Keys(0, 0x3A)}}, {}, 0, 0},
        {"gamepad buttons and hat", Iface::Hid, 0, 0, 0, 0x0001 | JOYFILTER_HAT_0, {}, true, true,
         {{Pad(0x0003, 0x0F), Pad(0x0002, 0x0F)}, {Pad(0x0003, 0), Pad(0x0002, 0x0F)}, {Pad(0x0003, 2), Pad(0x0002, 2)}},
         {EVT_JOY0_BUTTONS + 3, EVT_JOY0_HAT_LEAVE + 0, EVT_JOY0_HAT_ENTER + 0, EVT_JOY0_HAT_LEAVE + 0}, 0, 4},
        {"27-byte report without the gamepad semaphore goes to the mouse branch", Iface::Mouse, 0, MSFILTER_LEFT, 0,
         0, {}, true, false, {{[] { Bytes b(27, 0); b[1] = 1; return b; }(), Bytes(27, 0)}}, {0x01}, 1, 0},
    };
}

// Fixture for the report tables and single-report checks. It adds nothing to DriverFixture; the
// table test calls its SetUp and TearDown again for each row.
class Reports : public DriverFixture {};

TEST_F(Reports, TableOfReports) {
    for (const ReportCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // TearDown then SetUp give each row a freshly loaded driver and process, so masks, key
        // table, semaphores and ring from the row before cannot leak in, and TearDown's leak and
        // rule checks also run between rows.
        TearDown();
        SetUp();
        simk::InterfaceId i = AddStarted(c.iface, c.interfaceNumber);
        // A failed set aborts the rest of the test, since later reports would run under a half-set
        // driver.
        ASSERT_EQ(SetValue(IOCTL_SET_MSFILTER, c.ms).status, 0u);
        ASSERT_EQ(SetValue(IOCTL_SET_KBFILTER, c.kb).status, 0u);
        ASSERT_EQ(SetValue(IOCTL_SET_JOYFILTER0, c.joy0).status, 0u);
        // An empty list still sends a full zeroed table, clearing any key match.
        SetFilterKeys(c.keys);
        // A handle of 0 marks a semaphore not held; the unit checks below skip it.
        uint64_t user = c.user ? SetSemaphore(IOCTL_SET_USEREVENT) : 0;
        uint64_t joy = c.joy ? SetSemaphore(IOCTL_SET_JOYUSEREVENT) : 0;
        for (size_t k = 0; k < c.steps.size(); ++k) {
            SCOPED_TRACE(k);
            const Step& s = c.steps[k];
            // A nonzero status, as in the failed-transfer row, must leave the report as it was and
            // queue nothing.
            simk::ReportResult r = simk::PassReport(i, s.report, s.kind, s.status);
            // If the request had not come back completed, r.bytes would not hold what the HID
            // driver got, so the step stops here.
            ASSERT_TRUE(r.completed);
            EXPECT_EQ(r.bytes, s.passed);
        }
        // Units are counted per semaphore, so a row can show that mouse and keyboard words go to
        // the user semaphore and gamepad words to the gamepad one.
        if (user) {
            EXPECT_EQ(simk::SemaphoreReleasedUnits(proc_, user), c.userUnits);
        }
        if (joy) {
            EXPECT_EQ(simk::SemaphoreReleasedUnits(proc_, joy), c.joyUnits);
        }
        // Fetching last checks the words of all steps together, in queue order, and empties the
        // ring before the next TearDown.
        EXPECT_EQ(FetchAll(), c.words);
    }
}

// Mouse8(1, 1) gives two words, button state 0x01 and EVT_WHEEL_UP. Right after the single report,
// before any fetch takes a unit, the semaphore count is already 2.
TEST_F(Reports, OneReleaseCoversAllWordsOfAReport) {
    simk::InterfaceId i = AddStarted(Iface::Mouse);
    SetValue(IOCTL_SET_MSFILTER, MSFILTER_WHEEL_UP);
    uint64_t sem = SetSemaphore();
    simk::PassReport(i, Mouse8(1, 1));
    EXPECT_EQ(simk::SemaphoreCount(proc_, sem), 2);
    EXPECT_EQ(simk::SemaphoreReleasedUnits(proc_, sem), 2u);
    EXPECT_EQ(FetchAll(), (Words{0x01, EVT_WHEEL_UP}));
}

// With the next MDL mapping made to fail, the report passes unchanged, no unit is released and
// nothing is queued, even though the left button is in the mask.
TEST_F(Reports, AFailedMappingLeavesTheReportAlone) {
    simk::InterfaceId i = AddStarted(Iface::Mouse);
    SetValue(IOCTL_SET_MSFILTER, MSFILTER_LEFT);
    uint64_t sem = SetSemaphore();
    simk::FailNext(simk::Fault::MdlMapping);
    simk::ReportResult r = simk::PassReport(i, Mouse8(1), simk::BufferKind::Mdl);
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(r.bytes, Mouse8(1));
    EXPECT_EQ(simk::SemaphoreReleasedUnits(proc_, sem), 0u);
    EXPECT_EQ(FetchAll(), Words{});
}

TEST_F(Reports, AZeroLengthCompletionIsIgnored) {
    simk::InterfaceId i = AddStarted(Iface::Mouse);
    uint64_t sem = SetSemaphore();
    // A completion that brings no report bytes still completes and releases no unit.
    simk::ReportResult r = simk::PassReport(i, {}, simk::BufferKind::Transfer, 0, 8);
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(simk::SemaphoreReleasedUnits(proc_, sem), 0u);
}

// With QXDBG_REPORT set, one filtered F1 report prints three lines: the header with interface type
// 1, number 0 and length 8, the current key, and the table entry it matched.
TEST_F(Reports, ReportPrintsFollowBit2) {
    simk::InterfaceId i = AddStarted(Iface::Keyboard);
    SetFilterKeys({0x3A00});
    SetSemaphore();
    SetValue(IOCTL_SET_DEBUG, QXDBG_REPORT);
    // Clearing after the setup requests keeps only the lines this one report prints.
    simk::ClearDebugOutput();
    simk::PassReport(i, Keys(0, 0x3A));
    auto out = simk::DebugOutput();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_NE(out[0].find(", InterType=0x1, InterNo=0x0, bufferLength=0x8\n"), std::string::npos) << out[0];
    EXPECT_EQ(out[1], "QX: curKey= 0x3a00\n");
    EXPECT_EQ(out[2], "QX: gFilterKey[0]= 0x3a00\n");
    // Drains the queued F1 word; the ring content is not part of this check.
    FetchAll();
}

// ---------------------------------------------------------------- consumer keys

// The receiver's consumer report: report id 2 and the one usage down. A
// report with another usage ends the key named before (a rollover).
Bytes Usage(uint16_t usage) { return {0x02, static_cast<uint8_t>(usage), static_cast<uint8_t>(usage >> 8)}; }
// The same zeroed bytes as kZero3, named for the tables of report id 2 below.
const Bytes kDropped = {0, 0, 0};          // swallowed: Windows drops it
// Returned in place of a reassigned press that follows a key Windows already saw go down: the
// report id is kept and the usage zeroed, so Windows ends that key.
const Bytes kReleased = {0x02, 0, 0};      // Windows sees its key released

// The bits the program always sets (task switch and the receiver's own keys).
constexpr uint32_t kAlwaysOn =
    KBFILTER_TASK_SELECT | KBFILTER_VENDOR_2003 | KBFILTER_VENDOR_2103 | KBFILTER_VENDOR_30D | KBFILTER_VENDOR_308;
constexpr uint16_t kVolumeUp = 0xE9, kVolumeDown = 0xEA, kMute = 0xE2, kPlay = 0xCD, kTask = 0x1A2;
constexpr uint32_t kRelease = EVT_CONSUMER_RELEASE;
// Expected word for a swallowed press, built with QxMakeConsumerEvent so the tables state no word
// layout of their own.
uint32_t Press(uint16_t usage) { return QxMakeConsumerEvent(usage); }

// One overlapping-key scenario on Hid interface 1: a consumer mask, the reports in order, and the
// words expected, whose number is also the number of units expected.
struct ConsumerCase {
    const char* name;
    uint32_t kb;
    std::vector<Step> steps;
    Words words;               // one unit released for each
};

// Traced, "reassigned while an unassigned key is held": Mute passes and Windows holds it. Volume
// Up is reassigned, so its report becomes kReleased, ending Mute on the Windows side, and its
// press word is queued. The release is then swallowed with a release word. In the reverse order,
// Mute passes unchanged and Volume Up's release word is queued when Mute replaces it.
std::vector<ConsumerCase> ConsumerCases() {
    // Volume Up and Volume Down reassigned, Mute and Play/Pause not.
    const uint32_t kb = kAlwaysOn | KBFILTER_VOLUME_UP | KBFILTER_VOLUME_DOWN;
    // Two usages under the one bit KBFILTER_VENDOR_OTHER each get a press word, and the second
    // ends the first with a release word. The same usage twice queues its press word twice but one
    // release.
    return {
        {"reassigned press and release", kb,
         {{Usage(kVolumeUp), kDropped}, {Usage(0), kDropped}}, {Press(kVolumeUp), kRelease}},
        {"unassigned press and release", kb,
         {{Usage(kMute), Usage(kMute)}, {Usage(0), Usage(0)}}, {}},
        {"always-on press and release", kb,
         {{Usage(kTask), kDropped}, {Usage(0), kDropped}}, {Press(kTask), kRelease}},
        {"a release with no key down passes", kb, {{Usage(0), Usage(0)}}, {}},
        {"unassigned while a reassigned key is held", kb,
         {{Usage(kVolumeUp), kDropped}, {Usage(kMute), Usage(kMute)}, {Usage(0), Usage(0)}},
         {Press(kVolumeUp), kRelease}},
        {"reassigned while an unassigned key is held", kb,
         {{Usage(kMute), Usage(kMute)}, {Usage(kVolumeUp), kReleased}, {Usage(0), kDropped}},
         {Press(kVolumeUp), kRelease}},
        {"reassigned after reassigned", kb,
         {{Usage(kVolumeUp), kDropped}, {Usage(kVolumeDown), kDropped}, {Usage(0), kDropped}},
         {Press(kVolumeUp), kRelease, Press(kVolumeDown), kRelease}},
        {"unassigned after unassigned", kb,
         {{Usage(kMute), Usage(kMute)}, {Usage(kPlay), Usage(kPlay)}, {Usage(0), Usage(0)}}, {}},
        {"always-on while a reassigned key is held", kb,
         {{Usage(kVolumeUp), kDropped}, {Usage(kTask), kDropped}, {Usage(0), kDropped}},
         {Press(kVolumeUp), kRelease, Press(kTask), kRelease}},
        {"reassigned while an always-on key is held", kb,
         {{Usage(kTask), kDropped}, {Usage(kVolumeDown), kDropped}, {Usage(0), kDropped}},
         {Press(kTask), kRelease, Press(kVolumeDown), kRelease}},
        {"always-on while an unassigned key is held", kb,
         {{Usage(kMute), Usage(kMute)}, {Usage(kTask), kReleased}, {Usage(0), kDropped}},
         {Press(kTask), kRelease}},
        {"reassigned, unassigned, reassigned again", kb,
         {{Usage(kVolumeUp), kDropped}, {Usage(kMute), Usage(kMute)}, {Usage(kVolumeUp), kReleased},
          {Usage(0), kDropped}},
         {Press(kVolumeUp), kRelease, Press(kVolumeUp), kRelease}},
        {"unassigned, reassigned, unassigned", kb,
         {{Usage(kMute), Usage(kMute)}, {Usage(kVolumeUp), kReleased}, {Usage(kPlay), Usage(kPlay)},
          {Usage(0), Usage(0)}},
         {Press(kVolumeUp), kRelease}},
        {"two usages of one range bit", KBFILTER_VENDOR_OTHER,
         {{Usage(0x301), kDropped}, {Usage(0x302), kDropped}, {Usage(0), kDropped}},
         {Press(0x301), kRelease, Press(0x302), kRelease}},
        // The same usage again is the held press repeated, not a new one.
        {"a repeated report of the held key", kb,
         {{Usage(kVolumeUp), kDropped}, {Usage(kVolumeUp), kDropped}, {Usage(0), kDropped}},
         {Press(kVolumeUp), Press(kVolumeUp), kRelease}},
    };
}

// Fixture for the consumer tests. Pass sends each report with the default buffer kind and status
// and checks the bytes that come back.
class ConsumerKeys : public DriverFixture {
protected:
    // The driver keeps which key is held between reports, so a test may change the mask between
    // two Pass calls and the held press carries over.
    void Pass(simk::InterfaceId i, const std::vector<Step>& steps) {
        for (size_t k = 0; k < steps.size(); ++k) {
            SCOPED_TRACE(k);
            simk::ReportResult r = simk::PassReport(i, steps[k].report);
            ASSERT_TRUE(r.completed);
            EXPECT_EQ(r.bytes, steps[k].passed);
        }
    }
};

TEST_F(ConsumerKeys, TableOfOverlappingKeys) {
    for (const ConsumerCase& c : ConsumerCases()) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Hid interface number 1 in every row, as in the consumer rows of the report table.
        simk::InterfaceId i = AddStarted(Iface::Hid, 1);
        ASSERT_EQ(SetValue(IOCTL_SET_KBFILTER, c.kb).status, 0u);
        uint64_t sem = SetSemaphore();
        Pass(i, c.steps);
        // One unit is released for each word, so the expected word count is the expected unit
        // count.
        EXPECT_EQ(simk::SemaphoreReleasedUnits(proc_, sem), c.words.size());
        EXPECT_EQ(FetchAll(), c.words);
    }
}

// The program takes a key out of the mask while it is held: the press was
// swallowed, so its release is swallowed and reported all the same.
TEST_F(ConsumerKeys, AHeldKeyTakenOutOfTheMaskStillGetsItsRelease) {
    simk::InterfaceId i = AddStarted(Iface::Hid, 1);
    SetValue(IOCTL_SET_KBFILTER, kAlwaysOn | KBFILTER_VOLUME_UP);
    uint64_t sem = SetSemaphore();
    Pass(i, {{Usage(kVolumeUp), kDropped}});
    SetValue(IOCTL_SET_KBFILTER, kAlwaysOn);
    // After the swallowed release, Mute passes untouched and queues nothing, so that release also
    // ended the held state.
    Pass(i, {{Usage(0), kDropped}, {Usage(kMute), Usage(kMute)}, {Usage(0), Usage(0)}});
    // Two units: the press word and the release word.
    EXPECT_EQ(simk::SemaphoreReleasedUnits(proc_, sem), 2u);
    EXPECT_EQ(FetchAll(), (Words{Press(kVolumeUp), kRelease}));
}

// A key Windows got while no program filtered consumer reports (none
// attached, or no consumer mask yet) is still released there when a
// reassigned key follows it.
TEST_F(ConsumerKeys, AKeyWindowsGotBeforeFilteringStillGetsItsRelease) {
    for (bool attached : {false, true}) {
        SCOPED_TRACE(attached ? "semaphore set, no consumer mask" : "no program attached");
        TearDown();
        SetUp();
        simk::InterfaceId i = AddStarted(Iface::Hid, 1);
        // When attached, the semaphore exists before the Mute report but no consumer mask does;
        // otherwise the semaphore is set only after the mask.
        uint64_t sem = attached ? SetSemaphore() : 0;
        Pass(i, {{Usage(kMute), Usage(kMute)}});
        SetValue(IOCTL_SET_KBFILTER, kAlwaysOn | KBFILTER_VOLUME_UP);
        // Setting a semaphore also discards any words not yet fetched, as
        // SettingASemaphoreDiscardsWordsNotFetched shows, so only words from the reports below are
        // counted.
        if (!attached) sem = SetSemaphore();
        // In both variants Volume Up comes back as kReleased, ending the Mute Windows saw, and its
        // release is swallowed.
        Pass(i, {{Usage(kVolumeUp), kReleased}, {Usage(0), kDropped}});
        EXPECT_EQ(simk::SemaphoreReleasedUnits(proc_, sem), 2u);
        EXPECT_EQ(FetchAll(), (Words{Press(kVolumeUp), kRelease}));
    }
}

// ---------------------------------------------------------------- gamepad

struct PadCase {
    const char* name;
    uint8_t interfaceNumber;
    // Masks written through IOCTL_SET_JOYFILTER0 and IOCTL_SET_JOYFILTER1; which one applies
    // depends on the interface number, as the first and last rows show.
    uint32_t joy0, joy1;
    bool user;                // UserEvent held besides JoyUserEvent
    std::vector<Step> steps;
    Words words;
    // Units expected on the JoyUserEvent semaphore, which every row holds.
    uint32_t joyUnits;
};

// Traced, "odd and out-of-range hat values": 0x0F leaves the load position 0 (one word); 1, 3, 8
// and 0xFF pass and queue nothing; 4 is in the mask, so it is swallowed to 0x0F with an enter
// word; and 5 passes with a leave of 4. That gives three words and three units.
std::vector<PadCase> PadCases() {
    // The four even hat positions; no odd position is in this mask.
    const uint32_t allHats = JOYFILTER_HAT_0 | JOYFILTER_HAT_2 | JOYFILTER_HAT_4 | JOYFILTER_HAT_6;
    // In the held-hat row, hat 2 stays swallowed as 0x0F while button 0x10 passes and queues its
    // button word. The final report queues button state 0 and then the hat's leave of 2.
    return {
        {"interface 1 follows joy_filter1 and its own word bases", 1, 0xFFFF, 0x0004 | JOYFILTER_HAT_6, true,
         {{Pad(0x0405, 0x0F), Pad(0x0001, 0x0F)},
          {Pad(0x0405, 6), Pad(0x0001, 0x0F)},
          {Pad(0x0405, 6), Pad(0x0001, 0x0F)},  // held: still swallowed, no new word
          {Pad(0x0000, 7), Pad(0x0000, 7)}},
         {EVT_JOY1_BUTTONS + 0x405, EVT_JOY1_HAT_ENTER + 6, EVT_JOY1_BUTTONS + 0, EVT_JOY1_HAT_LEAVE + 6}, 4},
        {"odd and out-of-range hat values queue nothing", 0, allHats, 0, false,
         {{Pad(0, 0x0F), Pad(0, 0x0F)},  // the hat leaves position 0, where it stood at load
          {Pad(0, 1), Pad(0, 1)},
          {Pad(0, 3), Pad(0, 3)},
          {Pad(0, 8), Pad(0, 8)},
          {Pad(0, 0xFF), Pad(0, 0xFF)},
          {Pad(0, 4), Pad(0, 0x0F)},
          {Pad(0, 5), Pad(0, 5)}},
         {EVT_JOY0_HAT_LEAVE + 0, EVT_JOY0_HAT_ENTER + 4, EVT_JOY0_HAT_LEAVE + 4}, 3},
        {"a hat held in a reassigned position stays swallowed while a button changes", 0, JOYFILTER_HAT_2, 0, false,
         {{Pad(0, 2), Pad(0, 0x0F)}, {Pad(0x0010, 2), Pad(0x0010, 0x0F)}, {Pad(0, 0x0F), Pad(0, 0x0F)}},
         {EVT_JOY0_HAT_ENTER + 2, EVT_JOY0_BUTTONS + 0x10, EVT_JOY0_BUTTONS + 0, EVT_JOY0_HAT_LEAVE + 2}, 4},
        {"a hat position whose bit is clear passes", 0, JOYFILTER_HAT_4, 0, false,
         {{Pad(0, 0), Pad(0, 0)}, {Pad(0, 6), Pad(0, 6)}}, {}, 0},
        {"interface 2 is no gamepad of the masks", 2, 0xFFFF, 0xFFFF, true,
         {{Pad(0x00FF, 0), Pad(0x00FF, 0)}, {Pad(0, 2), Pad(0, 2)}}, {}, 0},
    };
}

class Gamepad : public DriverFixture {};

TEST_F(Gamepad, TableOfGamepadReports) {
    for (const PadCase& c : PadCases()) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        simk::InterfaceId i = AddStarted(Iface::Hid, c.interfaceNumber);
        ASSERT_EQ(SetValue(IOCTL_SET_JOYFILTER0, c.joy0).status, 0u);
        ASSERT_EQ(SetValue(IOCTL_SET_JOYFILTER1, c.joy1).status, 0u);
        uint64_t user = c.user ? SetSemaphore(IOCTL_SET_USEREVENT) : 0;
        // Every row holds JoyUserEvent; UserEvent is set only where the row asks for it.
        uint64_t joy = SetSemaphore(IOCTL_SET_JOYUSEREVENT);
        for (size_t k = 0; k < c.steps.size(); ++k) {
            SCOPED_TRACE(k);
            simk::ReportResult r = simk::PassReport(i, c.steps[k].report);
            ASSERT_TRUE(r.completed);
            EXPECT_EQ(r.bytes, c.steps[k].passed);
        }
        EXPECT_EQ(simk::SemaphoreReleasedUnits(proc_, joy), c.joyUnits);
        // Gamepad words are signalled through JoyUserEvent alone.
        if (user) {
            EXPECT_EQ(simk::SemaphoreReleasedUnits(proc_, user), 0u);
        }
        // Words of both interfaces land in the same ring that FetchAll reads.
        EXPECT_EQ(FetchAll(), c.words);
    }
}

// With debug output off, each change of interface 0's hat byte prints a line and repeats print
// none. Interface 1's hat changes print nothing.
TEST_F(Gamepad, HatChangesOfInterface0AreAlwaysPrinted) {
    simk::InterfaceId pad0 = AddStarted(Iface::Hid, 0);
    simk::InterfaceId pad1 = AddStarted(Iface::Hid, 1);
    SetValue(IOCTL_SET_JOYFILTER0, JOYFILTER_HAT_2);
    SetValue(IOCTL_SET_JOYFILTER1, JOYFILTER_HAT_2);
    SetSemaphore(IOCTL_SET_JOYUSEREVENT);
    simk::ClearDebugOutput();  // bDebug is 0
    simk::PassReport(pad0, Pad(0, 2));
    simk::PassReport(pad0, Pad(0, 2));  // unchanged: no print
    simk::PassReport(pad0, Pad(0, 3));
    simk::PassReport(pad1, Pad(0, 2));  // interface 1 prints nothing
    // The first line shows the hat byte after filtering (2 swallowed to 0xF) with 0x1; the second
    // shows hat 3, which passed, with 0x0.
    EXPECT_EQ(simk::DebugOutput(), (std::vector<std::string>{"QX: bDirectOut= 0x1, pInput[2]=0xf",
                                                             "QX: bDirectOut= 0x0, pInput[2]=0x3"}));
    FetchAll();
}

// ---------------------------------------------------------------- direction

TEST_F(Reports, HostToDeviceTransfersAreNoReports) {
    simk::InterfaceId i = AddStarted(Iface::Mouse);
    SetValue(IOCTL_SET_MSFILTER, MSFILTER_LEFT | MSFILTER_WHEEL_UP);
    uint64_t sem = SetSemaphore();
    Bytes data = Mouse8(1, 1);
    std::vector<uint8_t> urb(QxProbeUrbSize());
    // Builds a transfer URB that points at data itself, so any change the filter made would show
    // in data.
    QxProbeBuildTransfer(urb.data(), data.data(), static_cast<unsigned long>(data.size()), 0);
    simk::IrpSpec spec;
    spec.major = 0x0F;  // IRP_MJ_INTERNAL_DEVICE_CONTROL
    spec.ioControlCode = 0x220003;  // IOCTL_INTERNAL_USB_SUBMIT_URB
    spec.argument1 = urb.data();
    // Sent down the filter's device stack as a submit-URB internal device control rather than
    // completed as an incoming report.
    simk::IrpResult r = simk::SendIrp(simk::TopDevice(i), spec);
    EXPECT_EQ(r.status, QX_STATUS_SUCCESS);
    // This outgoing buffer comes back unaltered, and no word or unit follows.
    EXPECT_EQ(data, Mouse8(1, 1));
    EXPECT_EQ(simk::SemaphoreReleasedUnits(proc_, sem), 0u);
    EXPECT_EQ(FetchAll(), Words{});
    EXPECT_EQ(Ext(i).outstandingIo, 1);
    // The same bytes coming in are filtered.
    EXPECT_EQ(simk::PassReport(i, Mouse8(1, 1)).bytes, Mouse8(0, 0));
    // Only the incoming report queued words: the button state and the wheel.
    EXPECT_EQ(FetchAll(), (Words{0x01, EVT_WHEEL_UP}));
}

// ---------------------------------------------------------------- ring

class Ring : public DriverFixture {
protected:
    // n mouse reports that each queue one word: 1, 0, 1, 0, ...
    void Queue(simk::InterfaceId i, int n) {
        // Alternating buttons 1 and 0 makes every report a change, so each report queues exactly
        // one word even with no mask set.
        for (int k = 0; k < n; ++k) simk::PassReport(i, Mouse8(static_cast<uint8_t>(toggle_++ % 2 == 0 ? 1 : 0)));
    }
    // Carries the 1, 0 alternation across Queue calls; the ring-size test resets it for each size.
    int toggle_ = 0;
};

TEST_F(Ring, SizesAroundItsEightySlots) {
    for (int n : {79, 80, 81}) {
        SCOPED_TRACE(n);
        TearDown();
        SetUp();
        toggle_ = 0;
        simk::InterfaceId i = AddStarted(Iface::Mouse);
        uint64_t sem = SetSemaphore();
        Queue(i, n);
        QxProbeState s = QxProbeReadState();
        // The ring keeps at most 80 words: sizes 79 and 80 all stay, and at 81 the last word is
        // dropped.
        uint32_t kept = n > 80 ? 80 : static_cast<uint32_t>(n);
        EXPECT_EQ(s.count, kept);
        // Traced: after 80 writes the index is 80 mod 80 = 0, and the dropped 81st word leaves it
        // at 0.
        EXPECT_EQ(s.writeIndex, n == 79 ? 79u : 0u);  // the 80th word goes into slot 0
        // A full ring drops the new word and releases no unit for it.
        EXPECT_EQ(simk::SemaphoreReleasedUnits(proc_, sem), kept);
        Words words = FetchAll();
        ASSERT_EQ(words.size(), kept);
        // Kept words alternate 1, 0 from the very first, so the words kept are the oldest and the
        // dropped one is the newest.
        for (size_t k = 0; k < words.size(); ++k) EXPECT_EQ(words[k], k % 2 == 0 ? 1u : 0u) << k;
        // After every word is fetched, the read index has caught up with the write index.
        EXPECT_EQ(QxProbeReadState().readIndex, QxProbeReadState().writeIndex);
    }
}

TEST_F(Ring, EmptyRingFailsAndLeavesTheIndicesAlone) {
    simk::InterfaceId i = AddStarted(Iface::Mouse);
    SetSemaphore();
    Queue(i, 3);
    EXPECT_EQ(FetchAll().size(), 3u);
    QxProbeState before = QxProbeReadState();
    Bytes out;
    // A fetch on the empty ring: 4 input bytes and a 4-byte output, as FetchAll sends.
    simk::IoResult r = Ioctl(IOCTL_GET_EVENTDATA, Bytes(4), &out, 4);
    EXPECT_EQ(r.status, kStatusNoMoreEntries);
    EXPECT_EQ(r.information, 0u);
    QxProbeState after = QxProbeReadState();
    EXPECT_EQ(after.readIndex, before.readIndex);
    EXPECT_EQ(after.writeIndex, before.writeIndex);
    // A short output takes no word either.
    Queue(i, 1);
    // Three output bytes are one short of a word, so the call fails with QX_STATUS_NO_MEMORY.
    EXPECT_EQ(Ioctl(IOCTL_GET_EVENTDATA, Bytes(4), &out, 3).status, QX_STATUS_NO_MEMORY);
    // The word queued before the short fetch is still there.
    EXPECT_EQ(FetchAll().size(), 1u);
}

// A second SetSemaphore empties the ring: the five words queued for the old semaphore are gone,
// and the new one gets a unit only for a word queued after it.
TEST_F(Ring, SettingASemaphoreDiscardsWordsNotFetched) {
    simk::InterfaceId i = AddStarted(Iface::Mouse);
    SetSemaphore();
    Queue(i, 5);
    uint64_t fresh = SetSemaphore();
    EXPECT_EQ(FetchAll(), Words{});
    Queue(i, 1);
    EXPECT_EQ(simk::SemaphoreCount(proc_, fresh), 1);
    EXPECT_EQ(FetchAll().size(), 1u);
}

TEST_F(Ring, ASemaphoreAtItsLimitGetsNoWordsWithoutUnits) {
    simk::InterfaceId i = AddStarted(Iface::Mouse);
    SetValue(IOCTL_SET_MSFILTER, MSFILTER_WHEEL_UP);
    // A semaphore whose maximum count is 1.
    uint64_t sem = SetSemaphore(IOCTL_SET_USEREVENT, 1);
    // Two words for a semaphore that can take one unit: neither stays.
    simk::ReportResult r = simk::PassReport(i, Mouse8(1, 1));
    // The report is filtered anyway: button 1 passes, since no button bit is in the mask, and the
    // wheel is zeroed, though neither word is kept.
    EXPECT_EQ(r.bytes, Mouse8(1, 0));
    // One limit hit for the whole report; count 0 and ring count 0 show both words were taken
    // back.
    EXPECT_EQ(simk::SemaphoreLimitHits(proc_, sem), 1u);
    EXPECT_EQ(simk::SemaphoreCount(proc_, sem), 0);
    EXPECT_EQ(QxProbeReadState().count, 0u);
    // One word fits; the next one finds the semaphore full.
    simk::PassReport(i, Mouse8(0));
    // Button 1 to 0 queued one word and took the one unit; 0 to 1 then finds the count already at
    // its maximum of 1.
    simk::PassReport(i, Mouse8(1));
    EXPECT_EQ(simk::SemaphoreLimitHits(proc_, sem), 2u);
    EXPECT_EQ(simk::SemaphoreCount(proc_, sem), 1);
    // Takes the unit the word held so the semaphore is balanced before fetching. Only 0x00, the
    // word of Mouse8(0), is in the ring.
    ASSERT_TRUE(simk::WaitSemaphore(proc_, sem, 0));
    EXPECT_EQ(FetchAll(), Words{0x00});
}

}  // namespace
}  // namespace qxtest_driver
