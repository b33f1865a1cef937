// The decision rules of the driver-event dispatch, as pure functions over a
// model view and a small state; the main window's dispatchers call them and
// run the buttons they name.
#pragma once

#include <windows.h>

#include <devlink/modelview.h>

// Model whose wheel runs through a 500 ms hold-off.
#define QX_WHEEL_HOLDOFF_MODEL 0x800120u
#define QX_ZOOM_REPEAT_MS      500u

// Process-wide dispatch state.
extern DWORD g_PrevMouseButtons;
extern BOOL g_bWheelHoldOff;

struct QxDispatchState {
    DWORD prevMouseButtons = 0;
    BOOL wheelHoldOff = FALSE;
    DWORD lastWinMinusTick = 0;
    DWORD lastWinPlusTick = 0;
};

enum QxButtonList { QX_LIST_MOUSE, QX_LIST_KEYS };

struct QxDispatchRun {
    QxButtonList list;
    int index;
};

struct QxDispatchResult {
    QxDispatchRun runs[8];
    int count = 0;
    BOOL startHoldOffTimer = FALSE;  // start timer 324 (500 ms) before running
    void Add(QxButtonList list, int index) {
        if (count < 8) runs[count++] = QxDispatchRun{list, index};
    }
};

// Mouse side: the word, the current model id (main window), the model, the
// state (updated), the tick count now.
void DecideMouseEvent(DWORD word, DWORD curDeviceId, const QxModelView& model, QxDispatchState& state,
                      DWORD now, QxDispatchResult& result);
// Keyboard side; Fx words follow the layout's DeviceId.
void DecideKeyboardEvent(DWORD word, const QxModelView& model, QxDispatchResult& result);
// Which dispatchers a device type runs, keyboard first.
inline bool DispatchesKeyboard(BYTE type) { return type == DEVICE_TYPE_KEYBOARD || type == DEVICE_TYPE_COMBINED; }
inline bool DispatchesMouse(BYTE type) { return type == DEVICE_TYPE_MOUSE || type == DEVICE_TYPE_COMBINED; }

// The finders over the current layout (g_CurUiInfo), capped at 15 and 20.
int FindMouseButtonByType(BYTE code);
int FindKeyButtonByType(BYTE code);
