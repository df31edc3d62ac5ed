#pragma once
// A periodic callback on a thread of its own. Ticks fall on absolute
// deadlines (start + n * period), so a late tick does not shift the ones
// after it. A deadline that has passed is served at once; of several that
// have passed only the latest is served, so ticks are never bunched.
// Kill() stops the thread and joins it (at most one period's wait): once it
// returns, no callback runs.
// The thread asks for real-time (first in, first out) scheduling at a low
// priority, so that busy neighbours on the machine cannot hold a tick back;
// where that is not permitted it runs as an ordinary thread.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class CPeriodicTimer
{
public:
    using Callback = std::function<void()>;

    CPeriodicTimer(std::chrono::microseconds period, Callback callback);
    ~CPeriodicTimer();
    CPeriodicTimer(const CPeriodicTimer&) = delete;
    CPeriodicTimer& operator=(const CPeriodicTimer&) = delete;

    void Start();
    void Kill();
    bool IsTimerThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    // Inside a callback: the deadline this tick serves.
    static std::chrono::steady_clock::time_point ServedDeadline();

    static constexpr int DefaultRealtimePriority = 20;
    // The real-time priority that timers started from now on ask for; 0
    // for ordinary scheduling.
    static void SetRealtimePriority(int nPriority);
    // Whether this timer's thread got its real-time priority (known once
    // the first tick has run).
    bool RunsRealtime() const { return m_bRealtime.load(std::memory_order_acquire); }

private:
    void Run();

    const std::chrono::microseconds m_period;
    const Callback m_callback;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_bRealtime{false};
    int m_nPriority = 0;
    std::chrono::steady_clock::time_point m_start;
    std::thread m_thread;
};
