// Marks of the program's start-up: each names a step of the way to the first
// showing of the main window and the performance counter at that moment,
// written to the debugger output as "QXConfig start-up: <step> <counter>"
// (bench/startup reads them; nothing shows unless a debugger listens). Each
// step is written once per window or page, so a mark costs a few
// microseconds at the start and nothing afterwards.
#pragma once

#include <windows.h>

void StartupMark(const char* step);
