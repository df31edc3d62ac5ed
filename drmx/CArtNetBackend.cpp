#include "drmx/CArtNetBackend.h"

#include "drmx/CArtNetNodes.h"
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
    bool Start()
    {
        // Nobody has answered yet; without the Art-Net port no answer can arrive.
        {
            std::lock_guard lock(m_mutex);
            m_pollTargets = CUdpSocket::PollTargets(m_destination);
        }
        if (!CNetDmxDevice::Start(CArtNetPacket::DefaultPort))
            return false;
        SetPeer(IsListening() ? DrMXPeer::Silent : DrMXPeer::Deaf);
        return true;
    }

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
        case CArtNetPacket::Kind::PollReply:
            TakePollReply(data, size, from, nowUs);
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
        if (nowUs - m_lastAnnounceUs >= AnnounceIntervalUs) {
            m_lastAnnounceUs = nowUs;
            Reply(m_destination);
            // And ask, as a controller does, who takes which universe: the
            // configured node, or the subnets of a broadcast address.
            const auto poll = CArtNetPacket::BuildPoll();
            for (const sockaddr_in& to : m_pollTargets)
                SendLocked(poll, to);
        }
        UpdatePeer(nowUs);
    }

    // The next announcement, or a node's answer going stale.
    std::int64_t NextTickUs(std::int64_t) const override
    {
        std::int64_t next = m_lastAnnounceUs + AnnounceIntervalUs;
        for (const auto& [address, node] : m_nodes)
            next = std::min(next, node.heardUs + NodeTimeoutUs + 1);
        return next;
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

    // An ArtPollReply from a node that takes our Port-Address: the frames
    // have somewhere to go. Every answer also goes into the list of nodes
    // that the settings offer.
    void TakePollReply(const std::uint8_t* data, std::size_t size, const sockaddr_in& from, std::int64_t nowUs)
    {
        CArtNetPacket::PollReply reply;
        if (!CArtNetPacket::ParsePollReply(data, size, reply))
            return;
        CArtNetNodes::Instance().Heard(from.sin_addr, reply);
        if (!reply.TakesPortAddress(m_portAddress))
            return;
        if (m_nodes.size() >= MaxNodes && !m_nodes.count(from.sin_addr.s_addr))
            return;
        m_nodes[from.sin_addr.s_addr] = {reply.strShortName, nowUs};
        UpdatePeer(nowUs);
    }

    // Nodes that have not answered for a few polls are gone.
    void UpdatePeer(std::int64_t nowUs)
    {
        std::string names;
        for (auto it = m_nodes.begin(); it != m_nodes.end();) {
            if (nowUs - it->second.heardUs > NodeTimeoutUs) {
                it = m_nodes.erase(it);
                continue;
            }
            if (!names.empty())
                names += ", ";
            names += it->second.strName.empty() ? "?" : it->second.strName;
            ++it;
        }
        const DrMXPeer peer = !m_nodes.empty() ? DrMXPeer::Answered
                              : IsListening()  ? DrMXPeer::Silent
                                               : DrMXPeer::Deaf;
        if (peer != m_peer || names != m_strNodes) {
            m_peer = peer;
            m_strNodes = names;
            SetPeer(peer, names);
        }
    }

    struct Node
    {
        std::string strName;
        std::int64_t heardUs = 0;
    };

    static constexpr std::int64_t AnnounceIntervalUs = 2'500'000;
    // Three polls unanswered (a node answers within 3 s of one).
    static constexpr std::int64_t NodeTimeoutUs = 3 * AnnounceIntervalUs + 500'000;
    static constexpr std::size_t MaxNodes = 16;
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
    std::vector<sockaddr_in> m_pollTargets;
    std::map<std::uint32_t, Node> m_nodes;  // by address: the nodes that take our Port-Address
    DrMXPeer m_peer = DrMXPeer::Silent;
    std::string m_strNodes;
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
