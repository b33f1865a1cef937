// The driver filter builder: the mouse mask, the consumer-key mask and the
// key-combination entries derived from the applied settings.
#pragma once

#include <windows.h>

#include <devlink/modelview.h>

// Start values: tilt always swallowed; task-select and four receiver keys.
#define QX_MSFILTER_ALWAYS 0x180u
#define QX_KBFILTER_ALWAYS 0x19C0000u
#define QX_FX_WIN_KP_PLUS  0x1000u  // Win + Keypad +
#define QX_FX_WIN_KP_MINUS 0x2000u  // Win + Keypad -
#define QX_FX_ZOOM_BITS    (QX_FX_WIN_KP_PLUS | QX_FX_WIN_KP_MINUS)

struct QxFilterSet {
    DWORD msMask = 0;
    DWORD kbMask = 0;
    DWORD fxBits = 0;
    UINT fxMisses = 0;  // reassigned Fx-device keys that no Fx table knows
};

BOOL IsFxMediaDevice(DWORD deviceId);
DWORD GetFxForMedia(DWORD deviceId, BYTE code);
BYTE GetMediaForFx(DWORD deviceId, DWORD fxBit);
// Mask bit of a reassigned mouse button or key by its default code (0: none).
DWORD MouseFilterBitForType(BYTE type);
DWORD MouseFxBitForType(BYTE type);
DWORD KeyFilterBitForType(BYTE type);

// Pure: the filters for a model view, a device type (1, 2, 3) and a Windows
// kind (GetOsKind).
QxFilterSet BuildDriverFilters(const QxModelView& model, BYTE deviceType, int osKind);
// Sends a filter set: clears both masks, sends them, then the key entries.
// 1 when sent, 0 when the link is closed or a clearing request failed.
BOOL SendDriverFilters(const QxFilterSet& filters);
// Builds from the current model and sends.
BOOL UpdateDriverFiltersFor(BYTE deviceType, int osKind);

