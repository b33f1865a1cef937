// Linked into the test build of QXConfig.exe only: puts the fake driver
// behind the driver port before the program starts and mirrors the driver's
// state into the shared block after every call (see shared_port.h). A thread
// of its own queues the words a test hands in, as the driver's report filter
// would.
#include "shared_port.h"

#include <devlink/driverport.h>
#include <fakedriver.h>

namespace {

class CSharedPort final : public CDriverPort {
public:
    CSharedPort() {
        DWORD pid = GetCurrentProcessId();
        mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(qxe2e::SharedPortBlock),
                                      qxe2e::SharedPortName(pid).c_str());
        if (mapping_)
            block_ = static_cast<qxe2e::SharedPortBlock*>(
                MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(qxe2e::SharedPortBlock)));
        inject_ = CreateEventW(nullptr, FALSE, FALSE, qxe2e::SharedPortInjectName(pid).c_str());
        if (block_ && inject_) thread_ = CreateThread(nullptr, 0, InjectLoop, this, 0, nullptr);
        SetDriverPort(this);
    }

    HANDLE Open(LPCWSTR path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override {
        HANDLE h = driver_.Open(path, access, share, disposition, flags);
        Mirror();
        return h;
    }
    BOOL Control(HANDLE h, DWORD code, void* in, DWORD inLen, void* out, DWORD outLen, DWORD* returned) override {
        BOOL ok = driver_.Control(h, code, in, inLen, out, outLen, returned);
        DWORD error = GetLastError();
        Mirror();
        SetLastError(error);
        return ok;
    }
    BOOL Close(HANDLE h) override {
        BOOL ok = driver_.Close(h);
        Mirror();
        return ok;
    }

private:
    void Mirror() {
        if (!block_) return;
        block_->opens = driver_.OpenCount();
        block_->closes = driver_.CloseCount();
        block_->open = driver_.IsOpen() ? 1 : 0;
        block_->holdsSemaphore = driver_.HoldsSemaphore() ? 1 : 0;
        block_->requests = static_cast<LONG>(driver_.Requests().size());
        block_->msFilter = driver_.MsFilter();
        block_->kbFilter = driver_.KbFilter();
        block_->debug = driver_.DebugMask();
        std::vector<DWORD> table = driver_.FilterTable();
        for (size_t i = 0; i < table.size() && i < 64; ++i) block_->filterTable[i] = table[i];
        MemoryBarrier();
    }

    static DWORD WINAPI InjectLoop(LPVOID p) {
        auto* self = static_cast<CSharedPort*>(p);
        while (WaitForSingleObject(self->inject_, INFINITE) == WAIT_OBJECT_0) {
            LONG n = self->block_->injectCount;
            DWORD words[16];
            for (LONG i = 0; i < n && i < 16; ++i) words[i] = self->block_->inject[i];
            if (n > 0 && n <= 16 && self->driver_.Inject(words, static_cast<size_t>(n)))
                InterlockedExchangeAdd(&self->block_->injected, n);
            InterlockedExchange(&self->block_->injectCount, 0);
        }
        return 0;
    }

    CFakeDriver driver_;
    HANDLE mapping_ = nullptr;
    HANDLE inject_ = nullptr;
    HANDLE thread_ = nullptr;
    qxe2e::SharedPortBlock* block_ = nullptr;
};

// Constructed before the program's start-up runs; lives until process exit,
// so it never goes away under the driver link.
[[maybe_unused]] CSharedPort* const g_sharedPort = new CSharedPort;

}  // namespace
