// Driver filter builder and the Fx-device tables.
#include <devlink/filters.h>

#include <devlink/driverlink.h>
#include <devlink/driverport.h>

namespace {

struct FxEntry {
    BYTE code;
    DWORD bit;
};

// Model 0xAAA1.
const FxEntry kFxTableA[] = {
    {0x66, 0x001}, {0x6D, 0x002}, {0x6F, 0x004}, {0x6E, 0x008}, {0x70, 0x010},
    {0x71, 0x020}, {0x74, 0x040}, {0x75, 0x080}, {0x73, 0x100},
};
// Models 0x9060, 0x9070 and 0x9080.
const FxEntry kFxTableB[] = {
    {0x05, 0x001}, {0x04, 0x002}, {0x67, 0x004}, {0x66, 0x008}, {0x6F, 0x010}, {0x6E, 0x020},
    {0x72, 0x040}, {0x70, 0x080}, {0x71, 0x100}, {0x75, 0x200}, {0x74, 0x400}, {0x73, 0x800},
};

struct FxTable {
    const FxEntry* entries;
    unsigned count;
};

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

const CodeBit kKeyBits[] = {
    {0x04, KBFILTER_WWW_FORWARD}, {0x05, KBFILTER_WWW_BACK},    {0x38, KBFILTER_VENDOR_30D},
    {0x39, KBFILTER_VENDOR_308},  {0x53, KBFILTER_MY_COMPUTER}, {0x62, KBFILTER_WWW_STOP},
    {0x63, KBFILTER_WWW_REFRESH}, {0x64, KBFILTER_WWW_FAVORITES}, {0x65, KBFILTER_WWW_SEARCH},
    {0x66, KBFILTER_MAIL},        {0x67, KBFILTER_WWW_HOME},    {0x68, KBFILTER_RESERVED_21},
    {0x69, KBFILTER_RESERVED_22}, {0x6D, KBFILTER_CALCULATOR},  {0x6E, KBFILTER_PLAY_PAUSE},
    {0x6F, KBFILTER_MEDIA_SELECT}, {0x70, KBFILTER_PREV_TRACK}, {0x71, KBFILTER_NEXT_TRACK},
    {0x72, KBFILTER_STOP},        {0x73, KBFILTER_MUTE},        {0x74, KBFILTER_VOLUME_UP},
    {0x75, KBFILTER_VOLUME_DOWN},
};

BOOL SendMask(DWORD code, DWORD value) {
    DWORD returned = 0;
    return DriverPort().Control(g_hDriver, code, &value, sizeof(value), nullptr, 0, &returned);
}

}  // namespace

BOOL IsFxMediaDevice(DWORD deviceId) {
    return deviceId == 0x9060 || deviceId == 0x9070 || deviceId == 0x9080 || deviceId == 0xAAA1;
}

DWORD GetFxForMedia(DWORD deviceId, BYTE code) {
    FxTable t = FxTableFor(deviceId);
    for (unsigned i = 0; i < t.count; ++i)
        if (t.entries[i].code == code) return t.entries[i].bit;
    return 0;
}

BYTE GetMediaForFx(DWORD deviceId, DWORD fxBit) {
    FxTable t = FxTableFor(deviceId);
    for (unsigned i = 0; i < t.count; ++i)
        if (t.entries[i].bit == fxBit) return t.entries[i].code;
    return 0;
}

DWORD MouseFilterBitForType(BYTE type) {
    switch (type) {
    case 1: return MSFILTER_LEFT;
    case 2: return MSFILTER_RIGHT;
    case 3: return MSFILTER_MIDDLE;
    case 4: return MSFILTER_FORWARD;
    case 5: return MSFILTER_BACK;
    case 9: return MSFILTER_WHEEL_UP;
    case 10: return MSFILTER_WHEEL_DOWN;
    default: return 0;
    }
}

DWORD MouseFxBitForType(BYTE type) {
    switch (type) {
    case 35: return 0x1000;  // Win + Keypad +
    case 36: return 0x2000;  // Win + Keypad -
    default: return 0;
    }
}

DWORD KeyFilterBitForType(BYTE type) {
    for (const CodeBit& e : kKeyBits)
        if (e.type == type) return e.bit;
    return 0;
}

QxFilterSet BuildDriverFilters(const QxModelView& model, BYTE deviceType, int osKind) {
    QxFilterSet f;
    f.msMask = QX_MSFILTER_ALWAYS;
    f.kbMask = QX_KBFILTER_ALWAYS;
    f.fxBits = osKind < 6 ? QX_FX_ZOOM_BITS : 0;
    UINT mouseCount = model.mouseCount < QX_MOUSE_BUTTON_MAX ? model.mouseCount : QX_MOUSE_BUTTON_MAX;
    UINT keyCount = model.keyCount < QX_KEY_MAX ? model.keyCount : QX_KEY_MAX;
    if (deviceType == 1 || deviceType == 3) {
        for (UINT i = 0; i < mouseCount; ++i) {
            const QxButtonPair& b = model.mouse[i];
            if (b.function == b.type) continue;
            f.msMask |= MouseFilterBitForType(b.type);
            f.fxBits |= MouseFxBitForType(b.type);
        }
    }
    if (deviceType == 2 || deviceType == 3) {
        bool fx = IsFxMediaDevice(model.deviceId);
        for (UINT i = 0; i < keyCount; ++i) {
            const QxButtonPair& k = model.keys[i];
            if (k.function == k.type) continue;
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
    SetFxKeyFilters(f.fxBits);
    return TRUE;
}

BOOL UpdateDriverFiltersFor(BYTE deviceType, int osKind) {
    if (!g_hDriver) return FALSE;
    return SendDriverFilters(BuildDriverFilters(CurrentModelView(), deviceType, osKind));
}
