#pragma once
// One universe's place in the output: the configured device that carries it
// (place nIndex of its backend's list), the open record when there is one,
// its own run of failed writes, and what the operator is told about it.
//
// Threads: the refresh does everything but Status(), which the
// user-interface thread may call at any time; it never waits for a transfer.
// "The refresh" is the tick, or a send between ticks while it holds the busy
// flag: never both at once.
#include "drmx/CDrMXBackend.h"
#include "output/CDmxDeviceStatus.h"
#include "output/CDmxLookup.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

class CDoctorMX;

class CDmxPlace
{
public:
    // A place drops its device at this many failed writes in a row.
    static constexpr int DropAfterFailures = 11;

    CDmxPlace(std::shared_ptr<CDrMXBackend> backend, int nIndex, int nUniverse);

    const std::shared_ptr<CDrMXBackend>& Backend() const { return m_backend; }
    int Index() const { return m_nIndex; }
    int Universe() const { return m_nUniverse; }

    // Looks for the device (in this tick for quick backends, else in the
    // background) and returns a new record, opened and loaded with the
    // current levels, once there is one; nullptr until then.
    CDoctorMX* Look();
    // One read and one write of the open record. False when this write was
    // the one that drops the device (the caller closes and forgets it).
    bool Transfer(CDoctorMX& device, qint64 nNowMs);
    // A write alone, between ticks, with the tick kept out. A failure is left
    // for the tick's own write to count.
    void Send(CDoctorMX& device, qint64 nNowMs);
    // The device was dropped (or closed on request): look for it again.
    void Forget();
    // Ends a look in progress (the place is going away).
    void Abandon() { m_lookup.Abandon(); }

    int FailCount() const { return m_nFailCount; }
    // Until when the open device may go without a write while its frame
    // stays as it is, as it said after its latest write (a time already
    // past: it wants every tick).
    std::chrono::steady_clock::time_point QuietUntil() const { return m_quietUntil; }
    CDmxDeviceStatus Status() const;

    // The operator's text for a problem, and the state it puts a place in.
    static QString ProblemText(DrMXProblem problem);
    static CDmxDeviceStatus::State StateFor(DrMXProblem problem);

private:
    void SetState(CDmxDeviceStatus::State state, DrMXProblem problem);
    void SetInput(bool bArrives);
    void CountSent(qint64 nNowMs);
    // Frames out, rest and peer from the device, into the status.
    void TakeReport(const CDoctorMX& device);

    std::shared_ptr<CDrMXBackend> m_backend;
    int m_nIndex;
    int m_nUniverse;
    CDmxLookup m_lookup;
    int m_nFailCount = 0;  // refresh thread only
    CDmxDeviceStatus::State m_stateSeen = CDmxDeviceStatus::State::Looking;  // refresh thread's copy
    DrMXProblem m_problemSeen = DrMXProblem::None;
    bool m_bInputSeen = false;
    DrMXProblem m_lostWith = DrMXProblem::None;  // the device was dropped because it went away
    quint64 m_nFramesBase = 0;  // frames out of the devices before the open one
    bool m_bRestingSeen = false;
    DrMXPeer m_peerSeen = DrMXPeer::Direct;
    std::string m_strPeerNameSeen;
    std::chrono::steady_clock::time_point m_quietUntil;

    mutable std::mutex m_mtxStatus;  // guards m_status; never held across a transfer
    CDmxDeviceStatus m_status;
    std::atomic<quint64> m_nFramesSent{0};
    std::atomic<qint64> m_nLastSuccessMs{-1};
};
