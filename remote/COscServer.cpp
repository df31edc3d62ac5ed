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
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

COscServer::COscServer(QObject* pParent) : QObject(pParent)
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_flushTimer, &QTimer::timeout, this, &COscServer::FlushHeld);
    m_subs.m_fnSend = [this](const CRemoteControl& control, int nValue) {
        for (const COscSubscriptions::CClient& client : m_subs.Clients())
            SendTo(client.m_to, control, nValue);
    };
}

COscServer::~COscServer() { Stop(); }

bool COscServer::ParseWhere(const QString& strWhere, QString& strHost, int& nPort)
{
    const QString str = strWhere.trimmed();
    const int nColon = str.lastIndexOf(QLatin1Char(':'));
    strHost = nColon < 0 ? QString() : str.left(nColon);
    if (strHost.startsWith(QLatin1Char('[')) && strHost.endsWith(QLatin1Char(']')))
        strHost = strHost.mid(1, strHost.size() - 2);
    bool bOk = false;
    nPort = str.mid(nColon + 1).toInt(&bOk);
    if (!bOk || nPort < 0 || nPort > 65535)
        return false;
    return nColon < 0 || !strHost.isEmpty();
}

bool COscServer::Start(const QString& strWhere, QString* pError)
{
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
        return fail(QCoreApplication::translate("COscServer", "ポート番号か アドレス:ポート で指定してください"));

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
        const int nErrno = errno;
        ::freeaddrinfo(pResult);
        if (!bBound)
            return fail(QString::fromLocal8Bit(std::strerror(nErrno)));
    }
    sockaddr_storage local{};
    socklen_t nLen = sizeof(local);
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &nLen);
    m_nLocalPort = COscPeer(reinterpret_cast<sockaddr*>(&local), nLen).Port();
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_nWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_nWakeFd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    m_strWhere = strWhere.trimmed();
    m_thread = std::thread([this] { Receive(); });
    return true;
}

void COscServer::Stop()
{
    if (m_thread.joinable()) {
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
    m_inbox.Take();
    m_flushTimer.stop();
    const bool bHadClients = m_subs.Count() > 0;
    m_subs.Clear();
    if (bHadClients)
        emit clientsChanged(0);
}

void COscServer::Receive()
{
    // The largest UDP payload: nothing is cut off and read as something else.
    std::vector<char> buf(65536);
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_nWakeFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        for (;;) {
            sockaddr_storage from{};
            socklen_t nFromLen = sizeof(from);
            const ssize_t n =
                ::recvfrom(m_fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &nFromLen);
            if (n < 0)
                break;
            const COscPeer peer(reinterpret_cast<sockaddr*>(&from), nFromLen);
            bool bWake = false;
            int nRefused = COscDecoder::Decode(buf.data(), static_cast<std::size_t>(n), [&](const COscRequest& req) {
                if (req.m_nKind == COscRequest::NOTHING)
                    return;
                bool bWasEmpty = false;
                if (!m_inbox.Push(req, peer, bWasEmpty))
                    m_nRefused.fetch_add(1, std::memory_order_relaxed);
                bWake = bWake || bWasEmpty;
            });
            if (nRefused > 0)
                m_nRefused.fetch_add(static_cast<quint64>(nRefused), std::memory_order_relaxed);
            if (bWake)
                QMetaObject::invokeMethod(this, &COscServer::Drain, Qt::QueuedConnection);
        }
    }
}

void COscServer::Drain()
{
    const int nClients = m_subs.Count();
    for (const COscInboxItem& item : m_inbox.Take()) {
        const COscRequest& req = item.m_request;
        switch (req.m_nKind) {
        case COscRequest::COMMAND:
            if (m_fnCommand)
                m_fnCommand(req.m_command);
            break;
        case COscRequest::SUBSCRIBE: {
            const COscPeer to = req.m_nPort > 0 ? item.m_from.WithPort(req.m_nPort) : item.m_from;
            if (m_subs.Add(to, item.m_from))
                SendState(to);  // a new client starts from the desk as it stands
            else
                m_nRefused.fetch_add(1, std::memory_order_relaxed);
            break;
        }
        case COscRequest::UNSUBSCRIBE: m_subs.Remove(item.m_from); break;
        case COscRequest::REFRESH: {
            COscPeer to = item.m_from;
            for (const COscSubscriptions::CClient& client : m_subs.Clients())
                if (client.m_from == item.m_from)
                    to = client.m_to;
            SendState(to);
            break;
        }
        case COscRequest::NOTHING:
        case COscRequest::REFUSED: break;
        }
    }
    if (m_subs.Count() != nClients)
        emit clientsChanged(m_subs.Count());
}

void COscServer::NotifyChanged(const CRemoteControl& control, int nValue)
{
    if (m_fd < 0 || m_subs.Count() == 0)
        return;
    const auto now = COscSubscriptions::Clock::now();
    m_subs.Changed(control, nValue, now);
    if (!m_flushTimer.isActive())
        ArmFlush(m_subs.Flush(now));
}

void COscServer::FlushHeld() { ArmFlush(m_subs.Flush(COscSubscriptions::Clock::now())); }

void COscServer::ArmFlush(COscSubscriptions::Clock::time_point next)
{
    if (next == COscSubscriptions::Clock::time_point::max())
        return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - COscSubscriptions::Clock::now());
    m_flushTimer.start(std::max<int>(0, static_cast<int>(wait.count())));
}

void COscServer::SendState(const COscPeer& to)
{
    if (!m_fnState)
        return;
    for (const CRemoteCommand& cmd : m_fnState())
        SendTo(to, cmd.m_control, cmd.m_nValue);
}

void COscServer::SendTo(const COscPeer& to, const CRemoteControl& control, int nValue)
{
    if (m_fd < 0 || !to.IsValid())
        return;
    lo_message msg = lo_message_new();
    if (COscAddressSpace::IsFloatValue(control))
        lo_message_add_float(msg, static_cast<float>(nValue) / 10.0f);
    else
        lo_message_add_int32(msg, nValue);
    const QByteArray path = COscAddressSpace::AddressOf(control);
    size_t nSize = 0;
    void* pData = lo_message_serialise(msg, path.constData(), nullptr, &nSize);
    if (pData) {
        // A client that is gone or slow loses this message, not the desk its time.
        ::sendto(m_fd, pData, nSize, MSG_DONTWAIT | MSG_NOSIGNAL, to.Addr(), to.Len());
        std::free(pData);
    }
    lo_message_free(msg);
}
