/*
 * Combines a token bucket for the total with a table of the last answer per client. Ask refills
 * the bucket first, then checks the client's second, then the budget; only SEND spends tokens or
 * touches the table.
 */
#include "remote/COscReplyLimiter.h"

#include <algorithm>

void COscReplyLimiter::Refill(Clock::time_point now)
{
    // The first call only fixes the start time. The bucket begins full, at kBurstBytes.
    if (!m_bStarted) {
        m_bStarted = true;
        m_tRefill = now;
        return;
    }
    // A time at or before the last refill adds nothing.
    if (now <= m_tRefill)
        return;
    const double fSeconds = std::chrono::duration<double>(now - m_tRefill).count();
    // 0.05 s at 32768 bytes a second adds 1638.4 tokens, capped at 4096.
    m_fTokens = std::min(kBurstBytes, m_fTokens + fSeconds * kBytesPerSecond);
    m_tRefill = now;
}

COscReplyLimiter::Clock::time_point COscReplyLimiter::NextFor(const COscPeer& to, Clock::time_point now) const
{
    for (auto it = m_recent.rbegin(); it != m_recent.rend(); ++it)
        if (it->m_to == to)
            return std::max(now, it->m_tSent + kPerClient);
    return now;
}

COscReplyLimiter::Verdict COscReplyLimiter::Ask(const COscPeer& to, std::size_t nBytes, Clock::time_point now)
{
    Refill(now);
    auto it = std::find_if(m_recent.begin(), m_recent.end(), [&](const CEntry& e) { return e.m_to == to; });
    if (it != m_recent.end() && now - it->m_tSent < kPerClient)
        return CLIENT_WAIT;
    // An answer may take the budget below zero once; the next waits until it has refilled.
    if (m_fTokens <= 0)
        return BUDGET_WAIT;
    // From 500 tokens a 6000-byte state leaves -5500, so the next answer waits about 0.17 s.
    m_fTokens -= static_cast<double>(nBytes);
    m_nBytesSent += nBytes;
    if (it != m_recent.end())
        m_recent.erase(it);
    // Entries older than a second no longer hold anyone back.
    std::erase_if(m_recent, [&](const CEntry& e) { return now - e.m_tSent >= kPerClient; });
    if (m_recent.size() >= kRemembered)
        m_recent.erase(m_recent.begin());
    m_recent.push_back({to, now});
    return SEND;
}
