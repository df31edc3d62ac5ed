/*
 * Runs the web remote. Start builds a CWebListener, which handles TLS and screens each
 * connection's head, and a QHttpServer bound to it, serving the pairing page, the remote page, its
 * assets and a WebSocket endpoint. Each accepted WebSocket becomes a CSession with its own
 * CWebMessageReader; page messages go to the hub through Apply, while desk changes from the hub
 * pass through the pacer into m_out, which a zero-interval timer sends to every session as one
 * message. Pairings live in m_pairing and are saved to the settings, and a liveness timer pings
 * sessions and drops silent ones.
 */
#include "web/CWebRemote.h"

#include "remote/COscServer.h"
#include "remote/CRemoteHub.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QNetworkInterface>
#include <QSettings>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrlQuery>
#include <QWebSocket>

namespace {

// The same settings store CWebOptions uses, so pairings sit beside the listen options.
QSettings appSettings() { return QSettings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF")); }

const QByteArray kCookie = "kalvo_web";
const QByteArray kSocketPath = "/ws";

// Milliseconds on a monotonic clock, so m_nHeardMs differences are not upset by wall-clock
// changes.
qint64 nowMs() { return QDeadlineTimer::current().deadline(); }

QString plainAddress(const QHostAddress& address)
{
    bool bV4 = false;
    const quint32 v4 = address.toIPv4Address(&bV4);
    QHostAddress plain = bV4 ? QHostAddress(v4) : address;
    plain.setScopeId(QString());
    return plain.toString();
}

bool readPem(const QString& strPath, QByteArray& bytes, QString* pError)
{
    QFile file(strPath);
    if (file.open(QIODevice::ReadOnly)) {
        // At most 1 MiB (1 << 20 bytes) is read from each file.
        bytes = file.read(1 << 20);
        return true;
    }
    if (pError)
        *pError = CWebRemote::tr("Webリモート: %1 を読めません (%2)").arg(strPath, file.errorString());
    return false;
}

}  // namespace

CWebRemote::CWebRemote(CRemoteHub* pHub, QObject* pParent) : QObject(pParent), m_pHub(pHub)
{
    {
        QSettings settings = appSettings();
        m_pairing.Load(settings);
    }
    // Each paced change becomes a text line appended to m_out; kinds with no text form are
    // skipped, and the zero-interval timer sends everything gathered in the same pass of the event
    // loop.
    m_pacer.m_fnSend = [this](const CRemoteControl& control, int nValue) {
        const QByteArray line = CWebMessageReader::Line({control, nValue});
        if (line.isEmpty())
            return;
        m_out += (m_out.isEmpty() ? QByteArray() : QByteArray("\n")) + line;
        if (!m_sendTimer.isActive())
            m_sendTimer.start();
    };
    // Changes that come together go out as one message.
    m_sendTimer.setSingleShot(true);
    m_sendTimer.setInterval(0);
    connect(&m_sendTimer, &QTimer::timeout, this, &CWebRemote::Broadcast);
    m_flushTimer.setSingleShot(true);
    // Flush returns when the pacer next has something due, or the maximum time point when nothing
    // is pending; the timer is re-armed for that moment, rounded up to whole milliseconds and
    // never negative.
    connect(&m_flushTimer, &QTimer::timeout, this, [this] {
        const auto next = m_pacer.Flush(CRemotePacer::Clock::now());
        if (next != CRemotePacer::Clock::time_point::max())
            m_flushTimer.start(static_cast<int>(std::max<qint64>(
                0, std::chrono::ceil<std::chrono::milliseconds>(next - CRemotePacer::Clock::now()).count())));
    });
    m_liveness.setInterval(kPingMs);
    connect(&m_liveness, &QTimer::timeout, this, &CWebRemote::CheckLiveness);
    // When devices were last seen is kept now and then, not on every message.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(60000);
    connect(&m_saveTimer, &QTimer::timeout, this, &CWebRemote::SaveDevices);
    if (m_pHub) {
        m_bPaused = m_pHub->IsPaused();
        connect(m_pHub, &CRemoteHub::deskChanged, this, [this](const CRemoteCommand& cmd) {
            // With no page open nothing is paced or queued; a page that connects later gets the
            // whole state in Accept.
            if (m_sessions.empty())
                return;
            m_pacer.Changed(cmd.m_control, cmd.m_nValue, CRemotePacer::Clock::now());
            if (!m_flushTimer.isActive())
                m_flushTimer.start(static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(CRemotePacer::kSlot).count()));
        });
        connect(m_pHub, &CRemoteHub::statusChanged, this, [this] {
            // statusChanged fires for other reasons too; only a change of the paused flag sends "p
            // 1" or "p 0" to the pages.
            if (m_pHub->IsPaused() == m_bPaused)
                return;
            m_bPaused = m_pHub->IsPaused();
            m_out += (m_out.isEmpty() ? QByteArray() : QByteArray("\n")) + (m_bPaused ? "p 1" : "p 0");
            m_sendTimer.start();
        });
    }
}

CWebRemote::~CWebRemote()
{
    // Stop closes the sessions first; last-seen times are then saved whether or not m_saveTimer
    // had fired.
    Stop();
    SaveDevices();
}

bool CWebRemote::Start(const QString& strWhere, const QString& strCert, const QString& strKey, QString* pError)
{
    // Starting again stops any running listener and sessions first, so a failed Start leaves the
    // remote off.
    Stop();
    QString strHost;
    int nPort = 0;
    if (!COscServer::ParseWhere(strWhere, strHost, nPort)) {
        if (pError)
            *pError = tr("Webリモート: %1 は使えません。ポート番号 (1-65535) か 数字のアドレス:ポート で指定してください").arg(strWhere);
        return false;
    }
    QSslConfiguration tls;
    // HTTPS only when a certificate or key is given, and then both are required; with neither, the
    // null configuration means plain HTTP.
    if (!strCert.isEmpty() || !strKey.isEmpty()) {
        QByteArray certBytes, keyBytes;
        if (strCert.isEmpty() || strKey.isEmpty()) {
            if (pError)
                *pError = tr("Webリモート: HTTPS には証明書と鍵の両方が必要です");
            return false;
        }
        if (!readPem(strCert, certBytes, pError) || !readPem(strKey, keyBytes, pError))
            return false;
        const QList<QSslCertificate> certs = QSslCertificate::fromData(certBytes, QSsl::Pem);
        // The key is tried as RSA, then as EC; any other key type is reported as unreadable.
        QSslKey key(keyBytes, QSsl::Rsa, QSsl::Pem);
        if (key.isNull())
            key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
        if (certs.isEmpty() || key.isNull()) {
            if (pError)
                *pError = tr("Webリモート: 証明書 %1 か鍵 %2 を読み取れません (PEM 形式が必要です)").arg(strCert, strKey);
            return false;
        }
        tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(certs);
        tls.setPrivateKey(key);
        // The server does not ask browsers for client certificates.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    }
    // An empty host listens on every address, "localhost" on the loopback address, anything else
    // on the address as parsed.
    const QHostAddress address = strHost.isEmpty() ? QHostAddress(QHostAddress::Any)
                                 : strHost == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost)
                                                                          : QHostAddress(strHost);
    auto* pListener = new CWebListener(this);
    pListener->SetTls(tls);
    if (!pListener->listen(address, static_cast<quint16>(nPort))) {
        if (pError)
            *pError = tr("Webリモート: %1 で待ち受けできません (%2)").arg(strWhere, pListener->errorString());
        // Nothing else holds the listener yet, so it is deleted here; on success it is kept and
        // the HTTP server is bound to it.
        delete pListener;
        return false;
    }
    m_pListener = pListener;
    // Every connection's head passes Screen before the HTTP server sees it.
    m_pListener->m_fnScreen = [this](const CWebListener::CHead& head, const QHostAddress& from) {
        return Screen(head, from);
    };
    m_pHttp = std::make_unique<QHttpServer>();
    SetUpRoutes();
    m_pHttp->bind(m_pListener);
    connect(m_pHttp.get(), &QAbstractHttpServer::newWebSocketConnection, this, &CWebRemote::OnWebSocket);
    m_strWhere = strWhere;
    // The port actually bound, which the Host check and the links use.
    m_nPort = m_pListener->serverPort();

    // The names a browser may use for the desk: its own addresses.
    QStringList arrHosts;
    // Listening on every address, any of the machine's addresses or localhost may appear in Host;
    // a single address allows only itself, plus localhost when it is loopback.
    if (address == QHostAddress(QHostAddress::Any)) {
        for (const QHostAddress& a : QNetworkInterface::allAddresses())
            arrHosts << plainAddress(a);
        arrHosts << QStringLiteral("localhost");
    } else {
        arrHosts << plainAddress(address);
        if (address.isLoopback())
            arrHosts << QStringLiteral("localhost");
    }
    arrHosts.removeDuplicates();
    m_hosts.Set(arrHosts, m_nPort, m_pListener->IsTls());
    // Links show an address another device can reach.
    m_strHost = plainAddress(address);
    if (address == QHostAddress(QHostAddress::Any)) {
        m_strHost = QStringLiteral("127.0.0.1");
        for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
            if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol) {
                m_strHost = a.toString();
                break;
            }
        }
    }
    m_liveness.start();
    emit statusChanged();
    return true;
}

void CWebRemote::Stop()
{
    const bool bWas = IsRunning();
    // Signals are cut before the abort so the disconnected handler cannot call Drop while
    // m_sessions is being walked.
    for (auto& pSession : m_sessions) {
        pSession->m_pSocket->disconnect(this);
        pSession->m_pSocket->abort();
        pSession->m_pSocket->deleteLater();
    }
    m_sessions.clear();
    if (m_pListener)
        m_pListener->CloseAll();
    m_pHttp.reset();  // takes the listener with it
    m_liveness.stop();
    m_out.clear();
    m_strWhere.clear();
    m_nPort = 0;
    // Only a running remote emits, so the Stop inside a first Start emits nothing.
    if (bWas)
        emit statusChanged();
}

QString CWebRemote::BaseUrl() const
{
    if (!IsRunning())
        return {};
    const QString strHost = m_strHost.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_strHost + QLatin1Char(']') : m_strHost;
    return (m_pListener->IsTls() ? QStringLiteral("https://") : QStringLiteral("http://")) + strHost + QLatin1Char(':') +
           QString::number(m_nPort) + QLatin1Char('/');
}

CWebRemote::Status CWebRemote::GetStatus() const
{
    Status status;
    status.bOn = IsRunning();
    status.strUrl = BaseUrl();
    status.nPages = PageCount();
    status.nDevices = static_cast<int>(m_pairing.Devices().size());
    return status;
}

QString CWebRemote::NewPairingLink()
{
    if (!IsRunning())
        return {};
    // Each link makes a new code, so an earlier link stops working.
    return BaseUrl() + QStringLiteral("pair?c=") + QString::fromLatin1(m_pairing.NewCode(CWebPairing::Clock::now()));
}

bool CWebRemote::IsPairingLinkLive() const { return m_pairing.IsCodeLive(CWebPairing::Clock::now()); }

void CWebRemote::Revoke(const QByteArray& digest)
{
    if (!m_pairing.Revoke(digest))
        return;
    // Its pages stop now, not at their next message.
    std::vector<CSession*> arrGone;
    // Drop erases from m_sessions, so the matching sessions are gathered first and dropped
    // afterwards.
    for (auto& pSession : m_sessions)
        if (pSession->m_digest == digest)
            arrGone.push_back(pSession.get());
    for (CSession* pSession : arrGone)
        Drop(pSession, 4001, QStringLiteral("revoked"));
    SaveDevices();
    emit devicesChanged();
    emit statusChanged();
}

void CWebRemote::SaveDevices()
{
    QSettings settings = appSettings();
    m_pairing.Save(settings);
}

// ---- HTTP ------------------------------------------------------------------------

int CWebRemote::Screen(const CWebListener::CHead& head, const QHostAddress&)
{
    // 421 for a Host that names none of the desk's addresses, 403 for a foreign Origin; the HTTP
    // server never sees such a connection.
    switch (m_hosts.Check(head.m_host, head.m_origin, head.m_bUpgrade)) {
    case CWebHostCheck::BAD_HOST: return 421;
    case CWebHostCheck::BAD_ORIGIN: return 403;
    case CWebHostCheck::OK: break;
    }
    if (head.m_bUpgrade) {
        // Only a paired page gets a WebSocket, and only this one.
        if (head.m_path != kSocketPath || head.m_method != "GET" || m_pairing.Check(TokenOf(head.m_cookie)).isEmpty())
            return 403;
        // 503 when kMaxSockets sessions are already open; Accept checks the count again.
        if (static_cast<int>(m_sessions.size()) >= kMaxSockets)
            return 503;
    }
    // Plain requests pass here; each route checks Host and Origin again with Refused and decides
    // by the cookie.
    return 0;
}

QByteArray CWebRemote::TokenOf(const QByteArray& cookie) const
{
    // Example: "a=1; kalvo_web=XYZ" gives "XYZ"; the first matching part wins, and no match gives
    // an empty token, which Check refuses.
    for (const QByteArray& part : cookie.split(';')) {
        const QByteArray kv = part.trimmed();
        if (kv.startsWith(kCookie + '='))
            return kv.mid(kCookie.size() + 1);
    }
    return {};
}

bool CWebRemote::Refused(const QHttpServerRequest& request, QHttpServerResponse& response) const
{
    // The same Host and Origin rule as Screen, taken as the non-upgrade case, answered 421 or 403.
    switch (m_hosts.Check(request.value("host"), request.value("origin"), false)) {
    case CWebHostCheck::BAD_HOST:
        response = QHttpServerResponse(QHttpServerResponder::StatusCode::MisdirectedRequest);
        return true;
    case CWebHostCheck::BAD_ORIGIN:
        response = QHttpServerResponse(QHttpServerResponder::StatusCode::Forbidden);
        return true;
    case CWebHostCheck::OK: break;
    }
    return false;
}

QHttpServerResponse CWebRemote::Respond(QByteArray body, const QByteArray& type,
                                        QHttpServerResponder::StatusCode status) const
{
    // Every answer forbids caching, framing, type sniffing and referrers, and the policy keeps
    // scripts, styles and frames to the desk itself, with data: images also allowed.
    QHttpServerResponse response(type, std::move(body), status);
    response.addHeader("Cache-Control", "no-store");
    response.addHeader("Referrer-Policy", "no-referrer");
    response.addHeader("X-Content-Type-Options", "nosniff");
    response.addHeader("X-Frame-Options", "DENY");
    response.addHeader("Content-Security-Policy",
                       "default-src 'self'; connect-src 'self' ws: wss:; img-src 'self' data:; frame-ancestors 'none'");
    return response;
}

QByteArray CWebRemote::Fill(const QString& strResource) const
{
    QFile file(strResource);
    // A missing resource gives an empty body with the caller's status.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // The page's own words, in the desk's language.
    const std::pair<const char*, QString> texts[] = {
        {"{{lang}}", tr("ja")},
        {"{{title}}", tr("Kalvo CF リモート")},
        {"{{howto}}", tr("この端末はまだ卓とペアリングしていません。")},
        {"{{howto2}}", tr("卓のメニュー「ツール → Webリモート」に表示される QR コードをこの端末のカメラで読み取るか、そのリンクを開いてください。リンクは5分間、1回だけ使えます。")},
        {"{{badlink}}", tr("このリンクは使えません (期限切れか、使用済みです)。卓に表示されている新しい QR コードを読み取ってください。")},
        {"{{lost}}", tr("卓との接続が切れました — 再接続しています…")},
        {"{{revoked}}", tr("この端末のペアリングは卓で取り消されました。")},
        {"{{paused}}", tr("リモート操作は卓で一時停止中です")},
        {"{{row}}", tr("段")},
        {"{{link}}", tr("リンク")},
        {"{{master}}", tr("マスター")},
        {"{{blackout}}", tr("ブラックアウト")},
        {"{{fade}}", tr("フェード秒")},
        {"{{off}}", tr("OFF")},
    };
    // Each placeholder gets its translated text, HTML-escaped so a translation cannot add markup;
    // assets pass through here too.
    for (const auto& [key, text] : texts)
        bytes.replace(key, text.toHtmlEscaped().toUtf8());
    return bytes;
}

void CWebRemote::SetUpRoutes()
{
    using Method = QHttpServerRequest::Method;
    m_pHttp->route("/", Method::Get, [this](const QHttpServerRequest& request) { return Page(request); });
    m_pHttp->route("/pair", Method::Get, [this](const QHttpServerRequest& request) { return Pair(request); });
    // The WebSocket's upgrade: the HTTP server hands it on only when a route
    // takes it. The listener screened it already; nothing is answered here.
    m_pHttp->route("/ws", Method::Get, [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        // A request without an Upgrade header is a plain GET and gets 400.
        if (request.value("upgrade").isEmpty())
            responder.write(QHttpServerResponder::StatusCode::BadRequest);
    });
    m_pHttp->route("/remote.js", Method::Get, [this](const QHttpServerRequest& request) {
        return Asset(request, QStringLiteral(":/web/remote.js"), "text/javascript; charset=utf-8");
    });
    m_pHttp->route("/remote.css", Method::Get, [this](const QHttpServerRequest& request) {
        return Asset(request, QStringLiteral(":/web/remote.css"), "text/css; charset=utf-8");
    });
}

QHttpServerResponse CWebRemote::Asset(const QHttpServerRequest& request, const QString& strName, const QByteArray& type)
{
    QHttpServerResponse refused(QHttpServerResponder::StatusCode::Forbidden);
    if (Refused(request, refused))
        return refused;
    return Respond(Fill(strName), type);
}

QHttpServerResponse CWebRemote::Page(const QHttpServerRequest& request)
{
    QHttpServerResponse refused(QHttpServerResponder::StatusCode::Forbidden);
    if (Refused(request, refused))
        return refused;
    // The token comes from the cookie set by Pair; a missing or unknown one serves the pairing
    // page.
    const bool bPaired = !m_pairing.Check(TokenOf(request.value("cookie"))).isEmpty();
    // An unpaired visitor learns how to pair, and nothing else.
    return Respond(Fill(bPaired ? QStringLiteral(":/web/remote.html") : QStringLiteral(":/web/pair.html")),
                   "text/html; charset=utf-8");
}

QHttpServerResponse CWebRemote::Pair(const QHttpServerRequest& request)
{
    QHttpServerResponse refused(QHttpServerResponder::StatusCode::Forbidden);
    if (Refused(request, refused))
        return refused;
    // A missing c parameter gives an empty code, which Redeem refuses.
    const QByteArray code = request.query().queryItemValue(QStringLiteral("c")).toLatin1();
    const QByteArray token =
        m_pairing.Redeem(code, CWebPairing::Clock::now(), plainAddress(request.remoteAddress()),
                         QString::fromUtf8(request.value("user-agent")), QDateTime::currentDateTime());
    if (token.isEmpty()) {
        QByteArray page = Fill(QStringLiteral(":/web/pair.html"));
        // The pairing page comes back with its data-bad attribute switched to "1", so it shows the
        // bad-link text, and status 403.
        page.replace("data-bad=\"0\"", "data-bad=\"1\"");
        return Respond(page, "text/html; charset=utf-8", QHttpServerResponder::StatusCode::Forbidden);
    }
    // A new device is saved at once, not left to m_saveTimer.
    SaveDevices();
    emit devicesChanged();
    emit statusChanged();
    // 303 sends the browser to / with a GET, where the new cookie now serves the remote page.
    QHttpServerResponse response = Respond({}, "text/plain", QHttpServerResponder::StatusCode::SeeOther);
    response.addHeader("Location", "/");
    // Ten years; the page can do nothing with it (HttpOnly), another site cannot send it (SameSite).
    response.addHeader("Set-Cookie", kCookie + '=' + token + "; Path=/; Max-Age=315360000; HttpOnly; SameSite=Strict" +
                                         (m_pListener && m_pListener->IsTls() ? "; Secure" : ""));
    return response;
}

// ---- WebSocket -------------------------------------------------------------------

void CWebRemote::OnWebSocket()
{
    // Every pending socket is taken in one call; Accept takes ownership by making this its parent.
    while (m_pHttp && m_pHttp->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> pSocket = m_pHttp->nextPendingWebSocketConnection();
        if (pSocket)
            Accept(pSocket.release());
    }
}

void CWebRemote::Accept(QWebSocket* pSocket)
{
    pSocket->setParent(this);
    // Messages and frames over kMaxBytes (32 bytes) are refused by the socket before any reader
    // sees them.
    pSocket->setMaxAllowedIncomingMessageSize(CWebMessageReader::kMaxBytes);
    pSocket->setMaxAllowedIncomingFrameSize(CWebMessageReader::kMaxBytes);
    // The listener screened this connection's head; the handshake the socket
    // came with is checked again, whatever connection it came on.
    const QNetworkRequest request = pSocket->request();
    const QByteArray digest = m_pairing.Check(TokenOf(request.rawHeader("Cookie")));
    // The same rules as Screen: a known Host and Origin, the /ws path, a paired cookie and room
    // below kMaxSockets.
    const bool bOk = m_hosts.Check(request.rawHeader("Host"), pSocket->origin().toLatin1(), true) == CWebHostCheck::OK &&
                     request.url().path().toLatin1() == kSocketPath && !digest.isEmpty() &&
                     static_cast<int>(m_sessions.size()) < kMaxSockets;
    if (!bOk) {
        // A refused socket gets a policy-violation close, is aborted and deleted later; no session
        // is made.
        pSocket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        pSocket->abort();
        pSocket->deleteLater();
        return;
    }
    auto pSession = std::make_unique<CSession>();
    CSession* p = pSession.get();
    p->m_pSocket = pSocket;
    p->m_digest = digest;
    p->m_strAddress = plainAddress(pSocket->peerAddress());
    p->m_nHeardMs = nowMs();
    m_sessions.push_back(std::move(pSession));
    // Each handler looks the session up again by socket, so signals arriving after Drop has erased
    // it do nothing.
    connect(pSocket, &QWebSocket::textMessageReceived, this, [this, pSocket](const QString& strMessage) {
        if (CSession* pS = Find(pSocket))
            OnMessage(pS, strMessage);
    });
    connect(pSocket, &QWebSocket::binaryMessageReceived, this, [this, pSocket] {
        if (CSession* pS = Find(pSocket))
            Drop(pS, QWebSocketProtocol::CloseCodeDatatypeNotSupported, QString());
    });
    // A pong counts as hearing from the page, as any message does.
    connect(pSocket, &QWebSocket::pong, this, [this, pSocket] {
        if (CSession* pS = Find(pSocket))
            pS->m_nHeardMs = nowMs();
    });
    connect(pSocket, &QWebSocket::disconnected, this, [this, pSocket] {
        if (CSession* pS = Find(pSocket))
            Drop(pS, QWebSocketProtocol::CloseCodeNormal, QString());
    });
    // Seen changes only memory; the settings are written when m_saveTimer fires, at most once a
    // minute.
    m_pairing.Seen(digest, p->m_strAddress, QDateTime::currentDateTime());
    if (!m_saveTimer.isActive())
        m_saveTimer.start();
    // The page starts from the desk as it stands.
    QByteArray state = m_pHub ? CWebMessageReader::Lines(m_pHub->State()) : QByteArray();
    // The paused line always follows the state, so the page learns the pause flag on connecting.
    state += m_bPaused ? "\np 1" : "\np 0";
    Send(*p, state);
    emit devicesChanged();
    emit statusChanged();
}

CWebRemote::CSession* CWebRemote::Find(QWebSocket* pSocket)
{
    for (auto& pSession : m_sessions)
        if (pSession->m_pSocket == pSocket)
            return pSession.get();
    return nullptr;
}

QString CWebRemote::Who(const CSession& session) const { return QStringLiteral("Web ") + session.m_strAddress; }

void CWebRemote::OnMessage(CSession* pSession, const QString& strMessage)
{
    // Any message, even a bad or limited one, counts as hearing from the page.
    pSession->m_nHeardMs = nowMs();
    const CWebMessageReader::Result result =
        pSession->m_reader.Read(strMessage.toUtf8(), CWebMessageReader::Clock::now());
    switch (result.nResult) {
    case CWebMessageReader::COMMAND:
        if (m_pHub)
            m_pHub->Apply(result.command, Who(*pSession));
        break;
    case CWebMessageReader::SYNC:
        if (m_pHub)
            Send(*pSession, CWebMessageReader::Lines(m_pHub->State()) + (m_bPaused ? "\np 1" : "\np 0"));
        break;
    case CWebMessageReader::NOOP: Send(*pSession, "n"); break;
    case CWebMessageReader::BAD:
        // A session is dropped once its bad messages exceed kMaxBadMessages; limited ones are
        // ignored and never close it.
        if (pSession->m_reader.BadCount() > kMaxBadMessages)
            Drop(pSession, QWebSocketProtocol::CloseCodePolicyViolated, QString());
        break;
    case CWebMessageReader::LIMITED: break;
    }
}

void CWebRemote::Send(CSession& session, const QByteArray& text)
{
    // Over kMaxUnsent unsent bytes the session is dropped, but from a queued call: Send runs
    // inside Broadcast's loop over m_sessions, which Drop would change.
    if (session.m_pSocket->bytesToWrite() > kMaxUnsent) {
        // It does not read what it is sent: it holds nothing of the desk's.
        QMetaObject::invokeMethod(
            this, [this, pSocket = session.m_pSocket] {
                if (CSession* p = Find(pSocket))
                    Drop(p, QWebSocketProtocol::CloseCodeGoingAway, QString());
            },
            Qt::QueuedConnection);
        return;
    }
    // Outgoing lines are ASCII, so the Latin-1 conversion keeps them whole.
    session.m_pSocket->sendTextMessage(QString::fromLatin1(text));
}

void CWebRemote::Broadcast()
{
    if (m_out.isEmpty())
        return;
    // m_out is emptied before sending, so lines queued while sending go out in the next message.
    const QByteArray out = m_out;
    m_out.clear();
    for (auto& pSession : m_sessions)
        Send(*pSession, out);
}

void CWebRemote::Drop(CSession* pSession, int nCode, const QString& strReason)
{
    // The socket is kept first: erasing the session destroys *pSession.
    QWebSocket* pSocket = pSession->m_pSocket;
    std::erase_if(m_sessions, [pSession](const auto& p) { return p.get() == pSession; });
    // With its signals cut, the disconnected handler cannot call Drop a second time.
    pSocket->disconnect(this);
    if (pSocket->state() == QAbstractSocket::ConnectedState) {
        pSocket->close(static_cast<QWebSocketProtocol::CloseCode>(nCode), strReason);
        // The close is said; the connection goes even if the other end does not answer.
        QTimer::singleShot(2000, pSocket, [pSocket] { pSocket->abort(); });
        // Deletion waits for the disconnect, whether it comes from the peer's answer or from the
        // abort two seconds later.
        connect(pSocket, &QWebSocket::disconnected, pSocket, &QObject::deleteLater);
    } else {
        // A socket no longer connected is simply deleted later.
        pSocket->deleteLater();
    }
    emit statusChanged();
}

void CWebRemote::CheckLiveness()
{
    const qint64 now = nowMs();
    std::vector<CSession*> arrSilent;
    // A session unheard for more than kSilentMs is dropped; the rest are pinged, and their pong
    // refreshes m_nHeardMs before the next check.
    for (auto& pSession : m_sessions) {
        if (now - pSession->m_nHeardMs > kSilentMs)
            arrSilent.push_back(pSession.get());
        else
            pSession->m_pSocket->ping();
    }
    // Gathered first because Drop erases from m_sessions.
    for (CSession* pSession : arrSilent)
        Drop(pSession, QWebSocketProtocol::CloseCodeGoingAway, QString());
}
