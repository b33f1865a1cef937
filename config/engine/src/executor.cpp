// The function executor.
#include <engine/actions.h>
#include <engine/desktop.h>
#include <engine/executor.h>
#include <engine/FaceBookFunction.h>
#include <engine/hscroll.h>
#include <engine/media.h>
#include <engine/players.h>

#include <settings/functions.h>
#include <settings/records.h>

#include <cwchar>

using namespace engine_input;

// The shell resolves the file with the open verb and no owner window; its result is not checked.
void ShellOpen(LPCWSTR file) {
    Desktop().Shell(nullptr, L"open", file, nullptr, nullptr, SW_SHOWNORMAL);
}

namespace {

// Starts the program of a code-25 assignment. The stored path is outside
// input: it must end within its field, and an empty one starts nothing.
void RunProgram(const tagBUTTONSETTING& setting) {
    WCHAR path[PROGRAM_PATH_CHARS];
    // end is null when the field has no terminator within PROGRAM_PATH_CHARS characters; otherwise
    // n is below PROGRAM_PATH_CHARS, so the terminator written at path[n] fits. e.g. a field
    // holding "a.exe" gives n = 5.
    const WCHAR* end = wmemchr(setting.ProgramPath, 0, PROGRAM_PATH_CHARS);
    if (!end || end == setting.ProgramPath) return;
    size_t n = static_cast<size_t>(end - setting.ProgramPath);
    wmemcpy(path, setting.ProgramPath, n);
    path[n] = 0;
    ShellOpen(path);
}

}  // namespace

// Runs the one action chosen by the setting's function code; codes outside the named cases go to
// the social-network page table and then to the quick-access windows, and a code neither knows
// does nothing.
void ExecuteAssignedFunction(const tagBUTTONSETTING& setting, CFaceBookFunction& faceBook,
                             HWND hwndMain) {
    const BYTE code = setting.Function;
    switch (code) {
    case FUNC_LEFT_CLICK: Click(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP); break;
    case FUNC_RIGHT_CLICK: Click(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP); break;
    case FUNC_MIDDLE_CLICK: Click(MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP); break;
    case FUNC_FORWARD: ClickXButton2(); break;
    case FUNC_BACK: ClickXButton1(); break;
    case FUNC_FLIP_3D:
        // Before Vista there is no 3D flip, so the Alt+Tab switch stands in.
        if (GetOsKind() >= OS_KIND_VISTA)
            FlipWindows3D();
        else
            SwitchWindowAltTab();
        break;
    // One wheel notch per press; the downward amount is negative, carried through DWORD.
    case FUNC_SCROLL_UP: Mouse(MOUSEEVENTF_WHEEL, WHEEL_DELTA); break;
    case FUNC_SCROLL_DOWN: Mouse(MOUSEEVENTF_WHEEL, static_cast<DWORD>(-WHEEL_DELTA)); break;
    // ScrollHorizontal treats a positive count as left, so left is 3 and right is -3, three steps
    // each.
    case FUNC_SCROLL_LEFT: ScrollHorizontal(3); break;
    case FUNC_SCROLL_RIGHT: ScrollHorizontal(-3); break;
    case FUNC_DOUBLE_CLICK: DoubleClick(); break;
    case FUNC_KEY_COMBO: PlayKeyCombination(&setting.Modifiers); break;
    // The main window handle is passed on to the macro player.
    case FUNC_MACRO: PlayMacro(setting.MacroIndex, hwndMain); break;
    case FUNC_RUN_PROGRAM: RunProgram(setting); break;
    // These Windows 8 functions do nothing on earlier systems, except the two zoom functions,
    // which have their own fallback.
    case FUNC_WIN8_START:
        if (GetOsKind() >= OS_KIND_WIN8) ShowStartScreen();
        break;
    case FUNC_WIN8_ALL_APPS:
        if (GetOsKind() >= OS_KIND_WIN8) TapWith(VK_LWIN, 'Q');
        break;
    case FUNC_WIN8_ZOOM_IN: MagnifierZoomIn(); break;
    case FUNC_WIN8_ZOOM_OUT: MagnifierZoomOut(); break;
    case FUNC_WIN8_CHARMS:
        if (GetOsKind() >= OS_KIND_WIN8) TapWith(VK_LWIN, 'C');
        break;
    // Bare program names, left to the shell to find.
    case FUNC_OFFICE_WORD: ShellOpen(L"Winword"); break;
    case FUNC_OFFICE_EXCEL: ShellOpen(L"excel"); break;
    case FUNC_OFFICE_POWERPOINT: ShellOpen(L"POWERPNT"); break;
    case FUNC_CUT: TapWith(VK_CONTROL, 'X'); break;
    case FUNC_COPY: TapWith(VK_CONTROL, 'C'); break;
    case FUNC_PASTE: TapWith(VK_CONTROL, 'V'); break;
    case FUNC_SELECT_ALL: TapWith(VK_CONTROL, 'A'); break;
    case FUNC_NEW: TapWith(VK_CONTROL, 'N'); break;
    case FUNC_PRINT: TapWith(VK_CONTROL, 'P'); break;
    case FUNC_SAVE: TapWith(VK_CONTROL, 'S'); break;
    case FUNC_DELETE: Tap(VK_DELETE); break;
    case FUNC_SWITCH_WINDOW: ShowWindowSwitcher(); break;
    case FUNC_CLOSE_WINDOW: CloseForegroundWindow(); break;
    case FUNC_LOCK: LockComputer(); break;
    case FUNC_EXPLORER: TapWith(VK_LWIN, 'E'); break;
    case FUNC_RUN_DIALOG: TapWith(VK_LWIN, 'R'); break;
    case FUNC_SHOW_DESKTOP: TapWith(VK_LWIN, 'D'); break;
    case FUNC_ZOOM_IN: ZoomInAtCursor(); break;
    case FUNC_ZOOM_OUT: ZoomOutAtCursor(); break;
    case FUNC_MAXIMIZE: MaximizeForegroundWindow(); break;
    case FUNC_MINIMIZE: MinimizeForegroundWindow(); break;
    case FUNC_SEARCH: TapWith(VK_CONTROL, 'F'); break;
    case FUNC_PLAY_PAUSE: PlayerPlayPause(); break;
    case FUNC_PREVIOUS_TRACK: PlayerPrevious(); break;
    case FUNC_NEXT_TRACK: PlayerNext(); break;
    case FUNC_STOP: PlayerStop(); break;
    case FUNC_MUTE: Tap(VK_VOLUME_MUTE); break;
    case FUNC_VOLUME_UP: Tap(VK_VOLUME_UP); break;
    case FUNC_VOLUME_DOWN: Tap(VK_VOLUME_DOWN); break;
    default:
        // Page codes are checked first, so 133 opens the messages page rather than a quick-access
        // window; OpenQuickAccess's result is ignored.
        if (LPCWSTR page = GetFaceBookPageAddress(code))
            ShellOpen(page);
        else
            faceBook.OpenQuickAccess(code);
        break;
    }
}
