#pragma once
// The OSC input and feedback on UDP. A thread of its own receives and reads
// the datagrams; the requests reach the user-interface thread through a
// bounded inbox and one queued call, where they are handed to m_fnCommand.
// Changes of the desk go back to the subscribed clients from the same
// socket, paced per control.
#include "remote/COscInbox.h"
#include "remote/COscSubscriptions.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

class COscServer : public QObject
{
    Q_OBJECT
public:
    explicit COscServer(QObject* pParent = nullptr);
    ~COscServer() override;

    // "PORT" listens on every address, "ADDRESS:PORT" on one ("[v6]:PORT"
    // for IPv6). False, with the reason, when it cannot listen; a server that
    // was running stays stopped then.
    bool Start(const QString& strWhere, QString* pError = nullptr);
    void Stop();
    bool IsRunning() const { return m_fd >= 0; }
    QString Where() const { return m_strWhere; }
    int LocalPort() const { return m_nLocalPort; }
    int ClientCount() const { return m_subs.Count(); }
    // Datagrams and requests dropped: unreadable, unknown, out of range, or
    // beyond what the inbox holds.
    quint64 RefusedCount() const { return m_nRefused.load(std::memory_order_relaxed); }

    // A control of the desk changed, whatever changed it.
    void NotifyChanged(const CRemoteControl& control, int nValue);

    // Checks "PORT" / "ADDRESS:PORT" without listening.
    static bool ParseWhere(const QString& strWhere, QString& strHost, int& nPort);

    std::function<void(const CRemoteCommand& cmd)> m_fnCommand;
    // The desk's whole state, one entry per control, for a refresh.
    std::function<QList<CRemoteCommand>()> m_fnState;

signals:
    void clientsChanged(int nClients);

private:
    void Receive();
    void Drain();
    void FlushHeld();
    void ArmFlush(COscSubscriptions::Clock::time_point next);
    void SendState(const COscPeer& to);
    void SendTo(const COscPeer& to, const CRemoteControl& control, int nValue);

    int m_fd = -1;
    int m_nWakeFd = -1;
    int m_nLocalPort = 0;
    QString m_strWhere;
    std::thread m_thread;
    COscInbox m_inbox;
    COscSubscriptions m_subs;
    std::atomic<quint64> m_nRefused{0};
    QTimer m_flushTimer;
};
