// Filtering one mouse report through the driver's real completion routine
// against a pass-through completion routine, on the same simulated stack in
// the same run. Prints the cost per report of both, the ratio and the cost
// that filtering adds, to set against the 1 ms polling interval of a
// full-speed device. Goal: filtering at most 2x the pass-through cost.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "probe.h"
#include "qxioctl.h"
#include "simkernel/harness.h"

extern "C" long DriverEntry(void* driverObject, void* registryPath);

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<uint8_t> kMouseConfig = {
    0x09, 0x02, 0x22, 0x00, 0x01, 0x01, 0x00, 0xA0, 0x32, 0x09, 0x04, 0x00, 0x00, 0x01, 0x03, 0x01, 0x02,
    0x00, 0x09, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x34, 0x00, 0x07, 0x05, 0x81, 0x03, 0x08, 0x00, 0x0A};

struct Setup {
    simk::ProcessId proc = 0;
    uint64_t file = 0;
    uint64_t sem = 0;
    simk::InterfaceId mouse = 0;
};

void Ioctl(const Setup& s, uint32_t code, const void* in, size_t inLen, void* out = nullptr, size_t outLen = 0) {
    simk::DeviceIoControl(s.proc, s.file, code, in, inLen, out, outLen);
}

// Takes every waiting word out as the program's event thread would; returns
// how many it fetched.
uint64_t Drain(const Setup& s) {
    uint32_t word;
    uint64_t fetched = 0;
    while (simk::WaitSemaphore(s.proc, s.sem, 0)) {
        if (simk::DeviceIoControl(s.proc, s.file, IOCTL_GET_EVENTDATA, &word, 4, &word, 4).status == 0) ++fetched;
    }
    return fetched;
}

// Nanoseconds per report, the median of `rounds` rounds of `batch` reports;
// the ring is drained between rounds, outside the timing. *words counts the
// words fetched, so that a run which filtered nothing shows.
double Measure(const Setup& s, const std::vector<std::vector<uint8_t>>& reports, int rounds, int batch,
               uint64_t* words) {
    std::vector<double> perReport;
    size_t k = 0;
    *words = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        for (int n = 0; n < batch; ++n) simk::PassReport(s.mouse, reports[k++ % reports.size()]);
        auto t1 = Clock::now();
        perReport.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / batch);
        *words += Drain(s);
    }
    std::sort(perReport.begin(), perReport.end());
    return perReport[perReport.size() / 2];
}

}  // namespace

int main() {
    simk::Reset();
    QxProbeResetImage();
    if (simk::LoadDriver(&DriverEntry) != QX_STATUS_SUCCESS) {
        std::printf("bench_driver: the driver did not load\n");
        return 1;
    }
    Setup s;
    s.proc = simk::CreateProcess(true);
    s.file = simk::Open(s.proc);
    simk::UsbOptions o;
    o.configDescriptor = kMouseConfig;
    s.mouse = simk::AddInterface(o);
    simk::StartDevice(s.mouse);
    s.sem = simk::CreateSemaphore(s.proc, 0, 8000, 0x001F0003);
    uint32_t handle = static_cast<uint32_t>(s.sem);
    Ioctl(s, IOCTL_SET_USEREVENT, &handle, 4);
    uint32_t mask = MSFILTER_LEFT | MSFILTER_WHEEL_UP;
    Ioctl(s, IOCTL_SET_MSFILTER, &mask, 4);

    // A press and a release of the reassigned left button with a wheel step
    // (two words each), and plain motion (no word).
    const std::vector<std::vector<uint8_t>> clicks = {{0, 1, 3, 0, 0xFD, 0, 1, 0}, {0, 0, 3, 0, 0xFD, 0, 1, 0}};
    const std::vector<std::vector<uint8_t>> motion = {{0, 0, 3, 0, 0xFD, 0, 0, 0}};
    const int rounds = 41, batch = 32;

    void* driver = simk::DriverObject();
    double results[2][2];    // [filter, pass][clicks, motion]
    uint64_t words[2][2];    // words fetched in the same runs
    uint64_t warmup = 0;
    for (int pass = 0; pass < 2; ++pass) {
        QxProbeUsePassThroughCompletion(driver, pass);
        Measure(s, clicks, 5, batch, &warmup);
        results[pass][0] = Measure(s, clicks, rounds, batch, &words[pass][0]);
        results[pass][1] = Measure(s, motion, rounds, batch, &words[pass][1]);
    }
    QxProbeUsePassThroughCompletion(driver, 0);
    // Every click report queues its button change and its wheel step; motion
    // and the pass-through routine queue nothing.
    const uint64_t expectedClickWords = 2ull * rounds * batch;
    bool filtered = words[0][0] == expectedClickWords && words[0][1] == 0 && words[1][0] == 0 && words[1][1] == 0;

    const char* names[2] = {"button change + wheel step (2 words)", "motion only (no word)"};
    std::printf("driver report filter, per report on the simulated stack (median of %d x %d):\n", rounds, batch);
    bool ok = true;
    for (int k = 0; k < 2; ++k) {
        double ratio = results[0][k] / results[1][k];
        double added = results[0][k] - results[1][k];
        std::printf("  %-38s filter %8.0f ns  pass-through %8.0f ns  ratio %.2f  added %6.0f ns (%.4f%% of 1 ms)\n",
                    names[k], results[0][k], results[1][k], ratio, added, added / 1e4);
        if (ratio > 2.0 || results[0][k] > 1e6) ok = false;
    }
    std::printf("  words fetched: filter %llu (want %llu), pass-through %llu (want 0)%s\n",
                static_cast<unsigned long long>(words[0][0] + words[0][1]),
                static_cast<unsigned long long>(expectedClickWords),
                static_cast<unsigned long long>(words[1][0] + words[1][1]), filtered ? "" : "  FILTER DID NOT RUN AS EXPECTED");
    if (!filtered) ok = false;
    std::printf("  goal (at most 2x pass-through, far below 1 ms): %s\n", ok ? "met" : "NOT met");

    uint32_t zero = 0;
    Ioctl(s, IOCTL_SET_MSFILTER, &zero, 4);
    Ioctl(s, IOCTL_CLR_USEREVENT, nullptr, 0);
    simk::Close(s.proc, s.file);
    simk::RemoveDevice(s.mouse);
    simk::UnloadDriver();
    simk::Reset();
    return filtered ? 0 : 1;  // a run that did not filter measured nothing
}
