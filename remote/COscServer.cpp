/*
 * Runs the OSC endpoint on a receiving thread and hands its results to the Qt thread. Start binds
 * the socket and launches Receive, which polls the socket and a wake eventfd, filters senders
 * through the allow list and decodes each datagram. Commands are queued in m_inbox; subscribe and
 * refresh are answered through the reply limiter, or deferred. A second eventfd wakes OnWoken on
 * the Qt thread, which drains the inbox into m_fnCommand. SetState and NotifyChanged keep the
 * shared state copy under m_stateMutex and batch feedback to subscribers through m_subs and a
 * single-shot timer.
 */
#include "remote/COscServer.h"

#include "remote/COscDecoder.h"

#include <QCoreApplication>

#include <lo/lo.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

COscServer::COscServer(QObject* pParent) : QObject(pParent)
{
    // -1 marks a key with no entry in m_state.
    m_aStateIndex.fill(-1);
    // Made once per object and kept across Start and Stop; Start fails when it could not be made.
    m_nUiWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_nUiWakeFd >= 0) {
        m_pUiWake = new QSocketNotifier(m_nUiWakeFd, QSocketNotifier::Read, this);
        connect(m_pUiWake, &QSocketNotifier::activated, this, &COscServer::OnWoken);
    }
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_flushTimer, &QTimer::timeout, this, &COscServer::FlushHeld);
    // Sends one serialised feedback message to every current client, without blocking.
    m_subs.m_fnSend = [this](const CRemoteControl& control, int nValue) {
        const QByteArray bytes = Serialise(control, nValue);
        for (const COscSubscriptions::CClient& client : m_subs.Clients())
            ::sendto(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL,
                     client.m_to.Addr(), client.m_to.Len());
    };
}

COscServer::~COscServer()
{
    // The thread is joined before the notifier and its eventfd go away.
    Stop();
    delete m_pUiWake;
    if (m_nUiWakeFd >= 0)
        ::close(m_nUiWakeFd);
}

// "8000" has no colon: the host is empty (every address) and the port is 8000. "[fd00::5]:9000"
// gives fd00::5 and 9000.
bool COscServer::ParseWhere(const QString& strWhere, QString& strHost, int& nPort)
{
    const QString str = strWhere.trimmed();
    const int nColon = str.lastIndexOf(QLatin1Char(':'));
    strHost = nColon < 0 ? QString() : str.left(nColon);
    if (strHost.startsWith(QLatin1Char('[')) && strHost.endsWith(QLatin1Char(']')))
        strHost = strHost.mid(1, strHost.size() - 2);
    bool bOk = false;
    // With no colon nColon is -1, so mid(0) reads the whole string as the port.
    nPort = str.mid(nColon + 1).toInt(&bOk);
    if (!bOk || nPort < 0 || nPort > 65535)
        return false;
    if (nColon < 0)
        return true;
    // A listening address is one of this machine's, written as a number: no
    // name look-up that could hang the start or fail only later.
    if (strHost == QLatin1String("localhost"))
        return true;
    const QByteArray host = strHost.toLatin1();
    unsigned char addr[16];
    return !strHost.isEmpty() && (::inet_pton(AF_INET, host.constData(), addr) == 1 ||
                                  ::inet_pton(AF_INET6, host.constData(), addr) == 1);
}

bool COscServer::Start(const QString& strWhere, QString* pError)
{
    // A restart first closes the old thread and socket.
    Stop();
    auto fail = [&](const QString& strWhy) {
        if (pError)
            *pError = QCoreApplication::translate("COscServer", "OSC を %1 で受信できません: %2").arg(strWhere, strWhy);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return false;
    };
    QString strHost;
    int nPort = 0;
    if (!ParseWhere(strWhere, strHost, nPort))
        return fail(QCoreApplication::translate("COscServer", "ポート番号 (0-65535) か 数字のアドレス:ポート で指定してください"));

    if (strHost.isEmpty()) {
        // Every address: IPv6 with IPv4 mapped in, or IPv4 alone where there is no IPv6.
        m_fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0) {
            int nOff = 0;
            ::setsockopt(m_fd, IPPROTO_IPV6, IPV6_V6ONLY, &nOff, sizeof(nOff));
            sockaddr_in6 addr{};
            addr.sin6_family = AF_INET6;
            addr.sin6_addr = in6addr_any;
            addr.sin6_port = htons(static_cast<uint16_t>(nPort));
            if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
                ::close(m_fd);
                m_fd = -1;
            }
        }
        // Reached when no IPv6 socket could be made or bound; IPv4 on every address is tried
        // instead.
        if (m_fd < 0) {
            m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_ANY);
            addr.sin_port = htons(static_cast<uint16_t>(nPort));
            if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
                return fail(QString::fromLocal8Bit(std::strerror(errno)));
        }
    } else {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        // A listening address is one of this machine's: no name look-up that could hang the start.
        hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
        const QByteArray host =
            strHost == QLatin1String("localhost") ? QByteArray("127.0.0.1") : strHost.toLatin1();
        const QByteArray port = QByteArray::number(nPort);
        addrinfo* pResult = nullptr;
        const int nErr = ::getaddrinfo(host.constData(), port.constData(), &hints, &pResult);
        if (nErr != 0 || !pResult)
            return fail(QString::fromLocal8Bit(gai_strerror(nErr)));
        m_fd = ::socket(pResult->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const bool bBound = m_fd >= 0 && ::bind(m_fd, pResult->ai_addr, pResult->ai_addrlen) == 0;
        // Saved before freeaddrinfo, which may change errno.
        const int nErrno = errno;
        ::freeaddrinfo(pResult);
        if (!bBound)
            return fail(QString::fromLocal8Bit(std::strerror(nErrno)));
    }
    sockaddr_storage local{};
    socklen_t nLen = sizeof(local);
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &nLen);
    // Port 0 lets the system choose one; getsockname reads the port actually bound.
    m_nLocalPort = COscPeer(reinterpret_cast<sockaddr*>(&local), nLen).Port();
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    // A fresh wake eventfd for each run. Stop writes to it to end the poll.
    m_nWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_nWakeFd < 0 || m_nUiWakeFd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    m_strWhere = strWhere.trimmed();
    m_bStop = false;
    m_nKnownClients = 0;
    m_deferred.clear();
    // The thread starts last, after everything it reads is set.
    m_thread = std::thread([this] { Receive(); });
    return true;
}

void COscServer::Stop()
{
    if (m_thread.joinable()) {
        // Set before the write, so the woken poll finds the flag.
        m_bStop = true;
        const uint64_t nOne = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_nWakeFd, &nOne, sizeof(nOne));
        m_thread.join();
    }
    if (m_nWakeFd >= 0)
        ::close(m_nWakeFd);
    if (m_fd >= 0)
        ::close(m_fd);
    m_nWakeFd = -1;
    m_fd = -1;
    m_nLocalPort = 0;
    m_strWhere.clear();
    // Commands still queued are discarded, not run after the stop.
    m_inbox.Take();
    m_flushTimer.stop();
    const bool bHadClients = m_subs.Count() > 0 || m_nEmittedClients > 0;
    m_subs.Clear();
    m_nEmittedClients = 0;
    if (bHadClients)
        emit clientsChanged(0);
}

void COscServer::SetAllowList(const CRemoteAllowList& list)
{
    std::lock_guard lock(m_allowMutex);
    m_allow = list;
    // The generation lets Receive copy the list only when it changed, instead of locking for each
    // datagram.
    m_nAllowGeneration.fetch_add(1);
}

CRemoteAllowList COscServer::AllowList() const
{
    std::lock_guard lock(m_allowMutex);
    return m_allow;
}

void COscServer::SetState(const QList<CRemoteCommand>& state)
{
    std::lock_guard lock(m_stateMutex);
    m_state.assign(state.begin(), state.end());
    m_aStateIndex.fill(-1);
    // Indexed by key so that NotifyChanged finds the entry directly. A key outside the table stays
    // unindexed, and of two entries with one key the later wins.
    for (std::size_t i = 0; i < m_state.size(); ++i) {
        const int nKey = m_state[i].m_control.Key();
        if (nKey >= 0 && nKey < CRemoteControl::kKeys)
            m_aStateIndex[static_cast<std::size_t>(nKey)] = static_cast<int>(i);
    }
}

void COscServer::Receive()
{
    // Below the user interface and the output: a flood on the network costs them as little as it can.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    // The largest UDP payload: nothing is cut off and read as something else.
    std::vector<char> buf(65536);
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_nWakeFd, POLLIN, 0}};
    CRemoteAllowList allow;
    int nAllowGeneration = -1;
    // Starts the one-second clock for lease expiry.
    Clock::time_point tExpired = m_fnNow();
    for (;;) {
        // Owed answers are looked at often; leases run out to the second.
        if (::poll(fds, 2, m_deferred.empty() ? 1000 : 20) < 0 && errno != EINTR)
            return;
        if (m_bStop.load())
            return;
        if (m_nAllowGeneration.load() != nAllowGeneration) {
            std::lock_guard lock(m_allowMutex);
            allow = m_allow;
            nAllowGeneration = m_nAllowGeneration.load();
        }
        // A bounded batch: under a flood the owed answers and the leases still get their turn.
        for (int nDatagram = 0; nDatagram < 4096; ++nDatagram) {
            sockaddr_storage from{};
            socklen_t nFromLen = sizeof(from);
            const ssize_t n =
                ::recvfrom(m_fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &nFromLen);
            if (n < 0)
                break;
            const COscPeer peer(reinterpret_cast<sockaddr*>(&from), nFromLen);
            if (!allow.Allows(peer)) {
                m_nRefused.fetch_add(1, std::memory_order_relaxed);
                // Refused senders are counted and go no further, not even to m_subs.
                continue;
            }
            const Clock::time_point now = m_fnNow();
            m_subs.Heard(peer, now);
            bool bWake = false;
            const int nRefused =
                COscDecoder::Decode(buf.data(), static_cast<std::size_t>(n),
                                    [&](const COscRequest& req) { Handle(req, peer, now, bWake); });
            if (nRefused > 0)
                m_nRefused.fetch_add(static_cast<quint64>(nRefused), std::memory_order_relaxed);
            if (bWake)
                WakeUserInterface();
        }
        const Clock::time_point now = m_fnNow();
        ServeDeferred(now);
        if (now - tExpired >= std::chrono::seconds(1)) {
            tExpired = now;
            m_subs.Expire(now);
        }
        // Called each turn; it wakes the Qt thread only when the count differs from the last one
        // seen.
        ClientsMayHaveChanged();
    }
}

void COscServer::Handle(const COscRequest& req, const COscPeer& from, Clock::time_point now, bool& bWake)
{
    switch (req.m_nKind) {
    case COscRequest::COMMAND: {
        bool bWasEmpty = false;
        if (!m_inbox.Push(req, from, bWasEmpty))
            m_nRefused.fetch_add(1, std::memory_order_relaxed);
        bWake = bWake || bWasEmpty;
        break;
    }
    case COscRequest::SUBSCRIBE: {
        const COscPeer to = req.m_nPort > 0 ? from.WithPort(req.m_nPort) : from;
        m_subs.Add(to, from, now);
        ReplyState(to, true, now);  // a new client starts from the desk as it stands
        break;
    }
    case COscRequest::UNSUBSCRIBE: m_subs.Remove(from); break;
    case COscRequest::REFRESH: {
        COscPeer to;
        const bool bSubscribed = m_subs.DestinationOf(from, to);
        // A sender that is not subscribed is answered at its own address, and a limited answer to
        // it is not kept for later.
        ReplyState(bSubscribed ? to : from, bSubscribed, now);
        break;
    }
    case COscRequest::NOTHING:
    case COscRequest::REFUSED: break;
    }
}

void COscServer::ReplyState(const COscPeer& to, bool bKeep, Clock::time_point now)
{
    if (m_limiter.Ask(to, m_nStateSize, now) == COscReplyLimiter::SEND) {
        // A sent state settles any answer still owed to that client.
        std::erase(m_deferred, to);
        SendState(to);
        return;
    }
    m_nLimited.fetch_add(1, std::memory_order_relaxed);
    // A client is owed at most one answer, and only when bKeep asks for it.
    if (!bKeep || std::find(m_deferred.begin(), m_deferred.end(), to) != m_deferred.end())
        return;
    if (static_cast<int>(m_deferred.size()) >= COscSubscriptions::kMaxClients)
        m_deferred.erase(m_deferred.begin());
    m_deferred.push_back(to);
}

void COscServer::ServeDeferred(Clock::time_point now)
{
    if (m_deferred.empty())
        return;
    const std::vector<COscSubscriptions::CClient> clients = m_subs.Clients();
    // The newest wish first: a tablet that asked last is the one most likely still there.
    for (int i = static_cast<int>(m_deferred.size()) - 1; i >= 0; --i) {
        const COscPeer to = m_deferred[static_cast<std::size_t>(i)];
        const bool bStill = std::any_of(clients.begin(), clients.end(),
                                        [&](const COscSubscriptions::CClient& c) { return c.m_to == to; });
        // An answer owed to a client no longer subscribed is dropped.
        if (!bStill) {
            m_deferred.erase(m_deferred.begin() + i);
            continue;
        }
        const COscReplyLimiter::Verdict verdict = m_limiter.Ask(to, m_nStateSize, now);
        // An empty budget ends the pass; CLIENT_WAIT leaves that client for a later pass.
        if (verdict == COscReplyLimiter::BUDGET_WAIT)
            return;
        if (verdict == COscReplyLimiter::SEND) {
            m_deferred.erase(m_deferred.begin() + i);
            SendState(to);
        }
    }
}

void COscServer::SendState(const COscPeer& to)
{
    std::vector<CRemoteCommand> state;
    {
        std::lock_guard lock(m_stateMutex);
        // Copied under the lock and sent without it, so NotifyChanged is not held up by the
        // sending.
        state = m_state;
    }
    std::size_t nBytes = 0;
    for (const CRemoteCommand& cmd : state) {
        const QByteArray bytes = Serialise(cmd.m_control, cmd.m_nValue);
        // A client that is gone or slow loses this message, not the desk its time.
        ::sendto(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL, to.Addr(),
                 to.Len());
        nBytes += static_cast<std::size_t>(bytes.size());
    }
    if (nBytes > 0)
        m_nStateSize = nBytes;
    m_nStateBytes.fetch_add(nBytes, std::memory_order_relaxed);
}

void COscServer::ClientsMayHaveChanged()
{
    const int nClients = m_subs.Count();
    if (nClients == m_nKnownClients)
        return;
    m_nKnownClients = nClients;
    WakeUserInterface();
}

void COscServer::WakeUserInterface()
{
    const uint64_t nOne = 1;
    // The eventfd adds up writes, so several wakes before a read become one activation.
    [[maybe_unused]] const ssize_t n = ::write(m_nUiWakeFd, &nOne, sizeof(nOne));
}

void COscServer::OnWoken()
{
    uint64_t nCount = 0;
    // Reading resets the counter, so the notifier is quiet until the next write.
    [[maybe_unused]] const ssize_t n = ::read(m_nUiWakeFd, &nCount, sizeof(nCount));
    Drain();
    const int nClients = m_subs.Count();
    if (nClients != m_nEmittedClients) {
        m_nEmittedClients = nClients;
        emit clientsChanged(nClients);
    }
}

void COscServer::Drain()
{
    bool bMore = false;
    // At most kCommandsPerTurn commands in one call.
    for (const COscInboxItem& item : m_inbox.Take(kCommandsPerTurn, bMore))
        if (m_fnCommand)
            m_fnCommand(item.m_request.m_command, item.m_from);
    // The rest in the next turn: keys, the pointer and the screen come first.
    if (bMore)
        QMetaObject::invokeMethod(this, &COscServer::Drain, Qt::QueuedConnection);
}

void COscServer::NotifyChanged(const CRemoteControl& control, int nValue)
{
    {
        std::lock_guard lock(m_stateMutex);
        const int nKey = control.Key();
        // Only controls listed by SetState are updated.
        if (nKey >= 0 && nKey < CRemoteControl::kKeys && m_aStateIndex[static_cast<std::size_t>(nKey)] >= 0)
            m_state[static_cast<std::size_t>(m_aStateIndex[static_cast<std::size_t>(nKey)])].m_nValue = nValue;
    }
    // Without a socket or subscribers there is no feedback to send.
    if (m_fd < 0 || m_subs.Count() == 0)
        return;
    const auto now = COscSubscriptions::Clock::now();
    m_subs.Changed(control, nValue, now);
    // While the timer runs, changes gather in m_subs until FlushHeld sends them.
    if (!m_flushTimer.isActive())
        ArmFlush(m_subs.Flush(now));
}

void COscServer::FlushHeld() { ArmFlush(m_subs.Flush(COscSubscriptions::Clock::now())); }

void COscServer::ArmFlush(COscSubscriptions::Clock::time_point next)
{
    // time_point::max() means nothing is held back.
    if (next == COscSubscriptions::Clock::time_point::max())
        return;
    // Rounded up so that the timer never fires early: 2.3 ms waits 3 ms, and a time already past
    // waits 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - COscSubscriptions::Clock::now());
    m_flushTimer.start(std::max<int>(0, static_cast<int>(wait.count())));
}

QByteArray COscServer::Serialise(const CRemoteControl& control, int nValue)
{
    lo_message msg = lo_message_new();
    // Fade time is kept in tenths and sent as seconds: 25 becomes 2.5.
    if (COscAddressSpace::IsFloatValue(control))
        lo_message_add_float(msg, static_cast<float>(nValue) / 10.0f);
    else
        lo_message_add_int32(msg, nValue);
    const QByteArray path = COscAddressSpace::AddressOf(control);
    size_t nSize = 0;
    // A null buffer makes liblo allocate one, which is released with free below.
    void* pData = lo_message_serialise(msg, path.constData(), nullptr, &nSize);
    QByteArray bytes;
    if (pData) {
        bytes = QByteArray(static_cast<const char*>(pData), static_cast<qsizetype>(nSize));
        std::free(pData);
    }
    lo_message_free(msg);
    return bytes;
}
