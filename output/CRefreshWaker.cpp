#include "output/CRefreshWaker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

CRefreshWaker::CRefreshWaker(std::function<void()> callback) : m_callback(std::move(callback))
{
    // Kept for the object's life, so that a Wake racing a Stop never writes
    // to a closed (or reused) descriptor.
    m_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CRefreshWaker::~CRefreshWaker()
{
    Stop();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CRefreshWaker::Start()
{
    if (m_fd < 0)
        return false;
    if (m_thread.joinable())
        return true;
    std::uint64_t stale = 0;
    [[maybe_unused]] auto n = ::read(m_fd, &stale, sizeof stale);
    m_bStop.store(false);
    m_bPending.store(false);
    m_thread = std::thread(&CRefreshWaker::Run, this);
    m_bRunning.store(true, std::memory_order_release);
    return true;
}

void CRefreshWaker::Stop()
{
    if (!m_thread.joinable())
        return;
    m_bRunning.store(false, std::memory_order_release);
    m_bStop.store(true);
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(m_fd, &one, sizeof one);
    m_thread.join();
}

void CRefreshWaker::Wake()
{
    if (!m_bRunning.load(std::memory_order_acquire))
        return;
    if (m_bPending.exchange(true, std::memory_order_acq_rel))
        return;  // a poke is already on its way
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(m_fd, &one, sizeof one);
}

void CRefreshWaker::Run()
{
    while (!m_bStop.load()) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, -1) <= 0)
            continue;
        std::uint64_t count = 0;
        [[maybe_unused]] auto n = ::read(m_fd, &count, sizeof count);
        if (m_bStop.load())
            return;
        // Cleared before the run: a change made during it pokes again.
        if (m_bPending.exchange(false, std::memory_order_acq_rel))
            m_callback();
    }
}
