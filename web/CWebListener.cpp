/*
 * Acts as the TCP listener in front of an HTTP server. Each accepted plain or TLS socket gets a
 * record in m_conns and stays here until its request head is complete. The head is peeked, parsed
 * by ParseHead and passed to m_fnScreen; a nonzero status goes to Refuse, otherwise the socket
 * joins the pending queue with its bytes unread. A one-second timer runs Sweep, which aborts
 * records past their deadline except upgrades.
 */
#include "web/CWebListener.h"

#include <QDeadlineTimer>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

QByteArray statusText(int nStatus)
{
    switch (nStatus) {
    case 400: return "400 Bad Request";
    case 403: return "403 Forbidden";
    case 421: return "421 Misdirected Request";
    case 431: return "431 Request Header Fields Too Large";
    case 503: return "503 Service Unavailable";
    // A status from the screen that has no text here, e.g. 429, reads "429 Refused".
    default: return QByteArray::number(nStatus) + " Refused";
    }
}

}  // namespace

CWebListener::CWebListener(QObject* pParent) : QTcpServer(pParent)
{
    m_sweep.setInterval(1000);
    connect(&m_sweep, &QTimer::timeout, this, &CWebListener::Sweep);
    m_sweep.start();
}

CWebListener::~CWebListener() { CloseAll(); }

void CWebListener::SetTls(const QSslConfiguration& config) { m_tls = config; }

qint64 CWebListener::NowMs() const { return QDeadlineTimer::current().deadline(); }

void CWebListener::Prune()
{
    m_conns.removeIf([](const CConn& c) {
        return !c.m_pSocket || c.m_pSocket->state() == QAbstractSocket::UnconnectedState;
    });
}

int CWebListener::ConnectionCount()
{
    Prune();
    return static_cast<int>(m_conns.size());
}

CWebListener::CConn* CWebListener::Find(QTcpSocket* pSocket)
{
    for (CConn& c : m_conns)
        if (c.m_pSocket == pSocket)
            return &c;
    return nullptr;
}

void CWebListener::CloseAll()
{
    close();
    // The records are cleared first and a copy is walked, so the list is already empty while the
    // sockets are aborted.
    const QList<CConn> conns = m_conns;
    m_conns.clear();
    for (const CConn& c : conns)
        if (c.m_pSocket)
            c.m_pSocket->abort();
}

void CWebListener::incomingConnection(qintptr nDescriptor)
{
    // Closed sockets are pruned first so they count against neither limit; per address, only
    // records still waiting for a head count.
    Prune();
    QTcpSocket* pSocket = IsTls() ? new QSslSocket(this) : new QTcpSocket(this);
    if (!pSocket->setSocketDescriptor(nDescriptor)) {
        delete pSocket;
        return;
    }
    const QHostAddress from = pSocket->peerAddress();
    int nWaitingThere = 0;
    for (const CConn& c : m_conns)
        nWaitingThere += c.m_bWaiting && c.m_from.isEqual(from) ? 1 : 0;
    if (m_conns.size() >= kMaxConnections || nWaitingThere >= kMaxWaitingPerAddress) {
        // A refused socket gets no record and no answer, only the abort and the count.
        ++m_nRefused;
        pSocket->abort();
        pSocket->deleteLater();
        return;
    }
    m_conns.append({pSocket, from, true, false, NowMs() + kHeadDeadlineMs});
    connect(pSocket, &QTcpSocket::readyRead, this, [this, pSocket] { OnReadable(pSocket); });
    connect(pSocket, &QTcpSocket::disconnected, pSocket, &QObject::deleteLater);
    if (auto* pSsl = qobject_cast<QSslSocket*>(pSocket)) {
        pSsl->setSslConfiguration(m_tls);
        // A failed handshake closes the connection; the deadline covers a stalled one.
        connect(pSsl, &QSslSocket::sslErrors, pSsl, [pSsl] { pSsl->abort(); });
        pSsl->startServerEncryption();
    }
}

void CWebListener::OnReadable(QTcpSocket* pSocket)
{
    CConn* pConn = Find(pSocket);
    if (!pConn || !pConn->m_bWaiting)
        return;
    // Peeking leaves the bytes in the socket for the HTTP server to read from the start; the one
    // extra byte tells a head that is too long from one that just fits.
    const QByteArray bytes = pSocket->peek(kMaxHeadBytes + 1);
    const qsizetype nEnd = bytes.indexOf("\r\n\r\n");
    if (nEnd < 0) {
        if (bytes.size() > kMaxHeadBytes)
            Refuse(pSocket, 431);
        return;  // more to come, before the deadline
    }
    CHead head;
    // left(nEnd + 2) keeps the last header line's CRLF and drops the blank line.
    if (!ParseHead(bytes.left(nEnd + 2), head)) {
        Refuse(pSocket, 400);
        return;
    }
    // With no screen every parsed head passes; the screen returns 0 to pass or the status to
    // refuse with.
    const int nStatus = m_fnScreen ? m_fnScreen(head, pConn->m_from) : 0;
    if (nStatus != 0) {
        Refuse(pSocket, nStatus);
        return;
    }
    // Through: the HTTP server reads the request from the start.
    pConn->m_bWaiting = false;
    pConn->m_bUpgrade = head.m_bUpgrade;
    pConn->m_nDeadline = NowMs() + kIdleMs;
    disconnect(pSocket, &QTcpSocket::readyRead, this, nullptr);
    // An upgrade gets no idle refresh, since Sweep skips it for good.
    if (!head.m_bUpgrade) {
        // Heard from: its idle time starts again.
        connect(pSocket, &QTcpSocket::readyRead, this, [this, pSocket] {
            if (CConn* p = Find(pSocket))
                p->m_nDeadline = NowMs() + kIdleMs;
        });
    }
    addPendingConnection(pSocket);
    // The HTTP server took it and waits for data; what came is there already.
    if (pSocket->bytesAvailable() > 0)
        emit pSocket->readyRead();
}

void CWebListener::Refuse(QTcpSocket* pSocket, int nStatus)
{
    ++m_nRefused;
    if (CConn* pConn = Find(pSocket))
        pConn->m_bWaiting = false;
    disconnect(pSocket, &QTcpSocket::readyRead, this, nullptr);
    const QByteArray text = statusText(nStatus);
    // Content-Length counts the text and its newline: "403 Forbidden" is 13 bytes, so 14.
    pSocket->write("HTTP/1.1 " + text + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                   QByteArray::number(text.size() + 1) + "\r\nConnection: close\r\n\r\n" + text + "\n");
    // disconnectFromHost lets the written answer go out before the socket closes.
    pSocket->disconnectFromHost();
    // One that does not take the answer is cut off with the next sweep's deadline.
    if (CConn* pConn = Find(pSocket))
        pConn->m_nDeadline = NowMs() + 2000;
}

void CWebListener::Sweep()
{
    Prune();
    const qint64 now = NowMs();
    // The loop walks a copy of the records; the second Prune drops the sockets this pass aborted,
    // now unconnected.
    for (const CConn& c : QList<CConn>(m_conns)) {
        if (!c.m_pSocket || c.m_bUpgrade || now < c.m_nDeadline)
            continue;
        // A head that never came, an answer never taken, or an idle keep-alive.
        c.m_pSocket->abort();
    }
    Prune();
}

bool CWebListener::ParseHead(const QByteArray& bytes, CHead& head)
{
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty())
        return false;
    // The request line must be exactly three parts split on single spaces, as in "GET /ws
    // HTTP/1.1", with a target starting with '/' and an HTTP/1.x version.
    const QList<QByteArray> request = lines.first().trimmed().split(' ');
    if (request.size() != 3 || request.at(0).isEmpty() || !request.at(1).startsWith('/') ||
        !request.at(2).startsWith("HTTP/1."))
        return false;
    head.m_method = request.at(0);
    head.m_path = request.at(1);
    bool bHost = false;
    bool bUpgradeHeader = false;
    bool bConnectionUpgrade = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Lines were split on '\n' only, so a trailing '\r' is cut here; the empty element after
        // the head's final CRLF is skipped.
        const QByteArray line = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
        if (line.isEmpty())
            continue;
        const qsizetype nColon = line.indexOf(':');
        if (nColon <= 0)
            return false;
        const QByteArray name = line.left(nColon).toLower();
        const QByteArray value = line.mid(nColon + 1).trimmed();
        if (name == "host") {
            if (bHost)
                return false;  // two hosts: which one was meant?
            bHost = true;
            head.m_host = value;
        } else if (name == "origin") {
            head.m_origin = value;
        } else if (name == "cookie") {
            // Several Cookie lines are joined with "; "; for Origin and Connection the last line
            // wins.
            head.m_cookie += (head.m_cookie.isEmpty() ? "" : "; ") + value;
        } else if (name == "upgrade") {
            bUpgradeHeader = true;
        } else if (name == "connection") {
            bConnectionUpgrade = value.toLower().contains("upgrade");
        }
    }
    // Any sign of an upgrade gets the rules of one.
    head.m_bUpgrade = bUpgradeHeader || bConnectionUpgrade;
    // A head without a Host line fails, and OnReadable answers 400.
    return bHost;
}
