#pragma once
// The remote inputs of a running desk: the OSC server, the MIDI devices and
// their mappings. Every change they ask for goes through the control layer
// on the user-interface thread, and every change the layer reports goes back
// out: to the OSC subscribers and, as feedback, to the MIDI devices.
#include "remote/CMidiRouter.h"
#include "remote/COscServer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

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
        int nMidiDevices = 0;
        int nMidiOpen = 0;
    };

    explicit CRemoteHub(CDeskControl* pControl, QObject* pParent = nullptr);
    ~CRemoteHub() override;

    bool StartOsc(const QString& strWhere, QString* pError = nullptr);
    void StopOsc();
    COscServer& Osc() { return m_osc; }

    // Opens a device file (tried again every two seconds while it cannot be).
    bool AddMidiDevice(const QString& strPath, QString* pError = nullptr);
    void RemoveMidiDevice(const QString& strPath);
    QStringList MidiDevices() const;
    bool IsMidiDeviceOpen(const QString& strPath) const;

    // Mappings, kept in the settings as they change.
    CMidiRouter& Router() { return m_router; }
    void LoadMappings();
    void RemoveMapping(int nIndex);
    void StartLearn(const CRemoteControl& target) { m_router.StartLearn(target); }
    void CancelLearn() { m_router.CancelLearn(); }

    // The desk control whose knob or button is at this point of the view's
    // window, or an invalid one.
    CRemoteControl ControlAt(int x, int y) const;

    // A change asked for by a remote input, through the control layer.
    void Apply(const CRemoteCommand& cmd);
    int Value(const CRemoteControl& control) const;
    QList<CRemoteCommand> State() const;

    Status GetStatus() const;

signals:
    void statusChanged();
    void learned(const CMidiMapping& mapping);

private:
    void OnMidi(const CMidiMessage& msg);
    void Feedback(const CRemoteControl& control, int nValue);

    CDeskControl* m_pControl;
    // The control layer keeps the listener; it may outlive this hub, or
    // this hub may outlive it while the view goes: the token tells.
    std::shared_ptr<CRemoteHub*> m_pAlive;
    COscServer m_osc;
    CMidiRouter m_router;
    QList<CMidiDevice*> m_devices;
};
