// Fuzz target for the Art-Net packet reader: any datagram is classified
// without reading outside it, and the levels of an ArtDmx/ArtNzs it accepts
// are sent again by our own writer as the same packet.
#include "drmx/CArtNetPacket.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CArtNetPacket::Dmx dmx;
    const auto kind = CArtNetPacket::Parse(pData, nSize, dmx);
    if (kind != CArtNetPacket::Kind::Dmx)
        return 0;
    if (dmx.nSlots < 1 || dmx.nSlots > 512 || dmx.slots != pData + CArtNetPacket::HeaderSize ||
        CArtNetPacket::HeaderSize + static_cast<std::size_t>(dmx.nSlots) > nSize ||
        dmx.portAddress < 0 || dmx.portAddress > CArtNetPacket::MaxPortAddress)
        std::abort();

    std::vector<std::uint8_t> frame(1 + static_cast<std::size_t>(dmx.nSlots));
    frame[0] = dmx.startCode;
    for (int i = 0; i < dmx.nSlots; ++i)
        frame[1 + static_cast<std::size_t>(i)] = dmx.slots[i];
    const std::vector<std::uint8_t> again =
        CArtNetPacket::BuildDmx(dmx.portAddress, dmx.sequence, frame.data(), static_cast<int>(frame.size()));
    CArtNetPacket::Dmx back;
    if (CArtNetPacket::Parse(again.data(), again.size(), back) != CArtNetPacket::Kind::Dmx)
        std::abort();
    if (back.portAddress != dmx.portAddress || back.sequence != dmx.sequence || back.startCode != dmx.startCode ||
        back.nSlots < dmx.nSlots)
        std::abort();
    for (int i = 0; i < dmx.nSlots; ++i) {
        if (back.slots[i] != dmx.slots[i])
            std::abort();
    }
    return 0;
}
