// Registry store of the settings: every model's "ButtonSetting" under
// "<base>\<model name>" and the macro library "MacroSetting" under
// "<base>\24GMacro". The base is HKLM "Software\Tevra\VO24D" unless a test
// or a tool points it elsewhere. These helpers are the only code that reads
// or writes the two values; start-up, the settings commands and the macro
// editor all go through them.
#pragma once

#include <settings/records.h>

// Where the settings live. root 0 or path nullptr restores the default.
void SetSettingsRegistryBase(HKEY root, const WCHAR* path);
HKEY GetSettingsRegistryRoot();
const WCHAR* GetSettingsRegistryPath();
// Where "WheelScrollLines" is read (default HKCU "Control Panel\Desktop").
void SetWheelScrollLinesKey(HKEY root, const WCHAR* path);

// Access the settings keys are opened and created with.
enum : REGSAM { SETTINGS_KEY_ACCESS = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY };

enum SETTINGS_READ_RESULT {
    SETTINGS_READ_OK,        // a REG_BINARY value of at most the record's size was read
    SETTINGS_READ_UNUSABLE,  // no value, another type, too long, or another error
    SETTINGS_READ_NO_KEY,    // the key could not be opened
};

// "<base>\<name>" into buf; false when the name is not a usable model name
// (empty, "." or "..", with "\", "/" or ":") or the path does not fit.
bool FormatModelKeyPath(const WCHAR* modelName, WCHAR* buf, size_t chars);

// Reads the "ButtonSetting" of a model. The record is zero-filled first; a
// shorter value fills its beginning. On anything but SETTINGS_READ_OK the
// record is all zero. *bytesRead (when given) is the value's length on
// SETTINGS_READ_OK, else 0.
SETTINGS_READ_RESULT ReadButtonSetting(const WCHAR* modelName, tagTEVRA24G_DATA_* record,
                                       DWORD* bytesRead = nullptr);
// Writes the whole record as "ButtonSetting", creating the key when needed.
bool WriteButtonSetting(const WCHAR* modelName, const tagTEVRA24G_DATA_& record);
// Reads "MacroSetting" into a zero-filled image (no stale slots survive).
SETTINGS_READ_RESULT ReadMacroSetting(tagMACROSETTING* image, DWORD* bytesRead = nullptr);
// Writes the whole image as "MacroSetting", creating the key when needed.
bool WriteMacroSetting(const tagMACROSETTING& image);

// True when a stored record may be used for that layout: its model id is the
// layout's. A record of another model stays stored but is never made current.
bool StoredRecordFitsLayout(const tagTEVRA24G_DATA_& record, const tagTEVRA24G_UI_INFORMATION& layout);

// Start-up: one record per entry of g_DeviceUiArray into g_DeviceDataArray
// (stored, or defaults written back for a missing or unusable value), then
// g_MacroData (an empty library written back for a missing or unusable one).
void LoadAllDeviceSettings();

// Fills a zero-filled record with the defaults of layout index of
// g_DeviceUiArray (index must be valid).
void BuildDefaultDeviceSettings(int index, tagTEVRA24G_DATA_* record);
// The same from a layout given directly.
void BuildDefaultsFromLayout(const tagTEVRA24G_UI_INFORMATION& layout, tagTEVRA24G_DATA_* record);

// Reads "WheelScrollLines" as text and converts it; false (lines unchanged)
// when the value is missing or not a terminated text of at most 260 chars.
bool ReadWheelScrollLines(int32_t* lines);

// Re-reads a model's stored record into *current when it is usable and
// belongs to that layout; else *current is left as it was. True when taken.
bool ReloadStoredDeviceSettings(const tagTEVRA24G_UI_INFORMATION& layout, tagTEVRA24G_DATA_* current);
// Re-reads g_MacroData from "MacroSetting"; an unreadable value leaves an
// empty library. True when the stored library was read.
bool ReloadMacroData();

// Decimal text as the settings files write it: leading blanks, an optional
// sign, digits up to the first other character; no digits gives 0; values
// beyond 32 bits give the nearest limit.
int32_t ParseDecimalText(const WCHAR* text);
// Hexadecimal text: as above with base 16 and an optional "0x" or "0X".
int32_t ParseHexText(const WCHAR* text);
