/*
 * Builds sACN devices on top of CNetDmxDevice. The backend checks its port, universe and priority,
 * resolves a unicast host or derives the universe's multicast group, and opens a CSacnDevice. That
 * device sends data from a source whose CID is kept in the application's settings, and feeds data
 * from other sources into a CSacnReceiver that Read consults. Multicast devices register their
 * universe in a shared multiset, and the one with the lowest universe sends the discovery list for
 * all of them every ten seconds. A device that ever sent emits three terminated packets on
 * destruction.
 */
#include "drmx/CSacnBackend.h"

#include "drmx/CNetDmxDevice.h"
#include "drmx/CSacnReceiver.h"

#include <QSettings>
#include <QUuid>

#include <arpa/inet.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

namespace {
// Universes this program sends by multicast, for universe discovery: one
// list per source, so one device (the lowest universe) sends all of it.
std::mutex g_sourcedMutex;
// A multiset, so two devices on one universe each hold an entry, and closing one of them leaves
// the universe listed.
std::multiset<int> g_sourced;

class CSacnDevice final : public CNetDmxDevice
{
public:
    CSacnDevice(const sockaddr_in& destination, const CSacnPacket::Source& source, bool multicast)
        : CNetDmxDevice(destination), m_source(source), m_multicast(multicast), m_receiver(source.universe)
    {
    }

    ~CSacnDevice() override
    {
        // Stopped first so the receive thread no longer calls OnTick or OnDatagram while this
        // object's members are being torn down.
        Stop();
        if (m_multicast) {
            std::lock_guard sourced(g_sourcedMutex);
            g_sourced.erase(g_sourced.find(m_source.universe));
        }
        // Receivers drop us at once instead of holding our last look for 2.5 s.
        std::lock_guard lock(m_mutex);
        // Only a device that has sent anything announces its end. Each terminated packet carries
        // the newest frame and takes its own sequence number.
        if (m_everSent)
            for (int i = 0; i < 3; ++i)
                SendLocked(Packet(CSacnPacket::OptionTerminated, m_lastFrame.data(), m_lastLength), m_destination);
    }

    bool Start()
    {
        if (!CNetDmxDevice::Start(CSacnPacket::DefaultPort))
            return false;
        // A receiver never answers a source: what is sent is never confirmed.
        SetPeer(DrMXPeer::NoReply);
        // Joining sends a membership report, so only a device that uses the
        // multicast groups joins one.
        if (m_multicast && IsListening())
            m_socket.JoinGroup(in_addr{htonl(CSacnPacket::MulticastGroup(m_source.universe))});
        // Registered for discovery whether or not the port could be bound, since discovery lists
        // the universes sent, not those received.
        if (m_multicast) {
            std::lock_guard sourced(g_sourcedMutex);
            g_sourced.insert(m_source.universe);
        }
        return true;
    }

protected:
    std::vector<std::uint8_t> BuildPacket(const std::uint8_t* frame, int nLength) override
    {
        // Plain data carries option byte 0, unlike the terminated packets of the destructor.
        return Packet(0, frame, nLength);
    }

    void OnDatagram(const std::uint8_t* data, std::size_t size, const sockaddr_in&, std::int64_t nowUs) override
    {
        CSacnPacket::Data packet;
        // Every device takes its CID from the same stored setting, so packets with our own CID are
        // dropped. A multicast loop of this program's streams therefore never reads back as input.
        if (CSacnPacket::ParseData(data, size, packet) && packet.cid != m_source.cid)
            m_receiver.Accept(packet, nowUs / 1000);
    }

    bool ReadInput(std::int64_t nowUs, std::uint8_t* frame, int nLength) override
    {
        // The receiver keeps time in milliseconds, so microseconds are divided by 1000 here and in
        // OnDatagram.
        return m_receiver.Current(nowUs / 1000, frame, nLength);
    }

    // Only discovery needs the clock, and only once a multicast stream has
    // begun; until then the longest sleep.
    std::int64_t NextTickUs(std::int64_t nowUs) const override
    {
        // m_lastDiscoveryUs starts at minus the interval, so once the first frame is sent the due
        // time is already past and the first discovery goes on the next wake.
        return m_multicast && m_everSent ? m_lastDiscoveryUs + DiscoveryIntervalUs : nowUs + MaxSleepUs;
    }

    // Universe discovery goes to its own multicast group, so only devices
    // that were set to multicast send it; a unicast stream stays unicast.
    void OnTick(std::int64_t nowUs) override
    {
        // Unicast devices and devices that have not yet sent never announce anything.
        if (!m_multicast || !m_everSent || nowUs - m_lastDiscoveryUs < DiscoveryIntervalUs)
            return;
        // Stamped before the owner check, so a device that does not own discovery also waits a
        // full interval before looking again.
        m_lastDiscoveryUs = nowUs;
        std::vector<std::uint16_t> universes;
        {
            std::lock_guard sourced(g_sourcedMutex);
            // Only the device whose universe is the smallest in the set sends discovery; the
            // others return here.
            if (g_sourced.empty() || *g_sourced.begin() != m_source.universe)
                return;
            // The multiset keeps duplicates in sorted order, so skipping equal neighbours yields
            // each universe once: {1,1,5} gives {1,5}.
            for (int u : g_sourced)
                if (universes.empty() || universes.back() != u)
                    universes.push_back(static_cast<std::uint16_t>(u));
        }
        sockaddr_in to = m_destination;
        to.sin_addr.s_addr = htonl(CSacnPacket::MulticastGroup(CSacnPacket::DiscoveryUniverse));
        // Ceiling division, so a partly filled last page still counts. The list is never empty
        // here, because this device's own universe is in it, so pages is at least 1.
        const std::size_t pages = (universes.size() + CSacnPacket::MaxUniversesPerPage - 1)
            / CSacnPacket::MaxUniversesPerPage;
        for (std::size_t page = 0; page < pages; ++page) {
            const auto first = universes.begin() + static_cast<long>(page * CSacnPacket::MaxUniversesPerPage);
            const auto last = universes.begin()
                + static_cast<long>(std::min(universes.size(), (page + 1) * CSacnPacket::MaxUniversesPerPage));
            // Each page carries its own index and the index of the last page, pages - 1.
            SendLocked(CSacnPacket::BuildDiscovery(m_source, static_cast<std::uint8_t>(page),
                                                   static_cast<std::uint8_t>(pages - 1), {first, last}),
                       to);
        }
    }

private:
    std::vector<std::uint8_t> Packet(std::uint8_t options, const std::uint8_t* frame, int nLength)
    {
        return CSacnPacket::BuildData(m_source, m_sequence++, options, frame, nLength);
    }

    // Ten seconds between discovery rounds.
    static constexpr std::int64_t DiscoveryIntervalUs = 10'000'000;

    CSacnPacket::Source m_source;
    bool m_multicast;
    std::int64_t m_lastDiscoveryUs = -DiscoveryIntervalUs;
    // A uint8_t, so the sequence wraps from 255 to 0.
    std::uint8_t m_sequence = 0;
    CSacnReceiver m_receiver;
};

std::mutex g_cidMutex;
}  // namespace

CSacnBackend::CSacnBackend(int nConfigIndex, std::string host, std::uint16_t port, int universe, int priority)
    : m_configIndex(nConfigIndex), m_host(std::move(host)), m_port(port), m_universe(universe), m_priority(priority)
{
}

std::u16string CSacnBackend::Id() const
{
    std::u16string id = u"SACN";
    for (char c : std::to_string(m_configIndex))
        id += static_cast<char16_t>(c);
    return id;
}

CSacnPacket::Cid CSacnBackend::SourceCid()
{
    std::lock_guard lock(g_cidMutex);
    // Stored under the DMX group of the application's settings, so every sACN device, in this run
    // and later ones, shares one source identity. The mutex stops two concurrent opens from each
    // creating a different CID.
    QSettings settings("Kalvo Project", "Kalvo CF");
    settings.beginGroup("DMX");
    QUuid uuid = QUuid::fromString(settings.value("sacnCid").toString());
    // A missing or unparsable value gives a null UUID; a new random one is then stored and synced
    // at once.
    if (uuid.isNull()) {
        uuid = QUuid::createUuid();
        settings.setValue("sacnCid", uuid.toString(QUuid::WithoutBraces));
        settings.sync();
    }
    const QByteArray bytes = uuid.toRfc4122();
    CSacnPacket::Cid cid{};
    // RFC 4122 byte order. The min bounds the copy to the 16 bytes of a CID.
    std::copy_n(bytes.constData(), std::min<qsizetype>(bytes.size(), 16), cid.begin());
    return cid;
}

bool CSacnBackend::Valid() const
{
    // A negative configuration index, port 0, or a universe or priority outside sACN's ranges
    // makes the backend list nothing.
    return m_configIndex >= 0 && m_port != 0 && m_universe >= CSacnPacket::MinUniverse
        && m_universe <= CSacnPacket::MaxUniverse && m_priority >= 0 && m_priority <= CSacnPacket::MaxPriority;
}

bool CSacnBackend::Destination(sockaddr_in& addr) const
{
    // A configured host means unicast to that host; no host means the universe's multicast group
    // on the configured port.
    if (!m_host.empty())
        return CUdpSocket::Resolve(m_host, m_port, addr);
    addr = sockaddr_in{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(CSacnPacket::MulticastGroup(m_universe));
    addr.sin_port = htons(m_port);
    return true;
}

std::vector<std::u16string> CSacnBackend::Enumerate()
{
    sockaddr_in addr{};
    // The throwaway socket checks that a UDP socket can be opened at all before the device is
    // listed.
    CUdpSocket probe;
    if (!Valid() || !probe.Open()) {
        SetProblem(DrMXProblem::OpenFailed);
        return {};
    }
    if (!Destination(addr)) {
        SetProblem(DrMXProblem::NameUnresolved);
        return {};
    }
    if (!CUdpSocket::HasRoute(addr)) {
        // A missing route is NoMulticastRoute for a multicast group and NetworkUnreachable for a
        // unicast host.
        SetProblem(m_host.empty() ? DrMXProblem::NoMulticastRoute : DrMXProblem::NetworkUnreachable);
        return {};
    }
    SetProblem(DrMXProblem::None);
    return {Id()};
}

std::unique_ptr<CDrMXDevice> CSacnBackend::Open(const std::u16string& id)
{
    sockaddr_in addr{};
    // Any failure here, a wrong id or an invalid configuration included, is reported as
    // NameUnresolved.
    if (id != Id() || !Valid() || !Destination(addr)) {
        SetProblem(DrMXProblem::NameUnresolved);
        return nullptr;
    }
    CSacnPacket::Source source;
    source.cid = SourceCid();
    source.name = SourceName;
    source.priority = static_cast<std::uint8_t>(m_priority);
    source.universe = m_universe;
    // An empty host selects multicast, which controls whether the device joins its group, sends
    // discovery and registers in the shared universe set.
    auto device = std::make_unique<CSacnDevice>(addr, source, m_host.empty());
    if (!device->Start()) {
        SetProblem(DrMXProblem::OpenFailed);
        return nullptr;
    }
    return device;
}
