/*
 * Runs a device look either inline through LookNow or on a detached thread started by Start. The
 * owner and the thread share a heap Shared record under its mutex: the thread sets the result and
 * done, and Take moves the result out and lets go of the record. Abandon marks the record
 * abandoned, so whichever side holds the opened handle last closes it. Take also decides when the
 * next Start may begin.
 */
#include "output/CDmxLookup.h"

#include "drmx/CDrMXRegistry.h"

#include <mutex>
#include <thread>

// Owned jointly by the owner and the thread, so it lives until both have let go.
struct CDmxLookup::Shared
{
    std::mutex mutex;
    bool done = false;
    bool abandoned = false;
    Result result;
};

CDmxLookup::~CDmxLookup()
{
    Abandon();
}

CDmxLookup::Result CDmxLookup::LookNow(const std::shared_ptr<CDrMXBackend>& backend, int nIndex)
{
    Result r;
    const auto ids = backend->Enumerate();
    if (nIndex < 0 || nIndex >= static_cast<int>(ids.size())) {
        // An index past the list keeps the backend's own problem when it names one, and otherwise
        // reports NotFound.
        r.problem = backend->LastProblem() == DrMXProblem::None ? DrMXProblem::NotFound : backend->LastProblem();
        return r;
    }
    r.strId = ids[static_cast<size_t>(nIndex)];
    r.hDevice = CDrMXRegistry::Instance().OpenWith(backend, r.strId);
    r.problem = r.hDevice ? DrMXProblem::None : backend->LastProblem();
    // An open that fails without the backend naming a problem is reported as OpenFailed, so a zero
    // handle never carries None.
    if (!r.hDevice && r.problem == DrMXProblem::None)
        r.problem = DrMXProblem::OpenFailed;
    return r;
}

void CDmxLookup::Start(const std::shared_ptr<CDrMXBackend>& backend, int nIndex)
{
    if (m_shared || std::chrono::steady_clock::now() < m_nextStart)
        return;
    auto shared = std::make_shared<Shared>();
    m_shared = shared;
    // Detached: a look that waits for a silent name server must not hold up
    // a shutdown either. It keeps what it needs alive itself.
    std::thread([shared, backend, nIndex] {
        Result r = LookNow(backend, nIndex);
        std::lock_guard<std::mutex> lock(shared->mutex);
        // The thread checks this under the same mutex Abandon takes. A handle finished after
        // Abandon is closed here, and one finished before it is closed by Abandon, so it is closed
        // exactly once.
        if (shared->abandoned) {
            if (r.hDevice)
                CDrMXRegistry::Instance().Close(r.hDevice);
            return;
        }
        shared->result = std::move(r);
        shared->done = true;
    }).detach();
}

bool CDmxLookup::Take(Result& result)
{
    if (!m_shared)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (!m_shared->done)
            return false;
        result = std::move(m_shared->result);
    }
    m_shared.reset();
    // A found device clears the pause, while a miss holds off the next Start for RetryPause.
    m_nextStart = result.hDevice ? std::chrono::steady_clock::time_point{}
                                 : std::chrono::steady_clock::now() + RetryPause;
    return true;
}

bool CDmxLookup::Running() const
{
    return m_shared != nullptr;
}

void CDmxLookup::Abandon()
{
    if (!m_shared)
        return;
    Result orphan;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->abandoned = true;
        if (m_shared->done)
            orphan = std::move(m_shared->result);
    }
    if (orphan.hDevice)
        CDrMXRegistry::Instance().Close(orphan.hDevice);
    m_shared.reset();
    m_nextStart = {};
}
