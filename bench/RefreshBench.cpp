// bench-links: kalvo_output
// Refresh timing: the real 20 ms timer driving two loopback devices, beside a
// bare sleep_until thread with the same period in the same process, so the
// machine's own stalls show in both. Lateness is measured against the
// deadline each tick served; deadlines the timer left out, and those the bare
// thread served a whole period or more late, are counted as missed. With
// KALVO_REFRESH_HOGS=N the run has N busy-looping neighbour processes, started
// and ended here; KALVO_REFRESH_PRIORITY=N the timer thread's real-time
// priority (0: ordinary scheduling, like the bare thread). Then COutChan::SetLevel with 512 dimmers patched to one
// channel, as a Google Benchmark.
#include "bench/BenchFigures.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "output/COutChan.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"
#include "platform/CPeriodicTimer.h"
#include "platform/MMTimer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using clock_type = std::chrono::steady_clock;
constexpr auto kPeriod = std::chrono::milliseconds(20);

std::mutex g_mutex;
std::vector<clock_type::time_point> g_served;
std::vector<double> g_timerLate;
std::vector<double> g_tickUs;
int g_nTimerPolicy = -1;

void timedTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    const auto now = clock_type::now();
    const auto due = CPeriodicTimer::ServedDeadline();
    DmxRefreshProc(0, 0, 0, 0, 0);
    const auto end = clock_type::now();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_nTimerPolicy < 0) {
        sched_param param{};
        pthread_getschedparam(pthread_self(), &g_nTimerPolicy, &param);
    }
    g_served.push_back(due);
    g_timerLate.push_back(std::chrono::duration<double, std::milli>(now - due).count());
    g_tickUs.push_back(std::chrono::duration<double, std::micro>(end - now).count());
}

long lateByAPeriod(const std::vector<double>& late)
{
    const double periodMs = std::chrono::duration<double, std::milli>(kPeriod).count();
    return std::count_if(late.begin(), late.end(), [&](double d) { return d >= periodMs; });
}

// Neighbours that only burn CPU; ended by their ids.
std::vector<pid_t> startHogs(int n)
{
    std::vector<pid_t> pids;
    for (int i = 0; i < n; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            volatile unsigned long x = 0;
            for (;;)
                x = x + 1;
        }
        if (pid > 0)
            pids.push_back(pid);
    }
    return pids;
}
void endHogs(const std::vector<pid_t>& pids)
{
    for (pid_t pid : pids) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

void runRefreshTiming(int seconds, int hogs)
{
    CLoopbackBus::Instance().SetDeviceCount(2);
    CDrMXRegistry::Instance().SetBackends({std::make_shared<CLoopbackBackend>()});
    const std::vector<pid_t> pids = startHogs(hogs);

    std::atomic<bool> stop{false};
    std::vector<double> bareLate;
    std::thread bare([&] {
        // Half a period out of phase, so the two threads never wake together.
        const auto start = clock_type::now() + kPeriod / 2;
        for (int i = 1; !stop; ++i) {
            const auto due = start + kPeriod * i;
            std::this_thread::sleep_until(due);
            bareLate.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - due).count());
        }
    });
    UINT id = timeSetEvent(20, 1, timedTick, 0, TIME_PERIODIC);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    timeKillEvent(id);
    stop = true;
    bare.join();
    endHogs(pids);
    UINT none = 0;
    DmxShutdown(none, {});
    DmxResetRefresh();

    std::lock_guard<std::mutex> lock(g_mutex);
    long skipped = 0;
    for (size_t i = 1; i < g_served.size(); ++i)
        skipped += (g_served[i] - g_served[i - 1]) / kPeriod - 1;
    const Figures t = figures(g_timerLate);
    const Figures b = figures(bareLate);
    const Figures d = figures(g_tickUs);
    std::printf("refresh timer, %d s, 2 loopback devices, %d busy neighbour processes\n", seconds, hogs);
    std::printf("  timer thread: %s\n", g_nTimerPolicy == SCHED_FIFO ? "real-time (first in, first out)" : "ordinary scheduling");
    std::printf("  timer: %zu ticks, %ld deadlines skipped, %ld served a period or more late\n", g_timerLate.size(),
                skipped, lateByAPeriod(g_timerLate));
    std::printf("  bare : %zu ticks, %ld served a period or more late\n", bareLate.size(), lateByAPeriod(bareLate));
    std::printf("  lateness ms against the served deadline   timer: median %.3f p99 %.3f max %.3f\n", t.median, t.p99, t.max);
    std::printf("                                            bare : median %.3f p99 %.3f max %.3f\n", b.median, b.p99, b.max);
    std::printf("  ratio timer/bare   : median %.2f p99 %.2f\n", b.median > 0 ? t.median / b.median : 0.0,
                b.p99 > 0 ? t.p99 / b.p99 : 0.0);
    std::printf("  tick duration us: median %.1f p99 %.1f max %.1f\n", d.median, d.p99, d.max);
    std::fflush(stdout);
    g_served.clear();
    g_timerLate.clear();
    g_tickUs.clear();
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
    const char* hogs = std::getenv("KALVO_REFRESH_HOGS");
    if (const char* priority = std::getenv("KALVO_REFRESH_PRIORITY"))
        CPeriodicTimer::SetRealtimePriority(std::max(0, std::atoi(priority)));
    runRefreshTiming(env ? std::max(1, std::atoi(env)) : 10, hogs ? std::max(0, std::atoi(hogs)) : 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
