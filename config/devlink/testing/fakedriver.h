// A fake filter driver behind the driver port, for tests and benchmarks. It
// serves the eight codes the program sends with the lengths, statuses and
// error codes of the golden request vectors (common/golden_ioctl.txt), keeps
// the driver's 80-word event ring (full: no more words; empty: nothing to
// fetch) and holds a real reference (a duplicate)
// of the program's semaphore, which it releases once per injected word.
#pragma once

#include <windows.h>

#include <devlink/driverport.h>
#include <qxioctl.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

class CFakeDriver final : public CDriverPort {
public:
    struct Request {
        DWORD code = 0;
        std::vector<BYTE> input;
        DWORD outLen = 0;
        BOOL ok = FALSE;
        DWORD error = 0;
        DWORD thread = 0;
        DWORD word = 0;     // the word handed out by IOCTL_GET_EVENTDATA
        bool afterClose = false;
        LONGLONG at = 0;    // QueryPerformanceCounter when the request came
    };

    CFakeDriver();
    ~CFakeDriver() override;

    // The port.
    HANDLE Open(LPCWSTR path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override;
    BOOL Control(HANDLE h, DWORD code, void* in, DWORD inLen, void* out, DWORD outLen,
                 DWORD* returned) override;
    BOOL Close(HANDLE h) override;

    // Whether the control device is there (Open fails with error 2 if not).
    void SetPresent(bool present);
    // Makes the requests of one code fail with an NT status (0: succeed
    // again), after letting the given number of them succeed first.
    void FailCode(DWORD code, uint32_t status, unsigned afterSuccesses = 0);
    // Queues words and releases the held semaphore by the number queued; a
    // full ring (80 words) takes no more, as the driver's. False when not
    // every word was queued (none while no semaphore is held).
    bool Inject(const DWORD* words, size_t count);
    bool Inject(DWORD word) { return Inject(&word, 1); }

    // Driver state.
    DWORD MsFilter() const;
    DWORD KbFilter() const;
    DWORD DebugMask() const;
    bool HoldsSemaphore() const;
    std::vector<DWORD> FilterTable() const;
    void SetFilterTable(const std::vector<DWORD>& entries);

    // What was asked.
    std::vector<Request> Requests() const;
    // The time of the last IOCTL_GET_EVENTDATA (QueryPerformanceCounter).
    LONGLONG LastFetchAt() const;
    std::vector<DWORD> Codes() const;
    size_t CountOf(DWORD code) const;
    void ClearRequests();
    int OpenCount() const;
    int CloseCount() const;
    bool IsOpen() const;

    // Status to the error GetLastError gives, as the golden vectors say.
    DWORD Win32ErrorOf(uint32_t status) const;
    // Runs one request the way the driver would, without the handle check.
    uint32_t Serve(DWORD code, const void* in, DWORD inLen, void* out, DWORD outLen, DWORD* information);

    static HANDLE FakeHandleValue() { return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x7AC0)); }

private:
    uint32_t TakeSemaphore(const void* in, DWORD inLen);

    mutable std::mutex lock_;
    std::map<uint32_t, DWORD> statusErrors_;
    struct Failure {
        uint32_t status;
        unsigned skip;
    };
    std::map<DWORD, Failure> failures_;
    bool present_ = true;
    HANDLE openHandle_ = nullptr;
    unsigned nextHandle_ = 0;
    int opens_ = 0, closes_ = 0;
    bool closedOnce_ = false;
    HANDLE userEvent_ = nullptr;
    DWORD msFilter_ = 0, kbFilter_ = 0, debug_ = 0;
    DWORD table_[QX_FILTERKEY_COUNT] = {};
    DWORD ring_[80] = {};
    unsigned writeIndex_ = 0, readIndex_ = 0, ringCount_ = 0;
    std::vector<Request> requests_;
    LONGLONG lastFetchAt_ = 0;
};
