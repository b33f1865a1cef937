// The contract as the program sees it (32-bit as it ships; also built 64-bit for the tests).
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include "qxioctl.h"

#ifndef _WIN64
// Checked only in 32-bit builds; the 64-bit test build skips it.
static_assert(sizeof(void*) == 4, "the program is 32-bit");
#endif
// Holds in both widths, since the structure has only fixed-width fields.
static_assert(sizeof(HID_REQUEST) == 14, "header plus one data byte, padded");

namespace {

// For each n, the code must equal CTL_CODE with function 0x900 + n, which is 0x222400 + 4n (n = 16
// gives 0x222440), and the index function must give n back.
TEST(Contract, CodesAreBufferedAnyAccessFunctions0x900To0x910) {
    const uint32_t codes[] = {
        IOCTL_SET_USEREVENT, IOCTL_CLR_USEREVENT, IOCTL_GET_EVENTDATA, IOCTL_SET_MSFILTER,
        IOCTL_SET_KBFILTER, IOCTL_SET_DEBUG, IOCTL_HID_REQUEST, IOCTL_SET_REPORT_BA,
        IOCTL_GET_REPORT_BA, IOCTL_SET_REPORT0, IOCTL_GET_REPORT0, IOCTL_SET_JOYUSEREVENT,
        IOCTL_CLR_JOYUSEREVENT, IOCTL_SET_JOYFILTER0, IOCTL_SET_JOYFILTER1,
        IOCTL_SET_COMBOFILTER, IOCTL_GET_COMBOFILTER};
    // ASSERT stops the test before the loop could index past a short array.
    ASSERT_EQ(sizeof codes / sizeof codes[0], QX_IOCTL_COUNT);
    for (int n = 0; n < static_cast<int>(QX_IOCTL_COUNT); ++n) {
        EXPECT_EQ(codes[n], static_cast<uint32_t>(CTL_CODE(FILE_DEVICE_UNKNOWN, 0x900 + n, METHOD_BUFFERED,
                                                           FILE_ANY_ACCESS)));
        EXPECT_EQ(codes[n], 0x222400u + 4u * n);
        EXPECT_EQ(QxControlCodeIndex(codes[n]), n);
    }
}

TEST(Contract, EveryOtherValueIsNoCode) {
    // Every value in the window is tried, so odd values and ones a step outside the first and last
    // code are covered.
    for (uint32_t v = 0x2223F0u; v <= 0x222450u; ++v) {
        bool listed = v >= 0x222400u && v <= 0x222440u && (v & 3u) == 0;
        EXPECT_EQ(QxIsControlCode(v), listed) << std::hex << v;
    }
    EXPECT_FALSE(QxIsControlCode(0x222444u));
    EXPECT_EQ(QxControlCodeIndex(0x222444u), -1);
}

// Edges: 0xFF is still a button byte, 0x100 is above it yet no exact wheel or tilt word, and
// 0x30000000 has a kind nibble no branch takes, so both are unknown.
TEST(Contract, EventWordsDecodeByValue) {
    struct { uint32_t word; QxEventKind kind; } cases[] = {
        {0x00, QX_EVENT_MOUSE_BUTTONS},     {0x1F, QX_EVENT_MOUSE_BUTTONS},
        {0xFF, QX_EVENT_MOUSE_BUTTONS},     {0x101, QX_EVENT_WHEEL_UP},
        {0x1FF, QX_EVENT_WHEEL_DOWN},       {0x201, QX_EVENT_TILT_RIGHT},
        {0x2FF, QX_EVENT_TILT_LEFT},        {0x100, QX_EVENT_UNKNOWN},
        {0x40000000, QX_EVENT_CONSUMER_KEY}, {0x400000CD, QX_EVENT_CONSUMER_KEY},
        {0x50003A00, QX_EVENT_COMBO_KEY},   {0x50005708, QX_EVENT_COMBO_KEY},
        {0x02000001, QX_EVENT_GAMEPAD},     {0x02100000, QX_EVENT_GAMEPAD},
        {0x01010004, QX_EVENT_GAMEPAD},     {0x01110006, QX_EVENT_GAMEPAD},
        {0x30000000, QX_EVENT_UNKNOWN},
    };
    for (auto c : cases) EXPECT_EQ(QxEventKindOf(c.word), c.kind) << std::hex << c.word;
    EXPECT_EQ(QxMakeConsumerEvent(0xCD), 0x400000CDu);
    // The top byte is masked off: 0xABFF3A00 keeps 0xFF3A00 and gains 0x50 on top.
    EXPECT_EQ(QxMakeComboEvent(0xFF3A00u | 0xAB000000u), 0x50FF3A00u);
}

TEST(Contract, ConsumerUsagesSelectTheirBits) {
    // Range ends 0x301, 0x306, 0x30E and 0x310 must hit, while neighbours such as 0x300, 0x311 and
    // 0x222 give 0.
    struct { uint16_t usage; uint32_t bit; } cases[] = {
        {0x0CD, KBFILTER_PLAY_PAUSE},   {0x183, KBFILTER_MEDIA_SELECT}, {0x0B7, KBFILTER_STOP},
        {0x0B5, KBFILTER_NEXT_TRACK},   {0x0B6, KBFILTER_PREV_TRACK},   {0x0E9, KBFILTER_VOLUME_UP},
        {0x0EA, KBFILTER_VOLUME_DOWN},  {0x18A, KBFILTER_MAIL},         {0x194, KBFILTER_MY_COMPUTER},
        {0x192, KBFILTER_CALCULATOR},   {0x0E2, KBFILTER_MUTE},         {0x221, KBFILTER_WWW_SEARCH},
        {0x223, KBFILTER_WWW_HOME},     {0x224, KBFILTER_WWW_BACK},     {0x225, KBFILTER_WWW_FORWARD},
        {0x226, KBFILTER_WWW_STOP},     {0x227, KBFILTER_WWW_REFRESH},  {0x22A, KBFILTER_WWW_FAVORITES},
        {0x1A2, KBFILTER_TASK_SELECT},  {0x2003, KBFILTER_VENDOR_2003}, {0x2103, KBFILTER_VENDOR_2103},
        {0x30D, KBFILTER_VENDOR_30D},   {0x308, KBFILTER_VENDOR_308},   {0x309, KBFILTER_VENDOR_309},
        {0x30A, KBFILTER_VENDOR_30A},   {0x307, KBFILTER_VENDOR_307},   {0x301, KBFILTER_VENDOR_OTHER},
        {0x306, KBFILTER_VENDOR_OTHER}, {0x30B, KBFILTER_VENDOR_OTHER}, {0x30C, KBFILTER_VENDOR_OTHER},
        {0x30E, KBFILTER_VENDOR_OTHER}, {0x310, KBFILTER_VENDOR_OTHER},
        {0x000, 0}, {0x0CE, 0}, {0x300, 0}, {0x311, 0}, {0x222, 0}, {0xFFFF, 0},
    };
    for (auto c : cases) EXPECT_EQ(QxConsumerUsageBit(c.usage), c.bit) << std::hex << c.usage;
    // The two reserved bits select nothing; every other bit selects something.
    uint32_t all = 0;
    for (size_t i = 0; i < QX_CONSUMER_USAGE_BIT_COUNT; ++i) all |= kQxConsumerUsageBits[i].bit;
    EXPECT_EQ(all, KBFILTER_VALID & ~(KBFILTER_RESERVED_21 | KBFILTER_RESERVED_22));
}

TEST(Contract, FilterKeyEntries) {
    EXPECT_EQ(QxFilterKeyFn(0), 0x3A00u);  // F1 alone: the usage in bits 8-15
    EXPECT_NE(QxFilterKeyFn(0), 0x3Au);
    // Fn(n) puts 0x3A + n in bits 8-15, so F12 is 0x45 << 8 = 0x4500.
    for (unsigned n = 0; n < 12; ++n) EXPECT_EQ(QxFilterKeyFn(n), (0x3Au + n) << 8);
    // LCTRL|RALT is 0x41 in byte 0; key 0x04 in byte 1 and 0x05 in byte 2 give 0x050441.
    uint32_t e = QxMakeFilterKey(QX_MOD_LCTRL | QX_MOD_RALT, 0x04, 0x05);
    EXPECT_EQ(e, 0x050441u);
    EXPECT_EQ(QxFilterKeyModifiers(e), 0x41);
    EXPECT_EQ(QxFilterKeyFirst(e), 0x04);
    EXPECT_EQ(QxFilterKeySecond(e), 0x05);
    EXPECT_EQ(QX_FILTERKEY_BYTES, 160u);
}

TEST(Contract, HidRequestHeaderIsLittleEndian) {
    // Little-endian pairs: 0x10, 0 give cbReturn 16, and 0xBA, 0x01 give wValue 0x01BA.
    const uint8_t bytes[12] = {0x10, 0, 1, 0, 0x1B, 0x01, 0xBA, 0x01, 0, 0, 8, 0};
    HID_REQUEST r;
    // Only the 12 header bytes are copied; Data is left unset and not read.
    memcpy(&r, bytes, sizeof bytes);
    EXPECT_EQ(r.cbReturn, 0x10);
    EXPECT_EQ(r.bIn, 1);
    EXPECT_EQ(r.UrbFunction, 0x1B);
    EXPECT_EQ(r.bRequest, 0x01);
    EXPECT_EQ(r.wValue, 0x01BA);
    EXPECT_EQ(r.wIndex, 0);
    EXPECT_EQ(r.wLength, 8);
}

}  // namespace
