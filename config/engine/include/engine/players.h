// The key-combination and macro players. Unlike the executor's own taps they
// send each key with its scan code, no extended flag and a 50 ms pause after
// every keyboard event; the codes 0xC1, 0xC2 and 0xC3 stand for the left,
// right and middle mouse button.
#pragma once

#include <windows.h>

// Pause after every keyboard event of a combination or macro.
const DWORD kPlayerKeyPauseMs = 50;
// Steps of one macro that are played at most (the slots a macro has).
const unsigned kMacroStepLimit = 200;

// Plays Modifiers, Key1, Key2 (three bytes in a row, as in the button's
// record): the modifiers down, each key pressed and released, the modifiers
// up.
void PlayKeyCombination(const BYTE* keys);

// Plays macro slot index of the macro library, Loop and RepeatCount times.
// The macro stops before a step when no window is in front, or when the
// program's own main window is (hwndMain, or a window titled like it); keys
// and buttons its steps left down are then released. A slot of 100 or more,
// or past the library's count, plays nothing.
void PlayMacro(int index, HWND hwndMain = nullptr);

// Presses (released 0) or releases one key or mouse button.
void PlayInputStep(BYTE key, BYTE released);

// The key a stored code is sent as: the left and right Shift, Ctrl and Alt
// codes become the plain ones.
BYTE FoldPlayerKey(BYTE key);
