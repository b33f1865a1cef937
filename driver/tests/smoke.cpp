// A program's view of the real driver loaded in Wine's kernel host (built
// as smoke32.exe, which reaches it through WOW64, and as smoke64.exe):
// every golden request vector of a freshly loaded driver except the two
// semaphore codes (Wine's kernel host cannot reference a user handle), with
// the Win32 error, byte count and output the program must see.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "golden.h"
#include "golden_ioctl_text.h"

int main() {
    HANDLE h = CreateFileW(L"\\\\.\\qxkmdrv", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::printf("open: error=%lu\n", GetLastError());
        return 1;
    }
    std::string error;
    std::vector<qxgolden::Vector> vectors = qxgolden::Parse(kQxGoldenIoctlText, &error);
    if (!error.empty()) {
        std::printf("golden: %s\n", error.c_str());
        return 1;
    }
    int run = 0, failed = 0;
    for (const auto& v : vectors) {
        if (v.state != "fresh" || v.code == 0x222400 || v.code == 0x22242C) continue;
        std::vector<unsigned char> in(v.bytes.begin(), v.bytes.end());
        std::vector<unsigned char> out(v.outlen + 1, 0xEE);
        DWORD returned = 0xFFFFFFFF;
        SetLastError(0);
        BOOL ok = DeviceIoControl(h, v.code, in.empty() ? nullptr : in.data(), static_cast<DWORD>(in.size()),
                                  v.outlen ? out.data() : nullptr, v.outlen, &returned, nullptr);
        DWORD err = ok ? 0 : GetLastError();
        bool good = (ok != FALSE) == (v.win32error == 0) && err == v.win32error &&
                    (!ok || returned == v.information);
        if (good && v.hasOutput) good = std::memcmp(out.data(), v.output.data(), v.output.size()) == 0;
        ++run;
        if (!good) {
            ++failed;
            std::printf("%s: ok=%d error=%lu returned=%lu (want error %u, %u bytes)\n", v.name.c_str(), ok, err,
                        returned, v.win32error, v.information);
        }
    }
    // The empty ring, which no vector covers: the program's fetch fails.
    DWORD word = 0, returned = 0;
    BOOL ok = DeviceIoControl(h, 0x222408, &word, 4, &word, 4, &returned, nullptr);
    if (ok || GetLastError() != ERROR_NO_MORE_ITEMS) {
        ++failed;
        std::printf("get_eventdata_empty: ok=%d error=%lu\n", ok, ok ? 0ul : GetLastError());
    }
    CloseHandle(h);
    std::printf("%d golden vectors, %d failed\n", run, failed);
    return failed ? 1 : 0;
}
