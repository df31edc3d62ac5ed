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
    m_thread = std::thread(&CPeriodicTimer::Run, this);
}

void CPeriodicTimer::Kill()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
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
    auto deadline = clock::now() + m_period;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_cv.wait_until(lock, deadline, [this] { return m_stop; }))
            return;
        lock.unlock();
        m_callback();
        lock.lock();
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
