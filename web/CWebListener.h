#pragma once
// Where the web remote's connections come in, before the HTTP server sees
// them: a bounded number of connections (and of waiting ones per address),
// TLS when configured, and the head of each connection's first request read
// within a deadline and screened (Host, Origin, a WebSocket's pairing)
// before the HTTP server is given the connection. A connection that sends
// its head too slowly, or too much of it, or falls silent, is closed: slow
// or half-open connections cannot hold the desk. Nothing here blocks.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>

#include <functional>

class QTcpSocket;

class CWebListener : public QTcpServer
{
    Q_OBJECT
public:
    static constexpr int kMaxConnections = 128;
    static constexpr int kMaxWaitingPerAddress = 8;
    static constexpr int kMaxHeadBytes = 8192;
    static constexpr int kHeadDeadlineMs = 5000;
    static constexpr int kIdleMs = 30000;

    // What the screening needs of a request's head.
    struct CHead
    {
        QByteArray m_method;
        QByteArray m_path;  // with the query
        QByteArray m_host;
        QByteArray m_origin;
        QByteArray m_cookie;
        bool m_bUpgrade = false;  // a WebSocket upgrade
    };

    explicit CWebListener(QObject* pParent = nullptr);
    ~CWebListener() override;

    // TLS for every connection from now on (a null configuration: none).
    void SetTls(const QSslConfiguration& config);
    bool IsTls() const { return !m_tls.isNull(); }
    int ConnectionCount();
    quint64 RefusedCount() const { return m_nRefused; }
    // Closes every connection (the listening socket too).
    void CloseAll();

    // Reads the head of a request: false when it is not one (a bad request
    // line, a header without a colon, a second Host).
    static bool ParseHead(const QByteArray& bytes, CHead& head);

    // 0 lets the connection through to the HTTP server; otherwise the HTTP
    // status it is refused with.
    std::function<int(const CHead& head, const QHostAddress& from)> m_fnScreen;

protected:
    void incomingConnection(qintptr nDescriptor) override;

private:
    struct CConn
    {
        QPointer<QTcpSocket> m_pSocket;
        QHostAddress m_from;
        bool m_bWaiting = true;   // its head not read yet
        bool m_bUpgrade = false;  // handed on as a WebSocket: its own liveness check
        qint64 m_nDeadline = 0;   // ms on m_clock: head due / idle until
    };
    void Prune();
    void OnReadable(QTcpSocket* pSocket);
    void Refuse(QTcpSocket* pSocket, int nStatus);
    void Sweep();
    CConn* Find(QTcpSocket* pSocket);
    qint64 NowMs() const;

    QSslConfiguration m_tls;
    QList<CConn> m_conns;
    QTimer m_sweep;
    quint64 m_nRefused = 0;
};
