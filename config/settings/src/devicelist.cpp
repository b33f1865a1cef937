/*
 * Builds g_DeviceUiArray from the list file "QXType.ini" and from each listed model's
 * "skins\<model>\DeviceSkn.xml", and reads and writes the current model id kept in that list file.
 * LoadDeviceListFromFolder reads the model count and each NameN entry, checks the name, and builds
 * the skin path. ParseDeviceSkinFile then fills a zeroed layout, and ReadDeviceSkinFile appends
 * only layouts that parsed fully. Counts are clamped to array capacities by CountValue. Rectangles
 * are cut at commas by ParseRectText, which never reads past the text.
 */
#include <settings/devicelist.h>
#include <settings/regstore.h>
#include <settings/stores.h>

#include <xml/XmlDoc.h>

#include <stdio.h>
#include <wchar.h>

namespace {

const WCHAR kListFile[] = L"QXType.ini";

// Decimal value of count characters of text from first (both clamped to
// the text, as the layout files' rectangle parts are cut).
int32_t DecimalPart(const WCHAR* text, int n, int first, int count) {
    // Clamps so that a comma index of -1 from FindComma yields an empty part (value 0) instead of
    // reading outside the text.
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (first > n) first = n;
    if (count > n - first) count = n - first;
    WCHAR buf[64];
    if (count > 63) count = 63;  // more digits than any 32-bit number has
    // count is at most 63 here, so buf always has room for the terminator written next.
    memcpy(buf, text + first, count * sizeof(WCHAR));
    buf[count] = 0;
    return ParseDecimalText(buf);
}

// Index of the first comma at or after from; -1 when there is none or from lies outside 0..n-1.
int FindComma(const WCHAR* text, int n, int from) {
    if (from < 0 || from >= n) return -1;
    for (int i = from; i < n; ++i) {
        if (text[i] == L',') return i;
    }
    return -1;
}

// Decimal count clamped to 0..capacity.
uint32_t CountValue(const CString& text, uint32_t capacity) {
    // Example: "40" with capacity 32 gives 32, "-3" gives 0, and text without digits gives 0.
    int32_t v = ParseDecimalText(text);
    if (v < 0) return 0;
    return uint32_t(v) < capacity ? uint32_t(v) : capacity;
}

void CopyText(WCHAR* dst, const CString& src) {
    // The source length includes its terminator; CopyBoundedText keeps at most UI_TEXT_CHARS
    // characters of it.
    CopyBoundedText(dst, UI_TEXT_CHARS, src.GetString(), size_t(src.GetLength()) + 1);
}

// Reads the buttons of the list element found last into infos and marks.
void ReadButtons(CXmlDoc& doc, tagBUTTON_UI_INFO* infos, RECT* marks, uint32_t capacity) {
    // Reads at most capacity "button" children, in document order, regardless of the button_num
    // count stored separately; OutOfElement restores the level so the caller's next sibling search
    // continues from the list element.
    if (!doc.IntoElement()) return;
    for (uint32_t k = 0; k < capacity && doc.FindChildElement(L"button"); ++k) {
        marks[k] = ParseRectText(doc.GetAttribute(L"mark_pos"));
        // Only the low byte is kept: "1A3" parses to 0x1A3 and is stored as 0xA3.
        infos[k].ButtonType = static_cast<uint8_t>(ParseHexText(doc.GetAttribute(L"button_type")) & 0xFF);
        infos[k].Pos = ParseRectText(doc.GetAttribute(L"pos"));
        CopyText(infos[k].Tips, doc.GetAttribute(L"tips"));
    }
    doc.OutOfElement();
}

// Returns true for a missing key as well, with buf holding an empty text; callers must reject the
// empty name themselves.
bool ReadProfileText(const WCHAR* section, const WCHAR* key, const WCHAR* path, WCHAR* buf, DWORD chars) {
    DWORD n = GetPrivateProfileStringW(section, key, L"", buf, chars, path);
    // A value that filled the buffer may have been cut: treat it as too long.
    return n + 1 < chars;
}

}  // namespace

// programFolder must already end with a backslash, since nothing is inserted after it; nullptr
// counts as empty. Gives an empty string when the path would need more than MAX_PATH-1 characters.
CString SkinFilePath(const WCHAR* programFolder, const WCHAR* model, const WCHAR* file) {
    const WCHAR* folder = programFolder != nullptr ? programFolder : L"";
    WCHAR path[MAX_PATH];
    int n = model != nullptr ? _snwprintf(path, MAX_PATH, L"%sskins\\%s\\%s", folder, model, file)
                             : _snwprintf(path, MAX_PATH, L"%sskins\\%s", folder, file);
    if (n < 0 || n > MAX_PATH - 1) return CString();
    return CString(path, n);
}

// The fixed Name field may lack a terminator, so its length is bounded by UI_TEXT_CHARS.
CString LayoutModelName(const tagTEVRA24G_UI_INFORMATION& layout) {
    return CString(layout.Name, static_cast<int>(BoundedTextLength(layout.Name, UI_TEXT_CHARS)));
}

CString ModelSkinFilePath(const WCHAR* programFolder, const tagTEVRA24G_UI_INFORMATION& layout, const WCHAR* file) {
    return SkinFilePath(programFolder, LayoutModelName(layout), file);
}

// Rejects names that would step out of, or nest inside, the skins folder or the registry key they
// name.
bool IsUsableModelName(const WCHAR* name) {
    if (!name || !name[0] || wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0) return false;
    return wcspbrk(name, L"\\/:") == nullptr;
}

// Reads "left,top,right,bottom": "10,20,30,40" gives commas at 2, 5 and 8 and parts "10", "20",
// "30" and "40"; empty text gives all zeros.
RECT ParseRectText(const WCHAR* text) {
    if (!text) text = L"";
    const int n = static_cast<int>(wcslen(text));
    RECT r;
    const int c1 = n > 0 ? FindComma(text, n, 0) : -1;
    r.left = DecimalPart(text, n, 0, c1);
    const int c2 = FindComma(text, n, c1 + 1);
    r.top = DecimalPart(text, n, c1 + 1, c2 - c1 - 1);
    const int c3 = FindComma(text, n, c2 + 1);
    r.right = DecimalPart(text, n, c2 + 1, c3 - c2 - 1);
    r.bottom = DecimalPart(text, n, c3 + 1, n - c3 - 1);
    return r;
}

bool ParseDeviceSkinFile(const WCHAR* path, tagTEVRA24G_UI_INFORMATION* layout) {
    // Zeroing first leaves any section that is not found with a count of 0.
    ZeroRecord(*layout);
    CXmlDoc doc;
    if (!doc.Load(path) || !doc.IsWellFormed()) return false;
    doc.Rewind();
    if (!doc.FindElement()) return false;
    if (!doc.FindChildElement(L"device_type")) return false;

    const CString name = doc.GetAttribute(L"name");
    // The name keys the model's registry settings: what is kept of it (at
    // most 19 characters) must be a plain key name.
    CopyText(layout->Name, name);
    // Checked after truncation, so a longer name is judged by its kept prefix.
    if (!IsUsableModelName(layout->Name)) return false;
    layout->DeviceId = static_cast<uint32_t>(ParseHexText(doc.GetAttribute(L"value")));
    layout->DeviceType = static_cast<uint32_t>(ParseHexText(doc.GetAttribute(L"type"))) & 0xFF;
    if (!IsUsableModelId(layout->DeviceId)) return false;

    // The searches below run among the children of device_type.
    doc.IntoElement();
    if (doc.FindChildElement(L"mouse_button")) {
        layout->MouseButtonCount = CountValue(doc.GetAttribute(L"button_num"), MAX_MOUSE_BUTTONS);
        ReadButtons(doc, layout->MouseButtons, layout->MouseMarkPos, MAX_MOUSE_BUTTONS);
    }
    // Searches on after mouse_button when there was one.
    if (doc.FindChildElement(L"keyboard_button")) {
        layout->KeyCount = CountValue(doc.GetAttribute(L"button_num"), MAX_KEYS);
        ReadButtons(doc, layout->Keys, layout->KeyMarkPos, MAX_KEYS);
    }
    doc.OutOfElement();
    return true;
}

// Nothing is appended when parsing fails.
bool ReadDeviceSkinFile(const WCHAR* path) {
    tagTEVRA24G_UI_INFORMATION layout;
    if (!ParseDeviceSkinFile(path, &layout)) return false;
    g_DeviceUiArray.Add(layout);
    return true;
}

// On failure buf is emptied, so no partial path is ever used.
bool FormatDeviceListPath(const WCHAR* moduleDir, WCHAR* buf, size_t chars) {
    if (!moduleDir) return false;
    int n = _snwprintf(buf, chars, L"%s%s", moduleDir, kListFile);
    if (n < 0 || size_t(n) >= chars) {
        if (chars) buf[0] = 0;
        return false;
    }
    return true;
}

// A missing value falls back to "0"; negative and non-numeric counts give 0.
int ReadDeviceNum(const WCHAR* moduleDir) {
    WCHAR list[MAX_PATH];
    if (!FormatDeviceListPath(moduleDir, list, MAX_PATH)) return 0;
    WCHAR text[32];
    GetPrivateProfileStringW(L"DEVICE_NUM", L"DeviceNum", L"0", text, 32, list);
    int32_t n = ParseDecimalText(text);
    return n > 0 ? n : 0;
}

// Accepts the "0x" hexadecimal form that WriteCurDevice writes, as well as plain decimal; a
// missing value gives 0.
uint32_t ReadCurDevice(const WCHAR* moduleDir) {
    WCHAR list[MAX_PATH];
    if (!FormatDeviceListPath(moduleDir, list, MAX_PATH)) return 0;
    WCHAR text[32];
    GetPrivateProfileStringW(L"CUR_DEVICE", L"CurDevice", L"0", text, 32, list);
    const WCHAR* p = text;
    while (*p == L' ' || *p == L'\t') ++p;
    if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X')) return static_cast<uint32_t>(ParseHexText(p));
    return static_cast<uint32_t>(ParseDecimalText(p));
}

bool WriteCurDevice(const WCHAR* moduleDir, uint32_t deviceId) {
    WCHAR list[MAX_PATH];
    if (!FormatDeviceListPath(moduleDir, list, MAX_PATH)) return false;
    WCHAR text[16];
    _snwprintf(text, 16, L"0x%x", deviceId);
    // _snwprintf does not terminate on truncation, so the last slot is set by hand.
    text[15] = 0;
    return WritePrivateProfileStringW(L"CUR_DEVICE", L"CurDevice", text, list) != FALSE;
}

// Appends to g_DeviceUiArray without clearing it. An unreadable, unusable or over-long entry only
// skips that index, so the return value can be lower than the listed count.
int LoadDeviceListFromFolder(const WCHAR* moduleDir) {
    WCHAR list[MAX_PATH];
    if (!FormatDeviceListPath(moduleDir, list, MAX_PATH)) return 0;
    int count = ReadDeviceNum(moduleDir);
    // Capped so the array never holds more than MAX_DEVICE_MODELS layouts.
    if (count > MAX_DEVICE_MODELS) count = MAX_DEVICE_MODELS;
    int appended = 0;
    for (int i = 0; i < count; ++i) {
        WCHAR key[16];
        _snwprintf(key, 16, L"Name%d", i);
        key[15] = 0;
        WCHAR folder[MAX_PATH];
        if (!ReadProfileText(L"DEVICE_NAME", key, list, folder, MAX_PATH)) continue;
        // The entry names the skin folder, so it must pass the same check as the model name.
        if (!IsUsableModelName(folder)) continue;
        CString path = SkinFilePath(moduleDir, folder, L"DeviceSkn.xml");
        if (path.IsEmpty()) continue;  // would not fit in 259 characters
        if (ReadDeviceSkinFile(path)) ++appended;
    }
    return appended;
}
