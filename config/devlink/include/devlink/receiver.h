// The receiver search: tries the known receiver ids in turn through
// Perilink's OpenHidDevice until one opens.
#pragma once

#include <windows.h>

#include <settings/libslots.h>

// The maker's own USB vendor id; its product 0x1000 is opened with the
// selector pair 0xF1F2, 0xF1F2, every other receiver with 0xFF00, 0x000E.
#define QX_MAKER_VENDOR_ID   0x2E8Au
#define QX_MAKER_SPECIAL_PID 0x1000u
#define QX_RECEIVER_ID_MAX   20u
#define QX_RECEIVER_ID_TEXT  260u

// The selector pair for one id (vendor id in the high 16 bits).
void GetReceiverSelectors(DWORD id, DWORD* first, DWORD* second);
// "VID_%04X&PID_%04X" with four upper-case hex digits each.
void FormatReceiverIdText(DWORD id, WCHAR text[QX_RECEIVER_ID_TEXT]);
// Closes *device when it holds a handle, then tries the ids in order (at
// most 20, up to the first 0). Returns the product id of the first receiver
// that opened, its handle in *device; 0 and *device 0 when none opened.
DWORD SearchReceiverList(const DWORD* ids, PFN_OpenHidDevice open, HANDLE* device);
// The search over the application object: the handle goes to
// theApp.m_hHidDevice, Perilink's entry point is g_pfnOpenHidDevice.
DWORD OpenDeviceByIdList(const DWORD* ids);

