// The driver link's hidden window ("Tevra24gms") and the starter of its
// worker thread; the main window holds one.
#pragma once

#include <classlib/classlib.h>
#include <devlink/driverlink.h>

class CUSBDriver : public CWnd {
    DECLARE_DYNAMIC(CUSBDriver)
public:
    CUSBDriver() = default;
    virtual ~CUSBDriver();
    // Creates the semaphore, the worker thread and the hidden window; the
    // worker posts to the given main window. Returns 1.
    BOOL Start(HWND hMainWnd);
    // The stop sequence, ending with the hidden window destroyed.
    void Stop();

protected:
    DECLARE_MESSAGE_MAP()
};
