#pragma once
// What one universe's input shows when several streaming-DMX sources send
// to it: the live sources of the highest priority, merged highest-takes-
// precedence slot by slot. A source is live until it terminates its stream
// or falls silent for 2.5 s. At most MaxSources are tracked; packets from
// further sources are ignored until one of them is lost.
#include "drmx/CSacnPacket.h"

#include <array>
#include <cstdint>
#include <vector>

class CSacnReceiver
{
public:
    static constexpr std::int64_t LossTimeoutMs = 2500;
    static constexpr std::size_t MaxSources = 8;

    explicit CSacnReceiver(int universe) : m_universe(universe) {}

    // Takes one parsed packet received at nowMs (a monotonic clock). Packets
    // for another universe, preview data, alternate start codes, priorities
    // above 200 and late or repeated sequence numbers change nothing.
    void Accept(const CSacnPacket::Data& packet, std::int64_t nowMs);
    // Writes the merged input (start code first) into frame; false, with
    // frame untouched, when no source is live.
    bool Current(std::int64_t nowMs, std::uint8_t* frame, int nLength);
    std::size_t LiveSources(std::int64_t nowMs);

private:
    struct SourceState
    {
        CSacnPacket::Cid cid{};
        std::uint8_t priority = 0;
        std::uint8_t sequence = 0;
        std::int64_t lastMs = 0;
        std::array<std::uint8_t, 513> frame{};
    };
    void Expire(std::int64_t nowMs);

    int m_universe;
    std::vector<SourceState> m_sources;
};
