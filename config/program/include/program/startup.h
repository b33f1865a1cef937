// The parts of the configuration program's start-up: the receiver id file,
// the program folder, the outside libraries loaded from it, the tips it
// shows, the hand-over to an instance that runs already and the device
// list's current model.
#pragma once

#include <windows.h>

#include <classlib/cstring.h>
#include <settings/records.h>

namespace startup {

// "id.dat": a 32-bit count of at most 20, then that many 32-bit ids.
enum class IdFileResult { Ok, CannotOpen, Short, TooMany };
// The ids from the file's bytes; ids is zero-filled first and, on failure,
// left zero-filled.
IdFileResult ParseIdFile(const void* data, size_t size, DWORD ids[MAX_RECEIVER_IDS]);
IdFileResult ReadIdFile(const WCHAR* path, DWORD ids[MAX_RECEIVER_IDS]);

// The program's folder (with its trailing backslash) from its module path
// as GetModuleFileNameW returned it: copied characters in a buffer of
// bufferChars. False (dir empty) when the call failed or the path was cut
// off: a folder taken from a cut-off path may be another folder.
bool ModuleFolderFromPath(const WCHAR* path, DWORD copied, DWORD bufferChars, WCHAR (&dir)[MAX_PATH]);

// Loads a library by its full path in the program's folder, its own
// dependencies searched from there too; null when the folder is empty, the
// path does not fit or the library does not load.
HMODULE LoadProgramLibrary(const WCHAR* dir, const WCHAR* fileName);

// The outside libraries' bindings (settings/libslots.h). Each returns
// whether the library and both its entry points are there; what was found
// stays bound.
bool BindPerilink(const WCHAR* dir);
bool BindVove(const WCHAR* dir);
bool BindPopfold(const WCHAR* dir);
// Frees the three libraries in the exit's order (Popfold, after closing an
// open function menu, then Perilink, then Vove) and empties the slots.
void FreeOutsideLibraries();

// A tip of the start-up: its caption and its text.
struct Tip {
    const WCHAR* caption;
    const WCHAR* text;
};
extern const Tip kPerilinkTip;
extern const Tip kVoveTip;
extern const Tip kIdFileTip;
extern const Tip kPopfoldTip;
// The no-receiver tip in the system's default language.
Tip NoReceiverTip(LANGID systemDefaultLanguage);

// The skinned message box without a parent; returns when the user closed
// it. Like the system's message box, its window carries the caption as its
// title and the text in a (hidden) static control with id 0xFFFF.
void ShowTipDialog(const CString& caption, const CString& text);
inline void ShowTip(const Tip& tip) { ShowTipDialog(tip.caption, tip.text); }
constexpr int kTipTextId = 0xFFFF;

// The main window of an instance of this same program that runs already:
// a top-level dialog window titled title (case ignored, as the system's
// window search compares), of another process whose program file has this
// program's file name. Null when there is none.
HWND FindRunningInstance(const WCHAR* title);

}  // namespace startup
