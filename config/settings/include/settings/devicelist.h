// The device list "QXType.ini" and the models' layouts "skins\<folder>\DeviceSkn.xml".
#pragma once

#include <classlib/cstring.h>
#include <settings/records.h>

// Reads the device list of the program folder (ending in a backslash) and
// appends one layout per usable model to g_DeviceUiArray, in list order.
// A model is skipped when its folder name is empty, "." or "..", holds "\",
// "/" or ":", or its layout path would not fit in 259 characters; at most
// MAX_DEVICE_MODELS entries of the list are read. Returns the number of
// layouts appended. (CTevra24G_ConfigApp::LoadDeviceList calls this with
// m_szModuleDir.)
int LoadDeviceListFromFolder(const WCHAR* moduleDir);

// Reads one layout file and appends it to g_DeviceUiArray when it is usable:
// it parses, has a device_type below its root, a model name usable as a key
// name and a model id from 1 to 0x1FFFFFFF. Returns whether it appended.
bool ReadDeviceSkinFile(const WCHAR* path);
// The same into a record instead of the array.
bool ParseDeviceSkinFile(const WCHAR* path, tagTEVRA24G_UI_INFORMATION* layout);

// "left,top,right,bottom" as the layout files write rectangles.
RECT ParseRectText(const WCHAR* text);

// The skin folder "<program folder>skins\" holds the pictures every model
// shares and one folder per model. The path of one of its files,
// "<program folder>skins\<file>", or with a model
// "<program folder>skins\<model>\<file>"; empty when it would not fit in
// 259 characters (no such file can be opened).
CString SkinFilePath(const WCHAR* programFolder, const WCHAR* model, const WCHAR* file);
// A layout's model name as a terminated text (the stored name may fill its
// field): the name of its skin folder and of its registry key.
CString LayoutModelName(const tagTEVRA24G_UI_INFORMATION& layout);
// A file of the layout's model folder: SkinFilePath with LayoutModelName.
CString ModelSkinFilePath(const WCHAR* programFolder, const tagTEVRA24G_UI_INFORMATION& layout, const WCHAR* file);

// True when a model's folder or layout name can stand in a file path and a
// registry key name: not empty, not "." or "..", no "\", "/" or ":".
bool IsUsableModelName(const WCHAR* name);
// Model ids are nonzero and fit in the 29 bits the tray menu carries.
inline bool IsUsableModelId(uint32_t id) { return id >= 1 && id <= 0x1FFFFFFF; }

// Full path of "QXType.ini" in the program folder; false when it does not fit.
bool FormatDeviceListPath(const WCHAR* moduleDir, WCHAR* buf, size_t chars);
// [DEVICE_NUM] DeviceNum of the list, 0 when missing or not positive.
int ReadDeviceNum(const WCHAR* moduleDir);
// [CUR_DEVICE] CurDevice ("0x%x" or decimal), 0 when missing.
uint32_t ReadCurDevice(const WCHAR* moduleDir);
// Writes [CUR_DEVICE] CurDevice as "0x%x".
bool WriteCurDevice(const WCHAR* moduleDir, uint32_t deviceId);
