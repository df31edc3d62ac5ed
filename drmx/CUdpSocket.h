#pragma once
// A non-blocking IPv4 UDP socket for the network DMX devices. POSIX only:
// it is used from the refresh thread and a device's receive thread, neither
// of which runs a Qt event loop.
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CUdpSocket
{
public:
    CUdpSocket() = default;
    ~CUdpSocket();
    CUdpSocket(const CUdpSocket&) = delete;
    CUdpSocket& operator=(const CUdpSocket&) = delete;

    // Numeric address or host name (IPv4 only); false when it does not resolve.
    static bool Resolve(const std::string& host, std::uint16_t port, sockaddr_in& out);
    // True for 127.0.0.0/8 and every address of this host's interfaces.
    static bool IsLocalAddress(in_addr addr);
    // True for 255.255.255.255 and the broadcast address of any interface.
    static bool IsBroadcastAddress(in_addr addr);
    // Where an Art-Net poll for a device sending to 'to' goes: 'to' itself,
    // or, for the limited broadcast 255.255.255.255, the directed broadcast
    // address of every interface that has one (with the port of 'to').
    static std::vector<sockaddr_in> PollTargets(const sockaddr_in& to);
    // The local address the kernel would send from to reach 'to'; 0.0.0.0 when unknown.
    static in_addr SourceAddressFor(const sockaddr_in& to);

    // False only when the system has no route to 'to' (nothing is sent).
    static bool HasRoute(const sockaddr_in& to);

    bool Open();
    // Binds 0.0.0.0:port so that programs started later can bind it too
    // (address reuse, as the other lighting programs on the host do), but
    // only when no program holds the port yet: binding beside a holder
    // would take the unicast traffic meant for it.
    bool Bind(std::uint16_t port);
    bool EnableBroadcast();
    bool JoinGroup(in_addr group);
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    std::uint16_t LocalPort() const;

    // False when the datagram could not be handed to the kernel at once.
    bool SendTo(const std::uint8_t* data, std::size_t size, const sockaddr_in& to);
    // One pending datagram; -1 when none is waiting.
    long Receive(std::uint8_t* buffer, std::size_t size, sockaddr_in& from);

private:
    int m_fd = -1;
};
