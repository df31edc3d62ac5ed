#pragma once
// "artnet://HOST[:PORT]/PORTADDRESS": one Art-Net universe. Output is ArtDmx
// sent by unicast to the configured node (a broadcast address only if that is
// what was configured); input is the latest ArtDmx for the same Port-Address
// from any other source. The device answers ArtPoll, and announces itself to
// the configured node every 2.5 s, so that sources list it as a subscriber of
// its Port-Address and send it their data. As often it sends ArtPoll to the
// configured address (for 255.255.255.255: to each subnet's broadcast
// address) and says whether a node answered that it takes the Port-Address.
#include "drmx/CDrMXBackend.h"

#include <cstdint>
#include <string>

class CArtNetBackend : public CDrMXBackend
{
public:
    CArtNetBackend(int nConfigIndex, std::string host, std::uint16_t port, int portAddress);

    std::vector<std::u16string> Enumerate() override;
    std::unique_ptr<CDrMXDevice> Open(const std::u16string& id) override;
    const char* KindName() const override { return "artnet"; }

    std::u16string Id() const;

private:
    bool Valid() const;

    int m_configIndex;
    std::string m_host;
    std::uint16_t m_port;
    int m_portAddress;
};
