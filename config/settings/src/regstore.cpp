/*
 * Stores per-model button assignments and the macro image as REG_BINARY values under a
 * configurable registry base, and reads the wheel scroll-lines setting. Key paths are built by
 * JoinKeyPath as base\model-name or base\24GMacro. ReadBinaryValue zero-fills its buffer and
 * reports OK, NO_KEY or UNUSABLE; writes create missing keys. LoadAllDeviceSettings needs
 * g_DeviceUiArray filled first. For each layout it keeps a stored record only when its DeviceId
 * matches, otherwise builds defaults from the layout, and appends one record per layout so both
 * arrays line up by index. It then loads the macro image or resets it.
 */
#include <settings/regstore.h>
#include <settings/devicelist.h>
#include <settings/stores.h>

#include <wchar.h>

namespace {

const WCHAR kDefaultBasePath[] = L"Software\\Tevra\\VO24D";
const WCHAR kMacroSubkey[] = L"24GMacro";
const WCHAR kButtonValue[] = L"ButtonSetting";
const WCHAR kMacroValue[] = L"MacroSetting";
const WCHAR kDefaultWheelPath[] = L"Control Panel\\Desktop";
const WCHAR kWheelValue[] = L"WheelScrollLines";

// Shared by every read and write in this file. The setters change these, and a null root or path
// falls back to the defaults.
HKEY g_settingsRoot = HKEY_LOCAL_MACHINE;
WCHAR g_settingsPath[MAX_PATH] = L"Software\\Tevra\\VO24D";
HKEY g_wheelRoot = HKEY_CURRENT_USER;
WCHAR g_wheelPath[MAX_PATH] = L"Control Panel\\Desktop";

// The length passed includes the terminator, so the whole source path is offered against the
// MAX_PATH destination bound. src must not be null, and both callers substitute a default first.
void CopyPath(WCHAR* dst, const WCHAR* src) {
    CopyBoundedText(dst, MAX_PATH, src, wcslen(src) + 1);
}

// Joins "<base>\<sub>"; false when it does not fit.
bool JoinKeyPath(const WCHAR* sub, WCHAR* buf, size_t chars) {
    size_t base = wcslen(g_settingsPath);
    size_t n = wcslen(sub);
    // Needs room for the base, a backslash, sub and the terminator. For example, a 10-character
    // base and an 8-character sub need 10+1+8+1 = 20 characters, so chars of 19 returns false and
    // leaves buf untouched.
    if (chars == 0 || base + 1 + n + 1 > chars) return false;
    memcpy(buf, g_settingsPath, base * sizeof(WCHAR));
    buf[base] = L'\\';
    memcpy(buf + base + 1, sub, n * sizeof(WCHAR));
    buf[base + 1 + n] = 0;
    return true;
}

// Opens a settings key, creating it when it cannot be opened.
HKEY OpenOrCreateKey(const WCHAR* path) {
    HKEY key = nullptr;
    // Opening is tried first so an existing key is reused. Creation is attempted only when opening
    // fails, for whatever reason.
    if (RegOpenKeyExW(g_settingsRoot, path, 0, SETTINGS_KEY_ACCESS, &key) == ERROR_SUCCESS) return key;
    key = nullptr;
    if (RegCreateKeyExW(g_settingsRoot, path, 0, nullptr, REG_OPTION_NON_VOLATILE, SETTINGS_KEY_ACCESS,
                        nullptr, &key, nullptr) == ERROR_SUCCESS)
        return key;
    return nullptr;
}

// Reads a REG_BINARY value of at most size bytes into a zero-filled buffer.
SETTINGS_READ_RESULT ReadBinaryValue(const WCHAR* path, const WCHAR* value, void* buffer, DWORD size,
                                     DWORD* bytesRead) {
    // Zeroed up front so every early return leaves an all-zero buffer and a zero byte count.
    memset(buffer, 0, size);
    if (bytesRead) *bytesRead = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(g_settingsRoot, path, 0, SETTINGS_KEY_ACCESS, &key) != ERROR_SUCCESS)
        return SETTINGS_READ_NO_KEY;
    DWORD type = REG_NONE;
    // got starts at the buffer size so the query cannot write past it. On success it holds the
    // stored byte count, which may be below size, leaving the rest of the buffer zero.
    DWORD got = size;
    LONG rc = RegQueryValueExW(key, value, nullptr, &type, static_cast<BYTE*>(buffer), &got);
    RegCloseKey(key);
    // A value of the wrong type or one larger than the buffer is UNUSABLE, not NO_KEY. Callers can
    // tell them apart, though LoadAllDeviceSettings treats every non-OK result alike.
    if (rc == ERROR_SUCCESS && type == REG_BINARY && got <= size) {
        if (bytesRead) *bytesRead = got;
        return SETTINGS_READ_OK;
    }
    // A value that did not fit may have left part of itself in the buffer.
    memset(buffer, 0, size);
    return SETTINGS_READ_UNUSABLE;
}

bool WriteBinaryValue(const WCHAR* path, const WCHAR* value, const void* data, DWORD size) {
    HKEY key = OpenOrCreateKey(path);
    if (!key) return false;
    LONG rc = RegSetValueExW(key, value, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool IsBlank(WCHAR c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

// Maps 0-9, a-f and A-F to their values, then rejects any value not below base. In base 10, 'a'
// gives -1 and ends the number.
int DigitValue(WCHAR c, int base) {
    int v = -1;
    if (c >= L'0' && c <= L'9') v = c - L'0';
    else if (c >= L'a' && c <= L'f') v = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F') v = c - L'A' + 10;
    return v < base ? v : -1;
}

int32_t ParseInteger(const WCHAR* text, int base) {
    if (!text) return 0;
    const WCHAR* p = text;
    while (IsBlank(*p)) ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') {
        negative = *p == L'-';
        ++p;
    }
    // The 0x prefix is skipped only when a hex digit follows. "0x" alone reads the 0, stops at x,
    // and gives 0.
    if (base == 16 && p[0] == L'0' && (p[1] == L'x' || p[1] == L'X') && DigitValue(p[2], 16) >= 0) p += 2;
    // Accumulate the magnitude, saturating just past the 32-bit range.
    const int64_t limit = int64_t(INT32_MAX) + 1;
    int64_t value = 0;
    for (int d; (d = DigitValue(*p, base)) >= 0; ++p) {
        value = value * base + d;
        // Clamping at each digit keeps value*base within int64 however many digits follow.
        if (value > limit) value = limit;
    }
    // value >= limit covers both an exact -2^31 and any clamped larger magnitude.
    if (negative) return value >= limit ? INT32_MIN : static_cast<int32_t>(-value);
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

}  // namespace

void SetSettingsRegistryBase(HKEY root, const WCHAR* path) {
    g_settingsRoot = root ? root : HKEY_LOCAL_MACHINE;
    CopyPath(g_settingsPath, path ? path : kDefaultBasePath);
}

HKEY GetSettingsRegistryRoot() { return g_settingsRoot; }
const WCHAR* GetSettingsRegistryPath() { return g_settingsPath; }

void SetWheelScrollLinesKey(HKEY root, const WCHAR* path) {
    g_wheelRoot = root ? root : HKEY_CURRENT_USER;
    CopyPath(g_wheelPath, path ? path : kDefaultWheelPath);
}

// False either when IsUsableModelName refuses the name or when base\name does not fit in buf.
bool FormatModelKeyPath(const WCHAR* modelName, WCHAR* buf, size_t chars) {
    // The same names the layout reader accepts: the name also names the
    // model's picture folder.
    if (!IsUsableModelName(modelName)) return false;
    return JoinKeyPath(modelName, buf, chars);
}

SETTINGS_READ_RESULT ReadButtonSetting(const WCHAR* modelName, tagTEVRA24G_DATA_* record, DWORD* bytesRead) {
    // Cleared before the name check so even a NO_KEY result leaves a zeroed record and count.
    ZeroRecord(*record);
    if (bytesRead) *bytesRead = 0;
    WCHAR path[MAX_PATH];
    if (!FormatModelKeyPath(modelName, path, MAX_PATH)) return SETTINGS_READ_NO_KEY;
    return ReadBinaryValue(path, kButtonValue, record, sizeof(*record), bytesRead);
}

bool WriteButtonSetting(const WCHAR* modelName, const tagTEVRA24G_DATA_& record) {
    WCHAR path[MAX_PATH];
    if (!FormatModelKeyPath(modelName, path, MAX_PATH)) return false;
    return WriteBinaryValue(path, kButtonValue, &record, sizeof(record));
}

SETTINGS_READ_RESULT ReadMacroSetting(tagMACROSETTING* image, DWORD* bytesRead) {
    WCHAR path[MAX_PATH];
    if (bytesRead) *bytesRead = 0;
    // Only this path failure needs an explicit zeroing here, because ReadBinaryValue zeroes the
    // image on all its own paths.
    if (!JoinKeyPath(kMacroSubkey, path, MAX_PATH)) {
        ZeroRecord(*image);
        return SETTINGS_READ_NO_KEY;
    }
    return ReadBinaryValue(path, kMacroValue, image, sizeof(*image), bytesRead);
}

bool WriteMacroSetting(const tagMACROSETTING& image) {
    WCHAR path[MAX_PATH];
    if (!JoinKeyPath(kMacroSubkey, path, MAX_PATH)) return false;
    return WriteBinaryValue(path, kMacroValue, &image, sizeof(image));
}

bool StoredRecordFitsLayout(const tagTEVRA24G_DATA_& record, const tagTEVRA24G_UI_INFORMATION& layout) {
    // Only the device id is compared. A stored value shorter than the struct also passes, with its
    // unread tail left zero by ReadBinaryValue.
    return record.DeviceId == layout.DeviceId;
}

void BuildDefaultsFromLayout(const tagTEVRA24G_UI_INFORMATION& layout, tagTEVRA24G_DATA_* record) {
    record->DeviceId = layout.DeviceId;
    // Keeps the low byte of the layout type, so a layout type of 0x103 becomes 3.
    record->DeviceType = static_cast<uint8_t>(layout.DeviceType & 0xFF);
    record->MouseButtonCount = UsedMouseButtons(layout);
    record->KeyCount = UsedKeys(layout);
    // A combined device gets both mouse and key defaults. Any other type value gets neither,
    // leaving those entries as the caller zeroed them.
    const bool mouse = record->DeviceType == DEVICE_TYPE_MOUSE || record->DeviceType == DEVICE_TYPE_COMBINED;
    const bool keys = record->DeviceType == DEVICE_TYPE_KEYBOARD || record->DeviceType == DEVICE_TYPE_COMBINED;
    if (mouse) {
        // Each default entry takes its position as Index and the layout's button type as Function.
        for (uint32_t j = 0; j < record->MouseButtonCount; ++j) {
            record->MouseButtons[j].Index = static_cast<uint8_t>(j);
            record->MouseButtons[j].Function = layout.MouseButtons[j].ButtonType;
        }
    }
    if (keys) {
        for (uint32_t j = 0; j < record->KeyCount; ++j) {
            record->Keys[j].Index = static_cast<uint8_t>(j);
            record->Keys[j].Function = layout.Keys[j].ButtonType;
        }
    }
    // A failed read leaves WheelScrollLines unchanged, which is zero for callers that zeroed the
    // record first.
    ReadWheelScrollLines(&record->WheelScrollLines);
    record->WheelScrollParam = 3;
}

// index is not range-checked here, so the caller must pass a valid layout index.
void BuildDefaultDeviceSettings(int index, tagTEVRA24G_DATA_* record) {
    BuildDefaultsFromLayout(g_DeviceUiArray[index], record);
}

bool ReadWheelScrollLines(int32_t* lines) {
    HKEY key = nullptr;
    // Opened for query only, since this key is read and never written in this file.
    if (RegOpenKeyExW(g_wheelRoot, g_wheelPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    WCHAR text[MAX_PATH + 1];
    DWORD type = REG_NONE;
    // The query is limited to MAX_PATH characters, one fewer than text holds.
    DWORD size = MAX_PATH * sizeof(WCHAR);
    LONG rc = RegQueryValueExW(key, kWheelValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    // An odd byte count cannot be a whole UTF-16 string, so it is rejected.
    if (size % sizeof(WCHAR) != 0 || size > MAX_PATH * sizeof(WCHAR)) return false;
    const size_t chars = size / sizeof(WCHAR);
    // An empty value parses as 0. A non-empty value must end in its terminator, or it is rejected
    // rather than parsed past its end.
    if (chars == 0) {
        text[0] = 0;
    } else if (text[chars - 1] != 0) {
        return false;
    }
    *lines = ParseDecimalText(text);
    return true;
}

void LoadAllDeviceSettings() {
    for (INT_PTR i = 0; i < g_DeviceUiArray.GetSize(); ++i) {
        const tagTEVRA24G_UI_INFORMATION& layout = g_DeviceUiArray[i];
        WCHAR name[UI_TEXT_CHARS];
        // A bounded copy of the fixed-size layout name into a local buffer, which serves as the
        // registry key name.
        CopyBoundedText(name, UI_TEXT_CHARS, layout.Name, UI_TEXT_CHARS);
        tagTEVRA24G_DATA_ record;
        SETTINGS_READ_RESULT result = ReadButtonSetting(name, &record);
        if (result == SETTINGS_READ_OK) {
            if (!StoredRecordFitsLayout(record, layout)) {
                // Another model's record (or a name shared by two models): this
                // model runs on its defaults, and the stored bytes stay as they
                // are until the user applies.
                ZeroRecord(record);
                BuildDefaultsFromLayout(layout, &record);
            }
        } else {
            ZeroRecord(record);
            BuildDefaultsFromLayout(layout, &record);
            // Defaults are written only when nothing usable was stored. The write's result is
            // ignored, and the defaults are used in memory either way.
            WriteButtonSetting(name, record);
        }
        // One record per layout, in layout order, so g_DeviceDataArray[i] belongs to
        // g_DeviceUiArray[i]. A second call would append a second set.
        g_DeviceDataArray.Add(record);
    }
    // A missing or unusable macro image is reset to all zeros and written back.
    if (ReadMacroSetting(&g_MacroData) != SETTINGS_READ_OK) {
        ZeroRecord(g_MacroData);
        WriteMacroSetting(g_MacroData);
    }
}

bool ReloadStoredDeviceSettings(const tagTEVRA24G_UI_INFORMATION& layout, tagTEVRA24G_DATA_* current) {
    WCHAR name[UI_TEXT_CHARS];
    CopyBoundedText(name, UI_TEXT_CHARS, layout.Name, UI_TEXT_CHARS);
    tagTEVRA24G_DATA_ record;
    // current is left untouched on any failure, so the caller keeps its in-memory record.
    if (ReadButtonSetting(name, &record) != SETTINGS_READ_OK || !StoredRecordFitsLayout(record, layout))
        return false;
    *current = record;
    return true;
}

bool ReloadMacroData() {
    return ReadMacroSetting(&g_MacroData) == SETTINGS_READ_OK;
}

// Both wrappers share ParseInteger's blank skipping, sign, stop at the first non-digit, and int32
// saturation.
int32_t ParseDecimalText(const WCHAR* text) { return ParseInteger(text, 10); }
int32_t ParseHexText(const WCHAR* text) { return ParseInteger(text, 16); }
