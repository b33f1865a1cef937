// Capture and text of a key combination.
#include "dialogs/combomodel.h"

#include <settings/functions.h>
#include <settings/records.h>

namespace combo {

namespace {

bool IsRelease(LPARAM lParam) { return (lParam & LLKHF_UP) != 0; }

uint8_t ModifierBit(uint8_t vk) {
    switch (vk) {
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: return MOD_BIT_CTRL;
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: return MOD_BIT_SHIFT;
    case VK_MENU: case VK_LMENU: case VK_RMENU: return MOD_BIT_ALT;
    case VK_LWIN: case VK_RWIN: return MOD_BIT_WIN;
    default: return 0;
    }
}

}  // namespace

bool OnHookKey(State& s, WPARAM wParam, LPARAM lParam) {
    // The auto-repeat of a held key arrives as the same press again.
    if (wParam == s.lastKey && lParam == s.lastFlags) return false;
    bool released = IsRelease(lParam);
    bool repaint = false;
    if (!s.capturing) {
        if (released) {
            s.lastKey = wParam;
            s.lastFlags = lParam;
            return false;
        }
        s.firstKey = wParam;
        s.capturing = true;
        s.modifiers = s.key1 = s.key2 = 0;
    }
    if (released && wParam == s.firstKey) s.capturing = false;
    if (s.capturing && !released) {
        uint8_t vk = static_cast<uint8_t>(wParam & 0xFF);
        uint8_t bit = ModifierBit(vk);
        if (bit != 0) {
            s.modifiers = static_cast<uint8_t>(s.modifiers | bit);
        } else if (s.key1 == 0 || s.key1 == vk) {
            s.key1 = vk;
        } else if (s.key2 == 0) {
            s.key2 = vk;
        }
        repaint = true;
    }
    s.lastKey = wParam;
    s.lastFlags = lParam;
    return repaint;
}

CString GetComboKeyName(uint8_t vk) {
    if (vk < VK_MACRO_LBUTTON || vk > VK_MACRO_MBUTTON) return VirtualKeyToText(vk);
    // The codes the mouse buttons take elsewhere are keys of some layouts
    // here: their character, as a key pressed alone gives it.
    BYTE state[256] = {};
    WORD chars[2] = {};
    UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    int n = ToAscii(vk, scan, state, chars, 0);
    if (n < 0) {
        // A dead key: its spacing form is in chars; flush the pending accent
        // so the user's next real key is not changed by it.
        WORD scratch[2];
        for (int i = 0; i < 4 && ToAscii(vk, scan, state, scratch, 0) < 0; ++i) {
        }
    } else if (n == 0) {
        return CString();
    }
    WCHAR ch = static_cast<WCHAR>(chars[0] & 0xFF);
    if (ch == 0) return CString();
    if (ch >= L'a' && ch <= L'z') ch = static_cast<WCHAR>(ch - L'a' + L'A');
    CString text;
    text.Format(L"%c", ch);
    return text;
}

CString GetComboText(uint8_t modifiers, uint8_t key1, uint8_t key2) {
    return KeyComboToText(modifiers, key1, key2, GetComboKeyName);
}

bool SwallowsKeyMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN || message == WM_KEYUP)
        return wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_SPACE;
    if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) return wParam == VK_F4 && (lParam & (1 << 29)) != 0;
    return false;
}

}  // namespace combo
