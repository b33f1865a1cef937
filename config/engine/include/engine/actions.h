// Window and system actions of the function engine: the Windows version
// test, X-button and double clicks, Flip 3D and Alt+Tab, the window switcher,
// closing, locking, the Start screen, the magnifier and cursor zoom, and
// maximising or minimising the window in front. All run on the
// user-interface thread and act on whatever is in front or under the cursor.
#pragma once

#include <windows.h>
#include <settings/oskind.h>


// The reported Windows version as a kind (0 for any other version and for a
// failed query). The program declares no supported versions, so later
// Windows versions report 6.2 and count as Windows 8.
int GetOsKind();
// The kind of one version record.
int OsKindFromVersion(const OSVERSIONINFOW& info);

void ClickXButton2();            // forward
void ClickXButton1();            // back
void DoubleClick();
void FlipWindows3D();            // Ctrl+Win+Tab, on Vista and 7 only
void SwitchWindowAltTab();
void ShowWindowSwitcher();       // the outside switcher, else Alt+Tab
void CloseForegroundWindow();    // Alt+F4
void LockComputer();
void ShowStartScreen();          // Windows key unless the Start screen is in front
void MagnifierZoomIn();
void MagnifierZoomOut();
void ZoomInAtCursor();
void ZoomOutAtCursor();
// Maximises or minimises the window in front when it has that box. The
// message is sent with a time-out, so a hung program cannot stop ours.
void MaximizeForegroundWindow();
void MinimizeForegroundWindow();

// How long maximise and minimise wait for the window in front.
const UINT kSysCommandTimeoutMs = 1000;

// Small input helpers shared by the engine's parts: the executor's own key
// convention (scan code 0, extended flag on every event, no pause) and mouse
// events that carry the current message extra information.
namespace engine_input {
void KeyDown(BYTE vk);
void KeyUp(BYTE vk);
void Tap(BYTE vk);
void TapWith(BYTE modifier, BYTE vk);
void TapWith2(BYTE modifier1, BYTE modifier2, BYTE vk);
void Mouse(DWORD flags, DWORD data = 0);
void Click(DWORD downFlag, DWORD upFlag);
// Class name of a window (empty for none), at most 259 characters.
void ClassNameOf(HWND hwnd, WCHAR (&name)[260]);
}  // namespace engine_input
