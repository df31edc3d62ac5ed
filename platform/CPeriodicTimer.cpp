#include "platform/CPeriodicTimer.h"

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
        m_callback();
        if (m_stop)
            return;
        deadline += m_period;
        const auto now = clock::now();
        if (deadline <= now) {
            // Whole periods were missed: keep the phase, drop the backlog.
            const auto behind = now - deadline;
            deadline += (behind / m_period + 1) * m_period;
        }
    }
}
