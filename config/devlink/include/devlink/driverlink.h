// The program's end of the link to the filter driver: the control device, the
// event semaphore, the worker thread that fetches event words and posts them
// to the main window, the debug mask and the key-combination table.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <qxioctl.h>

// WM_DRIVER_EVENT: the word posted to the main window.
#include <app/messages.h>

// Registry: HKLM "Software\Tevra\DEBUG\VO24D", value "Debug" (REG_DWORD).
#define QX_DEBUG_KEY   L"Software\\Tevra\\DEBUG\\VO24D"
#define QX_DEBUG_VALUE L"Debug"
// Semaphore limits of the event semaphore.
#define QX_EVENT_SEMAPHORE_MAX 8000
#define QX_EVENT_THREAD_STACK  4096

// Process-wide link state; written by the user-interface thread only.
extern HANDLE g_hDriver;
extern HANDLE g_hEventSemaphore;
extern HANDLE g_hEventThread;
extern HWND g_hEventWnd;
extern volatile LONG g_bStopEventThread;

// Opens the control device and hands it the semaphore; 1 when open.
BOOL OpenDriverLink();
// Clears the driver's masks, its semaphore and its debug mask, then closes
// the device; always 1.
BOOL CloseDriverLink();
// Sends the driver's debug mask; 1 on success.
BOOL SetDriverDebug(DWORD level);
// Opens the link when closed and sends the registry's debug mask; 1 when the
// link is open afterwards.
BOOL EnsureDriverLink();
// Starts the semaphore and the worker thread for the given target window;
// the hidden window is CUSBDriver's. Returns 1 when both exist.
BOOL StartDriverEventThread(HWND target, void* param);
// The stop sequence of the main window's shutdown: closes the link, stops
// the thread, waits for it and closes the thread and semaphore handles.
void StopDriverEventThread();
// The worker: wait, fetch one word per unit, post it.
DWORD WINAPI DriverEventThread(LPVOID param);
// Adds one key-combination entry to the driver's table; 1 when it is there.
BOOL AddFilterKey(DWORD entry);
// Makes the driver's table hold exactly the program's own entries that the
// bit set asks for (bits 0-11 F1 to F12, bit 12 Win + Keypad +, bit 13
// Win + Keypad -) in one read-modify-write; entries the program does not own
// stay. 1 when every requested entry is there.
BOOL SetFxKeyFilters(DWORD bits);
// The table entry of one Fx bit (0 to 13), 0 for other bits.
DWORD FxBitEntry(unsigned bit);
// Debugger output, printf-style, cut at 255 characters.
void DebugPrint(LPCWSTR format, ...);

// Where DebugPrint sends its text (default OutputDebugStringW); tests record.
typedef void (*PFN_QX_DEBUG_SINK)(LPCWSTR text);
PFN_QX_DEBUG_SINK SetDebugSink(PFN_QX_DEBUG_SINK sink);
