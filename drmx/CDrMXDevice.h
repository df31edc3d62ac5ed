#pragma once
// One open DMX interface, as a backend drives it. The library serialises
// calls per device, so an implementation needs no lock of its own for them.
#include "drmx/DrMXProblem.h"

#include <atomic>
#include <cstdint>

class CDrMXDevice
{
public:
    virtual ~CDrMXDevice();  // closes the interface
    // frame: nLength bytes, byte 0 the start code. true when sent in time.
    virtual bool Write(const std::uint8_t* frame, int nLength, int nTimeoutMs) = 0;
    // Fills frame with the latest input; false when nothing could be read
    // (frame is then left as it was).
    virtual bool Read(std::uint8_t* frame, int nLength, int nTimeoutMs) = 0;

    // Why the latest failed write failed; any thread may ask.
    DrMXProblem LastProblem() const { return m_problem.load(std::memory_order_relaxed); }

protected:
    void SetProblem(DrMXProblem problem) { m_problem.store(problem, std::memory_order_relaxed); }

private:
    std::atomic<DrMXProblem> m_problem{DrMXProblem::None};
};
