// Decision rules of the driver-event dispatch.
#include <devlink/dispatch.h>

#include <devlink/filters.h>
#include <qxioctl.h>
#include <settings/functions.h>

// Button state of the previous mouse report and the wheel hold-off flag, kept as globals next to
// the dispatch rules.
DWORD g_PrevMouseButtons = 0;
BOOL g_bWheelHoldOff = FALSE;

namespace {

int MouseByType(const QxModelView& m, BYTE code) { return FindMouseByType(m, code); }
int KeyByType(const QxModelView& m, BYTE code) { return FindKeyByType(m, code); }
// A button counts as remapped when its assigned function differs from its default; the rules that
// check this skip buttons still on their default.
bool Remapped(const QxButtonPair& b) { return b.function != b.type; }

// Runs the mouse button with that default whenever it exists.
void RunMouseAlways(const QxModelView& m, BYTE code, QxDispatchResult& r) {
    int i = MouseByType(m, code);
    if (i >= 0) r.Add(QX_LIST_MOUSE, i);
}

// Runs the button only when more than QX_ZOOM_REPEAT_MS have passed since the previous word of the
// same kind. The stamp moves on every word, so a key repeating faster than that runs only at its
// first word. Unsigned subtraction keeps the test right across a tick-count wrap.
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

// Default functions of the report's button bits 0 to 4.
const BYTE kButtonBitCodes[5] = {FUNC_LEFT_CLICK, FUNC_RIGHT_CLICK, FUNC_MIDDLE_CLICK, FUNC_BACK, FUNC_FORWARD};

// Only the low byte of the button state counts, and the whole word is kept for the next report.
// Example: previous 0x01 and now 0x03 give pressed 0x02, which is bit 1, so the button whose
// default is right click runs if it is remapped. Bits 5 to 7 are never looked at.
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

// One consumer usage, the default function of the key that sends it, and whether that key runs
// even when it is not remapped.
struct UsageCode {
    WORD usage;
    BYTE code;
    bool always;
};

// Consumer usages of the keyboard and the default function of the key that
// sends each; "always" keys run whatever they are assigned.
const UsageCode kKeyboardUsages[] = {
    {0xB5, FUNC_NEXT_TRACK, false},         {0xB6, FUNC_PREVIOUS_TRACK, false},
    {0xB7, FUNC_STOP, false},               {0xCD, FUNC_PLAY_PAUSE, false},
    {0xE2, FUNC_MUTE, false},               {0xE9, FUNC_VOLUME_UP, false},
    {0xEA, FUNC_VOLUME_DOWN, false},        {0x183, FUNC_MEDIA_SELECT, false},
    {0x18A, FUNC_MAIL, false},              {0x192, FUNC_CALCULATOR, false},
    {0x194, FUNC_EXPLORER, false},          {0x221, FUNC_SEARCH, false},
    {0x223, FUNC_BROWSER_HOME, false},      {0x224, FUNC_BACK, false},
    {0x225, FUNC_FORWARD, false},           {0x226, FUNC_BROWSER_STOP, false},
    {0x227, FUNC_BROWSER_REFRESH, false},   {0x22A, FUNC_BROWSER_FAVORITES, false},
    {0x2003, FUNC_ZOOM_IN, false},          {0x2103, FUNC_ZOOM_OUT, false},
    {0x308, FUNC_OFFICE_EXCEL, true},       {0x30D, FUNC_OFFICE_WORD, true},
};

}  // namespace

// Special words are matched exactly first. Any other word up to 0xFF is a button-state report, and
// larger unmatched words are ignored.
void DecideMouseEvent(DWORD word, DWORD curDeviceId, const QxModelView& m, QxDispatchState& s, DWORD now,
                      QxDispatchResult& r) {
    switch (word) {
    case EVT_WHEEL_UP: Wheel(curDeviceId, m, FUNC_SCROLL_UP, s, r); return;
    case EVT_WHEEL_DOWN: Wheel(curDeviceId, m, FUNC_SCROLL_DOWN, s, r); return;
    case EVT_TILT_LEFT: RunMouseAlways(m, FUNC_SCROLL_LEFT, r); return;
    case EVT_TILT_RIGHT: RunMouseAlways(m, FUNC_SCROLL_RIGHT, r); return;
    case EVT_CONSUMER_KEY | 0x1A2: RunMouseAlways(m, FUNC_FLIP_3D, r); return;
    // The mouse's two vendor keys: 0x2003 runs the button whose default is
    // zoom out, 0x2103 the one whose default is zoom in.
    case EVT_CONSUMER_KEY | 0x2003: RunMouseAlways(m, FUNC_ZOOM_OUT, r); return;
    case EVT_CONSUMER_KEY | 0x2103: RunMouseAlways(m, FUNC_ZOOM_IN, r); return;
    case EVT_COMBO_KEY | QX_FILTERKEY_WIN_KP_MINUS:
        ZoomGuard(m, FUNC_WIN8_ZOOM_OUT, s.lastWinMinusTick, now, r);
        return;
    case EVT_COMBO_KEY | QX_FILTERKEY_WIN_KP_PLUS:
        ZoomGuard(m, FUNC_WIN8_ZOOM_IN, s.lastWinPlusTick, now, r);
        return;
    default: break;
    }
    if (word <= 0xFF) MouseButtons(word, m, s, r);
}

void DecideKeyboardEvent(DWORD word, const QxModelView& m, QxDispatchResult& r) {
    // A consumer-key word qualifies only with nothing set between the kind bits and the low 16-bit
    // usage. The first matching usage decides, and an unknown usage does nothing.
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
    // Otherwise only Fx devices handle combo words. The word for function-key entry n gives Fx bit
    // 1 << n, and the model's table turns that bit into a media function. The key with that
    // default then runs without the remap check.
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
