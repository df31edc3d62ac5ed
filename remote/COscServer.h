#pragma once
// The OSC input and feedback on UDP. A thread of its own receives and reads
// the datagrams. Commands reach the user-interface thread through a bounded
// inbox (an event counter its event loop watches wakes it), a bounded batch
// per turn of the event loop, where they are handed to m_fnCommand. Subscribing, renewing and the whole-state answers are dealt
// with on the receiving thread, from a copy of the desk's state that the
// user-interface thread keeps current, and limited (COscReplyLimiter): the
// desk neither stalls for nor amplifies a flood of them. Changes of the desk
// go back to the subscribed clients from the same socket, paced per control.
#include "remote/COscInbox.h"
#include "remote/COscReplyLimiter.h"
#include "remote/COscSubscriptions.h"
#include "remote/CRemoteAllowList.h"

#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class COscServer : public QObject
{
    Q_OBJECT
public:
    // Commands handed to the desk per turn of the event loop.
    static constexpr std::size_t kCommandsPerTurn = 256;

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
    // Datagrams and requests dropped: unreadable, unknown, out of range, from
    // a host not allowed, or beyond what the inbox holds.
    quint64 RefusedCount() const { return m_nRefused.load(std::memory_order_relaxed); }
    // Whole-state answers not given (or put off) by the limits.
    quint64 LimitedCount() const { return m_nLimited.load(std::memory_order_relaxed); }
    // Bytes of whole-state answers sent.
    quint64 StateBytesSent() const { return m_nStateBytes.load(std::memory_order_relaxed); }

    // The hosts that may use the input; empty lets every host in. Takes
    // effect at once, also while running.
    void SetAllowList(const CRemoteAllowList& list);
    CRemoteAllowList AllowList() const;

    // The desk's whole state, one entry per control; kept current by
    // NotifyChanged. Set before the first client asks.
    void SetState(const QList<CRemoteCommand>& state);
    // A control of the desk changed, whatever changed it.
    void NotifyChanged(const CRemoteControl& control, int nValue);

    // Checks "PORT" / "ADDRESS:PORT" without listening: the port 0-65535 and
    // the address a numeric one (or "localhost").
    static bool ParseWhere(const QString& strWhere, QString& strHost, int& nPort);

    // Tests give the receiving thread a clock of their own; set before Start().
    void SetClock(std::function<COscSubscriptions::Clock::time_point()> fnNow) { m_fnNow = std::move(fnNow); }

    // A command and the client (address and port) it came from.
    std::function<void(const CRemoteCommand& cmd, const COscPeer& from)> m_fnCommand;

signals:
    void clientsChanged(int nClients);

private:
    using Clock = COscSubscriptions::Clock;
    void Receive();
    void Handle(const COscRequest& req, const COscPeer& from, Clock::time_point now, bool& bWake);
    // Answers with the whole state now if the limits allow; a subscriber's
    // answer that must wait is kept (bKeep) and given when they do.
    void ReplyState(const COscPeer& to, bool bKeep, Clock::time_point now);
    void ServeDeferred(Clock::time_point now);
    void SendState(const COscPeer& to);
    void ClientsMayHaveChanged();
    // The receiving thread wakes the user-interface thread through an event
    // counter its event loop watches.
    void WakeUserInterface();
    void OnWoken();
    void Drain();
    void FlushHeld();
    void ArmFlush(COscSubscriptions::Clock::time_point next);
    static QByteArray Serialise(const CRemoteControl& control, int nValue);

    int m_fd = -1;
    int m_nWakeFd = -1;    // ends the receiving thread
    int m_nUiWakeFd = -1;  // wakes the user-interface thread
    QSocketNotifier* m_pUiWake = nullptr;
    int m_nEmittedClients = 0;
    int m_nLocalPort = 0;
    QString m_strWhere;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    COscInbox m_inbox;
    COscSubscriptions m_subs;
    std::atomic<quint64> m_nRefused{0};
    std::atomic<quint64> m_nLimited{0};
    std::atomic<quint64> m_nStateBytes{0};
    QTimer m_flushTimer;

    // The receiving thread's own.
    COscReplyLimiter m_limiter;
    std::vector<COscPeer> m_deferred;  // subscribers still owed the whole state
    int m_nKnownClients = 0;
    std::size_t m_nStateSize = 2400;   // bytes of the last whole state sent

    std::function<Clock::time_point()> m_fnNow = [] { return Clock::now(); };

    mutable std::mutex m_stateMutex;
    // A plain vector: a copy taken under the lock owns its values (no shared data written later).
    std::vector<CRemoteCommand> m_state;
    std::array<int, CRemoteControl::kKeys> m_aStateIndex{};

    mutable std::mutex m_allowMutex;
    CRemoteAllowList m_allow;
    std::atomic<int> m_nAllowGeneration{0};
};
