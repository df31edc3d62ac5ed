#pragma once
// A loopback UDP socket for the network device tests: it stands in for a
// node (receiving what a device sends) or for another source (sending to it).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class UdpTestPeer
{
public:
    explicit UdpTestPeer(std::uint16_t port = 0)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr = Loopback(port);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~UdpTestPeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Ok() const { return m_fd >= 0; }

    static sockaddr_in Loopback(std::uint16_t port)
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        return addr;
    }
    // True when nothing else on this host holds the port (the device then can).
    static bool PortFree(std::uint16_t port)
    {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }

    std::uint16_t Port() const
    {
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        return ntohs(addr.sin_port);
    }
    void SendTo(const std::vector<std::uint8_t>& packet, std::uint16_t port) const
    {
        sockaddr_in to = Loopback(port);
        sendto(m_fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // The next datagram, or empty after a generous wait (a missing packet is a failure, not a race).
    std::vector<std::uint8_t> Receive(int waitMs = 3000) const
    {
        pollfd fd{m_fd, POLLIN, 0};
        if (poll(&fd, 1, waitMs) <= 0)
            return {};
        std::vector<std::uint8_t> buffer(2048);
        const long got = recv(m_fd, buffer.data(), buffer.size(), 0);
        buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return buffer;
    }
    // Datagrams until one satisfies done, or empty after the wait.
    std::vector<std::uint8_t> ReceiveUntil(const std::function<bool(const std::vector<std::uint8_t>&)>& done) const
    {
        for (int i = 0; i < 200; ++i) {
            auto p = Receive();
            if (p.empty() || done(p))
                return p;
        }
        return {};
    }

private:
    int m_fd = -1;
};

// Polls cond until it holds, for up to a few seconds (no timing is asserted).
inline bool EventuallyTrue(const std::function<bool()>& cond)
{
    for (int i = 0; i < 300; ++i) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
