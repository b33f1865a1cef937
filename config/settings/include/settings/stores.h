// The process-wide settings stores of the configuration program. They belong
// to the user-interface thread: nothing else touches them.
#pragma once

#include <settings/records.h>
#include <classlib/collections.h>

// One layout per model whose "DeviceSkn.xml" could be read, in the order of
// "QXType.ini".
extern CArray<tagTEVRA24G_UI_INFORMATION, tagTEVRA24G_UI_INFORMATION> g_DeviceUiArray;
// One assignment record per entry of g_DeviceUiArray, same index.
extern CArray<tagTEVRA24G_DATA_, tagTEVRA24G_DATA_> g_DeviceDataArray;
// Layout of the current model.
extern tagTEVRA24G_UI_INFORMATION g_CurUiInfo;
// Applied assignments of the current model: what the driver filters are
// built from and what button presses carry out.
extern tagTEVRA24G_DATA_ g_CurDeviceData;
// Working copy that the pages edit.
extern tagTEVRA24G_DATA_ g_EditDeviceData;
// The macro library as stored in "MacroSetting".
extern tagMACROSETTING g_MacroData;
// The macro library as the macro editor edits it.
extern CList<tagMACROINFO, tagMACROINFO&> g_MacroList;
// True when "QXType.ini" names exactly one model.
extern bool g_bSingleDevice;

// Copies the first record of g_DeviceDataArray whose DeviceId is deviceId
// into g_CurDeviceData; keeps g_CurDeviceData when none matches.
void SelectDeviceData(uint32_t deviceId);
// The same over g_DeviceUiArray into g_CurUiInfo.
void SelectDeviceUi(uint32_t deviceId);

// Index of the first layout with that model id in g_DeviceUiArray, or -1.
int FindDeviceUiIndex(uint32_t deviceId);
