#include "drmx/CNetDmxDevice.h"

#include <QtGlobal>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

CNetDmxDevice::CNetDmxDevice(const sockaddr_in& destination) : m_destination(destination) {}

CNetDmxDevice::~CNetDmxDevice()
{
    Stop();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

std::int64_t CNetDmxDevice::NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool CNetDmxDevice::Start(std::uint16_t listenPort)
{
    if (!m_socket.Open())
        return false;
    m_listening = m_socket.Bind(listenPort);
    if (!m_listening) {
        // Another program owns the port: output still works from a port of
        // our own, but nothing can be received.
        qWarning("DMX: UDP port %u is in use by another program; this device sends but receives nothing",
                 listenPort);
        if (!m_socket.Open())
            return false;
    }
    if (CUdpSocket::IsBroadcastAddress(m_destination.sin_addr) && !m_socket.EnableBroadcast())
        return false;
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0)
        return false;
    m_lastSendUs = NowUs() - MinIntervalUs;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CNetDmxDevice::Stop()
{
    if (!m_thread.joinable())
        return;
    m_stop = true;
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(m_wakeFd, &one, sizeof one);
    m_thread.join();
}

bool CNetDmxDevice::SendLocked(const std::vector<std::uint8_t>& packet, const sockaddr_in& to)
{
    return !packet.empty() && m_socket.SendTo(packet.data(), packet.size(), to);
}

bool CNetDmxDevice::IsOwnDatagram(const sockaddr_in& from) const
{
    return m_localPort != 0 && ntohs(from.sin_port) == m_localPort && CUdpSocket::IsLocalAddress(from.sin_addr);
}

bool CNetDmxDevice::SendFrameLocked(std::int64_t nowUs)
{
    m_pending = false;
    m_lastSendUs = nowUs;
    const bool same = m_sentLength == m_lastLength
        && std::equal(m_lastFrame.begin(), m_lastFrame.begin() + m_lastLength, m_sentFrame.begin());
    m_repeats = same ? m_repeats + 1 : 1;
    m_sentFrame = m_lastFrame;
    m_sentLength = m_lastLength;
    const bool ok = SendLocked(BuildPacket(m_lastFrame.data(), m_lastLength), m_destination);
    m_lastSendFailed = !ok;
    if (!ok) {
        m_repeats = 0;  // not on the wire: the next write tries again
        SetProblem(errno == ENETUNREACH || errno == EHOSTUNREACH ? DrMXProblem::NetworkUnreachable
                                                                 : DrMXProblem::SendFailed);
    }
    if (ok)
        CountFrameOut();
    if (ok && m_localPort == 0)
        m_localPort = m_socket.LocalPort();  // an unbound socket gets its port on the first send
    m_everSent = m_everSent || ok;
    return ok;
}

bool CNetDmxDevice::Write(const std::uint8_t* frame, int nLength, int)
{
    if (!frame || nLength < 1 || nLength > static_cast<int>(m_lastFrame.size()))
        return false;
    std::lock_guard lock(m_mutex);
    std::copy(frame, frame + nLength, m_lastFrame.begin());
    m_lastLength = nLength;
    bool ok = !m_pacedSendFailed;
    m_pacedSendFailed = false;
    const std::int64_t now = NowUs();
    const bool changed = nLength != m_sentLength || !std::equal(frame, frame + nLength, m_sentFrame.begin());
    // Resting once the repeats of an unchanged frame are out: from then on
    // only a keep-alive goes now and then.
    SetResting(!changed && !m_pending && m_repeats >= UnchangedSends);
    // A repeat of unchanged data waits for a write with room for it: deferred,
    // it would take the slot that the next change needs. After a failed send
    // the frame is tried again at the pace, and every write says it failed
    // until one gets through: the device is failing, not resting.
    if (!changed && !m_pending && !m_lastSendFailed
        && now - m_lastSendUs < (m_repeats >= UnchangedSends ? KeepAliveUs : RepeatGapUs))
        return ok;
    if (now - m_lastSendUs >= MinIntervalUs)
        return SendFrameLocked(now) && ok;
    if (!changed && !m_pending)
        return ok && !m_lastSendFailed;  // still nothing on the wire
    if (!m_pending) {
        m_pending = true;
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(m_wakeFd, &one, sizeof one);
    }
    return ok;
}

std::int64_t CNetDmxDevice::QuietForUs() const
{
    std::lock_guard lock(m_mutex);
    if (m_pending || m_lastSendFailed || !m_everSent)
        return 0;
    const std::int64_t due = m_lastSendUs + (m_repeats >= UnchangedSends ? KeepAliveUs : RepeatGapUs);
    return std::max<std::int64_t>(due - NowUs(), 0);
}

bool CNetDmxDevice::Read(std::uint8_t* frame, int nLength, int)
{
    if (!frame || nLength < 1)
        return false;
    std::lock_guard lock(m_mutex);
    return ReadInput(NowUs(), frame, std::min(nLength, 513));
}

void CNetDmxDevice::Run()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_listening)
            m_localPort = m_socket.LocalPort();
    }
    std::vector<std::uint8_t> buffer(2048);
    while (!m_stop) {
        // To the microsecond: a paced frame leaves when its slot opens, not at
        // the next whole millisecond.
        std::int64_t timeoutUs;
        {
            std::lock_guard lock(m_mutex);
            const std::int64_t now = NowUs();
            timeoutUs = std::clamp<std::int64_t>(NextTickUs(now) - now, 0, MaxSleepUs);
            if (m_pending)
                timeoutUs = std::clamp<std::int64_t>(m_lastSendUs + MinIntervalUs - now, 0, timeoutUs);
        }
        const timespec timeout{static_cast<time_t>(timeoutUs / 1'000'000),
                               static_cast<long>(timeoutUs % 1'000'000 * 1000)};
        pollfd fds[2] = {{m_socket.Fd(), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        ::ppoll(fds, 2, &timeout, nullptr);
        if (fds[1].revents & POLLIN) {
            std::uint64_t count;
            [[maybe_unused]] auto n = ::read(m_wakeFd, &count, sizeof count);
        }
        std::lock_guard lock(m_mutex);
        if (fds[0].revents & POLLIN) {
            sockaddr_in from{};
            long got;
            // Bounded, so that a flood cannot starve the paced send.
            for (int i = 0; i < 64 && (got = m_socket.Receive(buffer.data(), buffer.size(), from)) >= 0; ++i)
                if (!IsOwnDatagram(from))
                    OnDatagram(buffer.data(), static_cast<std::size_t>(got), from, NowUs());
        }
        const std::int64_t now = NowUs();
        OnTick(now);
        if (m_pending && now - m_lastSendUs >= MinIntervalUs && !SendFrameLocked(now))
            m_pacedSendFailed = true;
    }
}
