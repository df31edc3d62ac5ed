/*
 * Tracks the sources sending to one universe. Accept filters each parsed packet and stores that
 * source's whole frame; Current merges the frames of the top-priority sources, and LiveSources
 * counts them. Each of these calls first drops sources that have gone silent, so the state is only
 * as fresh as the last nowMs passed in.
 */
#include "drmx/CSacnReceiver.h"

#include <algorithm>

void CSacnReceiver::Expire(std::int64_t nowMs)
{
    // The test is strictly greater, so a source last heard exactly 2500 ms ago is still live.
    std::erase_if(m_sources, [nowMs](const SourceState& s) { return nowMs - s.lastMs > LossTimeoutMs; });
}

void CSacnReceiver::Accept(const CSacnPacket::Data& packet, std::int64_t nowMs)
{
    // Only start code 0 is taken. Since values[0] must be 0, every stored frame begins with 0.
    if (packet.universe != m_universe || (packet.options & CSacnPacket::OptionPreview)
        || packet.priority > CSacnPacket::MaxPriority || packet.nValues < 1 || packet.values[0] != 0)
        return;
    Expire(nowMs);
    auto it = std::find_if(m_sources.begin(), m_sources.end(),
                           [&](const SourceState& s) { return s.cid == packet.cid; });
    if (it != m_sources.end()) {
        // Late or repeated packets are dropped; a jump back of 20 or more
        // means the source restarted its count.
        const auto diff = static_cast<std::int8_t>(packet.sequence - it->sequence);
        if (diff <= 0 && diff > -20)
            return;
    }
    // A terminate packet from a source not being tracked changes nothing.
    if (packet.options & CSacnPacket::OptionTerminated) {
        if (it != m_sources.end())
            m_sources.erase(it);
        return;
    }
    if (it == m_sources.end()) {
        // When 8 sources are already live, a packet from a new source is dropped without being
        // recorded.
        if (m_sources.size() >= MaxSources)
            return;
        it = m_sources.insert(m_sources.end(), SourceState{});
        it->cid = packet.cid;
    }
    it->priority = packet.priority;
    it->sequence = packet.sequence;
    it->lastMs = nowMs;
    it->frame.fill(0);  // slots a short packet does not carry are zero
    std::copy(packet.values, packet.values + std::min(packet.nValues, 513), it->frame.begin());
}

bool CSacnReceiver::Current(std::int64_t nowMs, std::uint8_t* frame, int nLength)
{
    Expire(nowMs);
    if (m_sources.empty())
        return false;
    std::uint8_t top = 0;
    for (const auto& s : m_sources)
        top = std::max(top, s.priority);
    std::array<std::uint8_t, 513> merged{};
    for (const auto& s : m_sources)
        if (s.priority == top)
            for (std::size_t i = 1; i < merged.size(); ++i)
                merged[i] = std::max(merged[i], s.frame[i]);
    // An nLength above 513 copies 513 bytes; a negative one copies nothing but still returns true.
    std::copy(merged.begin(), merged.begin() + std::clamp(nLength, 0, 513), frame);
    return true;
}

std::size_t CSacnReceiver::LiveSources(std::int64_t nowMs)
{
    Expire(nowMs);
    return m_sources.size();
}
