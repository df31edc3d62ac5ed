#include "drmx/CArtNetBackend.h"

#include "drmx/CArtNetPacket.h"
#include "drmx/CNetDmxDevice.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace {
class CArtNetDevice final : public CNetDmxDevice
{
public:
    CArtNetDevice(const sockaddr_in& destination, int portAddress)
        : CNetDmxDevice(destination), m_portAddress(portAddress)
    {
    }
    ~CArtNetDevice() override { Stop(); }
    bool Start() { return CNetDmxDevice::Start(CArtNetPacket::DefaultPort); }

protected:
    std::vector<std::uint8_t> BuildPacket(const std::uint8_t* frame, int nLength) override
    {
        m_sequence = CArtNetPacket::NextSequence(m_sequence);
        return CArtNetPacket::BuildDmx(m_portAddress, m_sequence, frame, nLength);
    }

    void OnDatagram(const std::uint8_t* data, std::size_t size, const sockaddr_in& from, std::int64_t nowUs) override
    {
        CArtNetPacket::Dmx dmx;
        switch (CArtNetPacket::Parse(data, size, dmx)) {
        case CArtNetPacket::Kind::Poll:
            // A reply is much larger than a poll: a bounded number per second
            // keeps the desk from being used to flood a forged poller.
            if (nowUs - m_replyWindowUs >= 1'000'000) {
                m_replyWindowUs = nowUs;
                m_repliesInWindow = 0;
            }
            if (m_repliesInWindow++ < MaxRepliesPerSecond)
                Reply(from);
            break;
        case CArtNetPacket::Kind::Dmx:
            if (dmx.portAddress == m_portAddress && dmx.startCode == 0 && InSequence(from, dmx)) {
                m_input.fill(0);  // slots beyond the packet's length are zero
                std::copy(dmx.slots, dmx.slots + dmx.nSlots, m_input.begin() + 1);
                m_haveInput = true;
            }
            break;
        default:
            break;
        }
    }

    // Sources that keep a subscriber table learn of us only from a reply, and
    // not every source polls: announce ourselves to the configured node (never
    // to anyone else) now and then, as a reply to a poll would.
    void OnTick(std::int64_t nowUs) override
    {
        if (nowUs - m_lastAnnounceUs < AnnounceIntervalUs)
            return;
        m_lastAnnounceUs = nowUs;
        Reply(m_destination);
    }

    bool ReadInput(std::int64_t, std::uint8_t* frame, int nLength) override
    {
        if (!m_haveInput)
            return false;
        std::copy(m_input.begin(), m_input.begin() + nLength, frame);
        return true;
    }

private:
    // Per source (address and physical port): a packet older than the last
    // one taken is dropped; a jump back of 20 or more is a restarted source.
    bool InSequence(const sockaddr_in& from, const CArtNetPacket::Dmx& dmx)
    {
        if (dmx.sequence == 0)
            return true;
        const auto key = std::make_pair(from.sin_addr.s_addr, dmx.physical);
        if (m_lastSequence.size() > 64 && !m_lastSequence.count(key))
            m_lastSequence.clear();
        auto [it, added] = m_lastSequence.try_emplace(key, dmx.sequence);
        if (added)
            return true;
        const auto diff = static_cast<std::int8_t>(dmx.sequence - it->second);
        if (diff <= 0 && diff > -20)
            return false;
        it->second = dmx.sequence;
        return true;
    }

    // ArtPollReply by unicast to the poller, to the port it polled from
    // (the Art-Net port for every node; diagnostic tools may poll from another).
    void Reply(const sockaddr_in& poller)
    {
        CArtNetPacket::PollReplyInfo info;
        const in_addr self = CUdpSocket::SourceAddressFor(poller);
        std::memcpy(info.ip.data(), &self.s_addr, 4);
        info.portAddress = m_portAddress;
        info.sending = m_everSent;
        info.receiving = m_haveInput;
        info.replyCount = ++m_replyCount;
        SendLocked(CArtNetPacket::BuildPollReply(info), poller);
    }

    static constexpr std::int64_t AnnounceIntervalUs = 2'500'000;
    static constexpr int MaxRepliesPerSecond = 20;

    int m_portAddress;
    std::int64_t m_lastAnnounceUs = -AnnounceIntervalUs;
    std::uint8_t m_sequence = 0;
    std::uint16_t m_replyCount = 0;
    std::int64_t m_replyWindowUs = 0;
    int m_repliesInWindow = 0;
    std::array<std::uint8_t, 513> m_input{};
    bool m_haveInput = false;
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::uint8_t> m_lastSequence;
};
}  // namespace

CArtNetBackend::CArtNetBackend(int nConfigIndex, std::string host, std::uint16_t port, int portAddress)
    : m_configIndex(nConfigIndex), m_host(std::move(host)), m_port(port), m_portAddress(portAddress)
{
}

std::u16string CArtNetBackend::Id() const
{
    std::u16string id = u"ARTNET";
    for (char c : std::to_string(m_configIndex))
        id += static_cast<char16_t>(c);
    return id;
}

bool CArtNetBackend::Valid() const
{
    return m_configIndex >= 0 && m_port != 0 && m_portAddress >= 0 && m_portAddress <= CArtNetPacket::MaxPortAddress;
}

std::vector<std::u16string> CArtNetBackend::Enumerate()
{
    sockaddr_in addr{};
    CUdpSocket probe;
    if (!Valid() || !probe.Open()) {
        SetProblem(DrMXProblem::OpenFailed);
        return {};
    }
    if (!CUdpSocket::Resolve(m_host, m_port, addr)) {
        SetProblem(DrMXProblem::NameUnresolved);
        return {};
    }
    if (!CUdpSocket::HasRoute(addr)) {
        SetProblem(DrMXProblem::NetworkUnreachable);
        return {};
    }
    SetProblem(DrMXProblem::None);
    return {Id()};
}

std::unique_ptr<CDrMXDevice> CArtNetBackend::Open(const std::u16string& id)
{
    sockaddr_in addr{};
    if (id != Id() || !Valid() || !CUdpSocket::Resolve(m_host, m_port, addr)) {
        SetProblem(DrMXProblem::NameUnresolved);
        return nullptr;
    }
    auto device = std::make_unique<CArtNetDevice>(addr, m_portAddress);
    if (!device->Start()) {
        SetProblem(DrMXProblem::OpenFailed);
        return nullptr;
    }
    return device;
}
