/*
 * Wraps one non-blocking IPv4 datagram descriptor, alongside static helpers that ask the system
 * about addresses and routes without keeping any state. Open must come first: Bind,
 * EnableBroadcast and JoinGroup all fail while no descriptor is held. Close and the destructor
 * release the descriptor and reset it to -1. The interface helpers compare against every address
 * from getifaddrs. SourceAddressFor and HasRoute connect a throwaway socket so that the kernel's
 * routing gives the answer.
 */
#include "drmx/CUdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CUdpSocket::~CUdpSocket()
{
    Close();
}

bool CUdpSocket::Resolve(const std::string& host, std::uint16_t port, sockaddr_in& out)
{
    // An empty host gives false rather than being passed to the resolver.
    if (host.empty())
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    // No service is passed, so the port is set afterwards, in network order. Only the first IPv4
    // result is used.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return false;
    out = *reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    out.sin_port = htons(port);
    freeaddrinfo(result);
    return true;
}

bool CUdpSocket::IsLocalAddress(in_addr addr)
{
    // s_addr is in network order; ntohl puts the first octet in the top byte, so any 127.x.y.z
    // matches.
    if ((ntohl(addr.s_addr) >> 24) == 127)
        return true;
    ifaddrs* list = nullptr;
    // If the interfaces cannot be listed, the address counts as not local.
    if (getifaddrs(&list) != 0)
        return false;
    bool local = false;
    for (ifaddrs* i = list; i && !local; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
            local = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == addr.s_addr;
    freeifaddrs(list);
    return local;
}

bool CUdpSocket::IsBroadcastAddress(in_addr addr)
{
    if (addr.s_addr == htonl(INADDR_BROADCAST))
        return true;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool broadcast = false;
    for (ifaddrs* i = list; i && !broadcast; i = i->ifa_next)
        if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr && i->ifa_broadaddr->sa_family == AF_INET)
            broadcast = reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr == addr.s_addr;
    freeifaddrs(list);
    return broadcast;
}

std::vector<sockaddr_in> CUdpSocket::PollTargets(const sockaddr_in& to)
{
    // Any other address, a directed broadcast included, comes back as the single target.
    if (to.sin_addr.s_addr != htonl(INADDR_BROADCAST))
        return {to};
    std::vector<sockaddr_in> targets;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {to};
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!(i->ifa_flags & IFF_BROADCAST) || !(i->ifa_flags & IFF_UP) || !i->ifa_broadaddr ||
            i->ifa_broadaddr->sa_family != AF_INET)
            continue;
        sockaddr_in target = to;
        target.sin_addr = reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr;
        // Two interfaces on one subnet share a broadcast address, which is kept only once.
        bool seen = false;
        for (const sockaddr_in& t : targets)
            seen = seen || t.sin_addr.s_addr == target.sin_addr.s_addr;
        if (!seen)
            targets.push_back(target);
    }
    freeifaddrs(list);
    // If no interface that is up has a broadcast address, or the list fails, the limited broadcast
    // itself is returned.
    if (targets.empty())
        targets.push_back(to);
    return targets;
}

in_addr CUdpSocket::SourceAddressFor(const sockaddr_in& to)
{
    // Every failure path returns 0.0.0.0.
    in_addr none{};
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return none;
    sockaddr_in local{};
    socklen_t len = sizeof local;
    // Connecting a UDP socket sends nothing; it only picks the route.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0)
        local.sin_addr = none;
    ::close(fd);
    return local.sin_addr;
}

bool CUdpSocket::HasRoute(const sockaddr_in& to)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;  // unknown: let the send tell
    // Only these two errors count as no route; any other connect failure leaves the answer true.
    const bool unreachable = connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0
        && (errno == ENETUNREACH || errno == EHOSTUNREACH);
    ::close(fd);
    return !unreachable;
}

bool CUdpSocket::Open()
{
    // Reopening first closes any earlier descriptor, so it is not leaked.
    Close();
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return m_fd >= 0;
}

bool CUdpSocket::Bind(std::uint16_t port)
{
    if (m_fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(port);
    // A bind without reuse fails while any other socket holds the port,
    // whatever options that one set.
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    // The probe sets no reuse option, so its bind succeeds only on an unused port. It is closed
    // again before the real bind.
    const bool free = bind(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(probe);
    if (!free)
        return false;
    int on = 1;
    if (setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return false;
#if defined(SO_REUSEPORT) && !defined(__linux__)
    // The BSDs share a port between datagram sockets only with this one. On
    // Linux it would make a balancing group with a peer of the same user, and
    // the peer would miss part of what is sent to it.
    if (setsockopt(m_fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
        return false;
#endif
    // With port 0, the probe and this bind each get an ephemeral port, which may differ; LocalPort
    // reports the one actually held.
    return bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
}

bool CUdpSocket::EnableBroadcast()
{
    int on = 1;
    return m_fd >= 0 && setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

bool CUdpSocket::JoinGroup(in_addr group)
{
    ip_mreq req{};
    req.imr_multiaddr = group;
    // INADDR_ANY lets the kernel choose the interface for the membership.
    req.imr_interface.s_addr = htonl(INADDR_ANY);
    return m_fd >= 0 && setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &req, sizeof req) == 0;
}

void CUdpSocket::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Resetting to -1 makes a second Close, or the destructor after Close, do nothing.
    m_fd = -1;
}

std::uint16_t CUdpSocket::LocalPort() const
{
    sockaddr_in local{};
    socklen_t len = sizeof local;
    // Returns 0 both when closed and when the query fails.
    if (m_fd < 0 || getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &len) != 0)
        return 0;
    return ntohs(local.sin_port);
}

bool CUdpSocket::SendTo(const std::uint8_t* data, std::size_t size, const sockaddr_in& to)
{
    if (m_fd < 0)
        return false;
    ssize_t sent;
    do
        sent = sendto(m_fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                      sizeof to);
    while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(size);
}

long CUdpSocket::Receive(std::uint8_t* buffer, std::size_t size, sockaddr_in& from)
{
    if (m_fd < 0)
        return -1;
    socklen_t len = sizeof from;
    ssize_t got;
    do
        got = recvfrom(m_fd, buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    while (got < 0 && errno == EINTR);
    return got;
}
