#pragma once
// The common part of the network DMX devices: one UDP socket that listens on
// the protocol's port (when no other program holds it) and sends from it, a
// receive thread that hands every datagram to the protocol, and output paced
// to what a DMX512 line can carry (about 44 frames a second): a frame that
// comes too soon after the last one is sent by the receive thread when its
// time comes, the newest frame winning.
// A changed frame goes out at once (within the pace). An unchanged one is sent
// again twice, 100 ms apart, and then once every 900 ms as a keep-alive: each
// frame holds the line for a whole pacing interval, so repeats come only once
// the levels have rested, and a change is not kept waiting behind frames that
// carry nothing new.
#include "drmx/CDrMXDevice.h"
#include "drmx/CUdpSocket.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class CNetDmxDevice : public CDrMXDevice
{
public:
    static constexpr std::int64_t MinIntervalUs = 22700;  // 513 slots at 250 kbit/s, with break
    static constexpr std::int64_t KeepAliveUs = 900000;
    static constexpr std::int64_t RepeatGapUs = 100000;  // longer than the gaps between moves of a hand
    static constexpr int UnchangedSends = 3;

    ~CNetDmxDevice() override;
    // Never waits for the network: the packet is handed to the kernel or
    // queued for the pacing slot. False when the frame is malformed or a send
    // failed (including a paced send since the last call).
    bool Write(const std::uint8_t* frame, int nLength, int nTimeoutMs) override;
    // The latest input, without waiting.
    bool Read(std::uint8_t* frame, int nLength, int nTimeoutMs) override;
    // Until the next repeat or keep-alive of the frame last sent; 0 while a
    // paced frame waits, after a failed send, and before the first send.
    std::int64_t QuietForUs() const override;

    bool IsListening() const { return m_listening; }

protected:
    explicit CNetDmxDevice(const sockaddr_in& destination);
    // Opens the socket, listening on listenPort if it is free, and starts the
    // receive thread. False when no socket could be had at all.
    bool Start(std::uint16_t listenPort);
    // Ends the receive thread. Derived destructors call it first, before
    // their own members go.
    void Stop();

    // The following run with m_mutex held.
    // The packet carrying this frame; consumes a sequence number.
    virtual std::vector<std::uint8_t> BuildPacket(const std::uint8_t* frame, int nLength) = 0;
    virtual void OnDatagram(const std::uint8_t* data, std::size_t size, const sockaddr_in& from,
                            std::int64_t nowUs) = 0;
    virtual bool ReadInput(std::int64_t nowUs, std::uint8_t* frame, int nLength) = 0;
    // Called by the receive thread after each wake: a datagram, a paced
    // frame, or the time NextTickUs named.
    virtual void OnTick(std::int64_t) {}
    // When OnTick next has work to do (on NowUs's clock). The thread sleeps
    // until then, a datagram or a paced frame, and never longer than
    // MaxSleepUs: a resting desk's thread does not wake for nothing.
    virtual std::int64_t NextTickUs(std::int64_t nowUs) const { return nowUs + MaxSleepUs; }
    static constexpr std::int64_t MaxSleepUs = 1'000'000;

    bool SendLocked(const std::vector<std::uint8_t>& packet, const sockaddr_in& to);
    // Datagrams that we sent ourselves and that came back (broadcast, multicast loop).
    bool IsOwnDatagram(const sockaddr_in& from) const;
    static std::int64_t NowUs();

    mutable std::mutex m_mutex;
    sockaddr_in m_destination;
    CUdpSocket m_socket;
    std::array<std::uint8_t, 513> m_lastFrame{};  // the newest frame written
    int m_lastLength = 0;
    bool m_everSent = false;

private:
    void Run();
    bool SendFrameLocked(std::int64_t nowUs);

    std::thread m_thread;
    int m_wakeFd = -1;
    std::atomic<bool> m_stop{false};
    bool m_listening = false;
    std::uint16_t m_localPort = 0;
    std::array<std::uint8_t, 513> m_sentFrame{};
    int m_sentLength = 0;
    int m_repeats = 0;  // sends in a row of the same frame
    bool m_lastSendFailed = false;
    bool m_pending = false;
    bool m_pacedSendFailed = false;
    std::int64_t m_lastSendUs = 0;
};
