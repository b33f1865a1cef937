// Key-combination and macro players.
#include <engine/desktop.h>
#include <engine/players.h>

#include <settings/language.h>
#include <settings/records.h>
#include <settings/stores.h>

#include <cwchar>

namespace {

// Sends a button event with zero coordinates and zero data, passing the thread's current message
// extra value, which the test fixture sets so that every mouse line ends in x5A.
void MouseButton(DWORD flags) {
    Desktop().MouseEvent(flags, 0, 0, 0, static_cast<ULONG_PTR>(GetMessageExtraInfo()));
}

// Keys and buttons a macro pressed and has not released yet, in press order.
class CHeldKeys {
public:
    // A press is stored only when the key is absent, so a repeated press is kept once. A release
    // removes the key and shifts the later entries down to keep press order. A release of a key
    // that is not held is ignored.
    void Played(BYTE key, BYTE released) {
        int at = Find(key);
        if (!released) {
            if (at < 0 && m_count < 256) m_keys[m_count++] = key;
        } else if (at >= 0) {
            for (int i = at; i + 1 < m_count; ++i) m_keys[i] = m_keys[i + 1];
            --m_count;
        }
    }
    // Releases the keys last-pressed-first through PlayInputStep and leaves the list empty.
    void ReleaseAll() {
        while (m_count > 0) PlayInputStep(m_keys[--m_count], 1);
    }

private:
    // Linear search over the held keys; returns -1 when the key is absent.
    int Find(BYTE key) const {
        for (int i = 0; i < m_count; ++i)
            if (m_keys[i] == key) return i;
        return -1;
    }
    // Each key is stored at most once and a BYTE has 256 values, so the list cannot outgrow this
    // array.
    BYTE m_keys[256];
    int m_count = 0;
};

// True when the macro must not go on: nothing is in front, or the program's
// own main window is.
bool OwnWindowInFront(HWND hwndMain) {
    HWND front = Desktop().ForegroundWindow();
    if (!front) return true;
    if (hwndMain && front == hwndMain) return true;
    // A window whose title exactly matches this language text, compared case-sensitively, also
    // counts as the program's own. An empty text turns this check off.
    const CString& title = g_LanguageTexts.Get(L"tc_mouse_title");
    if (title.IsEmpty()) return false;
    WCHAR text[512];
    // A title longer than 511 characters is cut off. A window with no title, or a failed read,
    // counts as another program's window.
    int n = GetWindowTextW(front, text, 512);
    if (n <= 0) return false;
    return wcscmp(text, title.GetString()) == 0;
}

}  // namespace

// Maps the left and right Shift, Ctrl and Alt codes to the generic ones (VK_RSHIFT gives
// VK_SHIFT). Other keys pass through unchanged.
BYTE FoldPlayerKey(BYTE key) {
    switch (key) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return key;
    }
}

// The three macro pseudo-keys become mouse button events, with no pause after them. Any other key
// is folded, sent with the scan code from the current layout and without the extended flag, and
// then followed by the key pause.
void PlayInputStep(BYTE key, BYTE released) {
    switch (key) {
    case VK_MACRO_LBUTTON: MouseButton(released ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN); return;
    case VK_MACRO_RBUTTON: MouseButton(released ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_RIGHTDOWN); return;
    case VK_MACRO_MBUTTON: MouseButton(released ? MOUSEEVENTF_MIDDLEUP : MOUSEEVENTF_MIDDLEDOWN); return;
    default: break;
    }
    BYTE vk = FoldPlayerKey(key);
    IDesktop& d = Desktop();
    d.KeybdEvent(vk, static_cast<BYTE>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)),
                 released ? KEYEVENTF_KEYUP : 0, 0);
    d.Sleep(kPlayerKeyPauseMs);
}

// Presses the modifiers from the mask in keys[0] in the order Ctrl, Shift, Alt, Win. It then taps
// keys[1] and keys[2], skipping either one when it is 0, and releases the modifiers in that same
// order, not in reverse. Each mask entry matches either of two bits, so 0x11 means Ctrl through
// bit 0x01 or bit 0x10. For example, mask 0x03 with key 'C' gives Ctrl down, Shift down, C down, C
// up, Ctrl up, Shift up. A null pointer does nothing.
void PlayKeyCombination(const BYTE* keys) {
    if (!keys) return;
    const BYTE m = keys[0], k1 = keys[1], k2 = keys[2];
    const struct { BYTE bits; BYTE vk; } modifiers[] = {
        {0x11, VK_CONTROL}, {0x22, VK_SHIFT}, {0x44, VK_MENU}, {0x88, VK_LWIN}};
    for (const auto& mod : modifiers)
        if (m & mod.bits) PlayInputStep(mod.vk, 0);
    if (k1) {
        PlayInputStep(k1, 0);
        PlayInputStep(k1, 1);
    }
    if (k2) {
        PlayInputStep(k2, 0);
        PlayInputStep(k2, 1);
    }
    // Same order as the presses: the executor test expects Ctrl up before Shift up.
    for (const auto& mod : modifiers)
        if (m & mod.bits) PlayInputStep(mod.vk, 1);
}

// A negative index, or an index with no slot, plays nothing. Otherwise every used step is played
// once per pass.
void PlayMacro(int index, HWND hwndMain) {
    if (index < 0) return;
    const tagMACROINFO* macro = FindMacroSlot(g_MacroData, static_cast<uint32_t>(index));
    if (!macro) return;
    // Counts and pauses as the macro editor could have written them.
    const int passes = MacroPasses(*macro);
    const uint32_t steps = UsedMacroEvents(*macro);
    // Zero or negative passes play nothing.
    if (passes <= 0) return;
    CHeldKeys held;
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t j = 0; j < steps; ++j) {
            // Checked before every step, so a change of foreground window in the middle of a macro
            // stops it at the next step. Keys are released only on this path, not when the macro
            // ends normally.
            if (OwnWindowInFront(hwndMain)) {
                // Nothing may stay pressed once the macro gives up.
                held.ReleaseAll();
                return;
            }
            const tagMACROEVENT& step = macro->Events[j];
            PlayInputStep(step.Key, step.Released);
            // The held list stores folded keys, so a VK_LSHIFT press and a VK_RSHIFT release
            // cancel each other.
            held.Played(FoldPlayerKey(step.Key), step.Released);
            // Comes on top of the key pause. In the executor test, the step with 10 in its last
            // field is followed by its release at 60 ms.
            Desktop().Sleep(MacroStepDelay(step));
        }
    }
}
