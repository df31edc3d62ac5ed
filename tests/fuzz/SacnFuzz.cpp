// Fuzz target for streaming DMX input. The first byte chooses:
//  - even: the rest is one datagram for the packet reader, which must stay
//    inside it; a packet it accepts is written again by our own writer and
//    reads back the same;
//  - odd: the rest is a script of packets from up to ten sources (more than
//    the receiver tracks) for one receiver, which merges them into frames of
//    every length, never writing outside them nor tracking too many sources.
#include "drmx/CSacnPacket.h"
#include "drmx/CSacnReceiver.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void packet(const std::uint8_t* pData, std::size_t nSize)
{
    CSacnPacket::Data data;
    if (!CSacnPacket::ParseData(pData, nSize, data))
        return;
    if (data.nValues < 1 || data.nValues > 513 || data.values != pData + CSacnPacket::HeaderSize ||
        CSacnPacket::HeaderSize + static_cast<std::size_t>(data.nValues) > nSize ||
        data.universe < CSacnPacket::MinUniverse || data.universe > CSacnPacket::MaxUniverse)
        std::abort();
    if (data.priority > CSacnPacket::MaxPriority)
        return;  // readable, but never ours to send
    CSacnPacket::Source source;
    source.cid = data.cid;
    source.priority = data.priority;
    source.universe = data.universe;
    const std::vector<std::uint8_t> again =
        CSacnPacket::BuildData(source, data.sequence, data.options, data.values, data.nValues);
    CSacnPacket::Data back;
    if (!CSacnPacket::ParseData(again.data(), again.size(), back))
        std::abort();
    if (back.cid != data.cid || back.priority != data.priority || back.sequence != data.sequence ||
        back.options != data.options || back.universe != data.universe || back.nValues != data.nValues ||
        std::memcmp(back.values, data.values, static_cast<std::size_t>(data.nValues)) != 0)
        std::abort();
}

// Each step: source, priority, sequence, options, universe, time step,
// value count, then the values (as many as are left, up to the count).
void receiver(const std::uint8_t* pData, std::size_t nSize)
{
    CSacnReceiver rx(1);
    std::int64_t nowMs = 0;
    std::size_t at = 0;
    while (nSize - at >= 7) {
        const std::uint8_t* step = pData + at;
        at += 7;
        CSacnPacket::Data data;
        data.cid.fill(0);
        data.cid[0] = static_cast<std::uint8_t>(step[0] % 10);
        data.priority = step[1];
        data.sequence = step[2];
        data.options = step[3];
        data.universe = 1 + step[4] % 2;
        nowMs += step[5] * 20;  // up to 5.1 s: sources fall silent too
        const std::size_t nWanted = 1 + step[6] * 2u;
        const std::size_t nValues = std::min({nWanted, nSize - at, std::size_t{513}});
        if (nValues == 0)
            break;
        // Values in a buffer of their exact size, so that reading past them is seen.
        const std::vector<std::uint8_t> values(pData + at, pData + at + nValues);
        at += nValues;
        data.nValues = static_cast<int>(nValues);
        data.values = values.data();
        rx.Accept(data, nowMs);

        const std::size_t nLive = rx.LiveSources(nowMs);
        if (nLive > CSacnReceiver::MaxSources)
            std::abort();
        const int nLength = 1 + step[6] % 513;
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(nLength), 0xA5);
        const std::vector<std::uint8_t> untouched = frame;
        if (rx.Current(nowMs, frame.data(), nLength) != (nLive > 0))
            std::abort();
        if (nLive == 0 && frame != untouched)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize < 1)
        return 0;
    // The rest in a buffer of its exact size.
    const std::vector<std::uint8_t> rest(pData + 1, pData + nSize);
    if (pData[0] % 2 == 0)
        packet(rest.data(), rest.size());
    else
        receiver(rest.data(), rest.size());
    return 0;
}
