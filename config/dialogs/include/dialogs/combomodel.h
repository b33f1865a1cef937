// The key-combination dialog's behaviour apart from its window: the capture
// of a combination from the hook's key messages, its text, and the keys the
// dialog keeps from its own keyboard handling.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <classlib/cstring.h>

namespace combo {

// One capture. A press while idle starts a capture with an empty
// combination; the release of the key that started it ends the capture.
// The combination captured last stays, and is what OK hands back.
struct State {
    bool capturing = false;
    WPARAM lastKey = 0;     // wParam and lParam of the last message not
    LPARAM lastFlags = 0;   // dropped as an auto-repeat
    WPARAM firstKey = 0;    // the key whose press started the capture
    uint8_t modifiers = 0;  // MOD_BIT_CTRL, _SHIFT, _ALT, _WIN (either side)
    uint8_t key1 = 0;       // first and second ordinary key, 0 = none
    uint8_t key2 = 0;
};

// One WM_HOOK_KEY (virtual key, low-level hook flags; 0x80 = released).
// True when the combination's text band must be repainted (every press
// during a capture).
bool OnHookKey(State& state, WPARAM wParam, LPARAM lParam);

// A key's name in a combination: the names of VirtualKeyToText, except that
// the mouse-button codes 0xC1 to 0xC3 take the character the keyboard layout
// gives for them (upper-cased), which is empty when it gives none.
CString GetComboKeyName(uint8_t vk);
// "Ctrl+Alt+Shift+Win+Key1+Key2" for the parts present; an empty key name
// still gets its "+".
CString GetComboText(uint8_t modifiers, uint8_t key1, uint8_t key2);

// Keyboard messages the dialog takes from its own message loop, so that
// no key closes, cancels or presses anything: Enter, Escape and Space
// (WM_KEYDOWN, WM_KEYUP) and Alt+F4 (WM_SYSKEYDOWN, WM_SYSKEYUP with the
// context bit 29). The hook has seen them before, so they still count.
bool SwallowsKeyMessage(UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace combo
