// Settings records of the configuration program: one model's button
// assignments, one model's layout, one macro and the macro library.
//
// tagBUTTONSETTING, tagTEVRA24G_DATA_, tagMACROEVENT, tagMACROINFO and the
// macro library image tagMACROSETTING are stored byte for byte in registry
// values, so their layouts are fixed to the byte. Every padding byte is a
// named field: a record copied by value keeps all of its bytes, and a record
// the program builds is zero-filled first, so its padding is zero.
#pragma once

#include <windows.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

// Capacities shared by the whole program.
enum {
    MAX_MOUSE_BUTTONS = 15,   // mouse buttons per model
    MAX_KEYS = 20,            // special keys per model
    MAX_MACROS = 100,         // slots of the macro library
    MAX_USED_MACROS = 99,     // slots the macro editor fills at most
    MAX_MACRO_EVENTS = 200,   // event slots per macro
    MAX_RECORDED_EVENTS = 199,// steps the recorder stores at most
    MAX_RECEIVER_IDS = 20,    // ids in "id.dat"
    MAX_DEVICE_MODELS = 30,   // models in "QXType.ini"
    PROGRAM_PATH_CHARS = 260, // tagBUTTONSETTING::ProgramPath
    MACRO_NAME_CHARS = 260,   // tagMACROINFO::Name
    UI_TEXT_CHARS = 20,       // tagBUTTON_UI_INFO::Tips, tagTEVRA24G_UI_INFORMATION::Name
};

// Device types of a model.
enum {
    DEVICE_TYPE_MOUSE = 1,
    DEVICE_TYPE_KEYBOARD = 2,
    DEVICE_TYPE_COMBINED = 3,
};

// Modifier bits of tagBUTTONSETTING::Modifiers (HID boot keyboard order).
enum {
    MOD_BIT_CTRL = 0x01,
    MOD_BIT_SHIFT = 0x02,
    MOD_BIT_ALT = 0x04,
    MOD_BIT_WIN = 0x08,
};

// Key codes that stand for mouse buttons wherever a key code is stored.
enum {
    VK_MACRO_LBUTTON = 0xC1,
    VK_MACRO_RBUTTON = 0xC2,
    VK_MACRO_MBUTTON = 0xC3,
};

// One button's or key's assignment (526 bytes).
struct tagBUTTONSETTING {
    uint8_t Index;       // position in its list, from 0
    uint8_t Function;    // assigned function code
    uint8_t MacroIndex;  // function 20: slot in g_MacroData
    uint8_t Modifiers;   // function 19: MOD_BIT_* flags
    uint8_t Key1;        // function 19: first virtual key, 0 = none
    uint8_t Key2;        // function 19: second virtual key, 0 = none
    WCHAR ProgramPath[PROGRAM_PATH_CHARS];  // function 25: program to start
};

// One model's assignments (18,436 bytes), the registry value "ButtonSetting".
struct tagTEVRA24G_DATA_ {
    uint32_t DeviceId;
    uint8_t DeviceType;         // DEVICE_TYPE_*
    uint8_t Padding1[3];
    uint32_t MouseButtonCount;  // used entries of MouseButtons (at most 15)
    uint32_t KeyCount;          // used entries of Keys (at most 20)
    tagBUTTONSETTING MouseButtons[MAX_MOUSE_BUTTONS];
    tagBUTTONSETTING Keys[MAX_KEYS];
    uint8_t Padding2[2];
    int32_t WheelScrollLines;   // the system's wheel lines when the defaults were built
    int32_t WheelScrollParam;   // second wheel value, 3 in the defaults
};

// One button of a model's layout (60 bytes, memory only).
struct tagBUTTON_UI_INFO {
    uint8_t ButtonType;         // default function code, also the button's identity
    uint8_t Padding1[3];
    RECT Pos;                   // caption box on the model's page
    WCHAR Tips[UI_TEXT_CHARS];  // tool tip, at most 19 characters
};

// One model's layout from its "DeviceSkn.xml" (2,716 bytes, memory only).
struct tagTEVRA24G_UI_INFORMATION {
    uint32_t DeviceId;
    uint32_t DeviceType;        // DEVICE_TYPE_*, 0 to 255
    uint32_t MouseButtonCount;  // at most 15
    uint32_t KeyCount;          // at most 20
    tagBUTTON_UI_INFO MouseButtons[MAX_MOUSE_BUTTONS];
    tagBUTTON_UI_INFO Keys[MAX_KEYS];
    RECT MouseMarkPos[MAX_MOUSE_BUTTONS];  // marks on the model's picture
    RECT KeyMarkPos[MAX_KEYS];
    WCHAR Name[UI_TEXT_CHARS];  // model name: registry key and menu text
};

// One step of a macro (8 bytes).
struct tagMACROEVENT {
    uint8_t Key;       // virtual key, or VK_MACRO_*BUTTON
    uint8_t Released;  // 1 = release, 0 = press
    uint8_t Padding1[2];
    uint32_t DelayMs;  // pause after this step
};

// One macro (2,140 bytes).
struct tagMACROINFO {
    uint32_t Reserved;
    uint32_t RecordDelay;  // nonzero: the recorder stores the real pauses
    uint32_t Loop;         // nonzero: played RepeatCount times
    int32_t RepeatCount;
    uint16_t EventCount;   // used entries of Events (at most 200)
    uint8_t Padding1[2];
    tagMACROEVENT Events[MAX_MACRO_EVENTS];
    WCHAR Name[MACRO_NAME_CHARS];
};

// The macro library as stored (214,004 bytes), the registry value "MacroSetting".
struct tagMACROSETTING {
    tagMACROINFO Macros[MAX_MACROS];  // slot i holds macro i for i below MacroCount
    uint32_t MacroCount;              // 0 to 99
};

#define QX_CHECK_FIELD(T, f, off) static_assert(offsetof(T, f) == (off), #T "::" #f " offset")

static_assert(sizeof(WCHAR) == 2, "WCHAR must be two bytes");
static_assert(sizeof(RECT) == 16, "RECT must be four int32");

static_assert(sizeof(tagBUTTONSETTING) == 526, "tagBUTTONSETTING size");
QX_CHECK_FIELD(tagBUTTONSETTING, Index, 0);
QX_CHECK_FIELD(tagBUTTONSETTING, Function, 1);
QX_CHECK_FIELD(tagBUTTONSETTING, MacroIndex, 2);
QX_CHECK_FIELD(tagBUTTONSETTING, Modifiers, 3);
QX_CHECK_FIELD(tagBUTTONSETTING, Key1, 4);
QX_CHECK_FIELD(tagBUTTONSETTING, Key2, 5);
QX_CHECK_FIELD(tagBUTTONSETTING, ProgramPath, 6);

static_assert(sizeof(tagTEVRA24G_DATA_) == 18436, "tagTEVRA24G_DATA_ size");
QX_CHECK_FIELD(tagTEVRA24G_DATA_, DeviceId, 0);
QX_CHECK_FIELD(tagTEVRA24G_DATA_, DeviceType, 4);
QX_CHECK_FIELD(tagTEVRA24G_DATA_, Padding1, 5);
QX_CHECK_FIELD(tagTEVRA24G_DATA_, MouseButtonCount, 8);
QX_CHECK_FIELD(tagTEVRA24G_DATA_, KeyCount, 12);
QX_CHECK_FIELD(tagTEVRA24G_DATA_, MouseButtons, 16);
QX_CHECK_FIELD(tagTEVRA24G_DATA_, Keys, 7906);
QX_CHECK_FIELD(tagTEVRA24G_DATA_, Padding2, 18426);
QX_CHECK_FIELD(tagTEVRA24G_DATA_, WheelScrollLines, 18428);
QX_CHECK_FIELD(tagTEVRA24G_DATA_, WheelScrollParam, 18432);

static_assert(sizeof(tagBUTTON_UI_INFO) == 60, "tagBUTTON_UI_INFO size");
QX_CHECK_FIELD(tagBUTTON_UI_INFO, ButtonType, 0);
QX_CHECK_FIELD(tagBUTTON_UI_INFO, Pos, 4);
QX_CHECK_FIELD(tagBUTTON_UI_INFO, Tips, 20);

static_assert(sizeof(tagTEVRA24G_UI_INFORMATION) == 2716, "tagTEVRA24G_UI_INFORMATION size");
QX_CHECK_FIELD(tagTEVRA24G_UI_INFORMATION, DeviceType, 4);
QX_CHECK_FIELD(tagTEVRA24G_UI_INFORMATION, MouseButtonCount, 8);
QX_CHECK_FIELD(tagTEVRA24G_UI_INFORMATION, KeyCount, 12);
QX_CHECK_FIELD(tagTEVRA24G_UI_INFORMATION, MouseButtons, 16);
QX_CHECK_FIELD(tagTEVRA24G_UI_INFORMATION, Keys, 916);
QX_CHECK_FIELD(tagTEVRA24G_UI_INFORMATION, MouseMarkPos, 2116);
QX_CHECK_FIELD(tagTEVRA24G_UI_INFORMATION, KeyMarkPos, 2356);
QX_CHECK_FIELD(tagTEVRA24G_UI_INFORMATION, Name, 2676);

static_assert(sizeof(tagMACROEVENT) == 8, "tagMACROEVENT size");
QX_CHECK_FIELD(tagMACROEVENT, Key, 0);
QX_CHECK_FIELD(tagMACROEVENT, Released, 1);
QX_CHECK_FIELD(tagMACROEVENT, DelayMs, 4);

static_assert(sizeof(tagMACROINFO) == 2140, "tagMACROINFO size");
QX_CHECK_FIELD(tagMACROINFO, Reserved, 0);
QX_CHECK_FIELD(tagMACROINFO, RecordDelay, 4);
QX_CHECK_FIELD(tagMACROINFO, Loop, 8);
QX_CHECK_FIELD(tagMACROINFO, RepeatCount, 12);
QX_CHECK_FIELD(tagMACROINFO, EventCount, 16);
QX_CHECK_FIELD(tagMACROINFO, Events, 20);
QX_CHECK_FIELD(tagMACROINFO, Name, 1620);

static_assert(sizeof(tagMACROSETTING) == 214004, "tagMACROSETTING size");
QX_CHECK_FIELD(tagMACROSETTING, MacroCount, 214000);

#undef QX_CHECK_FIELD

// Zero-fills a record before it is filled in, padding included.
template <class T>
inline void ZeroRecord(T& record) {
    memset(&record, 0, sizeof(T));
}

// Bounded readers: stored bytes are outside input, so every user of a record
// goes through these instead of trusting counts and terminators. The records
// themselves are never changed by them.

// A stored count, at most the capacity of the array it counts: the one
// capping rule of every loop over stored records.
inline uint32_t CapCount(uint32_t count, uint32_t capacity) { return count < capacity ? count : capacity; }

// Used mouse-button entries of an assignment record or a layout, at most 15.
inline uint32_t UsedMouseButtons(const tagTEVRA24G_DATA_& r) { return CapCount(r.MouseButtonCount, MAX_MOUSE_BUTTONS); }
inline uint32_t UsedKeys(const tagTEVRA24G_DATA_& r) { return CapCount(r.KeyCount, MAX_KEYS); }
inline uint32_t UsedMouseButtons(const tagTEVRA24G_UI_INFORMATION& r) {
    return CapCount(r.MouseButtonCount, MAX_MOUSE_BUTTONS);
}
inline uint32_t UsedKeys(const tagTEVRA24G_UI_INFORMATION& r) { return CapCount(r.KeyCount, MAX_KEYS); }

// Used steps of a macro, at most 200.
inline uint32_t UsedMacroEvents(const tagMACROINFO& m) {
    return CapCount(m.EventCount, MAX_MACRO_EVENTS);
}

// The longest pause after a macro step (the delay field's six digits) and
// the most passes of a looping macro (the repeat field's two digits) that
// the macro editor lets a user type. A stored value beyond them, which only
// a damaged library holds, is read as them: the players run on the user-
// interface thread, and no stored value may hold it longer than a typed one.
constexpr uint32_t MAX_MACRO_DELAY_MS = 999999;
constexpr int32_t MAX_MACRO_REPEAT = 99;

// A step's pause, at most MAX_MACRO_DELAY_MS.
inline uint32_t MacroStepDelay(const tagMACROEVENT& e) {
    return e.DelayMs < MAX_MACRO_DELAY_MS ? e.DelayMs : MAX_MACRO_DELAY_MS;
}
// A macro's repeat count, from 0 to MAX_MACRO_REPEAT (a negative count, which
// plays nothing, reads as 0).
inline int32_t MacroRepeatCount(const tagMACROINFO& m) {
    return m.RepeatCount < 0 ? 0 : m.RepeatCount < MAX_MACRO_REPEAT ? m.RepeatCount : MAX_MACRO_REPEAT;
}
// How often a macro plays: its repeat count when it loops, else once.
inline int32_t MacroPasses(const tagMACROINFO& m) { return m.Loop ? MacroRepeatCount(m) : 1; }

// Number of macros of a library, at most 100 (the slots there are).
inline uint32_t UsedMacros(const tagMACROSETTING& lib) {
    return CapCount(lib.MacroCount, MAX_MACROS);
}

// The macro in slot index, or nullptr when the index is not below both 100
// and the library's macro count.
inline const tagMACROINFO* FindMacroSlot(const tagMACROSETTING& lib, uint32_t index) {
    return index < UsedMacros(lib) ? &lib.Macros[index] : nullptr;
}

// Length of a stored text, looking at no more than capacity characters; a
// text without a terminator counts as capacity - 1 characters (the last one
// is always left out, so a copy always has room for its terminator).
inline size_t BoundedTextLength(const WCHAR* text, size_t capacity) {
    if (capacity == 0) return 0;
    size_t n = 0;
    while (n + 1 < capacity && text[n] != 0) ++n;
    return n;
}

// Copies a stored text into dst (dstChars characters), cut at the stored
// field's capacity and always terminated.
inline void CopyBoundedText(WCHAR* dst, size_t dstChars, const WCHAR* src, size_t srcChars) {
    if (dstChars == 0) return;
    size_t n = BoundedTextLength(src, srcChars);
    if (n > dstChars - 1) n = dstChars - 1;
    memcpy(dst, src, n * sizeof(WCHAR));
    dst[n] = 0;
}
