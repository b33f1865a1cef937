// What the filter builder and the event dispatch need to know of the current
// model: each button's default function (its identity) and its assigned
// function, at the same index as in the layout and the settings records.
#pragma once

#include <windows.h>

#include <settings/records.h>

struct QxButtonPair {
    BYTE type;      // default function code (tagBUTTON_UI_INFO.ButtonType)
    BYTE function;  // assigned function code (tagBUTTONSETTING.Function)
};

struct QxModelView {
    DWORD deviceId = 0;     // the layout's DeviceId
    UINT mouseCount = 0;    // at most 15
    UINT keyCount = 0;      // at most 20
    QxButtonPair mouse[MAX_MOUSE_BUTTONS] = {};
    QxButtonPair keys[MAX_KEYS] = {};
};

// The lowest mouse-button or key index below the view's count (at most the
// capacity) whose default is the code, else -1.
int FindMouseByType(const QxModelView& view, BYTE code);
int FindKeyByType(const QxModelView& view, BYTE code);

// The view of g_CurUiInfo and g_CurDeviceData, counts capped at 15 and 20.
QxModelView CurrentModelView();
