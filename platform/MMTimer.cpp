/*
 * Keeps every timer started through the multimedia-timer calls in one table keyed by id and
 * guarded by one mutex, each backed by a CPeriodicTimer. A one-shot timer ticks like a periodic
 * one, but its shared fired flag lets the callback through only once. It stays in the table until
 * it is killed.
 */
#include "platform/MMTimer.h"

#include "platform/CPeriodicTimer.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace {
struct Entry
{
    std::unique_ptr<CPeriodicTimer> timer;
    std::shared_ptr<std::atomic<bool>> fired;
};
std::mutex g_timersMutex;
std::map<UINT, Entry> g_timers;
UINT g_nextId = 1;
}  // namespace

UINT timeSetEvent(UINT uDelay, UINT /*uResolution*/, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent)
{
    if (!lpTimeProc || uDelay == 0)
        return 0;
    std::lock_guard<std::mutex> lock(g_timersMutex);
    // Ids count up from 1 and skip 0 when they wrap, since 0 reports failure.
    const UINT id = g_nextId++;
    if (g_nextId == 0)
        g_nextId = 1;
    auto fired = std::make_shared<std::atomic<bool>>(false);
    const bool periodic = (fuEvent & TIME_PERIODIC) != 0;
    auto timer = std::make_unique<CPeriodicTimer>(
        std::chrono::milliseconds(uDelay), [=] {
            // exchange sets the flag and returns its old value, so only the first tick reaches
            // lpTimeProc.
            if (!periodic && fired->exchange(true))
                return;
            lpTimeProc(id, 0, dwUser, 0, 0);
        });
    timer->Start();
    g_timers.emplace(id, Entry{std::move(timer), fired});
    return id;
}

UINT timeKillEvent(UINT uTimerID)
{
    std::unique_ptr<CPeriodicTimer> timer;
    {
        std::lock_guard<std::mutex> lock(g_timersMutex);
        auto it = g_timers.find(uTimerID);
        if (it == g_timers.end())
            return TIMERR_NOCANDO;
        timer = std::move(it->second.timer);
        g_timers.erase(it);
    }
    const bool fromOwnCallback = timer->IsTimerThread();
    // A callback that takes the table lock, to kill or wake a timer, would otherwise deadlock
    // against the join.
    timer->Kill();  // joins outside the table lock
    if (fromOwnCallback)
        (void)timer.release();  // the thread still unwinds through the object
    return TIMERR_NOERROR;
}

void timeWakeEvent(UINT uTimerID)
{
    std::lock_guard<std::mutex> lock(g_timersMutex);
    auto it = g_timers.find(uTimerID);
    if (it != g_timers.end())
        it->second.timer->Wake();
}

void Sleep(DWORD dwMilliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}
