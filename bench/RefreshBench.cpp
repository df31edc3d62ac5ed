// bench-links: kalvo_output
// Refresh timing: the real 20 ms timer driving two loopback devices, beside a
// bare sleep_until thread with the same period in the same process, so the
// machine's own stalls show in both. Prints lateness figures and their ratio,
// and the tick's own duration. Then COutChan::SetLevel with 512 dimmers
// patched to one channel, as a Google Benchmark.
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "output/COutChan.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"
#include "platform/MMTimer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {
using clock_type = std::chrono::steady_clock;

std::mutex g_mutex;
std::vector<double> g_timerLate;
std::vector<double> g_tickUs;
clock_type::time_point g_start;
int g_tickIndex = 0;

void timedTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    const auto now = clock_type::now();
    ++g_tickIndex;
    const auto due = g_start + std::chrono::milliseconds(20) * g_tickIndex;
    DmxRefreshProc(0, 0, 0, 0, 0);
    const auto end = clock_type::now();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_timerLate.push_back(std::chrono::duration<double, std::milli>(now - due).count());
    g_tickUs.push_back(std::chrono::duration<double, std::micro>(end - now).count() - 5000.0);
}

struct Figures
{
    double median, p99, max;
};
Figures figures(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return {0, 0, 0};
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], v.back()};
}

void runRefreshTiming(int seconds)
{
    CLoopbackBus::Instance().SetDeviceCount(2);
    CDrMXRegistry::Instance().SetBackends({std::make_shared<CLoopbackBackend>()});

    std::atomic<bool> stop{false};
    std::vector<double> bareLate;
    std::thread bare([&] {
        // Half a period out of phase, so the two threads never wake together.
        const auto start = clock_type::now() + std::chrono::milliseconds(10);
        for (int i = 1; !stop; ++i) {
            const auto due = start + std::chrono::milliseconds(20) * i;
            std::this_thread::sleep_until(due);
            bareLate.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - due).count());
        }
    });
    g_start = clock_type::now();
    UINT id = timeSetEvent(20, 1, timedTick, 0, TIME_PERIODIC);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    timeKillEvent(id);
    stop = true;
    bare.join();
    UINT none = 0;
    DmxShutdown(none, {});
    DmxResetRefresh();

    std::lock_guard<std::mutex> lock(g_mutex);
    const Figures t = figures(g_timerLate);
    const Figures b = figures(bareLate);
    const Figures d = figures(g_tickUs);
    std::printf("refresh timer, %d s, 2 loopback devices, %zu ticks\n", seconds, g_timerLate.size());
    std::printf("  lateness ms   timer: median %.3f p99 %.3f max %.3f\n", t.median, t.p99, t.max);
    std::printf("  lateness ms   bare : median %.3f p99 %.3f max %.3f\n", b.median, b.p99, b.max);
    std::printf("  ratio timer/bare   : median %.2f p99 %.2f\n", b.median > 0 ? t.median / b.median : 0.0,
                b.p99 > 0 ? t.p99 / b.p99 : 0.0);
    std::printf("  tick work us (less the nominal 5 ms pause; includes its overshoot): median %.1f p99 %.1f max %.1f\n", d.median, d.p99, d.max);
}

void BM_SetLevel512Dimmers(benchmark::State& state)
{
    CLoopbackBus::Instance().SetDeviceCount(1);
    CDrMXRegistry::Instance().SetBackends({std::make_shared<CLoopbackBackend>()});
    DmxRefreshProc(0, 0, 0, 0, 0);  // one device in the list
    COutChan chan;
    for (int d = 1; d <= 512; ++d)
        chan.AddPatch(d);
    BYTE level = 0;
    for (auto _ : state) {
        chan.SetLevel(++level);
        benchmark::ClobberMemory();
    }
    UINT none = 0;
    DmxShutdown(none, {});
    DmxResetRefresh();
}
BENCHMARK(BM_SetLevel512Dimmers);
}  // namespace

int main(int argc, char** argv)
{
    const char* env = std::getenv("KALVO_REFRESH_SECONDS");
    runRefreshTiming(env ? std::max(1, std::atoi(env)) : 10);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
