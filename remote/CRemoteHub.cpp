/*
 * Connects the desk's control layer with the remote inputs. OSC commands and routed MIDI messages
 * become calls on the control layer through Apply; each change the control layer reports becomes a
 * CRemoteCommand that goes to the OSC server, to MIDI devices with feedback on, and out as
 * deskChanged. The OSC server gets the whole state from State() at construction and again at each
 * start, and the listener keeps it current. A shared pointer reset first in the destructor lets
 * that listener notice the hub is gone. While paused, incoming commands are counted and dropped.
 */
#include "remote/CRemoteHub.h"

#include "control/CDeskControl.h"
#include "remote/CMidiDevice.h"

#include <QSettings>

namespace {

// Every use opens the same settings scope, so mappings and the no-feedback list are kept together.
QSettings appSettings() { return QSettings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF")); }

// A change the control layer reports, as the remote inputs name it.
CRemoteCommand commandOf(const CDeskControl::Change& change)
{
    // Each change kind maps to the control of the same meaning; FADE becomes GO's lamp value, 1
    // while the fade runs, rather than a press.
    switch (change.nKind) {
    case CDeskControl::Change::FADER: return {CRemoteControl::Fader(change.nIndex, change.nChannel), change.nValue};
    case CDeskControl::Change::LEVER: return {CRemoteControl::Lever(change.nIndex), change.nValue};
    case CDeskControl::Change::ROW: return {CRemoteControl::LeverRow(change.nIndex), change.nValue};
    case CDeskControl::Change::LINK: return {CRemoteControl::Of(CRemoteControl::LINK), change.nValue};
    case CDeskControl::Change::MASTER: return {CRemoteControl::Of(CRemoteControl::MASTER), change.nValue};
    case CDeskControl::Change::BLACKOUT: return {CRemoteControl::Of(CRemoteControl::BLACKOUT), change.nValue};
    case CDeskControl::Change::FADE_TIME: return {CRemoteControl::Of(CRemoteControl::FADE_TIME), change.nValue};
    case CDeskControl::Change::FADE:
        // A GO button's lamp: lit while the fade runs.
        return {CRemoteControl::Of(CRemoteControl::GO), change.nIndex == CGoFade::RUNNING ? 1 : 0};
    }
    // Reached only for a kind outside the switch; its invalid control is ignored by the listener.
    return {};
}

}  // namespace

CRemoteHub::CRemoteHub(CDeskControl* pControl, QObject* pParent)
    : QObject(pParent), m_pControl(pControl), m_pAlive(std::make_shared<CRemoteHub*>(this))
{
    // The sender's host goes along so Heard can list it among the recent sources.
    m_osc.m_fnCommand = [this](const CRemoteCommand& cmd, const COscPeer& from) {
        Apply(cmd, QStringLiteral("OSC ") + from.HostString());
    };
    // The server needs a state before the first client asks; StartOsc sets it again.
    m_osc.SetState(State());
    m_arrNoFeedback = appSettings().value(QStringLiteral("MIDI/nofeedback")).toStringList();
    connect(&m_osc, &COscServer::clientsChanged, this, &CRemoteHub::statusChanged);
    m_router.m_fnDeskValue = [this](const CRemoteControl& control) { return Value(control); };
    // A learned mapping is saved at once, then its control's current value is written to the
    // hardware. For a row button the lever's selected row is sent rather than the button's own
    // 0/1.
    m_router.m_fnLearned = [this](const CMidiMapping& mapping) {
        QSettings settings = appSettings();
        CMidiMapping::Save(settings, m_router.Mappings());
        // The hardware shows the desk at once.
        Feedback(mapping.m_target, Value(mapping.m_target.m_nKind == CRemoteControl::ROW_BUTTON
                                             ? CRemoteControl::LeverRow(mapping.m_target.LeverIndex())
                                             : mapping.m_target));
        emit learned(mapping);
    };
    if (m_pControl) {
        // The listener holds only a weak pointer: once the destructor resets m_pAlive, lock()
        // fails and later changes are ignored although the listener stays registered.
        std::weak_ptr<CRemoteHub*> alive = m_pAlive;
        m_pControl->AddListener([alive](const CDeskControl::Change& change) {
            if (auto p = alive.lock()) {
                const CRemoteCommand cmd = commandOf(change);
                if (!cmd.m_control.IsValid())
                    return;
                // GO goes only to MIDI feedback and deskChanged, not to the OSC subscribers.
                if (cmd.m_control.m_nKind != CRemoteControl::GO)
                    (*p)->m_osc.NotifyChanged(cmd.m_control, cmd.m_nValue);
                (*p)->Feedback(cmd.m_control, cmd.m_nValue);
                emit (*p)->deskChanged(cmd);
            }
        });
    }
}

CRemoteHub::~CRemoteHub()
{
    // The listener stays with the control layer (which may be gone already)
    // and does nothing from now on.
    m_pAlive.reset();
    m_osc.Stop();
    qDeleteAll(m_devices);
}

bool CRemoteHub::StartOsc(const QString& strWhere, QString* pError)
{
    // Refreshed before listening, so the first whole-state answer matches the desk.
    m_osc.SetState(State());
    const bool bOk = m_osc.Start(strWhere, pError);
    emit statusChanged();
    return bOk;
}

void CRemoteHub::StopOsc()
{
    m_osc.Stop();
    emit statusChanged();
}

void CRemoteHub::SetOscAllowList(const CRemoteAllowList& list)
{
    m_osc.SetAllowList(list);
    emit statusChanged();
}

void CRemoteHub::SetPaused(bool bPaused)
{
    if (m_bPaused == bPaused)
        return;
    m_bPaused = bPaused;
    // After a pause a hardware fader must come to the desk's level again.
    m_router.ReleaseAll();
    emit statusChanged();
}

void CRemoteHub::SetMidiFeedback(const QString& strPath, bool bOn)
{
    // An unchanged setting writes nothing and emits nothing. The list holds paths without
    // feedback, so turning feedback on removes the path.
    if (MidiFeedback(strPath) == bOn)
        return;
    if (bOn)
        m_arrNoFeedback.removeAll(strPath);
    else
        m_arrNoFeedback.append(strPath);
    appSettings().setValue(QStringLiteral("MIDI/nofeedback"), m_arrNoFeedback);
    emit statusChanged();
}

bool CRemoteHub::AddMidiDevice(const QString& strPath, QString* pError)
{
    // A path already added is not opened twice; the result is whether that device is open.
    for (CMidiDevice* pDevice : m_devices)
        if (pDevice->Path() == strPath)
            return pDevice->IsOpen();
    auto* pDevice = new CMidiDevice(strPath, this);
    pDevice->m_fnMessage = [this, pDevice](const CMidiMessage& msg) { OnMidi(msg, pDevice); };
    connect(pDevice, &CMidiDevice::openChanged, this, [this, pDevice](bool bOpen) {
        // On opening, a device with feedback on gets every control of State() translated by the
        // router; one with feedback off gets nothing.
        if (bOpen && MidiFeedback(pDevice->Path())) {
            // A device that (re)appears shows the desk as it stands.
            for (const CRemoteCommand& cmd : State())
                pDevice->Write(m_router.DeskChanged(cmd.m_control, cmd.m_nValue));
        }
        emit statusChanged();
    });
    // Listed before Open, so the device stays in the list even when opening fails; the return
    // value reports the failure.
    m_devices.append(pDevice);
    const bool bOk = pDevice->Open(pError);
    emit statusChanged();
    return bOk;
}

void CRemoteHub::RemoveMidiDevice(const QString& strPath)
{
    for (int i = 0; i < m_devices.size(); ++i) {
        if (m_devices.at(i)->Path() == strPath) {
            // Only the first device with that path is removed; takeAt takes it out of the list
            // before it is deleted.
            delete m_devices.takeAt(i);
            emit statusChanged();
            return;
        }
    }
}

QStringList CRemoteHub::MidiDevices() const
{
    QStringList arr;
    for (const CMidiDevice* pDevice : m_devices)
        arr.append(pDevice->Path());
    return arr;
}

bool CRemoteHub::IsMidiDeviceOpen(const QString& strPath) const
{
    for (const CMidiDevice* pDevice : m_devices)
        if (pDevice->Path() == strPath)
            return pDevice->IsOpen();
    return false;
}

void CRemoteHub::LoadMappings()
{
    QSettings settings = appSettings();
    m_router.SetMappings(CMidiMapping::Load(settings));
}

void CRemoteHub::RemoveMapping(int nIndex)
{
    m_router.RemoveMapping(nIndex);
    QSettings settings = appSettings();
    CMidiMapping::Save(settings, m_router.Mappings());
}

void CRemoteHub::OnMidi(const CMidiMessage& msg, const CMidiDevice* pFrom)
{
    // Pairing a control while paused plays nothing: it goes on.
    if (m_bPaused && !m_router.IsLearning()) {
        ++m_nPausedDropped;
        return;
    }
    // A message with no device counts as one with feedback, and its source name is empty, so Heard
    // records nothing.
    const bool bGetsFeedback = !pFrom || MidiFeedback(pFrom->Path());
    for (const CRemoteCommand& cmd : m_router.Receive(msg, bGetsFeedback))
        Apply(cmd, pFrom ? QStringLiteral("MIDI ") + pFrom->Path() : QString());
}

void CRemoteHub::Heard(const QString& strWho)
{
    if (strWho.isEmpty())
        return;
    const Clock::time_point now = Clock::now();
    // Drops an earlier entry of the same name, so it moves to the end, and any entry older than
    // kRecentWindow; the list stays oldest to newest.
    std::erase_if(m_recent, [&](const auto& e) { return e.first == strWho || now - e.second > kRecentWindow; });
    // A handful is what the tooltip can show; the oldest give way.
    constexpr std::size_t kMaxRecent = 16;
    // At most 16 entries: the oldest gives way before the new one goes in.
    if (m_recent.size() >= kMaxRecent)
        m_recent.erase(m_recent.begin());
    m_recent.emplace_back(strWho, now);
}

void CRemoteHub::Feedback(const CRemoteControl& control, int nValue)
{
    // Without devices the router is not asked for messages at all.
    if (m_devices.isEmpty())
        return;
    const std::vector<CMidiMessage> msgs = m_router.DeskChanged(control, nValue);
    if (msgs.empty())
        return;
    for (CMidiDevice* pDevice : m_devices)
        if (MidiFeedback(pDevice->Path()))
            pDevice->Write(msgs);
}

bool CRemoteHub::Apply(const CRemoteCommand& cmd, const QString& strWho)
{
    // Paused commands are counted; false tells the caller nothing was applied.
    if (m_bPaused) {
        ++m_nPausedDropped;
        return false;
    }
    if (!m_pControl)
        return false;
    // Only commands that reach the control layer are recorded as recent.
    Heard(strWho);
    const CRemoteControl& c = cmd.m_control;
    switch (c.m_nKind) {
    case CRemoteControl::FADER: m_pControl->SetFader(c.Row(), c.Channel(), cmd.m_nValue); break;
    case CRemoteControl::LEVER: m_pControl->SetLever(c.LeverIndex(), cmd.m_nValue); break;
    case CRemoteControl::LEVER_ROW: m_pControl->SelectRow(c.LeverIndex(), cmd.m_nValue); break;
    // A row button selects its own row; the command's value is not used.
    case CRemoteControl::ROW_BUTTON: m_pControl->SelectRow(c.LeverIndex(), c.Row()); break;
    case CRemoteControl::LINK: m_pControl->SetLinked(cmd.m_nValue != 0); break;
    case CRemoteControl::MASTER: m_pControl->SetMaster(cmd.m_nValue); break;
    case CRemoteControl::BLACKOUT: m_pControl->SetBlackout(cmd.m_nValue != 0); break;
    // GO starts the fade whatever the value.
    case CRemoteControl::GO: m_pControl->Go(); break;
    case CRemoteControl::FADE_TIME: m_pControl->SetFadeTime(cmd.m_nValue); break;
    case CRemoteControl::NONE: break;
    }
    return true;
}

int CRemoteHub::Value(const CRemoteControl& control) const
{
    if (!m_pControl)
        return 0;
    switch (control.m_nKind) {
    case CRemoteControl::FADER: return m_pControl->GetFader(control.Row(), control.Channel());
    case CRemoteControl::LEVER: return m_pControl->GetLever(control.LeverIndex());
    case CRemoteControl::LEVER_ROW: return m_pControl->GetSelectedRow(control.LeverIndex());
    case CRemoteControl::ROW_BUTTON:
        // A row button reads 1 only while its row is selected, which makes it a lamp.
        return m_pControl->GetSelectedRow(control.LeverIndex()) == control.Row() ? 1 : 0;
    case CRemoteControl::LINK: return m_pControl->IsLinked() ? 1 : 0;
    case CRemoteControl::MASTER: return m_pControl->GetMaster();
    case CRemoteControl::BLACKOUT: return m_pControl->IsBlackout() ? 1 : 0;
    case CRemoteControl::GO: return m_pControl->GetFadeState() == CGoFade::RUNNING ? 1 : 0;
    case CRemoteControl::FADE_TIME: return m_pControl->GetFadeTime();
    case CRemoteControl::NONE: break;
    }
    return 0;
}

QList<CRemoteCommand> CRemoteHub::State() const
{
    // 72 faders, then each lever's level and row, then link, master, blackout and fade time: 80
    // entries. Row buttons and GO are not included.
    QList<CRemoteCommand> list;
    for (int r = 1; r <= CRemoteControl::kRows; ++r)
        for (int c = 1; c <= CRemoteControl::kChannels; ++c)
            list.append({CRemoteControl::Fader(r, c), Value(CRemoteControl::Fader(r, c))});
    for (int n = 0; n <= 1; ++n) {
        list.append({CRemoteControl::Lever(n), Value(CRemoteControl::Lever(n))});
        list.append({CRemoteControl::LeverRow(n), Value(CRemoteControl::LeverRow(n))});
    }
    for (auto kind : {CRemoteControl::LINK, CRemoteControl::MASTER, CRemoteControl::BLACKOUT, CRemoteControl::FADE_TIME})
        list.append({CRemoteControl::Of(kind), Value(CRemoteControl::Of(kind))});
    return list;
}

CRemoteControl CRemoteHub::ControlAt(int x, int y) const
{
    if (!m_pControl)
        return {};
    const CDeskTarget target = m_pControl->TargetAt(x, y);
    switch (target.nKind) {
    case CDeskTarget::FADER:
        // Only when bKnob is set does a fader or lever map to a control; otherwise the result is
        // invalid.
        return target.bKnob ? CRemoteControl::Fader(target.nRow, target.nChannel) : CRemoteControl();
    case CDeskTarget::LEVER:
        return target.bKnob ? CRemoteControl::Lever(target.nLever) : CRemoteControl();
    case CDeskTarget::ROW_BUTTON:
        return CRemoteControl::RowButton(target.nLever, target.nRow);
    case CDeskTarget::MASTER:
        return CRemoteControl::Of(CRemoteControl::MASTER);
    case CDeskTarget::BLACKOUT:
        return CRemoteControl::Of(CRemoteControl::BLACKOUT);
    case CDeskTarget::GO:
        return CRemoteControl::Of(CRemoteControl::GO);
    default:
        return {};
    }
}

CRemoteHub::Status CRemoteHub::GetStatus() const
{
    Status status;
    status.bOscOn = m_osc.IsRunning();
    status.strOscWhere = m_osc.Where();
    status.nOscClients = m_osc.ClientCount();
    status.nOscRefused = m_osc.RefusedCount();
    status.nOscLimited = m_osc.LimitedCount();
    status.bOscAllowAll = m_osc.AllowList().IsEmpty();
    status.bPaused = m_bPaused;
    status.nPausedDropped = m_nPausedDropped;
    const Clock::time_point now = Clock::now();
    // Walking backwards gives the newest names first, leaving out those older than kRecentWindow.
    for (auto it = m_recent.rbegin(); it != m_recent.rend(); ++it)
        if (now - it->second <= kRecentWindow)
            status.arrRecent << it->first;
    status.nMidiDevices = static_cast<int>(m_devices.size());
    for (const CMidiDevice* pDevice : m_devices)
        status.nMidiOpen += pDevice->IsOpen() ? 1 : 0;
    return status;
}
