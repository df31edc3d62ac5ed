#pragma once
// Finding and opening the device of one place. Backends that may wait for
// hardware or the network (a serial probe, a host name, a daemon) are asked
// on a thread of the look's own, so that no refresh tick waits for them; the
// refresh collects the result on a later tick.
#include "drmx/CDrMXBackend.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class CDmxLookup
{
public:
    struct Result
    {
        std::uint32_t hDevice = 0;  // 0: nothing opened
        std::u16string strId;
        DrMXProblem problem = DrMXProblem::NotFound;
    };

    // Time between the end of a look that found nothing and the next one.
    static constexpr std::chrono::milliseconds RetryPause{250};

    CDmxLookup() = default;
    ~CDmxLookup();  // abandons a look in progress
    CDmxLookup(const CDmxLookup&) = delete;
    CDmxLookup& operator=(const CDmxLookup&) = delete;

    // Looks for the device at place nIndex of the backend's list, and opens it.
    static Result LookNow(const std::shared_ptr<CDrMXBackend>& backend, int nIndex);

    // Starts a look in the background unless one runs or the pause after
    // the last one is not over.
    void Start(const std::shared_ptr<CDrMXBackend>& backend, int nIndex);
    // True with the result when a look has ended since the last call.
    bool Take(Result& result);
    bool Running() const;
    // Forgets a look in progress; a device it opens after this is closed.
    void Abandon();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::chrono::steady_clock::time_point m_nextStart{};
};
