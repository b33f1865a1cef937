// The model view and the button finders over the current settings records.
#include <devlink/dispatch.h>
#include <devlink/modelview.h>

#include <settings/stores.h>

// Each pair takes its default from the layout record and its function from the settings record at
// the same index; pairs past the counts stay zero.
QxModelView CurrentModelView() {
    QxModelView v;
    v.deviceId = g_CurUiInfo.DeviceId;
    v.mouseCount = UsedMouseButtons(g_CurUiInfo);
    v.keyCount = UsedKeys(g_CurUiInfo);
    for (UINT i = 0; i < v.mouseCount; ++i)
        v.mouse[i] = QxButtonPair{g_CurUiInfo.MouseButtons[i].ButtonType, g_CurDeviceData.MouseButtons[i].Function};
    for (UINT i = 0; i < v.keyCount; ++i)
        v.keys[i] = QxButtonPair{g_CurUiInfo.Keys[i].ButtonType, g_CurDeviceData.Keys[i].Function};
    return v;
}

// Builds a fresh view on each call, so results follow the current records.
int FindMouseButtonByType(BYTE code) { return FindMouseByType(CurrentModelView(), code); }

int FindKeyButtonByType(BYTE code) { return FindKeyByType(CurrentModelView(), code); }
