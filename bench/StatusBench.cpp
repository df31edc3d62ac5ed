// bench-links: kalvo_output
// What the status line's reading costs the refresh: the tick's own CPU time
// (thread CPU clock, so its 5 ms pause and the machine's stalls do not count)
// with nobody reading the status snapshot, with a reader at the status
// line's 4 per second, and with a reader 250 times as eager (1000 per second)
// to make any lock contention visible. Two loopback devices; the three cases
// take turns in rounds, so drift over the run falls on all of them. Prints
// CPU us per tick and each case's ratio to the no-reader baseline.
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <time.h>
#include <vector>

namespace {

double threadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// CPU us per tick over nTicks ticks, with a snapshot reader every nReadEveryUs (0: none).
double ticksWithReader(int nTicks, int nReadEveryUs, long& nReads)
{
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::thread reader;
    if (nReadEveryUs > 0)
        reader = std::thread([&] {
            while (!stop) {
                const auto snapshot = DmxStatusSnapshot();
                reads += snapshot.isEmpty() ? 0 : 1;
                std::this_thread::sleep_for(std::chrono::microseconds(nReadEveryUs));
            }
        });
    double cpu = 0;
    for (int i = 0; i < nTicks; ++i) {
        const double t0 = threadCpuUs();
        DmxRefreshProc(0, 0, 0, 0, 0);
        cpu += threadCpuUs() - t0;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));  // with the tick's own 5 ms: one period
    }
    stop = true;
    if (reader.joinable())
        reader.join();
    nReads += reads;
    return cpu / nTicks;
}

}  // namespace

int main()
{
    const char* env = std::getenv("KALVO_STATUS_ROUNDS");
    const int nRounds = env ? std::max(1, std::atoi(env)) : 30;
    CLoopbackBus::Instance().SetDeviceCount(2);
    CDrMXRegistry::Instance().SetBackends({std::make_shared<CLoopbackBackend>()});
    for (int i = 0; i < 50; ++i)  // the devices are found and sending
        DmxRefreshProc(0, 0, 0, 0, 0);

    const int kTicks = 20;
    const int readEvery[] = {0, 250000, 1000};
    std::vector<double> us[3];
    long reads[3] = {0, 0, 0};
    for (int r = 0; r < nRounds; ++r)
        for (int c = 0; c < 3; ++c)
            us[c].push_back(ticksWithReader(kTicks, readEvery[c], reads[c]));
    UINT none = 0;
    DmxShutdown(none, {});
    DmxResetRefresh();

    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double base = median(us[0]);
    const char* names[] = {"no reader          ", "reader 4 per s     ", "reader 1000 per s  "};
    std::printf("refresh tick CPU, 2 loopback devices, %d rounds of %d ticks per case (median of rounds)\n", nRounds,
                kTicks);
    for (int c = 0; c < 3; ++c)
        std::printf("  %s %.2f us/tick  ratio %.3f  (%ld snapshots read)\n", names[c], median(us[c]),
                    base > 0 ? median(us[c]) / base : 0.0, reads[c]);
    return 0;
}
