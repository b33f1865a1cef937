// Perilink.dll: opens the receiver's HID device. Both entry points use the C
// calling convention.
//
// OpenHidDevice(usagePage, usage, idText, 0, 0) enumerates the present HID
// device interfaces, takes those whose device path contains the id text
// ("VID_%04X&PID_%04X", compared without regard to case) and returns an open
// handle of the first whose top-level collection has that usage page and
// usage; 0 when none does. Receivers can also be declared present, for
// machines without the hardware (see the README): a declared id text opens a
// stand-in handle whatever the selectors.
#pragma once

#include <windows.h>

#ifdef PERILINK_BUILD
#define PERILINK_API extern "C" __declspec(dllexport)
#else
#define PERILINK_API extern "C" __declspec(dllimport)
#endif

PERILINK_API HANDLE __cdecl OpenHidDevice(DWORD usagePage, DWORD usage, LPCWSTR idText, DWORD reserved1,
                                          DWORD reserved2);
// Reads one input report (report[0] is the report id) from an opened device.
PERILINK_API BOOL __cdecl GetInputReport(HANDLE device, BYTE* report, DWORD length);

// The setting that declares receivers present: an environment variable, or
// the [Receivers] Present= line of a file beside the library. A list of id
// texts separated by ';' or ',' (or "*" for every id).
#define PERILINK_PRESENT_ENV     L"PERILINK_PRESENT"
#define PERILINK_SETTINGS_FILE   L"Perilink.ini"
#define PERILINK_SETTINGS_SECTION L"Receivers"
#define PERILINK_SETTINGS_KEY    L"Present"
