#pragma once
// A periodic callback on a thread of its own. Ticks fall on absolute
// deadlines (start + n * period), so a late tick does not shift the ones
// after it. A deadline that has passed is served at once; of several that
// have passed only the latest is served, so ticks are never bunched.
// Kill() stops the thread and joins it (at most one period's wait): once it
// returns, no callback runs.
// A callback that knows nothing is to be done for a while may let the timer
// rest: the deadlines before a given time are left out (those after keep
// their phase), until Wake() brings the ticks back from the next deadline.
// The thread asks for real-time (first in, first out) scheduling at a low
// priority, so that busy neighbours on the machine cannot hold a tick back;
// where that is not permitted it runs as an ordinary thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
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
    // Inside a callback: the next tick is the first deadline at or after t,
    // unless Wake() comes first (from the start of this callback on).
    static void RestUntil(std::chrono::steady_clock::time_point t);
    // Any thread, cheap while the timer does not rest: ends a rest, so that
    // the next deadline is served.
    void Wake();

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
    std::chrono::steady_clock::time_point m_restUntil;  // timer thread only
    std::atomic<unsigned> m_nWakes{0};
    std::atomic<bool> m_bResting{false};
    std::mutex m_mtxRest;
    std::condition_variable m_cvRest;
    std::thread m_thread;
};
