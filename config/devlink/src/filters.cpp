// Driver filter builder and the Fx-device tables.
#include <devlink/filters.h>

#include <devlink/driverlink.h>
#include <devlink/dispatch.h>
#include <devlink/driverport.h>
#include <settings/functions.h>
#include <settings/oskind.h>

namespace {

// Pairs a media function with the Fx bit of the plain function key that sends it on that model.
struct FxEntry {
    BYTE code;
    DWORD bit;
};

// Bit n of an Fx set stands for the plain key F(n + 1).
constexpr DWORD Fx(unsigned n) { return 1u << (n - 1); }

// Model 0xAAA1.
const FxEntry kFxTableA[] = {
    {FUNC_MAIL, Fx(1)},           {FUNC_CALCULATOR, Fx(2)},     {FUNC_MEDIA_SELECT, Fx(3)},
    {FUNC_PLAY_PAUSE, Fx(4)},     {FUNC_PREVIOUS_TRACK, Fx(5)}, {FUNC_NEXT_TRACK, Fx(6)},
    {FUNC_VOLUME_UP, Fx(7)},      {FUNC_VOLUME_DOWN, Fx(8)},    {FUNC_MUTE, Fx(9)},
};
// Models 0x9060, 0x9070 and 0x9080.
const FxEntry kFxTableB[] = {
    {FUNC_BACK, Fx(1)},           {FUNC_FORWARD, Fx(2)},        {FUNC_BROWSER_HOME, Fx(3)},
    {FUNC_MAIL, Fx(4)},           {FUNC_MEDIA_SELECT, Fx(5)},   {FUNC_PLAY_PAUSE, Fx(6)},
    {FUNC_STOP, Fx(7)},           {FUNC_PREVIOUS_TRACK, Fx(8)}, {FUNC_NEXT_TRACK, Fx(9)},
    {FUNC_VOLUME_DOWN, Fx(10)},   {FUNC_VOLUME_UP, Fx(11)},     {FUNC_MUTE, Fx(12)},
};

// A table and its length; the empty table (null, 0) marks a model without Fx keys.
struct FxTable {
    const FxEntry* entries;
    unsigned count;
};

// Only the four listed models have tables; any other id gives the empty table, so IsFxMediaDevice
// is false for it.
FxTable FxTableFor(DWORD deviceId) {
    switch (deviceId) {
    case 0xAAA1: return {kFxTableA, sizeof(kFxTableA) / sizeof(kFxTableA[0])};
    case 0x9060:
    case 0x9070:
    case 0x9080: return {kFxTableB, sizeof(kFxTableB) / sizeof(kFxTableB[0])};
    default: return {nullptr, 0};
    }
}

struct CodeBit {
    BYTE type;
    DWORD bit;
};

// Maps a default function to its consumer-key mask bit. KeyFilterBitForType takes the first match
// and gives 0 for a function not listed.
const CodeBit kKeyBits[] = {
    {FUNC_FORWARD, KBFILTER_WWW_FORWARD},
    {FUNC_BACK, KBFILTER_WWW_BACK},
    {FUNC_OFFICE_WORD, KBFILTER_VENDOR_30D},
    {FUNC_OFFICE_EXCEL, KBFILTER_VENDOR_308},
    {FUNC_EXPLORER, KBFILTER_MY_COMPUTER},
    {FUNC_BROWSER_STOP, KBFILTER_WWW_STOP},
    {FUNC_BROWSER_REFRESH, KBFILTER_WWW_REFRESH},
    {FUNC_BROWSER_FAVORITES, KBFILTER_WWW_FAVORITES},
    {FUNC_SEARCH, KBFILTER_WWW_SEARCH},
    {FUNC_MAIL, KBFILTER_MAIL},
    {FUNC_BROWSER_HOME, KBFILTER_WWW_HOME},
    {FUNC_SLEEP, KBFILTER_RESERVED_21},
    {FUNC_KB_CLOSE, KBFILTER_RESERVED_22},
    {FUNC_CALCULATOR, KBFILTER_CALCULATOR},
    {FUNC_PLAY_PAUSE, KBFILTER_PLAY_PAUSE},
    {FUNC_MEDIA_SELECT, KBFILTER_MEDIA_SELECT},
    {FUNC_PREVIOUS_TRACK, KBFILTER_PREV_TRACK},
    {FUNC_NEXT_TRACK, KBFILTER_NEXT_TRACK},
    {FUNC_STOP, KBFILTER_STOP},
    {FUNC_MUTE, KBFILTER_MUTE},
    {FUNC_VOLUME_UP, KBFILTER_VOLUME_UP},
    {FUNC_VOLUME_DOWN, KBFILTER_VOLUME_DOWN},
};

BOOL SendMask(DWORD code, DWORD value) {
    DWORD returned = 0;
    return DriverPort().Control(g_hDriver, code, &value, sizeof(value), nullptr, 0, &returned);
}

}  // namespace

BOOL IsFxMediaDevice(DWORD deviceId) { return FxTableFor(deviceId).count != 0; }

// Example: model 0xAAA1 and FUNC_MUTE give Fx(9), which is bit 8, 0x100. A function missing from
// the model's table, or a model without a table, gives 0.
DWORD GetFxForMedia(DWORD deviceId, BYTE code) {
    FxTable t = FxTableFor(deviceId);
    for (unsigned i = 0; i < t.count; ++i)
        if (t.entries[i].code == code) return t.entries[i].bit;
    return 0;
}

// Reverse lookup; 0 means the bit has no media function on that model.
BYTE GetMediaForFx(DWORD deviceId, DWORD fxBit) {
    FxTable t = FxTableFor(deviceId);
    for (unsigned i = 0; i < t.count; ++i)
        if (t.entries[i].bit == fxBit) return t.entries[i].code;
    return 0;
}

DWORD MouseFilterBitForType(BYTE type) {
    switch (type) {
    case FUNC_LEFT_CLICK: return MSFILTER_LEFT;
    case FUNC_RIGHT_CLICK: return MSFILTER_RIGHT;
    case FUNC_MIDDLE_CLICK: return MSFILTER_MIDDLE;
    case FUNC_FORWARD: return MSFILTER_FORWARD;
    case FUNC_BACK: return MSFILTER_BACK;
    case FUNC_SCROLL_UP: return MSFILTER_WHEEL_UP;
    case FUNC_SCROLL_DOWN: return MSFILTER_WHEEL_DOWN;
    default: return 0;
    }
}

DWORD MouseFxBitForType(BYTE type) {
    switch (type) {
    case FUNC_WIN8_ZOOM_IN: return QX_FX_WIN_KP_PLUS;
    case FUNC_WIN8_ZOOM_OUT: return QX_FX_WIN_KP_MINUS;
    default: return 0;
    }
}

DWORD KeyFilterBitForType(BYTE type) {
    for (const CodeBit& e : kKeyBits)
        if (e.type == type) return e.bit;
    return 0;
}

// Starts from the always-set values and adds bits only for buttons and keys whose function differs
// from their default. Example on Windows 7 or later: a remapped Win 8 zoom-in mouse button adds
// QX_FX_WIN_KP_PLUS to fxBits and no mask bit. A remapped back button adds MSFILTER_BACK.
QxFilterSet BuildDriverFilters(const QxModelView& model, BYTE deviceType, int osKind) {
    QxFilterSet f;
    f.msMask = QX_MSFILTER_ALWAYS;
    f.kbMask = QX_KBFILTER_ALWAYS;
    // Before Windows 7 the program carries out the Win + Keypad zoom keys.
    f.fxBits = osKind < OS_KIND_WIN7 ? QX_FX_ZOOM_BITS : 0;
    // Counts past the arrays are capped, so the loops stay inside the view.
    UINT mouseCount = CapCount(model.mouseCount, MAX_MOUSE_BUTTONS);
    UINT keyCount = CapCount(model.keyCount, MAX_KEYS);
    if (DispatchesMouse(deviceType)) {
        for (UINT i = 0; i < mouseCount; ++i) {
            const QxButtonPair& b = model.mouse[i];
            if (b.function == b.type) continue;
            f.msMask |= MouseFilterBitForType(b.type);
            f.fxBits |= MouseFxBitForType(b.type);
        }
    }
    if (DispatchesKeyboard(deviceType)) {
        bool fx = IsFxMediaDevice(model.deviceId);
        for (UINT i = 0; i < keyCount; ++i) {
            const QxButtonPair& k = model.keys[i];
            if (k.function == k.type) continue;
            // On Fx devices a remapped key goes into fxBits instead of kbMask. A key whose default
            // is missing from the model's table is only counted in fxMisses.
            if (fx) {
                DWORD bit = GetFxForMedia(model.deviceId, k.type);
                if (bit)
                    f.fxBits |= bit;
                else
                    ++f.fxMisses;
            } else {
                f.kbMask |= KeyFilterBitForType(k.type);
            }
        }
    }
    return f;
}

// Both masks are cleared before the new values go out. g_hDriver is checked before each request,
// since the link can close between them. Only a failed clearing request gives 0; later failures
// are logged and the result is still 1.
BOOL SendDriverFilters(const QxFilterSet& f) {
    if (!g_hDriver) return FALSE;
    if (!SendMask(IOCTL_SET_MSFILTER, 0)) {
        DebugPrint(L"ERROR: IOCTL_SET_MSFILTER failed, error=%x\n", GetLastError());
        return FALSE;
    }
    if (!g_hDriver) return FALSE;
    if (!SendMask(IOCTL_SET_KBFILTER, 0)) {
        DebugPrint(L"ERROR: IOCTL_SET_KBFILTER failed, error=%x\n", GetLastError());
        return FALSE;
    }
    for (UINT i = 0; i < f.fxMisses; ++i) DebugPrint(L"QX: GetFxForMedia return 0\n");
    if (g_hDriver && !SendMask(IOCTL_SET_MSFILTER, f.msMask))
        DebugPrint(L"ERROR: IOCTL_SET_MSFILTER failed, error=%x\n", GetLastError());
    if (g_hDriver && !SendMask(IOCTL_SET_KBFILTER, f.kbMask))
        DebugPrint(L"ERROR: IOCTL_SET_KBFILTER failed, error=%x\n", GetLastError());
    // Writes the key entries; its result does not change the return value.
    SetFxKeyFilters(f.fxBits);
    return TRUE;
}

BOOL UpdateDriverFiltersFor(BYTE deviceType, int osKind) {
    if (!g_hDriver) return FALSE;
    return SendDriverFilters(BuildDriverFilters(CurrentModelView(), deviceType, osKind));
}
