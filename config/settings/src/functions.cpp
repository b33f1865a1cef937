/*
 * Holds the tables that map button function codes to language text keys, both for the function
 * menu (loose items, then groups) and for display-only codes, and builds the text that describes
 * an assignment. GetFunctionText picks by function: key combinations are rendered from the
 * record's modifiers and keys, macros are named from g_MacroData, programs by the file part of
 * their path, and every other code through GetFunctionTextKey and g_LanguageTexts. Key names come
 * from kNamedKeys first, then from the active keyboard layout, then as hexadecimal.
 */
#include <settings/functions.h>
#include <settings/language.h>
#include <settings/stores.h>

namespace {

// Menu items that belong to no group; exported as g_FunctionMenuSingles.
const FUNCTION_MENU_ITEM kSinglesTable[] = {
    {FUNC_KEY_COMBO, L"tc_combokey"},
    {FUNC_FLIP_3D, L"tc_flip_3d"},
    {FUNC_MACRO, L"tc_mac_def"},
    {FUNC_RUN_PROGRAM, L"tc_auto_start"},
    {FUNC_DISABLED, L"tc_key_off"},
};

// Items of the basic group; a code must appear in some table for GetFunctionTextKey to find its
// text.
const FUNCTION_MENU_ITEM kBasic[] = {
    {FUNC_CUT, L"tc_cut"}, {FUNC_COPY, L"tc_copy"}, {FUNC_PASTE, L"tc_past"},
    {FUNC_SELECT_ALL, L"tc_all"}, {FUNC_SEARCH, L"tc_kbmedia_search"}, {FUNC_NEW, L"tc_new"},
    {FUNC_PRINT, L"tc_print"}, {FUNC_SAVE, L"tc_save"},
};
const FUNCTION_MENU_ITEM kAdvanced[] = {
    {FUNC_SWITCH_WINDOW, L"tc_swap"}, {FUNC_CLOSE_WINDOW, L"tc_close"},
    {FUNC_EXPLORER, L"tc_explor"}, {FUNC_RUN_DIALOG, L"tc_run"}, {FUNC_SHOW_DESKTOP, L"tc_show"},
    {FUNC_LOCK, L"tc_lock"}, {FUNC_MAXIMIZE, L"tc_max_win"}, {FUNC_MINIMIZE, L"tc_min_win"},
    {FUNC_ZOOM_IN, L"tc_zoomin"}, {FUNC_ZOOM_OUT, L"tc_zoomout"},
};
const FUNCTION_MENU_ITEM kMouse[] = {
    {FUNC_LEFT_CLICK, L"tc_click"}, {FUNC_RIGHT_CLICK, L"tc_menu"},
    {FUNC_MIDDLE_CLICK, L"tc_middle"}, {FUNC_FORWARD, L"tc_kbmedia_forword"},
    {FUNC_BACK, L"tc_kbmedia_back"}, {FUNC_SCROLL_UP, L"tc_scrollup"},
    {FUNC_SCROLL_DOWN, L"tc_scrolldw"}, {FUNC_SCROLL_LEFT, L"tc_scrolllt"},
    {FUNC_SCROLL_RIGHT, L"tc_scrollrt"},
};
const FUNCTION_MENU_ITEM kMedia[] = {
    {FUNC_PLAY_PAUSE, L"tc_PL"}, {FUNC_STOP, L"tc_stop"}, {FUNC_PREVIOUS_TRACK, L"tc_kbmedia_pre"},
    {FUNC_NEXT_TRACK, L"tc_kbmedia_next"}, {FUNC_VOLUME_UP, L"tc_vol_up"},
    {FUNC_VOLUME_DOWN, L"tc_vol_dw"}, {FUNC_MUTE, L"tc_mute"},
};
const FUNCTION_MENU_ITEM kWin8[] = {
    {FUNC_WIN8_START, L"tc_win8_desktop"}, {FUNC_WIN8_ALL_APPS, L"tc_win8_allapp"},
    {FUNC_WIN8_CHARMS, L"tc_win8_charms"}, {FUNC_WIN8_ZOOM_IN, L"tc_win8_zoomin"},
    {FUNC_WIN8_ZOOM_OUT, L"tc_win8_zoomout"},
};
const FUNCTION_MENU_ITEM kOffice[] = {
    {FUNC_OFFICE_WORD, L"tc_office_word"}, {FUNC_OFFICE_EXCEL, L"tc_office_excel"},
    {FUNC_OFFICE_POWERPOINT, L"tc_office_powerpnt"},
};
const FUNCTION_MENU_ITEM kSocial[] = {
    {FUNC_SOCIAL_HOME, L"tc_facebook_homepage"}, {FUNC_SOCIAL_QUICK, L"tc_facebook_sk"},
    {FUNC_SOCIAL_QUICK_MESSAGE, L"tc_facebook_skmessage"},
    {FUNC_SOCIAL_QUICK_EVENT, L"tc_facebook_skevent"},
    {FUNC_SOCIAL_QUICK_MEDIA, L"tc_facebook_skmedia"},
};

// The item count comes from the array size, so adding an entry to an item table needs no other
// change; #undef keeps the macro local to this table.
#define QX_GROUP(code, key, items) {code, key, items, static_cast<int>(sizeof(items) / sizeof(items[0]))}
const FUNCTION_MENU_GROUP kGroups[] = {
    QX_GROUP(FUNC_GROUP_BASIC, L"tc_base_fun", kBasic),
    QX_GROUP(FUNC_GROUP_ADVANCED, L"tc_advance", kAdvanced),
    QX_GROUP(FUNC_GROUP_MOUSE, L"tc_mouse_fun", kMouse),
    QX_GROUP(FUNC_GROUP_MEDIA, L"tc_media", kMedia),
    QX_GROUP(FUNC_GROUP_WIN8, L"tc_win8", kWin8),
    QX_GROUP(FUNC_GROUP_OFFICE, L"tc_office", kOffice),
    QX_GROUP(FUNC_GROUP_SOCIAL, L"tc_facebook", kSocial),
};
#undef QX_GROUP

// Codes with a display text but no menu item.
const FUNCTION_MENU_ITEM kDisplayOnly[] = {
    {FUNC_DOUBLE_CLICK, L"tc_dbclick"},
    {FUNC_BROWSER_STOP, L"tc_kbmedia_stop"},
    {FUNC_BROWSER_REFRESH, L"tc_kbmedia_ref"},
    {FUNC_BROWSER_FAVORITES, L"tc_kbmedia_fav"},
    {FUNC_MAIL, L"tc_kbmedia_mail"},
    {FUNC_BROWSER_HOME, L"tc_kbmedia_main"},
    {FUNC_SLEEP, L"tc_kbmedia_sleep"},
    {FUNC_KB_CLOSE, L"tc_kbmedia_close"},
    {FUNC_CALCULATOR, L"tc_kbmedia_cal"},
    {FUNC_MEDIA_SELECT, L"tc_kbmedia_msel"},
    {FUNC_SOCIAL_ZOOM_OUT_WINDOW, L"tc_facebook_zoomoutwindow"},
    {FUNC_SOCIAL_ZOOM_IN_WINDOW, L"tc_facebook_zoominwindow"},
    {FUNC_SOCIAL_SEARCH_FRIEND, L"tc_facebook_searchfriend"},
    {FUNC_SOCIAL_ALL_FRIENDS, L"tc_facebook_allfriend"},
    {FUNC_SOCIAL_SEND_MESSAGE, L"tc_facebook_sendmessage"},
    {FUNC_SOCIAL_ALL_MESSAGES, L"tc_facebook_allmessage"},
    {FUNC_SOCIAL_ALL_NOTIFICATIONS, L"tc_facebook_allnotify"},
    {FUNC_SOCIAL_ALIGN_FRIENDS, L"tc_facebook_friendalign"},
    {FUNC_SOCIAL_QUICK_ALBUM, L"tc_facebook_skalbum"},
};

// A virtual-key code with a fixed display name that takes precedence over the keyboard layout's
// character.
struct NamedKey {
    uint8_t Vk;
    const WCHAR* Name;
};

// Searched linearly by VirtualKeyToText and the first match wins; codes not listed here fall back
// to the keyboard layout.
const NamedKey kNamedKeys[] = {
    {0x08, L"Backspace"}, {0x09, L"Tab"}, {0x0C, L"Clr"}, {0x0D, L"Enter"}, {0x10, L"Shift"},
    {0x11, L"Ctrl"}, {0x12, L"Alt"}, {0x13, L"Pause"}, {0x14, L"CapsLock"}, {0x1B, L"Esc"},
    {0x20, L"Space"}, {0x21, L"PageUp"}, {0x22, L"PageDown"}, {0x23, L"End"}, {0x24, L"Home"},
    {0x25, L"Left"}, {0x26, L"Up"}, {0x27, L"Right"}, {0x28, L"Down"}, {0x29, L"Select"},
    {0x2A, L"Print"}, {0x2B, L"Enter"}, {0x2C, L"Snapshot"}, {0x2D, L"Insert"}, {0x2E, L"Delete"},
    {0x2F, L"Help"}, {0x5B, L"LWin"}, {0x5C, L"RWin"}, {0x5D, L"App"}, {0x60, L"(0)"},
    {0x61, L"(1)"}, {0x62, L"(2)"}, {0x63, L"(3)"}, {0x64, L"(4)"}, {0x65, L"(5)"}, {0x66, L"(6)"},
    {0x67, L"(7)"}, {0x68, L"(8)"}, {0x69, L"(9)"}, {0x6A, L"(*)"}, {0x6B, L"(+)"}, {0x6C, L"\\"},
    {0x6D, L"(-)"}, {0x6E, L"(.)"}, {0x6F, L"(/)"}, {0x70, L"F1"}, {0x71, L"F2"}, {0x72, L"F3"},
    {0x73, L"F4"}, {0x74, L"F5"}, {0x75, L"F6"}, {0x76, L"F7"}, {0x77, L"F8"}, {0x78, L"F9"},
    {0x79, L"F10"}, {0x7A, L"F11"}, {0x7B, L"F12"}, {0x90, L"Numlock"}, {0x91, L"Scroll Lock"},
    {0xA0, L"LShift"}, {0xA1, L"RShift"}, {0xA2, L"LCtrl"}, {0xA3, L"RCtrl"}, {0xA4, L"LAlt"},
    {0xA5, L"RAlt"}, {0xC1, L"LButton"}, {0xC2, L"RButton"}, {0xC3, L"MButton"},
};

// Linear search; returns the text key of the first matching item, or nullptr when no item matches.
const WCHAR* FindKey(const FUNCTION_MENU_ITEM* items, size_t n, BUTTON_FUNCTION code) {
    for (size_t i = 0; i < n; ++i) {
        if (items[i].Code == code) return items[i].MenuTextKey;
    }
    return nullptr;
}

// The character the keyboard layout gives for a key pressed alone; empty
// when the layout gives none.
CString LayoutCharacter(uint8_t vk) {
    // An all-zero key state means no modifier is held, so letter keys give their lowercase form,
    // which is raised below.
    UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    BYTE state[256] = {};
    WCHAR buf[8] = {};
    int n = ToUnicode(vk, scan, state, buf, 8, 0);
    if (n < 0) {
        // A dead key: buf holds its spacing form, and the layout now waits
        // for the next key. Press it again until the pending accent is
        // flushed, so that the user's next real key is not changed by it.
        WCHAR scratch[8];
        // At most four more presses; the loop stops as soon as ToUnicode no longer reports a dead
        // key.
        for (int i = 0; i < 4 && ToUnicode(vk, scan, state, scratch, 8, 0) < 0; ++i) {
        }
        // Counts as one character so that the spacing form already stored in buf is shown.
        n = 1;
    }
    // Rejects control characters and DEL, which would display as nothing.
    if (n <= 0 || buf[0] < 0x20 || buf[0] == 0x7F) return CString();
    int len = 1;
    // A surrogate pair is kept whole, so characters outside the basic plane are not split.
    if (IS_HIGH_SURROGATE(buf[0]) && n >= 2 && IS_LOW_SURROGATE(buf[1])) len = 2;
    WCHAR ch = buf[0];
    // Only ASCII a to z are raised: a layout giving 'a' shows "A", while a letter such as 'é' is
    // kept as given.
    if (ch >= L'a' && ch <= L'z') buf[0] = static_cast<WCHAR>(ch - L'a' + L'A');
    return CString(buf, len);
}

}  // namespace

// Exported views of the private tables, with counts taken from the array sizes.
const FUNCTION_MENU_ITEM* const g_FunctionMenuSingles = kSinglesTable;
const int g_FunctionMenuSingleCount = static_cast<int>(sizeof(kSinglesTable) / sizeof(kSinglesTable[0]));
const FUNCTION_MENU_GROUP* const g_FunctionMenuGroups = kGroups;
const int g_FunctionMenuGroupCount = static_cast<int>(sizeof(kGroups) / sizeof(kGroups[0]));

// Returns a pointer into the static kGroups table, which stays valid for the life of the program,
// or nullptr when the code names no group.
const FUNCTION_MENU_GROUP* FindFunctionGroup(BUTTON_FUNCTION code) {
    for (const FUNCTION_MENU_GROUP& g : kGroups) {
        if (g.Code == code) return &g;
    }
    return nullptr;
}

bool IsFunctionGroupCode(BUTTON_FUNCTION code) {
    return FindFunctionGroup(code) != nullptr;
}

// Lookup order: the special cases below, then the loose items, then each group, then the
// display-only codes; the first match is returned.
const WCHAR* GetFunctionTextKey(BUTTON_FUNCTION code) {
    switch (code) {
    case FUNC_KEY_COMBO:
    case FUNC_MACRO:
    case FUNC_RUN_PROGRAM:
        // These codes still have menu items, but what they show depends on the record, so
        // GetFunctionText handles them before reaching this function.
        return nullptr;  // texts come from the assignment
    case FUNC_EXPLORER:
        return L"tc_kbmedia_explore";  // the menu shows tc_explor
    default:
        break;
    }
    if (const WCHAR* k = FindKey(kSinglesTable, sizeof(kSinglesTable) / sizeof(kSinglesTable[0]), code)) return k;
    for (const FUNCTION_MENU_GROUP& g : kGroups) {
        if (const WCHAR* k = FindKey(g.Items, static_cast<size_t>(g.ItemCount), code)) return k;
    }
    return FindKey(kDisplayOnly, sizeof(kDisplayOnly) / sizeof(kDisplayOnly[0]), code);
}

// Returns an empty text for a null record, for a macro slot that FindMacroSlot does not find, and
// for a code with no text key.
CString GetFunctionText(const tagBUTTONSETTING* record) {
    if (!record) return CString();
    switch (record->Function) {
    case FUNC_KEY_COMBO:
        return KeyComboToText(record->Modifiers, record->Key1, record->Key2);
    case FUNC_MACRO: {
        const tagMACROINFO* macro = FindMacroSlot(g_MacroData, record->MacroIndex);
        if (!macro) return CString();
        // The name field may lack a terminator, so its length is bounded by MACRO_NAME_CHARS.
        return CString(macro->Name, static_cast<int>(BoundedTextLength(macro->Name, MACRO_NAME_CHARS)));
    }
    case FUNC_RUN_PROGRAM: {
        // Only the program's file name is shown, bounded by PROGRAM_PATH_CHARS before the split.
        return FileNamePart(CString(record->ProgramPath,
                                    static_cast<int>(BoundedTextLength(record->ProgramPath, PROGRAM_PATH_CHARS))));
    }
    default:
        break;
    }
    const WCHAR* key = GetFunctionTextKey(record->Function);
    return key ? g_LanguageTexts.Get(key) : CString();
}

// Splits only at a backslash: "C:\Tools\app.exe" gives "app.exe", and a path without one is
// returned whole.
CString FileNamePart(const CString& path) {
    int slash = path.ReverseFind(L'\\');
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

// Uses VirtualKeyToText for key names; the overload below takes any namer.
CString KeyComboToText(uint8_t modifiers, uint8_t key1, uint8_t key2) {
    return KeyComboToText(modifiers, key1, key2, VirtualKeyToText);
}

// Parts appear in the order Ctrl, Alt, Shift, Win, key1, key2, joined by "+", and zero keys are
// skipped. Example: Ctrl and Shift bits with key1 0x41, on a layout giving 'a', give
// "Ctrl+Shift+A"; all zero gives an empty text.
CString KeyComboToText(uint8_t modifiers, uint8_t key1, uint8_t key2, CString (*keyName)(uint8_t vk)) {
    CString text;
    auto add = [&text](const CString& part) {
        if (!text.IsEmpty()) text += L"+";
        text += part;
    };
    if (modifiers & MOD_BIT_CTRL) add(L"Ctrl");
    if (modifiers & MOD_BIT_ALT) add(L"Alt");
    if (modifiers & MOD_BIT_SHIFT) add(L"Shift");
    if (modifiers & MOD_BIT_WIN) add(L"Win");
    if (key1) add(keyName(key1));
    if (key2) add(keyName(key2));
    return text;
}

// 0 and 0xFF give an empty text. A key with neither a fixed name nor a layout character shows as
// two hex digits, for example 0x92 as "0x92".
CString VirtualKeyToText(uint8_t vk) {
    if (vk == 0 || vk == 0xFF) return CString();
    for (const NamedKey& k : kNamedKeys) {
        if (k.Vk == vk) return CString(k.Name);
    }
    CString text = LayoutCharacter(vk);
    if (text.IsEmpty()) text.Format(L"0x%02X", vk);
    return text;
}
