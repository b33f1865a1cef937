// The contract between the filter driver qxwkmdrv and the configuration
// program: device names, control codes and their buffers, event words, the
// filter and debug masks, the key-combination table and the HID request
// record. Compiles unchanged in the 32-bit program (after windows.h) and in
// the 64-bit driver (after wdm.h). Fixed-width fields only, little-endian;
// the semaphore handle is never a field of a shared structure.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifndef CTL_CODE
#define CTL_CODE(DeviceType, Function, Method, Access) \
    (((DeviceType) << 16) | ((Access) << 14) | ((Function) << 2) | (Method))
#endif
#ifndef METHOD_BUFFERED
#define METHOD_BUFFERED 0
#endif
#ifndef FILE_ANY_ACCESS
#define FILE_ANY_ACCESS 0
#endif
#ifndef FILE_DEVICE_UNKNOWN
#define FILE_DEVICE_UNKNOWN 0x00000022
#endif

// ---------------------------------------------------------------- names
#define QX_DEVICE_NAME      L"\\Device\\qxkmdrv"
#define QX_SYMLINK_NAME     L"\\DosDevices\\qxkmdrv"
#define QX_USER_DEVICE_PATH L"\\\\.\\qxkmdrv"
#define QX_DEVICE_TYPE      FILE_DEVICE_UNKNOWN

// ---------------------------------------------------------------- codes
#define QX_IOCTL_FUNCTION_BASE 0x900
#define QX_IOCTL(n) CTL_CODE(QX_DEVICE_TYPE, QX_IOCTL_FUNCTION_BASE + (n), METHOD_BUFFERED, FILE_ANY_ACCESS)

#define IOCTL_SET_USEREVENT    QX_IOCTL(0)
#define IOCTL_CLR_USEREVENT    QX_IOCTL(1)
#define IOCTL_GET_EVENTDATA    QX_IOCTL(2)
#define IOCTL_SET_MSFILTER     QX_IOCTL(3)
#define IOCTL_SET_KBFILTER     QX_IOCTL(4)
#define IOCTL_SET_DEBUG        QX_IOCTL(5)
#define IOCTL_HID_REQUEST      QX_IOCTL(6)
#define IOCTL_SET_REPORT_BA    QX_IOCTL(7)
#define IOCTL_GET_REPORT_BA    QX_IOCTL(8)
#define IOCTL_SET_REPORT0      QX_IOCTL(9)
#define IOCTL_GET_REPORT0      QX_IOCTL(10)
#define IOCTL_SET_JOYUSEREVENT QX_IOCTL(11)
#define IOCTL_CLR_JOYUSEREVENT QX_IOCTL(12)
#define IOCTL_SET_JOYFILTER0   QX_IOCTL(13)
#define IOCTL_SET_JOYFILTER1   QX_IOCTL(14)
#define IOCTL_SET_COMBOFILTER  QX_IOCTL(15)
#define IOCTL_GET_COMBOFILTER  QX_IOCTL(16)

#define QX_IOCTL_COUNT 17u
#define QX_IOCTL_FIRST IOCTL_SET_USEREVENT
#define QX_IOCTL_LAST  IOCTL_GET_COMBOFILTER

static_assert(IOCTL_SET_USEREVENT == 0x222400u, "code 0");
static_assert(IOCTL_CLR_USEREVENT == 0x222404u, "code 1");
static_assert(IOCTL_GET_EVENTDATA == 0x222408u, "code 2");
static_assert(IOCTL_SET_MSFILTER == 0x22240Cu, "code 3");
static_assert(IOCTL_SET_KBFILTER == 0x222410u, "code 4");
static_assert(IOCTL_SET_DEBUG == 0x222414u, "code 5");
static_assert(IOCTL_HID_REQUEST == 0x222418u, "code 6");
static_assert(IOCTL_SET_REPORT_BA == 0x22241Cu, "code 7");
static_assert(IOCTL_GET_REPORT_BA == 0x222420u, "code 8");
static_assert(IOCTL_SET_REPORT0 == 0x222424u, "code 9");
static_assert(IOCTL_GET_REPORT0 == 0x222428u, "code 10");
static_assert(IOCTL_SET_JOYUSEREVENT == 0x22242Cu, "code 11");
static_assert(IOCTL_CLR_JOYUSEREVENT == 0x222430u, "code 12");
static_assert(IOCTL_SET_JOYFILTER0 == 0x222434u, "code 13");
static_assert(IOCTL_SET_JOYFILTER1 == 0x222438u, "code 14");
static_assert(IOCTL_SET_COMBOFILTER == 0x22243Cu, "code 15");
static_assert(IOCTL_GET_COMBOFILTER == 0x222440u, "code 16");

// True for exactly the seventeen codes of the control device.
static constexpr bool QxIsControlCode(uint32_t code) {
    return code >= QX_IOCTL_FIRST && code <= QX_IOCTL_LAST && ((code - QX_IOCTL_FIRST) & 3u) == 0;
}
// Index n of a code (0 to 16), or -1 for anything else.
static constexpr int QxControlCodeIndex(uint32_t code) {
    return QxIsControlCode(code) ? static_cast<int>((code - QX_IOCTL_FIRST) >> 2) : -1;
}

static_assert(!QxIsControlCode(0x222444u), "the code after the last one is no code");
static_assert(!QxIsControlCode(0x222402u), "values between codes are no codes");
static_assert(!QxIsControlCode(0x2223FCu), "the value before the first code is no code");

// Minimum buffer lengths; a shorter buffer fails with STATUS_NO_MEMORY.
#define QX_MASK_BYTES        4u   // codes 3, 4, 5, 13, 14: one 32-bit value
#define QX_EVENTWORD_BYTES   4u   // code 2 output
#define QX_HANDLE32_BYTES    4u   // codes 0, 11 from a 32-bit caller
#define QX_HANDLE64_BYTES    8u   // codes 0, 11 from a 64-bit caller

// NTSTATUS values the contract names, as plain numbers both sides can use.
#define QX_STATUS_SUCCESS               0x00000000u
#define QX_STATUS_UNSUCCESSFUL          0xC0000001u
#define QX_STATUS_NO_MEMORY             0xC0000017u
#define QX_STATUS_DELETE_PENDING        0xC0000056u
#define QX_STATUS_INSUFFICIENT_RESOURCES 0xC000009Au
#define QX_STATUS_IO_TIMEOUT            0xC00000B5u
#define QX_STATUS_NOT_SUPPORTED         0xC00000BBu
#define QX_STATUS_INVALID_PARAMETER     0xC000000Du
// IOCTL_GET_EVENTDATA when no word is waiting (Information 0).
#define QX_STATUS_NO_MORE_ENTRIES       0x8000001Au

// ---------------------------------------------------------------- event words
#define EVT_MOUSE_BUTTONS    0x00000000u  // + button byte (0 = all released)
#define EVT_WHEEL_UP         0x00000101u
#define EVT_WHEEL_DOWN       0x000001FFu
#define EVT_TILT_RIGHT       0x00000201u
#define EVT_TILT_LEFT        0x000002FFu
#define EVT_CONSUMER_KEY     0x40000000u  // + 16-bit usage; 0x40000000 alone = release
#define EVT_COMBO_KEY        0x50000000u  // + 24-bit key combination
#define EVT_JOY0_BUTTONS     0x02000000u  // + 16-bit button word
#define EVT_JOY1_BUTTONS     0x02100000u
#define EVT_JOY0_HAT_LEAVE   0x01000000u  // + hat position 0, 2, 4 or 6
#define EVT_JOY0_HAT_ENTER   0x01010000u
#define EVT_JOY1_HAT_LEAVE   0x01100000u
#define EVT_JOY1_HAT_ENTER   0x01110000u

#define EVT_CONSUMER_RELEASE EVT_CONSUMER_KEY
#define EVT_KIND_MASK        0xF0000000u
#define EVT_CONSUMER_USAGE_MASK 0x0000FFFFu
#define EVT_COMBO_MASK       0x00FFFFFFu

enum QxEventKind {
    QX_EVENT_MOUSE_BUTTONS,
    QX_EVENT_WHEEL_UP,
    QX_EVENT_WHEEL_DOWN,
    QX_EVENT_TILT_LEFT,
    QX_EVENT_TILT_RIGHT,
    QX_EVENT_CONSUMER_KEY,
    QX_EVENT_COMBO_KEY,
    QX_EVENT_GAMEPAD,
    QX_EVENT_UNKNOWN
};

// Tells the kinds of event word apart by value.
static constexpr QxEventKind QxEventKindOf(uint32_t w) {
    if (w <= 0xFFu) return QX_EVENT_MOUSE_BUTTONS;
    switch (w) {
    case EVT_WHEEL_UP: return QX_EVENT_WHEEL_UP;
    case EVT_WHEEL_DOWN: return QX_EVENT_WHEEL_DOWN;
    case EVT_TILT_LEFT: return QX_EVENT_TILT_LEFT;
    case EVT_TILT_RIGHT: return QX_EVENT_TILT_RIGHT;
    default: break;
    }
    switch (w & EVT_KIND_MASK) {
    case EVT_CONSUMER_KEY: return QX_EVENT_CONSUMER_KEY;
    case EVT_COMBO_KEY: return QX_EVENT_COMBO_KEY;
    default: break;
    }
    if ((w & 0xFF000000u) == 0x01000000u || (w & 0xFF000000u) == 0x02000000u) return QX_EVENT_GAMEPAD;
    return QX_EVENT_UNKNOWN;
}
static constexpr uint32_t QxMakeConsumerEvent(uint16_t usage) { return EVT_CONSUMER_KEY | usage; }
static constexpr uint32_t QxMakeComboEvent(uint32_t combo) { return EVT_COMBO_KEY | (combo & EVT_COMBO_MASK); }

static_assert(EVT_MOUSE_BUTTONS != EVT_CONSUMER_RELEASE, "all-released differs from the consumer release");

// Mouse report button bits, as in the button byte of EVT_MOUSE_BUTTONS.
#define QX_MOUSE_LEFT    0x01u
#define QX_MOUSE_RIGHT   0x02u
#define QX_MOUSE_MIDDLE  0x04u
#define QX_MOUSE_BACK    0x08u
#define QX_MOUSE_FORWARD 0x10u

// ---------------------------------------------------------------- ms_filter_out
#define MSFILTER_LEFT       0x001u
#define MSFILTER_RIGHT      0x002u
#define MSFILTER_MIDDLE     0x004u
#define MSFILTER_BACK       0x008u
#define MSFILTER_FORWARD    0x010u
#define MSFILTER_WHEEL_UP   0x020u
#define MSFILTER_WHEEL_DOWN 0x040u
#define MSFILTER_TILT_LEFT  0x080u
#define MSFILTER_TILT_RIGHT 0x100u
#define MSFILTER_BUTTONS    0x01Fu  // the five button bits, same order as the report
#define MSFILTER_VALID      0x1FFu

// ---------------------------------------------------------------- kb_filter_out
#define KBFILTER_PLAY_PAUSE     0x00000001u
#define KBFILTER_MEDIA_SELECT   0x00000002u
#define KBFILTER_STOP           0x00000004u
#define KBFILTER_NEXT_TRACK     0x00000008u
#define KBFILTER_PREV_TRACK     0x00000010u
#define KBFILTER_VOLUME_UP      0x00000020u
#define KBFILTER_VOLUME_DOWN    0x00000040u
#define KBFILTER_MAIL           0x00000080u
#define KBFILTER_MY_COMPUTER    0x00000100u
#define KBFILTER_CALCULATOR     0x00000200u
#define KBFILTER_MUTE           0x00000400u
#define KBFILTER_WWW_SEARCH     0x00000800u
#define KBFILTER_WWW_HOME       0x00001000u
#define KBFILTER_WWW_BACK       0x00002000u
#define KBFILTER_WWW_FORWARD    0x00004000u
#define KBFILTER_WWW_STOP       0x00008000u
#define KBFILTER_WWW_REFRESH    0x00010000u
#define KBFILTER_WWW_FAVORITES  0x00020000u
#define KBFILTER_TASK_SELECT    0x00040000u
#define KBFILTER_VENDOR_2003    0x00080000u
#define KBFILTER_VENDOR_2103    0x00100000u
#define KBFILTER_RESERVED_21    0x00200000u
#define KBFILTER_RESERVED_22    0x00400000u
#define KBFILTER_VENDOR_30D     0x00800000u
#define KBFILTER_VENDOR_308     0x01000000u
#define KBFILTER_VENDOR_309     0x02000000u
#define KBFILTER_VENDOR_30A     0x04000000u
#define KBFILTER_VENDOR_307     0x08000000u
#define KBFILTER_VENDOR_OTHER   0x10000000u
#define KBFILTER_VALID          0x1FFFFFFFu

// Consumer usages (page 0x0C) and the mask bit that selects them. Both the
// driver (to test a report) and the program (to build the mask) use this
// table. A range covers first..last inclusive.
struct QX_CONSUMER_USAGE_BIT {
    uint16_t first;
    uint16_t last;
    uint32_t bit;
};

static constexpr QX_CONSUMER_USAGE_BIT kQxConsumerUsageBits[] = {
    {0x0CD, 0x0CD, KBFILTER_PLAY_PAUSE},
    {0x183, 0x183, KBFILTER_MEDIA_SELECT},
    {0x0B7, 0x0B7, KBFILTER_STOP},
    {0x0B5, 0x0B5, KBFILTER_NEXT_TRACK},
    {0x0B6, 0x0B6, KBFILTER_PREV_TRACK},
    {0x0E9, 0x0E9, KBFILTER_VOLUME_UP},
    {0x0EA, 0x0EA, KBFILTER_VOLUME_DOWN},
    {0x18A, 0x18A, KBFILTER_MAIL},
    {0x194, 0x194, KBFILTER_MY_COMPUTER},
    {0x192, 0x192, KBFILTER_CALCULATOR},
    {0x0E2, 0x0E2, KBFILTER_MUTE},
    {0x221, 0x221, KBFILTER_WWW_SEARCH},
    {0x223, 0x223, KBFILTER_WWW_HOME},
    {0x224, 0x224, KBFILTER_WWW_BACK},
    {0x225, 0x225, KBFILTER_WWW_FORWARD},
    {0x226, 0x226, KBFILTER_WWW_STOP},
    {0x227, 0x227, KBFILTER_WWW_REFRESH},
    {0x22A, 0x22A, KBFILTER_WWW_FAVORITES},
    {0x1A2, 0x1A2, KBFILTER_TASK_SELECT},
    {0x2003, 0x2003, KBFILTER_VENDOR_2003},
    {0x2103, 0x2103, KBFILTER_VENDOR_2103},
    {0x30D, 0x30D, KBFILTER_VENDOR_30D},
    {0x308, 0x308, KBFILTER_VENDOR_308},
    {0x309, 0x309, KBFILTER_VENDOR_309},
    {0x30A, 0x30A, KBFILTER_VENDOR_30A},
    {0x307, 0x307, KBFILTER_VENDOR_307},
    {0x301, 0x306, KBFILTER_VENDOR_OTHER},
    {0x30B, 0x30C, KBFILTER_VENDOR_OTHER},
    {0x30E, 0x310, KBFILTER_VENDOR_OTHER},
};
#define QX_CONSUMER_USAGE_BIT_COUNT (sizeof(kQxConsumerUsageBits) / sizeof(kQxConsumerUsageBits[0]))

// The mask bit that selects a consumer usage, 0 for a usage no bit selects.
static constexpr uint32_t QxConsumerUsageBit(uint16_t usage) {
    for (size_t i = 0; i < QX_CONSUMER_USAGE_BIT_COUNT; ++i) {
        if (usage >= kQxConsumerUsageBits[i].first && usage <= kQxConsumerUsageBits[i].last)
            return kQxConsumerUsageBits[i].bit;
    }
    return 0;
}

// ---------------------------------------------------------------- gamepad masks
#define JOYFILTER_BUTTONS  0x0000FFFFu
#define JOYFILTER_HAT_0    0x1000u
#define JOYFILTER_HAT_2    0x0800u
#define JOYFILTER_HAT_4    0x2000u
#define JOYFILTER_HAT_6    0x0400u

// ---------------------------------------------------------------- debug mask
#define QXDBG_PNP     0x1u  // plug-and-play events and the interface found at start
#define QXDBG_REPORT  0x2u  // every filtered report
#define QXDBG_IOCTL   0x4u  // every control request

// ---------------------------------------------------------------- gFilterKey
#define QX_FILTERKEY_COUNT 40u
#define QX_FILTERKEY_BYTES (QX_FILTERKEY_COUNT * 4u)
static_assert(QX_FILTERKEY_BYTES == 160u, "gFilterKey is 160 bytes");

// HID boot-keyboard modifier bits (bits 0-7 of an entry).
#define QX_MOD_LCTRL  0x01u
#define QX_MOD_LSHIFT 0x02u
#define QX_MOD_LALT   0x04u
#define QX_MOD_LGUI   0x08u
#define QX_MOD_RCTRL  0x10u
#define QX_MOD_RSHIFT 0x20u
#define QX_MOD_RALT   0x40u
#define QX_MOD_RGUI   0x80u

static constexpr uint32_t QxMakeFilterKey(uint8_t modifiers, uint8_t key1, uint8_t key2) {
    return static_cast<uint32_t>(modifiers) | (static_cast<uint32_t>(key1) << 8) |
           (static_cast<uint32_t>(key2) << 16);
}
static constexpr uint8_t QxFilterKeyModifiers(uint32_t e) { return static_cast<uint8_t>(e & 0xFFu); }
static constexpr uint8_t QxFilterKeyFirst(uint32_t e) { return static_cast<uint8_t>((e >> 8) & 0xFFu); }
static constexpr uint8_t QxFilterKeySecond(uint32_t e) { return static_cast<uint8_t>((e >> 16) & 0xFFu); }

#define QX_HID_USAGE_F1        0x3Au
#define QX_HID_USAGE_KP_MINUS  0x56u
#define QX_HID_USAGE_KP_PLUS   0x57u
// The entries the configuration program adds: F1..F12 alone, Win+Keypad+ and Win+Keypad-.
static constexpr uint32_t QxFilterKeyFn(unsigned n /* 0 = F1 .. 11 = F12 */) {
    return QxMakeFilterKey(0, static_cast<uint8_t>(QX_HID_USAGE_F1 + n), 0);
}
#define QX_FILTERKEY_WIN_KP_PLUS  0x5708u
#define QX_FILTERKEY_WIN_KP_MINUS 0x5608u
static_assert(QxFilterKeyFn(0) == 0x3A00u, "F1 alone is 0x3A00");
static_assert(QxFilterKeyFn(11) == 0x4500u, "F12 alone is 0x4500");
static_assert(QxMakeFilterKey(QX_MOD_LGUI, QX_HID_USAGE_KP_PLUS, 0) == QX_FILTERKEY_WIN_KP_PLUS, "Win+KP+");
static_assert(QxMakeFilterKey(QX_MOD_LGUI, QX_HID_USAGE_KP_MINUS, 0) == QX_FILTERKEY_WIN_KP_MINUS, "Win+KP-");

// ---------------------------------------------------------------- HID request
typedef struct tagHID_REQUEST {
    uint16_t cbReturn;     // bytes reported back after a device-to-host request
    uint16_t bIn;          // nonzero: device-to-host
    uint8_t UrbFunction;   // URB function of the control transfer
    uint8_t bRequest;
    uint16_t wValue;
    uint16_t wIndex;
    uint16_t wLength;
    uint8_t Data[1];       // wLength bytes follow the header
} HID_REQUEST, *PHID_REQUEST;

#define QX_HID_REQUEST_HEADER (offsetof(tagHID_REQUEST, Data))
static_assert(offsetof(tagHID_REQUEST, cbReturn) == 0, "cbReturn");
static_assert(offsetof(tagHID_REQUEST, bIn) == 2, "bIn");
static_assert(offsetof(tagHID_REQUEST, UrbFunction) == 4, "UrbFunction");
static_assert(offsetof(tagHID_REQUEST, bRequest) == 5, "bRequest");
static_assert(offsetof(tagHID_REQUEST, wValue) == 6, "wValue");
static_assert(offsetof(tagHID_REQUEST, wIndex) == 8, "wIndex");
static_assert(offsetof(tagHID_REQUEST, wLength) == 10, "wLength");
static_assert(QX_HID_REQUEST_HEADER == 12, "12-byte header");

// The fixed HID class requests of codes 7 to 10.
#define QX_REPORT_ID_BA 0xBAu
#define QX_REPORT_ID_0  0x00u

// Our choice for the transfer codes (6 to 10) while no filter device is
// started and remembered: a failure status, Information 0.
#define QX_STATUS_NO_SUCH_DEVICE 0xC000000Eu
