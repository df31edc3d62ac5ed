#include "platform/CPeriodicTimer.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

namespace {
thread_local std::chrono::steady_clock::time_point t_servedDeadline;
thread_local std::chrono::steady_clock::time_point* t_pRestUntil = nullptr;
std::atomic<int> g_nRealtimePriority{CPeriodicTimer::DefaultRealtimePriority};
}

void CPeriodicTimer::SetRealtimePriority(int nPriority)
{
    g_nRealtimePriority.store(nPriority);
}

std::chrono::steady_clock::time_point CPeriodicTimer::ServedDeadline()
{
    return t_servedDeadline;
}

void CPeriodicTimer::RestUntil(std::chrono::steady_clock::time_point t)
{
    if (t_pRestUntil)
        *t_pRestUntil = t;
}

void CPeriodicTimer::Wake()
{
    // Either the timer sees this count before it waits, or it is waiting
    // (or about to, under the lock) when it is told.
    m_nWakes.fetch_add(1);
    if (m_bResting.load()) {
        std::lock_guard<std::mutex> lock(m_mtxRest);
        m_cvRest.notify_one();
    }
}

CPeriodicTimer::CPeriodicTimer(std::chrono::microseconds period, Callback callback)
    : m_period(period), m_callback(std::move(callback))
{
}

CPeriodicTimer::~CPeriodicTimer()
{
    Kill();
}

void CPeriodicTimer::Start()
{
    if (m_thread.joinable())
        return;
    m_stop = false;
    // The phase is set here, not when the thread gets going.
    m_start = std::chrono::steady_clock::now();
    m_nPriority = g_nRealtimePriority.load();
    m_bRealtime.store(false);
    m_thread = std::thread(&CPeriodicTimer::Run, this);
}

void CPeriodicTimer::Kill()
{
    m_stop = true;
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mtxRest);
        m_cvRest.notify_one();  // a rest ends for the stop
    }
    if (IsTimerThread())
        m_thread.detach();  // killed from its own callback: it ends after this tick
    else
        m_thread.join();
}

void CPeriodicTimer::Run()
{
    using clock = std::chrono::steady_clock;
    if (m_nPriority > 0) {
        sched_param param{};
        param.sched_priority = std::clamp(m_nPriority, sched_get_priority_min(SCHED_FIFO),
                                          sched_get_priority_max(SCHED_FIFO));
        // Refused (no permission) leaves the thread as it was.
        m_bRealtime.store(pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0,
                          std::memory_order_release);
    }
    t_pRestUntil = &m_restUntil;
    auto deadline = m_start + m_period;
    for (;;) {
        // An absolute sleep wakes as close to the deadline as the system allows.
        std::this_thread::sleep_until(deadline);
        if (m_stop)
            return;
        t_servedDeadline = deadline;
        m_restUntil = {};
        const unsigned nWakes = m_nWakes.load();
        m_callback();
        if (m_stop)
            return;
        deadline += m_period;
        if (m_restUntil > deadline) {
            deadline += ((m_restUntil - deadline + m_period - clock::duration(1)) / m_period) * m_period;
            bool bWoken = false;
            {
                std::unique_lock<std::mutex> lock(m_mtxRest);
                m_bResting.store(true);
                bWoken = m_cvRest.wait_until(lock, deadline, [&] { return m_stop || m_nWakes.load() != nWakes; });
                m_bResting.store(false);
            }
            if (m_stop)
                return;
            if (bWoken) {
                // Back in step: the first deadline after the wake.
                const auto elapsed = clock::now() - m_start;
                deadline = m_start + (elapsed / m_period + 1) * m_period;
            }
        }
        const auto now = clock::now();
        if (deadline + m_period <= now) {
            // Whole periods went by: keep the phase and serve only the latest
            // deadline that has passed, at once.
            const auto behind = now - deadline;
            deadline += (behind / m_period) * m_period;
        }
    }
}
