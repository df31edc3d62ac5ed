// Fuzz target for the ArtPollReply reader (the nodes' answers to our polls)
// and the list of nodes it feeds: any datagram is read without going outside
// it, names come out printable and bounded, Port-Addresses in range; the
// list stays bounded however many addresses answer.
#include "drmx/CArtNetNodes.h"
#include "drmx/CArtNetPacket.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CArtNetPacket::PollReply reply;
    const bool ok = CArtNetPacket::ParsePollReply(pData, nSize, reply);
    CArtNetPacket::Dmx dmx;
    const auto kind = CArtNetPacket::Parse(pData, nSize, dmx);
    if (ok && kind != CArtNetPacket::Kind::PollReply)
        std::abort();
    if (!ok)
        return 0;
    if (nSize < CArtNetPacket::PollReplyMinSize || reply.strShortName.size() > 17 || reply.strLongName.size() > 63)
        std::abort();
    for (const std::string* s : {&reply.strShortName, &reply.strLongName})
        for (char c : *s)
            if (c < 0x20 || c > 0x7E)
                std::abort();
    for (int out : reply.outputs) {
        if (out < -1 || out > CArtNetPacket::MaxPortAddress)
            std::abort();
        if (out >= 0 && !reply.TakesPortAddress(out))
            std::abort();
    }
    // Answers from many addresses (the reply's own IP field as the sender).
    in_addr from{};
    std::memcpy(&from.s_addr, reply.ip.data(), 4);
    CArtNetNodes::Instance().Heard(from, reply);
    if (CArtNetNodes::Instance().List().size() > CArtNetNodes::MaxNodes)
        std::abort();
    for (const auto& node : CArtNetNodes::Instance().List())
        if (node.outputs.size() > 32)
            std::abort();
    return 0;
}
