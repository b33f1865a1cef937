// The one small door through which the program reaches the driver's control
// device: open, control request, close. By default it is CreateFileW,
// DeviceIoControl and CloseHandle; tests put a fake driver behind it.
#pragma once

#include <windows.h>

class CDriverPort {
public:
    virtual ~CDriverPort() = default;
    // As CreateFileW; INVALID_HANDLE_VALUE with the last error set on failure.
    virtual HANDLE Open(LPCWSTR path, DWORD access, DWORD share, DWORD disposition, DWORD flags) = 0;
    // As DeviceIoControl without OVERLAPPED; returned always points to a variable.
    virtual BOOL Control(HANDLE h, DWORD code, void* in, DWORD inLen, void* out, DWORD outLen,
                         DWORD* returned) = 0;
    virtual BOOL Close(HANDLE h) = 0;
};

// The port in use (never null).
CDriverPort& DriverPort();
// Puts a port in place (null: the system's own); returns the previous one
// (null when it was the system's own).
// Only while no event thread runs.
CDriverPort* SetDriverPort(CDriverPort* port);
