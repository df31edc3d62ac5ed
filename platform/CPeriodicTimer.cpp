#include "platform/CPeriodicTimer.h"

namespace {
thread_local std::chrono::steady_clock::time_point t_servedDeadline;
}

std::chrono::steady_clock::time_point CPeriodicTimer::ServedDeadline()
{
    return t_servedDeadline;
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
    m_thread = std::thread(&CPeriodicTimer::Run, this);
}

void CPeriodicTimer::Kill()
{
    m_stop = true;
    if (!m_thread.joinable())
        return;
    if (IsTimerThread())
        m_thread.detach();  // killed from its own callback: it ends after this tick
    else
        m_thread.join();
}

void CPeriodicTimer::Run()
{
    using clock = std::chrono::steady_clock;
    auto deadline = m_start + m_period;
    for (;;) {
        // An absolute sleep wakes as close to the deadline as the system allows.
        std::this_thread::sleep_until(deadline);
        if (m_stop)
            return;
        t_servedDeadline = deadline;
        m_callback();
        if (m_stop)
            return;
        deadline += m_period;
        const auto now = clock::now();
        if (deadline + m_period <= now) {
            // Whole periods went by: keep the phase and serve only the latest
            // deadline that has passed, at once.
            const auto behind = now - deadline;
            deadline += (behind / m_period) * m_period;
        }
    }
}
