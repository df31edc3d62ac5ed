#pragma once
// The remote inputs of a running desk: the OSC server, the MIDI devices and
// their mappings. Every change they ask for goes through the control layer
// on the user-interface thread, and every change the layer reports goes back
// out: to the OSC subscribers and, as feedback, to the MIDI devices.
//
// Remote control can be paused: every remote input stays open and keeps
// showing the desk, but what it asks is not done until it is resumed. An
// input added later asks IsPaused() / goes through Apply() as these do.
#include "remote/CMidiRouter.h"
#include "remote/COscServer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

class CDeskControl;
class CMidiDevice;

class CRemoteHub : public QObject
{
    Q_OBJECT
public:
    // What the status line shows.
    struct Status
    {
        bool bOscOn = false;
        QString strOscWhere;
        int nOscClients = 0;
        quint64 nOscRefused = 0;
        quint64 nOscLimited = 0;
        bool bOscAllowAll = true;  // no allow-list: any host on the network may play
        int nMidiDevices = 0;
        int nMidiOpen = 0;
        bool bPaused = false;
        quint64 nPausedDropped = 0;  // requests not done while paused
        // Who changed anything in the last minute: OSC hosts, MIDI devices.
        QStringList arrRecent;
    };
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kRecentWindow = std::chrono::minutes(1);

    explicit CRemoteHub(CDeskControl* pControl, QObject* pParent = nullptr);
    ~CRemoteHub() override;

    bool StartOsc(const QString& strWhere, QString* pError = nullptr);
    void StopOsc();
    // The hosts that may use OSC (empty: every host).
    void SetOscAllowList(const CRemoteAllowList& list);

    // Pausing stops every remote input at once without closing it.
    void SetPaused(bool bPaused);
    bool IsPaused() const { return m_bPaused; }
    COscServer& Osc() { return m_osc; }

    // Opens a device file (tried again every two seconds while it cannot be).
    bool AddMidiDevice(const QString& strPath, QString* pError = nullptr);
    void RemoveMidiDevice(const QString& strPath);
    QStringList MidiDevices() const;
    bool IsMidiDeviceOpen(const QString& strPath) const;
    // A device that is sent no feedback (one that would send it back, or
    // cannot show it).
    void SetMidiFeedback(const QString& strPath, bool bOn);
    bool MidiFeedback(const QString& strPath) const { return !m_arrNoFeedback.contains(strPath); }

    // Mappings, kept in the settings as they change.
    CMidiRouter& Router() { return m_router; }
    void LoadMappings();
    void RemoveMapping(int nIndex);
    void StartLearn(const CRemoteControl& target) { m_router.StartLearn(target); }
    void CancelLearn() { m_router.CancelLearn(); }

    // The desk control whose knob or button is at this point of the view's
    // window (the master section's grand master, blackout and GO too), or an
    // invalid one.
    CRemoteControl ControlAt(int x, int y) const;

    // A change asked for by a remote input, through the control layer;
    // strWho names the input (a host, a device) for the status line. False
    // when remote control is paused and nothing was done.
    bool Apply(const CRemoteCommand& cmd, const QString& strWho = QString());
    int Value(const CRemoteControl& control) const;
    QList<CRemoteCommand> State() const;

    Status GetStatus() const;

signals:
    void statusChanged();
    // A control of the desk changed, whatever changed it (GO: its lamp).
    void deskChanged(const CRemoteCommand& cmd);
    void learned(const CMidiMapping& mapping);

private:
    void OnMidi(const CMidiMessage& msg, const CMidiDevice* pFrom);
    void Heard(const QString& strWho);
    void Feedback(const CRemoteControl& control, int nValue);

    CDeskControl* m_pControl;
    // The control layer keeps the listener; it may outlive this hub, or
    // this hub may outlive it while the view goes: the token tells.
    std::shared_ptr<CRemoteHub*> m_pAlive;
    COscServer m_osc;
    CMidiRouter m_router;
    QList<CMidiDevice*> m_devices;
    QStringList m_arrNoFeedback;
    bool m_bPaused = false;
    quint64 m_nPausedDropped = 0;
    std::vector<std::pair<QString, Clock::time_point>> m_recent;  // newest last
};
