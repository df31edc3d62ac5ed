#pragma once
// The web remote: a page served by the desk that plays it from any phone or
// tablet browser. Off until started. Browsers pair with a one-time link (see
// CWebPairing); a paired page talks to the desk over a WebSocket (see
// CWebMessageReader for what it may say): the faders, levers and their rows,
// link, master, blackout, GO and the fade time, through the remote hub like
// every remote input (so pausing remote control pauses it too), and nothing
// else. Every change of the desk goes to every page, paced per control.
//
// Everything runs on the user-interface thread's event loop without ever
// waiting on a socket; the listener screens connections before the HTTP
// server reads them (see CWebListener).
#include "remote/CRemotePacer.h"
#include "web/CWebHostCheck.h"
#include "web/CWebListener.h"
#include "web/CWebMessageReader.h"
#include "web/CWebPairing.h"

#include <QHttpServer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

class CRemoteHub;
class QWebSocket;

class CWebRemote : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxSockets = 100;
    static constexpr int kPingMs = 5000;
    static constexpr int kSilentMs = 20000;      // no answer to pings: gone
    static constexpr qint64 kMaxUnsent = 1 << 20;  // a page that does not read is let go
    static constexpr int kMaxBadMessages = 20;

    struct Status
    {
        bool bOn = false;
        QString strUrl;  // where a browser finds it
        int nPages = 0;  // pages connected now
        int nDevices = 0;
    };

    // The hub the commands go through and whose changes go out; it must
    // outlive this.
    explicit CWebRemote(CRemoteHub* pHub, QObject* pParent = nullptr);
    ~CWebRemote() override;

    // "PORT" on every address, "ADDRESS:PORT" on one; with a certificate and
    // its key (PEM files) HTTPS. False, with the reason, when it cannot.
    bool Start(const QString& strWhere, const QString& strCert = QString(), const QString& strKey = QString(),
               QString* pError = nullptr);
    void Stop();
    bool IsRunning() const { return m_pListener != nullptr; }
    QString Where() const { return m_strWhere; }
    int Port() const { return m_nPort; }
    QString BaseUrl() const;
    Status GetStatus() const;

    // A new one-time pairing link (the one before stops working).
    QString NewPairingLink();
    bool IsPairingLinkLive() const;
    const QList<CWebPairing::CDevice>& Devices() const { return m_pairing.Devices(); }
    // Unpairs a device; its pages are closed at once.
    void Revoke(const QByteArray& digest);
    int PageCount() const { return static_cast<int>(m_sessions.size()); }

signals:
    void devicesChanged();
    void statusChanged();

private:
    struct CSession
    {
        QWebSocket* m_pSocket = nullptr;
        CWebMessageReader m_reader;
        QByteArray m_digest;
        QString m_strAddress;
        qint64 m_nHeardMs = 0;
    };
    void SetUpRoutes();
    int Screen(const CWebListener::CHead& head, const QHostAddress& from);
    QByteArray TokenOf(const QByteArray& cookie) const;
    QHttpServerResponse Page(const QHttpServerRequest& request);
    QHttpServerResponse Pair(const QHttpServerRequest& request);
    QHttpServerResponse Asset(const QHttpServerRequest& request, const QString& strName, const QByteArray& type);
    // A request from elsewhere (a foreign Host or Origin): its answer.
    bool Refused(const QHttpServerRequest& request, QHttpServerResponse& response) const;
    QHttpServerResponse Respond(QByteArray body, const QByteArray& type,
                                QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok) const;
    QByteArray Fill(const QString& strResource) const;
    void OnWebSocket();
    void Accept(QWebSocket* pSocket);
    void OnMessage(CSession* pSession, const QString& strMessage);
    void Drop(CSession* pSession, int nCode, const QString& strReason);
    CSession* Find(QWebSocket* pSocket);
    void Send(CSession& session, const QByteArray& text);
    void Broadcast();
    void CheckLiveness();
    void SaveDevices();
    QString Who(const CSession& session) const;

    CRemoteHub* m_pHub;
    QPointer<CWebListener> m_pListener;
    std::unique_ptr<QHttpServer> m_pHttp;
    QString m_strWhere;
    int m_nPort = 0;
    QString m_strHost;  // shown in links
    CWebPairing m_pairing;
    CWebHostCheck m_hosts;
    CRemotePacer m_pacer;
    std::vector<std::unique_ptr<CSession>> m_sessions;
    QByteArray m_out;  // changes not yet sent
    QTimer m_sendTimer;
    QTimer m_flushTimer;
    QTimer m_liveness;
    QTimer m_saveTimer;
    bool m_bPaused = false;
};
