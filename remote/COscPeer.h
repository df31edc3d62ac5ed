#pragma once
// A network address and port that OSC came from or goes to (IPv4 or IPv6).
#include <QString>

#include <sys/socket.h>

class COscPeer
{
public:
    COscPeer() = default;
    COscPeer(const sockaddr* pAddr, socklen_t nLen);

    bool IsValid() const { return m_nLen > 0; }
    int Port() const;
    COscPeer WithPort(int nPort) const;
    // Same host (the port aside).
    bool SameHost(const COscPeer& o) const;
    QString ToString() const;
    // The host's address: 4 bytes (IPv4, also when it came as ::ffff:a.b.c.d) or 16.
    bool AddressBytes(bool& bV6, unsigned char* pBytes16) const;
    // The host alone, e.g. "192.168.1.20" or "fd00::5".
    QString HostString() const;

    const sockaddr* Addr() const { return reinterpret_cast<const sockaddr*>(&m_addr); }
    socklen_t Len() const { return m_nLen; }

    bool operator==(const COscPeer& o) const { return SameHost(o) && Port() == o.Port(); }

private:
    sockaddr_storage m_addr{};
    socklen_t m_nLen = 0;
};
