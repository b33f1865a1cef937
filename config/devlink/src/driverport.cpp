/*
 * Holds the port in use: a pointer that starts at a static system port and that SetDriverPort
 * swaps for another. The system port passes each call straight to CreateFileW, DeviceIoControl or
 * CloseHandle.
 */
#include <devlink/driverport.h>

namespace {

class CSystemDriverPort final : public CDriverPort {
public:
    HANDLE Open(LPCWSTR path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override {
        return CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
    }
    BOOL Control(HANDLE h, DWORD code, void* in, DWORD inLen, void* out, DWORD outLen,
                 DWORD* returned) override {
        // A synchronous DeviceIoControl needs a bytes-returned variable, so a null pointer is
        // replaced with a local one.
        DWORD local = 0;
        return DeviceIoControl(h, code, in, inLen, out, outLen, returned ? returned : &local, nullptr);
    }
    BOOL Close(HANDLE h) override { return CloseHandle(h); }
};

CSystemDriverPort g_systemPort;
CDriverPort* g_port = &g_systemPort;

}  // namespace

CDriverPort& DriverPort() { return *g_port; }

CDriverPort* SetDriverPort(CDriverPort* port) {
    CDriverPort* previous = g_port;
    g_port = port ? port : &g_systemPort;
    // The system port comes back as null, so passing the result back in restores whatever was
    // there before.
    return previous == &g_systemPort ? nullptr : previous;
}
