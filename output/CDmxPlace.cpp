/*
 * Keeps one universe's output place. Look obtains an opened CDoctorMX, Transfer and Send move
 * frames through it, Forget resets after a drop, and Status copies the record for the
 * user-interface thread. The refresh keeps its own copies of state, problem, input, rest and peer
 * in the *Seen fields, and takes m_mtxStatus only when one of them changes. The frame count and
 * last success time are atomics read outside the lock. m_nFramesBase keeps the place's frame total
 * rising across reopened devices.
 */
#include "output/CDmxPlace.h"

#include "output/CDoctorMX.h"

#include <QCoreApplication>

// The status starts in Looking with the backend's label and kind, and nothing else in this class
// changes those two fields.
CDmxPlace::CDmxPlace(std::shared_ptr<CDrMXBackend> backend, int nIndex, int nUniverse)
    : m_backend(std::move(backend)), m_nIndex(nIndex), m_nUniverse(nUniverse)
{
    m_status.strDevice = QString::fromStdString(m_backend->Label());
    m_status.strKind = QString::fromLatin1(m_backend->KindName());
    m_status.nUniverse = nUniverse;
}

CDoctorMX* CDmxPlace::Look()
{
    CDmxLookup::Result result;
    bool ended = false;
    // Quick backends are asked inline, so their look always ends in this call. Other backends go
    // through the background look, which this call either collects or starts; their result arrives
    // on a later tick.
    if (m_backend->LooksUpQuickly()) {
        result = CDmxLookup::LookNow(m_backend, m_nIndex);
        ended = true;
    } else {
        ended = m_lookup.Take(result);
        if (!ended)
            m_lookup.Start(m_backend, m_nIndex);
    }
    if (!ended)
        return nullptr;
    if (!result.hDevice) {
        // An interface pulled out is then missing from its port, or from the
        // ports looked at: that is the same fault, and "disconnected" says
        // more than "not found" does.
        const bool bSameFault = m_lostWith != DrMXProblem::None &&
                                (result.problem == DrMXProblem::NoSuchPort || result.problem == DrMXProblem::NotFound);
        // Example: a device dropped with DeviceLost and then found missing with NotFound gets the
        // NotFound state but keeps DeviceLost's text as its reason.
        SetState(StateFor(result.problem), bSameFault ? m_lostWith : result.problem);
        return nullptr;
    }
    m_lostWith = DrMXProblem::None;
    auto* p = new CDoctorMX;
    p->SetDeviceId(QString::fromStdU16String(result.strId));
    p->SetHandle(result.hDevice);
    p->m_nUniverse = m_nUniverse;
    // The frame is loaded with the current levels before the record is handed back, so the first
    // write carries them and not the zeroes from construction.
    p->LoadFrameFromLevels(m_nUniverse);
    m_nFailCount = 0;
    // A new device counts its frames from 0: the place's count runs on.
    m_nFramesBase = m_nFramesSent.load(std::memory_order_relaxed);
    return p;
}

bool CDmxPlace::Transfer(CDoctorMX& device, qint64 nNowMs)
{
    // A failed read leaves the input frame as it was.
    SetInput(device.ReadFrame() != 0);
    // Each tick reads before it writes. Only a write that succeeds counts as sent, and through
    // CountSent it ends the run of failures.
    if (device.WriteFrame()) {
        CountSent(nNowMs);
        TakeReport(device);
        return true;
    }
    TakeReport(device);
    const DrMXProblem problem = device.Problem();
    // The status is rewritten only when the state or the problem changes, so a run of identical
    // failures takes the lock once.
    if (m_stateSeen != CDmxDeviceStatus::State::Failing || problem != m_problemSeen)
        SetState(CDmxDeviceStatus::State::Failing, problem);
    // With DropAfterFailures at 11, the eleventh failure in a row returns false; any success in
    // between resets the count to 0.
    return ++m_nFailCount < DropAfterFailures;
}

void CDmxPlace::Send(CDoctorMX& device, qint64 nNowMs)
{
    // There is no read here, and a failed write changes neither the state nor m_nFailCount.
    if (device.WriteFrame())
        CountSent(nNowMs);
    // The count stays current while a fader moves, late ticks or not.
    TakeReport(device);
}

void CDmxPlace::TakeReport(const CDoctorMX& device)
{
    CDrMXRegistry::Report report;
    // With no report, m_quietUntil is reset to a time already past, so QuietUntil asks for a write
    // every tick.
    if (!device.GetReport(report)) {
        m_quietUntil = {};
        return;
    }
    // nQuietUs is taken from now, so the window starts at this report.
    m_quietUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(report.nQuietUs);
    // Frames the device put on the wire, paced ones included: a write that
    // sent nothing (resting, or deferred to the pace) is not a frame out.
    m_nFramesSent.store(m_nFramesBase + report.nFramesOut, std::memory_order_relaxed);
    // The lock is taken only when the rest flag, the peer or the peer name changed since the last
    // report.
    if (report.bResting == m_bRestingSeen && report.peer == m_peerSeen && report.strPeerName == m_strPeerNameSeen)
        return;
    m_bRestingSeen = report.bResting;
    m_peerSeen = report.peer;
    m_strPeerNameSeen = report.strPeerName;
    std::lock_guard<std::mutex> lock(m_mtxStatus);
    m_status.bResting = report.bResting;
    m_status.peer = report.peer;
    m_status.strPeerName = QString::fromStdString(report.strPeerName);
}

void CDmxPlace::CountSent(qint64 nNowMs)
{
    m_nFailCount = 0;
    m_nLastSuccessMs.store(nNowMs, std::memory_order_relaxed);
    if (m_stateSeen != CDmxDeviceStatus::State::Live)
        SetState(CDmxDeviceStatus::State::Live, DrMXProblem::None);
}

void CDmxPlace::Forget()
{
    // Only a drop caused by DeviceLost is remembered, so that Look can keep that reason while the
    // device stays missing; any other cause starts afresh.
    m_lostWith = m_problemSeen == DrMXProblem::DeviceLost ? DrMXProblem::DeviceLost : DrMXProblem::None;
    m_nFailCount = 0;
    SetInput(false);
    m_quietUntil = {};
    m_bRestingSeen = false;
    m_peerSeen = DrMXPeer::Direct;
    m_strPeerNameSeen.clear();
    {
        std::lock_guard<std::mutex> lock(m_mtxStatus);
        m_status.bResting = false;
        m_status.peer = DrMXPeer::Direct;
        m_status.strPeerName.clear();
    }
    // The reason it failed stays in the last error.
    SetState(CDmxDeviceStatus::State::Looking, DrMXProblem::None);
}

// The record is copied under the lock and the two atomics are read after it, so the counts may be
// slightly newer than the rest of the copy.
CDmxDeviceStatus CDmxPlace::Status() const
{
    CDmxDeviceStatus s;
    {
        std::lock_guard<std::mutex> lock(m_mtxStatus);
        s = m_status;
    }
    s.nFramesSent = m_nFramesSent.load(std::memory_order_relaxed);
    s.nLastSuccessMs = m_nLastSuccessMs.load(std::memory_order_relaxed);
    return s;
}

void CDmxPlace::SetState(CDmxDeviceStatus::State state, DrMXProblem problem)
{
    m_stateSeen = state;
    m_problemSeen = problem;
    // strReason is cleared for None, but strLastError is only ever replaced by a newer problem,
    // never cleared here.
    const QString text = problem == DrMXProblem::None ? QString() : ProblemText(problem);
    std::lock_guard<std::mutex> lock(m_mtxStatus);
    m_status.state = state;
    m_status.strReason = text;
    if (!text.isEmpty())
        m_status.strLastError = text;
}

void CDmxPlace::SetInput(bool bArrives)
{
    // An unchanged value skips the lock.
    if (bArrives == m_bInputSeen)
        return;
    m_bInputSeen = bArrives;
    std::lock_guard<std::mutex> lock(m_mtxStatus);
    m_status.bInputArrives = bArrives;
}

// None maps to Live, name, network, multicast and daemon problems map to PeerUnreachable, and
// write timeouts, lost devices and send failures map to Failing. Every other problem, such as
// NoSuchPort, PortBusy or OpenFailed, maps to NotFound.
CDmxDeviceStatus::State CDmxPlace::StateFor(DrMXProblem problem)
{
    switch (problem) {
    case DrMXProblem::None:
        return CDmxDeviceStatus::State::Live;
    case DrMXProblem::NameUnresolved:
    case DrMXProblem::NetworkUnreachable:
    case DrMXProblem::NoMulticastRoute:
    case DrMXProblem::ServerNotRunning:
        return CDmxDeviceStatus::State::PeerUnreachable;
    case DrMXProblem::WriteTimedOut:
    case DrMXProblem::DeviceLost:
    case DrMXProblem::SendFailed:
        return CDmxDeviceStatus::State::Failing;
    default:
        return CDmxDeviceStatus::State::NotFound;
    }
}

// QT_TRANSLATE_NOOP only marks each string for extraction; QCoreApplication::translate looks it up
// at run time in the CDmxPlace context.
QString CDmxPlace::ProblemText(DrMXProblem problem)
{
    const char* text = "";
    switch (problem) {
    case DrMXProblem::None:
        return QString();
    case DrMXProblem::NotFound:
        text = QT_TRANSLATE_NOOP("CDmxPlace", "機器が見つかりません");
        break;
    case DrMXProblem::NoSuchPort:
        text = QT_TRANSLATE_NOOP("CDmxPlace", "そのポートはありません");
        break;
    case DrMXProblem::PortBusy:
        text = QT_TRANSLATE_NOOP("CDmxPlace", "ほかのプログラムがポートを使っています");
        break;
    case DrMXProblem::NameUnresolved:
        text = QT_TRANSLATE_NOOP("CDmxPlace", "ホスト名を解決できません");
        break;
    case DrMXProblem::NetworkUnreachable:
        text = QT_TRANSLATE_NOOP("CDmxPlace", "ネットワークに届きません");
        break;
    case DrMXProblem::NoMulticastRoute:
        text = QT_TRANSLATE_NOOP("CDmxPlace",
                                 "マルチキャストの経路がないので送れません（HOST を書けばユニキャストで送れます）");
        break;
    case DrMXProblem::ServerNotRunning:
        text = QT_TRANSLATE_NOOP("CDmxPlace", "olad が動いていません");
        break;
    case DrMXProblem::OpenFailed:
        text = QT_TRANSLATE_NOOP("CDmxPlace", "機器を開けません");
        break;
    case DrMXProblem::WriteTimedOut:
        text = QT_TRANSLATE_NOOP("CDmxPlace", "機器がデータを受け取りません");
        break;
    case DrMXProblem::DeviceLost:
        text = QT_TRANSLATE_NOOP("CDmxPlace", "機器が外れました");
        break;
    case DrMXProblem::SendFailed:
        text = QT_TRANSLATE_NOOP("CDmxPlace", "送信できません");
        break;
    }
    return QCoreApplication::translate("CDmxPlace", text);
}
