#include <settings/stores.h>
#include <settings/language.h>
#include <settings/languagedoc.h>

// The process-wide stores, the language document and the text table live in
// this one file so that they are constructed in this order and destroyed in
// the reverse one at exit: the assignment records, the layouts, the text
// table, the macro list and last the language document.
CXmlDoc g_LanguageXml;
CList<tagMACROINFO, tagMACROINFO&> g_MacroList(10);
CLanguageTexts g_LanguageTexts;
CArray<tagTEVRA24G_UI_INFORMATION, tagTEVRA24G_UI_INFORMATION> g_DeviceUiArray;
CArray<tagTEVRA24G_DATA_, tagTEVRA24G_DATA_> g_DeviceDataArray;
tagTEVRA24G_UI_INFORMATION g_CurUiInfo;
tagTEVRA24G_DATA_ g_CurDeviceData;
tagTEVRA24G_DATA_ g_EditDeviceData;
tagMACROSETTING g_MacroData;
bool g_bSingleDevice = false;

void SelectDeviceData(uint32_t deviceId) {
    for (INT_PTR i = 0; i < g_DeviceDataArray.GetSize(); ++i) {
        if (g_DeviceDataArray[i].DeviceId == deviceId) {
            g_CurDeviceData = g_DeviceDataArray[i];
            return;
        }
    }
}

void SelectDeviceUi(uint32_t deviceId) {
    int i = FindDeviceUiIndex(deviceId);
    if (i >= 0) g_CurUiInfo = g_DeviceUiArray[i];
}

int FindDeviceUiIndex(uint32_t deviceId) {
    for (INT_PTR i = 0; i < g_DeviceUiArray.GetSize(); ++i) {
        if (g_DeviceUiArray[i].DeviceId == deviceId) return static_cast<int>(i);
    }
    return -1;
}
