/*
 * Stands in for the driver behind CDriverPort, with one mutex guarding all its state. That state
 * is a single open handle, two masks, a debug level, the key-entry table, an 80-word event ring
 * and a duplicate of the caller's semaphore. Control records every request and then returns either
 * an injected failure or the result of serving the code from that state. NT statuses become Win32
 * errors through a table built from the golden vectors. Tests feed words with Inject, which queues
 * them and releases the semaphore, and read state and the request log through the accessors.
 */
#include "fakedriver.h"

#include <golden.h>
#include <golden_ioctl_text.h>

#include <cstring>

namespace {

// NtQuerySemaphore tells a semaphore from other objects and from bad handles
// with the statuses the kernel's reference would give.
typedef LONG(NTAPI* PFN_NtQuerySemaphore)(HANDLE, int, void*, ULONG, ULONG*);

// The function is looked up once and kept, and a missing export gives an unsuccessful status. Any
// handle that is not a semaphore comes back as a failing status.
uint32_t QuerySemaphoreStatus(HANDLE h) {
    static PFN_NtQuerySemaphore query = reinterpret_cast<PFN_NtQuerySemaphore>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySemaphore")));
    if (!query) return QX_STATUS_UNSUCCESSFUL;
    struct {
        LONG current;
        LONG maximum;
    } info = {};
    ULONG len = 0;
    return static_cast<uint32_t>(query(h, 0, &info, sizeof(info), &len));
}

}  // namespace

// A later vector with the same status overwrites an earlier one. emplace adds the empty-ring
// mapping only when no vector already gave one.
CFakeDriver::CFakeDriver() {
    std::string error;
    for (const qxgolden::Vector& v : qxgolden::Parse(kQxGoldenIoctlText, &error))
        statusErrors_[v.status] = v.win32error;
    // The empty-ring status has no vector; the system maps it so.
    statusErrors_.emplace(QX_STATUS_NO_MORE_ENTRIES, static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
}

CFakeDriver::~CFakeDriver() {
    if (userEvent_) CloseHandle(userEvent_);
}

// A status with no mapping reads as ERROR_GEN_FAILURE.
DWORD CFakeDriver::Win32ErrorOf(uint32_t status) const {
    auto it = statusErrors_.find(status);
    return it == statusErrors_.end() ? ERROR_GEN_FAILURE : it->second;
}

// Fails with ERROR_FILE_NOT_FOUND while not present, or for another path (compared ignoring case).
// An open while a handle is already open replaces that handle.
HANDLE CFakeDriver::Open(LPCWSTR path, DWORD, DWORD, DWORD, DWORD) {
    std::lock_guard<std::mutex> g(lock_);
    if (!present_ || lstrcmpiW(path, QX_USER_DEVICE_PATH) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    ++opens_;
    // A new value per open, so a request on a closed handle is told apart.
    openHandle_ = reinterpret_cast<HANDLE>(reinterpret_cast<UINT_PTR>(FakeHandleValue()) + 4 * nextHandle_++);
    return openHandle_;
}

// Only the current handle closes; closedOnce_ lets later requests be marked as coming after a
// close.
BOOL CFakeDriver::Close(HANDLE h) {
    std::lock_guard<std::mutex> g(lock_);
    if (!openHandle_ || h != openHandle_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    openHandle_ = nullptr;
    ++closes_;
    closedOnce_ = true;
    return TRUE;
}

// Reads 4 bytes as the handle value, checks that it is a semaphore, then keeps its own duplicate.
// The caller closing its handle then does not affect signalling. A previous duplicate is closed
// and replaced.
uint32_t CFakeDriver::TakeSemaphore(const void* in, DWORD inLen) {
    // A 32-bit caller's handle is its 4-byte value.
    DWORD value = 0;
    std::memcpy(&value, in, sizeof(value));
    (void)inLen;
    HANDLE h = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(value));
    uint32_t status = QuerySemaphoreStatus(h);
    if (status != QX_STATUS_SUCCESS) return status;
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return 0xC0000008u;  // STATUS_INVALID_HANDLE
    if (userEvent_) CloseHandle(userEvent_);
    userEvent_ = copy;
    return QX_STATUS_SUCCESS;
}

uint32_t CFakeDriver::Serve(DWORD code, const void* in, DWORD inLen, void* out, DWORD outLen,
                            DWORD* information) {
    *information = 0;
    // A buffer qualifies only when it is non-null and at least the minimum size; otherwise the
    // request fails with QX_STATUS_NO_MEMORY.
    auto need = [&](const void* buffer, DWORD len, DWORD min) { return buffer != nullptr && len >= min; };
    switch (code) {
    case IOCTL_SET_USEREVENT:
        if (!need(in, inLen, QX_HANDLE32_BYTES)) return QX_STATUS_NO_MEMORY;
        return TakeSemaphore(in, inLen);
    case IOCTL_CLR_USEREVENT:
        if (userEvent_) CloseHandle(userEvent_);
        userEvent_ = nullptr;
        return QX_STATUS_SUCCESS;
    case IOCTL_GET_EVENTDATA: {
        if (!need(out, outLen, QX_EVENTWORD_BYTES)) return QX_STATUS_NO_MEMORY;
        // As the driver: an empty ring hands out nothing.
        if (ringCount_ == 0) return QX_STATUS_NO_MORE_ENTRIES;
        // Both indices move before use, so a word is written to the slot after writeIndex_ and
        // read from the slot after readIndex_. Index 79 wraps to 0, and reads come in the order
        // the words were written.
        readIndex_ = (readIndex_ + 1) % 80;
        --ringCount_;
        DWORD word = ring_[readIndex_];
        std::memcpy(out, &word, sizeof(word));
        *information = 4;
        return QX_STATUS_SUCCESS;
    }
    case IOCTL_SET_MSFILTER:
    case IOCTL_SET_KBFILTER:
    case IOCTL_SET_DEBUG: {
        if (!need(in, inLen, QX_MASK_BYTES)) return QX_STATUS_NO_MEMORY;
        DWORD value = 0;
        std::memcpy(&value, in, sizeof(value));
        (code == IOCTL_SET_MSFILTER ? msFilter_ : code == IOCTL_SET_KBFILTER ? kbFilter_ : debug_) = value;
        return QX_STATUS_SUCCESS;
    }
    case IOCTL_SET_COMBOFILTER:
        if (!need(in, inLen, QX_FILTERKEY_BYTES)) return QX_STATUS_NO_MEMORY;
        std::memcpy(table_, in, QX_FILTERKEY_BYTES);
        return QX_STATUS_SUCCESS;
    case IOCTL_GET_COMBOFILTER:
        if (!need(out, outLen, QX_FILTERKEY_BYTES)) return QX_STATUS_NO_MEMORY;
        std::memcpy(out, table_, QX_FILTERKEY_BYTES);
        *information = QX_FILTERKEY_BYTES;
        return QX_STATUS_SUCCESS;
    default:
        return QX_STATUS_NOT_SUPPORTED;
    }
}

BOOL CFakeDriver::Control(HANDLE h, DWORD code, void* in, DWORD inLen, void* out, DWORD outLen,
                          DWORD* returned) {
    // The time is taken before the lock, so it marks the call and not the end of a wait for the
    // lock.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    std::lock_guard<std::mutex> g(lock_);
    Request r;
    r.code = code;
    r.at = now.QuadPart;
    if (code == IOCTL_GET_EVENTDATA) lastFetchAt_ = now.QuadPart;
    if (in && inLen) r.input.assign(static_cast<BYTE*>(in), static_cast<BYTE*>(in) + inLen);
    r.outLen = outLen;
    r.thread = GetCurrentThreadId();
    // Marks requests made after a handle was closed, while no handle is open again.
    r.afterClose = closedOnce_ && openHandle_ == nullptr;
    if (returned) *returned = 0;
    // A request on a stale or unknown handle is recorded and fails with ERROR_INVALID_HANDLE,
    // ahead of any injected failure or serving.
    if (!openHandle_ || h != openHandle_) {
        r.error = ERROR_INVALID_HANDLE;
        requests_.push_back(r);
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    uint32_t status;
    DWORD information = 0;
    auto failure = failures_.find(code);
    // An injected failure lets skip calls through first. After that it fails every call with the
    // stored status until FailCode clears it. Example: skip 2 serves the first two calls, and the
    // third and later ones fail.
    if (failure != failures_.end() && failure->second.skip == 0) {
        status = failure->second.status;
    } else {
        if (failure != failures_.end()) --failure->second.skip;
        status = Serve(code, in, inLen, out, outLen, &information);
    }
    if (code == IOCTL_GET_EVENTDATA && status == QX_STATUS_SUCCESS) std::memcpy(&r.word, out, 4);
    r.ok = status == QX_STATUS_SUCCESS;
    r.error = r.ok ? 0 : Win32ErrorOf(status);
    requests_.push_back(r);
    if (!r.ok) {
        SetLastError(r.error);
        return FALSE;
    }
    // *returned is 0 on failure and the served byte count on success.
    if (returned) *returned = information;
    return TRUE;
}

void CFakeDriver::SetPresent(bool present) {
    std::lock_guard<std::mutex> g(lock_);
    present_ = present;
}

// A success status removes the code's injected failure instead of storing one.
void CFakeDriver::FailCode(DWORD code, uint32_t status, unsigned afterSuccesses) {
    std::lock_guard<std::mutex> g(lock_);
    if (status == QX_STATUS_SUCCESS)
        failures_.erase(code);
    else
        failures_[code] = Failure{status, afterSuccesses};
}

// Without a semaphore nothing is queued and the result is false. Example: with 78 words queued,
// injecting 5 words queues 2, releases 2 and gives false.
bool CFakeDriver::Inject(const DWORD* words, size_t count) {
    std::lock_guard<std::mutex> g(lock_);
    if (!userEvent_) return false;
    // As the driver: a full ring takes no more words, and only the words
    // taken are signalled.
    LONG queued = 0;
    for (size_t i = 0; i < count && ringCount_ < 80; ++i, ++queued) {
        writeIndex_ = (writeIndex_ + 1) % 80;
        ring_[writeIndex_] = words[i];
        ++ringCount_;
    }
    if (queued > 0 && !ReleaseSemaphore(userEvent_, queued, nullptr)) return false;
    return static_cast<size_t>(queued) == count;
}

DWORD CFakeDriver::MsFilter() const { std::lock_guard<std::mutex> g(lock_); return msFilter_; }
DWORD CFakeDriver::KbFilter() const { std::lock_guard<std::mutex> g(lock_); return kbFilter_; }
DWORD CFakeDriver::DebugMask() const { std::lock_guard<std::mutex> g(lock_); return debug_; }
bool CFakeDriver::HoldsSemaphore() const { std::lock_guard<std::mutex> g(lock_); return userEvent_ != nullptr; }

std::vector<DWORD> CFakeDriver::FilterTable() const {
    std::lock_guard<std::mutex> g(lock_);
    return std::vector<DWORD>(table_, table_ + QX_FILTERKEY_COUNT);
}

// Slots past the given entries are zero, and entries past QX_FILTERKEY_COUNT are dropped.
void CFakeDriver::SetFilterTable(const std::vector<DWORD>& entries) {
    std::lock_guard<std::mutex> g(lock_);
    std::memset(table_, 0, sizeof(table_));
    for (size_t i = 0; i < entries.size() && i < QX_FILTERKEY_COUNT; ++i) table_[i] = entries[i];
}

// Returns a copy taken under the lock, so the log can be read while the event thread keeps making
// requests.
std::vector<CFakeDriver::Request> CFakeDriver::Requests() const {
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
}

std::vector<DWORD> CFakeDriver::Codes() const {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<DWORD> codes;
    for (const Request& r : requests_) codes.push_back(r.code);
    return codes;
}

size_t CFakeDriver::CountOf(DWORD code) const {
    std::lock_guard<std::mutex> g(lock_);
    size_t n = 0;
    for (const Request& r : requests_) n += r.code == code;
    return n;
}

void CFakeDriver::ClearRequests() {
    std::lock_guard<std::mutex> g(lock_);
    requests_.clear();
}

LONGLONG CFakeDriver::LastFetchAt() const { std::lock_guard<std::mutex> g(lock_); return lastFetchAt_; }

int CFakeDriver::OpenCount() const { std::lock_guard<std::mutex> g(lock_); return opens_; }
int CFakeDriver::CloseCount() const { std::lock_guard<std::mutex> g(lock_); return closes_; }
bool CFakeDriver::IsOpen() const { std::lock_guard<std::mutex> g(lock_); return openHandle_ != nullptr; }
