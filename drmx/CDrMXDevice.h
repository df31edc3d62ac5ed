#pragma once
// One open DMX interface, as a backend drives it. The library serialises
// calls per device, so an implementation needs no lock of its own for them.
#include "drmx/DrMXPeer.h"
#include "drmx/DrMXProblem.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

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

    // Frames that actually went out (a write that is paced, deferred or not
    // needed is not one): what a receiver counts. Any thread may ask.
    std::uint64_t FramesOut() const { return m_nFramesOut.load(std::memory_order_relaxed); }
    // True while the levels rest and only keep-alive repeats go out.
    bool IsResting() const { return m_bResting.load(std::memory_order_relaxed); }
    // How long from now the device may go without a write while its frame
    // stays as it is, in microseconds: it keeps the line up by itself (or a
    // keep-alive is not yet due). 0 when it wants a write on every tick (a
    // repeat or a retry is due, or input waits to be read).
    virtual std::int64_t QuietForUs() const { return 0; }
    // The quiet of an interface that repeats its last frame by itself: it
    // is still written now and then, so that one pulled out or gone away is
    // noticed while the levels rest.
    static constexpr std::int64_t SelfRepeatingQuietUs = 500000;
    // Who is known to take the frames; pName gets a node's name when one answered.
    DrMXPeer Peer(std::string* pName = nullptr) const;

protected:
    void SetProblem(DrMXProblem problem) { m_problem.store(problem, std::memory_order_relaxed); }
    // One writer per device (its own output thread, or the caller's write).
    void CountFrameOut() { m_nFramesOut.fetch_add(1, std::memory_order_relaxed); }
    void SetResting(bool bResting) { m_bResting.store(bResting, std::memory_order_relaxed); }
    void SetPeer(DrMXPeer peer, const std::string& strName = std::string());

private:
    std::atomic<DrMXProblem> m_problem{DrMXProblem::None};
    std::atomic<std::uint64_t> m_nFramesOut{0};
    std::atomic<bool> m_bResting{false};
    mutable std::mutex m_mtxPeer;  // guards the two below; held only to copy them
    DrMXPeer m_peer = DrMXPeer::Direct;
    std::string m_strPeerName;
};
