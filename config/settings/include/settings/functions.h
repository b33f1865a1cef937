// Function codes: what a mouse button or key does. One byte, 1 to 157; the
// same code is a button's default function in its layout, the user's
// assignment, the function menu's item id and what the executor carries out.
#pragma once

#include <settings/records.h>
#include <classlib/cstring.h>

typedef uint8_t BUTTON_FUNCTION;

enum : BUTTON_FUNCTION {
    FUNC_NONE = 0,
    FUNC_LEFT_CLICK = 1,
    FUNC_RIGHT_CLICK = 2,
    FUNC_MIDDLE_CLICK = 3,
    FUNC_FORWARD = 4,            // X button 2
    FUNC_BACK = 5,               // X button 1
    FUNC_FLIP_3D = 8,
    FUNC_SCROLL_UP = 9,
    FUNC_SCROLL_DOWN = 10,
    FUNC_SCROLL_LEFT = 16,
    FUNC_SCROLL_RIGHT = 17,
    FUNC_DOUBLE_CLICK = 18,
    FUNC_KEY_COMBO = 19,         // Modifiers, Key1, Key2 of the assignment
    FUNC_MACRO = 20,             // MacroIndex of the assignment
    FUNC_DISABLED = 21,
    FUNC_GROUP_ADVANCED = 22,    // menu group headers, never stored
    FUNC_GROUP_BASIC = 23,
    FUNC_GROUP_MEDIA = 24,
    FUNC_RUN_PROGRAM = 25,       // ProgramPath of the assignment
    FUNC_GROUP_MOUSE = 26,
    FUNC_GROUP_OFFICE = 27,
    FUNC_GROUP_SOCIAL = 28,
    FUNC_GROUP_WIN8 = 32,
    FUNC_WIN8_START = 33,
    FUNC_WIN8_ALL_APPS = 34,
    FUNC_WIN8_ZOOM_IN = 35,
    FUNC_WIN8_ZOOM_OUT = 36,
    FUNC_WIN8_CHARMS = 37,
    FUNC_OFFICE_WORD = 56,
    FUNC_OFFICE_EXCEL = 57,
    FUNC_OFFICE_POWERPOINT = 58,
    FUNC_CUT = 64,
    FUNC_COPY = 65,
    FUNC_PASTE = 66,
    FUNC_SELECT_ALL = 68,
    FUNC_NEW = 70,
    FUNC_PRINT = 71,
    FUNC_SAVE = 72,
    FUNC_DELETE = 73,
    FUNC_SWITCH_WINDOW = 80,
    FUNC_CLOSE_WINDOW = 81,
    FUNC_LOCK = 82,
    FUNC_EXPLORER = 83,
    FUNC_RUN_DIALOG = 84,
    FUNC_SHOW_DESKTOP = 85,
    FUNC_ZOOM_IN = 86,
    FUNC_ZOOM_OUT = 87,
    FUNC_MAXIMIZE = 88,
    FUNC_MINIMIZE = 89,
    FUNC_BROWSER_STOP = 98,
    FUNC_BROWSER_REFRESH = 99,
    FUNC_BROWSER_FAVORITES = 100,
    FUNC_SEARCH = 101,
    FUNC_MAIL = 102,
    FUNC_BROWSER_HOME = 103,
    FUNC_SLEEP = 104,
    FUNC_KB_CLOSE = 105,
    FUNC_CALCULATOR = 109,
    FUNC_PLAY_PAUSE = 110,
    FUNC_MEDIA_SELECT = 111,
    FUNC_PREVIOUS_TRACK = 112,
    FUNC_NEXT_TRACK = 113,
    FUNC_STOP = 114,
    FUNC_MUTE = 115,
    FUNC_VOLUME_UP = 116,
    FUNC_VOLUME_DOWN = 117,
    FUNC_SOCIAL_HOME = 128,
    FUNC_SOCIAL_ZOOM_OUT_WINDOW = 129,
    FUNC_SOCIAL_ZOOM_IN_WINDOW = 130,
    FUNC_SOCIAL_SEARCH_FRIEND = 131,
    FUNC_SOCIAL_ALL_FRIENDS = 132,
    FUNC_SOCIAL_SEND_MESSAGE = 133,
    FUNC_SOCIAL_ALL_MESSAGES = 134,
    FUNC_SOCIAL_ALL_NOTIFICATIONS = 135,
    FUNC_SOCIAL_ALIGN_FRIENDS = 136,
    FUNC_SOCIAL_QUICK = 137,
    FUNC_SOCIAL_QUICK_MESSAGE = 154,
    FUNC_SOCIAL_QUICK_EVENT = 155,
    FUNC_SOCIAL_QUICK_MEDIA = 156,
    FUNC_SOCIAL_QUICK_ALBUM = 157,
    FUNC_LAST = 157,
};

// One item of the function menu: its code and the text key of its menu text.
struct FUNCTION_MENU_ITEM {
    BUTTON_FUNCTION Code;
    const WCHAR* MenuTextKey;
};

// One group of the function menu: the group code, its header's text key and
// its members in menu order.
struct FUNCTION_MENU_GROUP {
    BUTTON_FUNCTION Code;
    const WCHAR* HeaderTextKey;
    const FUNCTION_MENU_ITEM* Items;
    int ItemCount;
};

// The five single items (19, 8, 20, 25, 21) in menu order.
extern const FUNCTION_MENU_ITEM* const g_FunctionMenuSingles;
extern const int g_FunctionMenuSingleCount;
// The seven groups (23, 22, 26, 24, 32, 27, 28) in menu order.
extern const FUNCTION_MENU_GROUP* const g_FunctionMenuGroups;
extern const int g_FunctionMenuGroupCount;

// The group of that code, or nullptr when it is no group code.
const FUNCTION_MENU_GROUP* FindFunctionGroup(BUTTON_FUNCTION code);
// True for the seven group codes.
bool IsFunctionGroupCode(BUTTON_FUNCTION code);
// Text key of a code's display text, or nullptr for a code without one
// (19, 20 and 25 take their text from the assignment and have none here).
const WCHAR* GetFunctionTextKey(BUTTON_FUNCTION code);

// Display text of an assignment: the key combination for 19, the macro's name
// for 20, the program's file name for 25, else the code's text from the text
// table; empty for no record and for codes without a text.
CString GetFunctionText(const tagBUTTONSETTING* record);
// "Ctrl+Alt+Shift+Win+Key1+Key2" for the parts that are present, the keys
// named by VirtualKeyToText or by the namer given.
CString KeyComboToText(uint8_t modifiers, uint8_t key1, uint8_t key2);
CString KeyComboToText(uint8_t modifiers, uint8_t key1, uint8_t key2, CString (*keyName)(uint8_t vk));
// The part of a path after its last backslash, or all of it.
CString FileNamePart(const CString& path);
// Name of a virtual key: fixed names for the named keys, else the character
// the keyboard layout gives for it.
CString VirtualKeyToText(uint8_t vk);
