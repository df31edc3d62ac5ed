/*
 * Keeps a copy of a socket address for IPv4 or IPv6 only. Any other family, a null pointer or an
 * oversized length leaves m_nLen at 0, which IsValid reads as no address and SameHost as matching
 * nothing. Port, WithPort, ToString and AddressBytes each switch on the stored family, and
 * HostString prints what AddressBytes extracts.
 */
#include "remote/COscPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

COscPeer::COscPeer(const sockaddr* pAddr, socklen_t nLen)
{
    if (pAddr && nLen > 0 && nLen <= sizeof(m_addr) &&
        (pAddr->sa_family == AF_INET || pAddr->sa_family == AF_INET6)) {
        // Only nLen bytes are copied; the rest of m_addr stays zeroed.
        std::memcpy(&m_addr, pAddr, nLen);
        m_nLen = nLen;
    }
}

int COscPeer::Port() const
{
    if (m_addr.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&m_addr)->sin_port);
    if (m_addr.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&m_addr)->sin6_port);
    return 0;
}

COscPeer COscPeer::WithPort(int nPort) const
{
    COscPeer peer = *this;
    if (m_addr.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&peer.m_addr)->sin_port = htons(static_cast<uint16_t>(nPort));
    else if (m_addr.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&peer.m_addr)->sin6_port = htons(static_cast<uint16_t>(nPort));
    return peer;
}

bool COscPeer::SameHost(const COscPeer& o) const
{
    if (m_addr.ss_family != o.m_addr.ss_family || m_nLen == 0)
        return false;
    if (m_addr.ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in*>(&m_addr)->sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in*>(&o.m_addr)->sin_addr.s_addr;
    return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(&m_addr)->sin6_addr,
                       &reinterpret_cast<const sockaddr_in6*>(&o.m_addr)->sin6_addr, sizeof(in6_addr)) == 0;
}

QString COscPeer::ToString() const
{
    char szHost[INET6_ADDRSTRLEN] = {};
    if (m_addr.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&m_addr)->sin_addr, szHost, sizeof(szHost));
        return QStringLiteral("%1:%2").arg(QString::fromLatin1(szHost)).arg(Port());
    }
    if (m_addr.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&m_addr)->sin6_addr, szHost, sizeof(szHost));
        return QStringLiteral("[%1]:%2").arg(QString::fromLatin1(szHost)).arg(Port());
    }
    return {};
}

bool COscPeer::AddressBytes(bool& bV6, unsigned char* pBytes16) const
{
    if (m_addr.ss_family == AF_INET) {
        bV6 = false;
        std::memcpy(pBytes16, &reinterpret_cast<const sockaddr_in*>(&m_addr)->sin_addr, 4);
        return true;
    }
    if (m_addr.ss_family != AF_INET6)
        return false;
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(&m_addr)->sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
        bV6 = false;
        std::memcpy(pBytes16, a.s6_addr + 12, 4);
        return true;
    }
    bV6 = true;
    std::memcpy(pBytes16, a.s6_addr, 16);
    return true;
}

QString COscPeer::HostString() const
{
    bool bV6 = false;
    unsigned char bytes[16] = {};
    if (!AddressBytes(bV6, bytes))
        return {};
    char szHost[INET6_ADDRSTRLEN] = {};
    inet_ntop(bV6 ? AF_INET6 : AF_INET, bytes, szHost, sizeof(szHost));
    return QString::fromLatin1(szHost);
}
