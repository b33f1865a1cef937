// The model view and the button finders over the current settings records.
#include <devlink/dispatch.h>
#include <devlink/modelview.h>

#include <settings/stores.h>

namespace {
UINT Capped(uint32_t count, UINT capacity) { return count < capacity ? count : capacity; }
}  // namespace

QxModelView CurrentModelView() {
    QxModelView v;
    v.deviceId = g_CurUiInfo.DeviceId;
    v.mouseCount = Capped(g_CurUiInfo.MouseButtonCount, QX_MOUSE_BUTTON_MAX);
    v.keyCount = Capped(g_CurUiInfo.KeyCount, QX_KEY_MAX);
    for (UINT i = 0; i < v.mouseCount; ++i)
        v.mouse[i] = QxButtonPair{g_CurUiInfo.MouseButtons[i].ButtonType, g_CurDeviceData.MouseButtons[i].Function};
    for (UINT i = 0; i < v.keyCount; ++i)
        v.keys[i] = QxButtonPair{g_CurUiInfo.Keys[i].ButtonType, g_CurDeviceData.Keys[i].Function};
    return v;
}

int FindMouseButtonByType(BYTE code) {
    UINT n = Capped(g_CurUiInfo.MouseButtonCount, QX_MOUSE_BUTTON_MAX);
    for (UINT i = 0; i < n; ++i)
        if (g_CurUiInfo.MouseButtons[i].ButtonType == code) return static_cast<int>(i);
    return -1;
}

int FindKeyButtonByType(BYTE code) {
    UINT n = Capped(g_CurUiInfo.KeyCount, QX_KEY_MAX);
    for (UINT i = 0; i < n; ++i)
        if (g_CurUiInfo.Keys[i].ButtonType == code) return static_cast<int>(i);
    return -1;
}
