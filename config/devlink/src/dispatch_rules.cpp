// Decision rules of the driver-event dispatch.
#include <devlink/dispatch.h>

#include <devlink/filters.h>
#include <qxioctl.h>

DWORD g_PrevMouseButtons = 0;
BOOL g_bWheelHoldOff = FALSE;

namespace {

int MouseByType(const QxModelView& m, BYTE code) {
    return FindPairByType(m.mouse, m.mouseCount, QX_MOUSE_BUTTON_MAX, code);
}
int KeyByType(const QxModelView& m, BYTE code) {
    return FindPairByType(m.keys, m.keyCount, QX_KEY_MAX, code);
}
bool Remapped(const QxButtonPair& b) { return b.function != b.type; }

// Runs the mouse button with that default whenever it exists.
void RunMouseAlways(const QxModelView& m, BYTE code, QxDispatchResult& r) {
    int i = MouseByType(m, code);
    if (i >= 0) r.Add(QX_LIST_MOUSE, i);
}

void ZoomGuard(const QxModelView& m, BYTE code, DWORD& stamp, DWORD now, QxDispatchResult& r) {
    if (now - stamp > QX_ZOOM_REPEAT_MS) RunMouseAlways(m, code, r);
    stamp = now;
}

void Wheel(DWORD curDeviceId, const QxModelView& m, BYTE code, QxDispatchState& s, QxDispatchResult& r) {
    if (curDeviceId != QX_WHEEL_HOLDOFF_MODEL) {
        RunMouseAlways(m, code, r);
        return;
    }
    int i = MouseByType(m, code);
    if (i < 0 || !Remapped(m.mouse[i]) || s.wheelHoldOff) return;
    s.wheelHoldOff = TRUE;
    r.startHoldOffTimer = TRUE;
    r.Add(QX_LIST_MOUSE, i);
}

// Default codes of the report's button bits 0 to 4.
const BYTE kButtonBitCodes[5] = {1, 2, 3, 5, 4};

void MouseButtons(DWORD word, const QxModelView& m, QxDispatchState& s, QxDispatchResult& r) {
    DWORD now = word & 0xFF, prev = s.prevMouseButtons & 0xFF;
    s.prevMouseButtons = word;
    // Only newly pressed buttons run; a report that also releases another
    // button still runs the one it presses, which the driver swallowed.
    DWORD pressed = now & ~prev;
    for (unsigned bit = 0; bit < 5; ++bit) {
        if (!(pressed & (1u << bit))) continue;
        int i = MouseByType(m, kButtonBitCodes[bit]);
        if (i >= 0 && Remapped(m.mouse[i])) r.Add(QX_LIST_MOUSE, i);
    }
}

struct UsageCode {
    WORD usage;
    BYTE code;
    bool always;
};

const UsageCode kKeyboardUsages[] = {
    {0xB5, 113, false},  {0xB6, 112, false},  {0xB7, 114, false},  {0xCD, 110, false},
    {0xE2, 115, false},  {0xE9, 116, false},  {0xEA, 117, false},  {0x183, 111, false},
    {0x18A, 102, false}, {0x192, 109, false}, {0x194, 83, false},  {0x221, 101, false},
    {0x223, 103, false}, {0x224, 5, false},   {0x225, 4, false},   {0x226, 98, false},
    {0x227, 99, false},  {0x22A, 100, false}, {0x2003, 86, false}, {0x2103, 87, false},
    {0x308, 57, true},   {0x30D, 56, true},
};

}  // namespace

void DecideMouseEvent(DWORD word, DWORD curDeviceId, const QxModelView& m, QxDispatchState& s, DWORD now,
                      QxDispatchResult& r) {
    switch (word) {
    case EVT_WHEEL_UP: Wheel(curDeviceId, m, 9, s, r); return;
    case EVT_WHEEL_DOWN: Wheel(curDeviceId, m, 10, s, r); return;
    case EVT_TILT_LEFT: RunMouseAlways(m, 16, r); return;
    case EVT_TILT_RIGHT: RunMouseAlways(m, 17, r); return;
    case EVT_CONSUMER_KEY | 0x1A2: RunMouseAlways(m, 8, r); return;
    case EVT_CONSUMER_KEY | 0x2003: RunMouseAlways(m, 87, r); return;
    case EVT_CONSUMER_KEY | 0x2103: RunMouseAlways(m, 86, r); return;
    case EVT_COMBO_KEY | QX_FILTERKEY_WIN_KP_MINUS: ZoomGuard(m, 36, s.lastWinMinusTick, now, r); return;
    case EVT_COMBO_KEY | QX_FILTERKEY_WIN_KP_PLUS: ZoomGuard(m, 35, s.lastWinPlusTick, now, r); return;
    default: break;
    }
    if (word <= 0xFF) MouseButtons(word, m, s, r);
}

void DecideKeyboardEvent(DWORD word, const QxModelView& m, QxDispatchResult& r) {
    if ((word & EVT_KIND_MASK) == EVT_CONSUMER_KEY && (word & ~(EVT_KIND_MASK | 0xFFFFu)) == 0) {
        WORD usage = static_cast<WORD>(word & 0xFFFF);
        for (const UsageCode& u : kKeyboardUsages) {
            if (u.usage != usage) continue;
            int i = KeyByType(m, u.code);
            if (i >= 0 && (u.always || Remapped(m.keys[i]))) r.Add(QX_LIST_KEYS, i);
            return;
        }
        return;
    }
    if (!IsFxMediaDevice(m.deviceId)) return;
    for (unsigned n = 0; n < 12; ++n) {
        if (word != (EVT_COMBO_KEY | QxFilterKeyFn(n))) continue;
        BYTE code = GetMediaForFx(m.deviceId, 1u << n);
        if (!code) return;
        int i = KeyByType(m, code);
        if (i >= 0) r.Add(QX_LIST_KEYS, i);
        return;
    }
}
