// The configuration program's application object: what the whole program
// shares for a run (its folder, the receiver ids and the open receiver, the
// single-instance mutex, the GDI+ token). The outside-library slots are in
// settings/libslots.h.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <settings/libslots.h>

#define QX_RECEIVER_IDS 20

class CTevra24G_ConfigApp : public CWinAppEx {
public:
    CTevra24G_ConfigApp();
    // Closes the receiver handle when one is open.
    ~CTevra24G_ConfigApp() override;

    // The start-up and release sequences (the program's start-up source).
    BOOL InitInstance() override;
    int ExitInstance() override;

    HANDLE m_hMutex = nullptr;            // single-instance mutex, 0 until created
    ULONG_PTR m_gdiplusToken = 0;         // from GDI+ start-up, given back at exit
    HANDLE m_hHidDevice = nullptr;        // the receiver the search opened; 0 = none
    WCHAR m_szModuleDir[MAX_PATH] = {};   // the program's folder, trailing backslash
    DWORD m_DeviceIds[QX_RECEIVER_IDS] = {};  // from "id.dat": vendor << 16 | product; ends at 0
    DWORD m_nReceiverPid = 0;             // product id of the receiver opened; 0 = none

protected:
    DECLARE_MESSAGE_MAP()
};

// The one application object; defined only in the program (tests that need
// an application object define their own).
extern CTevra24G_ConfigApp theApp;
