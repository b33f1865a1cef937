// The function executor: carries out the function assigned to one button.
// CTevra24G_ConfigDlg::ExecuteButtonFunction hands its work to this, with
// the window's social-network component and its own handle.
#pragma once

#include <windows.h>

struct tagBUTTONSETTING;
class CFaceBookFunction;

// Runs the function of setting.Function (codes without an action do
// nothing) and returns when it is done, sleeps of combinations and macros
// included. hwndMain is the main window (the macro player never plays into
// it); faceBook serves the quick-access codes.
void ExecuteAssignedFunction(const tagBUTTONSETTING& setting, CFaceBookFunction& faceBook,
                             HWND hwndMain);

// The executor's "open" of a program or page: ShellExecuteW without owner,
// verb "open", no parameters and no folder, shown normally.
void ShellOpen(LPCWSTR file);
