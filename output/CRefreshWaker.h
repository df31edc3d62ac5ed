#pragma once
// A small thread that runs a callback soon after it is poked. Wake() costs
// one atomic exchange and, for the first poke since the last run, one
// eventfd write: it never blocks the caller. Pokes that come while the
// callback runs make it run once more afterwards, so none is lost.
#include <atomic>
#include <functional>
#include <thread>

class CRefreshWaker
{
public:
    explicit CRefreshWaker(std::function<void()> callback);
    ~CRefreshWaker();
    CRefreshWaker(const CRefreshWaker&) = delete;
    CRefreshWaker& operator=(const CRefreshWaker&) = delete;

    // False when the thread could not be had. Start and Stop come from one thread.
    bool Start();
    // Ends the thread and joins it: once it returns, the callback is not running.
    void Stop();
    // Any thread. Does nothing while the thread is not running.
    void Wake();

private:
    void Run();

    const std::function<void()> m_callback;
    int m_fd = -1;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bPending{false};
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
