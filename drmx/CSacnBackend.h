#pragma once
// "sacn://[HOST[:PORT]]/UNIVERSE": one streaming-DMX universe. Output goes by
// unicast to HOST, or to the universe's multicast group when no host is
// given; input is the universe's data from the highest-priority live source.
// The source identifier (CID) is made once and kept in the settings, so that
// receivers see the same source across restarts.
#include "drmx/CDrMXBackend.h"
#include "drmx/CSacnPacket.h"

#include <netinet/in.h>

#include <cstdint>
#include <string>

class CSacnBackend : public CDrMXBackend
{
public:
    static constexpr const char* SourceName = "Kalvo CF";

    CSacnBackend(int nConfigIndex, std::string host, std::uint16_t port, int universe,
                 int priority = CSacnPacket::DefaultPriority);

    std::vector<std::u16string> Enumerate() override;
    std::unique_ptr<CDrMXDevice> Open(const std::u16string& id) override;
    const char* KindName() const override { return "sacn"; }

    std::u16string Id() const;
    // The CID from the settings ("DMX/sacnCid"), made and stored on first use.
    static CSacnPacket::Cid SourceCid();

private:
    bool Valid() const;
    bool Destination(sockaddr_in& addr) const;

    int m_configIndex;
    std::string m_host;
    std::uint16_t m_port;
    int m_universe;
    int m_priority;
};
