// Driver link and event thread.
#include <devlink/driverlink.h>

#include <devlink/driverport.h>

#include <stdarg.h>
#include <stdio.h>

// The open control handle, null while the link is closed; every request in this file goes to it
// through DriverPort().
HANDLE g_hDriver = nullptr;
// Counting semaphore that the driver signals once per queued event word; StartDriverEventThread
// creates it, and it is handed to the driver when the link opens.
HANDLE g_hEventSemaphore = nullptr;
HANDLE g_hEventThread = nullptr;
HWND g_hEventWnd = nullptr;
// Set to 1 by StopDriverEventThread and back to 0 before each thread start; the thread reads it
// once per wake-up.
volatile LONG g_bStopEventThread = 0;

namespace {

// Guards the control handle between the event thread's fetch (shared) and
// its close (exclusive), so the handle is never closed under a fetch.
SRWLOCK g_driverHandleLock = SRWLOCK_INIT;

void SystemDebugSink(LPCWSTR text) { OutputDebugStringW(text); }
// Receiver of all debug text; it is never null, since SetDebugSink swaps null for the system sink.
PFN_QX_DEBUG_SINK g_debugSink = SystemDebugSink;

void DebugText(LPCWSTR text) { g_debugSink(text); }

// One request with a 32-bit value as input and no output.
BOOL SendValue(DWORD code, DWORD value) {
    DWORD returned = 0;
    return DriverPort().Control(g_hDriver, code, &value, sizeof(value), nullptr, 0, &returned);
}

}  // namespace

// Returns the sink that was in place, which may be the system sink itself, unlike SetDriverPort.
PFN_QX_DEBUG_SINK SetDebugSink(PFN_QX_DEBUG_SINK sink) {
    PFN_QX_DEBUG_SINK previous = g_debugSink;
    g_debugSink = sink ? sink : SystemDebugSink;
    return previous;
}

// Formats into a fixed 256-character buffer, so longer text is cut to 255 characters.
void DebugPrint(LPCWSTR format, ...) {
    WCHAR buffer[256];
    va_list args;
    va_start(args, format);
    // msvcrt gives -1 and no terminator when the text is cut: terminate here.
    _vsnwprintf(buffer, 255, format, args);
    va_end(args);
    buffer[255] = L'\0';
    DebugText(buffer);
}

// Needs g_hEventSemaphore to exist first, since its value is what the driver receives. On any
// failure the handle is closed and g_hDriver stays null, so the link is either fully set up or not
// open.
BOOL OpenDriverLink() {
    HANDLE h = DriverPort().Open(QX_USER_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                 OPEN_EXISTING, 0);
    if (h == INVALID_HANDLE_VALUE || h == nullptr) {
        DebugText(L"Qx Wireless Drv: Open driver failed.");
        g_hDriver = nullptr;
        return FALSE;
    }
    // A 32-bit process hands the driver its 4-byte handle value.
    DWORD semaphore = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(g_hEventSemaphore));
    DWORD returned = 0;
    if (!DriverPort().Control(h, IOCTL_SET_USEREVENT, &semaphore, sizeof(semaphore), nullptr, 0, &returned)) {
        DriverPort().Close(h);
        g_hDriver = nullptr;
        return FALSE;
    }
    g_hDriver = h;
    return TRUE;
}

// The order matters: both masks go to 0 first, then the driver drops the semaphore, then debug
// output is turned off. Failures are only logged, and the result is always 1.
BOOL CloseDriverLink() {
    if (!g_hDriver) return TRUE;
    if (!SendValue(IOCTL_SET_MSFILTER, 0))
        DebugPrint(L"ERROR: IOCTL_SET_MSFILTER failed, error=%x\n", GetLastError());
    if (!SendValue(IOCTL_SET_KBFILTER, 0))
        DebugPrint(L"ERROR: IOCTL_SET_KBFILTER failed, error=%x\n", GetLastError());
    DWORD returned = 0;
    DriverPort().Control(g_hDriver, IOCTL_CLR_USEREVENT, nullptr, 0, nullptr, 0, &returned);
    DebugPrint(L"QX: SetDebug, dwDebug=%x\n", 0u);
    if (!SendValue(IOCTL_SET_DEBUG, 0))
        DebugPrint(L"ERROR: IOCTL_SET_DEBUG failed, error=%x\n", GetLastError());
    // Because g_hDriver is cleared inside the exclusive lock, a fetch that takes the shared lock
    // afterwards sees null and skips the request.
    AcquireSRWLockExclusive(&g_driverHandleLock);
    HANDLE h = g_hDriver;
    g_hDriver = nullptr;
    DriverPort().Close(h);
    ReleaseSRWLockExclusive(&g_driverHandleLock);
    return TRUE;
}

BOOL SetDriverDebug(DWORD level) {
    DebugPrint(L"QX: SetDebug, dwDebug=%x\n", level);
    if (!SendValue(IOCTL_SET_DEBUG, level)) {
        DebugPrint(L"ERROR: IOCTL_SET_DEBUG failed, error=%x\n", GetLastError());
        return FALSE;
    }
    return TRUE;
}

// Does nothing while the link is open. After opening, a registry debug level is applied only when
// the value is a 4-byte REG_DWORD; a missing key or value leaves the driver's level as it is.
BOOL EnsureDriverLink() {
    if (g_hDriver) return TRUE;
    if (!OpenDriverLink()) return FALSE;
    HKEY key = nullptr;
    // Reading is all that is needed here.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, QX_DEBUG_KEY, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        DWORD value = 0, type = 0, size = sizeof(value);
        LONG rc = RegQueryValueExW(key, QX_DEBUG_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        if (rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(DWORD)) SetDriverDebug(value);
        RegCloseKey(key);
    }
    return TRUE;
}

// Each semaphore count stands for one word, and one variable serves as both input and output of
// the fetch. A failed fetch, such as one on an empty ring, posts nothing. A wait that fails ends
// the thread.
DWORD WINAPI DriverEventThread(LPVOID) {
    DWORD word = 0;
    while (!g_bStopEventThread) {
        if (WaitForSingleObject(g_hEventSemaphore, INFINITE) != WAIT_OBJECT_0) break;
        AcquireSRWLockShared(&g_driverHandleLock);
        BOOL fetched = FALSE;
        if (g_hDriver) {
            DWORD returned = 0;
            fetched = DriverPort().Control(g_hDriver, IOCTL_GET_EVENTDATA, &word, sizeof(word), &word,
                                           sizeof(word), &returned);
        }
        ReleaseSRWLockShared(&g_driverHandleLock);
        // Read once, so the check and the post use the same window.
        HWND target = g_hEventWnd;
        if (fetched && target) PostMessageW(target, WM_DRIVER_EVENT, word, 0);
    }
    return 0;
}

// The semaphore is made once and kept across restarts. When a thread already runs, a call only
// changes the target window. The semaphore stays even if the thread then fails to start.
BOOL StartDriverEventThread(HWND target, void* param) {
    g_hEventWnd = target;
    if (!g_hEventSemaphore) g_hEventSemaphore = CreateSemaphoreW(nullptr, 0, QX_EVENT_SEMAPHORE_MAX, nullptr);
    if (!g_hEventSemaphore) {
        DebugPrint(L"QX: CreateSemaphore failed, error=%x\n", GetLastError());
        return FALSE;
    }
    if (g_hEventThread) return TRUE;
    InterlockedExchange(&g_bStopEventThread, 0);
    g_hEventThread = CreateThread(nullptr, QX_EVENT_THREAD_STACK, DriverEventThread, param, 0, nullptr);
    if (!g_hEventThread) {
        DebugPrint(L"QX: CreateThread failed, error=%x\n", GetLastError());
        return FALSE;
    }
    // The thread only waits, fetches and posts: let it run as soon as a word
    // is there, ahead of ordinary work.
    SetThreadPriority(g_hEventThread, THREAD_PRIORITY_HIGHEST);
    return TRUE;
}

// Closes the link first so the driver no longer signals. It then sets the stop flag and releases
// one count to wake a waiting thread. It joins that thread and only then closes the semaphore the
// thread waited on.
void StopDriverEventThread() {
    if (g_hDriver) CloseDriverLink();
    InterlockedExchange(&g_bStopEventThread, 1);
    if (g_hEventThread) {
        if (g_hEventSemaphore) ReleaseSemaphore(g_hEventSemaphore, 1, nullptr);
        WaitForSingleObject(g_hEventThread, INFINITE);
        CloseHandle(g_hEventThread);
        g_hEventThread = nullptr;
    }
    if (g_hEventSemaphore) {
        CloseHandle(g_hEventSemaphore);
        g_hEventSemaphore = nullptr;
    }
}

// ---------------------------------------------------------------- key table

namespace {

// The table is zeroed first, so a failed read leaves only empty slots; the same buffer is input
// and output.
BOOL ReadFilterTable(DWORD table[QX_FILTERKEY_COUNT]) {
    ZeroMemory(table, QX_FILTERKEY_BYTES);
    DWORD returned = 0;
    if (!DriverPort().Control(g_hDriver, IOCTL_GET_COMBOFILTER, table, QX_FILTERKEY_BYTES, table,
                              QX_FILTERKEY_BYTES, &returned)) {
        DebugPrint(L"ERROR: IOCTL_GET_COMBOFILTER failed, error=%x\n", GetLastError());
        return FALSE;
    }
    return TRUE;
}

BOOL WriteFilterTable(DWORD table[QX_FILTERKEY_COUNT]) {
    DWORD returned = 0;
    if (!DriverPort().Control(g_hDriver, IOCTL_SET_COMBOFILTER, table, QX_FILTERKEY_BYTES, nullptr, 0,
                              &returned)) {
        DebugPrint(L"ERROR: IOCTL_SET_COMBOFILTER failed, error=%x\n", GetLastError());
        return FALSE;
    }
    return TRUE;
}

// Called with entry 0, this finds the first free slot.
int FindEntry(const DWORD table[QX_FILTERKEY_COUNT], DWORD entry) {
    for (unsigned i = 0; i < QX_FILTERKEY_COUNT; ++i)
        if (table[i] == entry) return static_cast<int>(i);
    return -1;
}

// The Fx bit of one of the program's own entries, -1 for any other entry.
int FxEntryBit(DWORD entry) {
    for (unsigned bit = 0; bit < 14; ++bit)
        if (entry != 0 && FxBitEntry(bit) == entry) return static_cast<int>(bit);
    return -1;
}

}  // namespace

// Fx bits 0 to 11 map to the function-key entries, bit 12 to Win + Keypad + and bit 13 to Win +
// Keypad -. This matches QX_FX_WIN_KP_PLUS (0x1000) and QX_FX_WIN_KP_MINUS (0x2000); any other bit
// gives 0.
DWORD FxBitEntry(unsigned bit) {
    if (bit < 12) return QxFilterKeyFn(bit);
    if (bit == 12) return QX_FILTERKEY_WIN_KP_PLUS;
    if (bit == 13) return QX_FILTERKEY_WIN_KP_MINUS;
    return 0;
}

// Read, change, write. An entry of 0 or one already present gives 1 with no write, and a full
// table gives 0.
BOOL AddFilterKey(DWORD entry) {
    if (entry == 0) return TRUE;
    DWORD table[QX_FILTERKEY_COUNT];
    if (!ReadFilterTable(table)) return FALSE;
    if (FindEntry(table, entry) >= 0) return TRUE;
    int slot = FindEntry(table, 0);
    if (slot < 0) return FALSE;
    table[slot] = entry;
    return WriteFilterTable(table);
}

// Entries that are not ours stay as they are. Example: bits 0x1001 ask for the bit-0 function-key
// entry and for Win + Keypad +. With one free slot, the first takes it, the loop stops, the table
// is written and the result is 0.
BOOL SetFxKeyFilters(DWORD bits) {
    if (!g_hDriver) return FALSE;
    DWORD table[QX_FILTERKEY_COUNT];
    if (!ReadFilterTable(table)) return FALSE;
    bool changed = false;
    // Our own entries that the settings no longer ask for go first, so a
    // model switch never leaves an F-key swallowed.
    for (unsigned i = 0; i < QX_FILTERKEY_COUNT; ++i) {
        int bit = FxEntryBit(table[i]);
        if (bit >= 0 && !(bits & (1u << bit))) {
            table[i] = 0;
            changed = true;
        }
    }
    BOOL complete = TRUE;
    for (unsigned bit = 0; bit < 14; ++bit) {
        if (!(bits & (1u << bit))) continue;
        DWORD entry = FxBitEntry(bit);
        if (FindEntry(table, entry) >= 0) continue;
        int slot = FindEntry(table, 0);
        if (slot < 0) {
            complete = FALSE;
            break;
        }
        table[slot] = entry;
        changed = true;
    }
    if (changed) {
        if (!g_hDriver) return FALSE;
        if (!WriteFilterTable(table)) return FALSE;
    }
    return complete;
}
