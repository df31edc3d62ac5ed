#pragma once
// How often the desk answers with its whole state. A request costs a few
// bytes and its sender address costs nothing to forge; the answer is some
// eighty messages. So answers are limited like a name server limits its
// responses: one per client (address and port) a second, and all of them
// together to kBytesPerSecond with a burst of kBurstBytes, whatever arrives.
// A burst of forged requests brings back less than it carried. The feedback
// of the desk's changes to subscribed clients is not counted here.
// Used on one thread; time is given by the caller.
#include "remote/COscPeer.h"

#include <chrono>
#include <cstddef>
#include <vector>

class COscReplyLimiter
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kPerClient = std::chrono::seconds(1);
    static constexpr double kBytesPerSecond = 32 * 1024;
    static constexpr double kBurstBytes = 4 * 1024;
    // Clients remembered for their one-a-second: beyond it the oldest is forgotten
    // (the total still holds).
    static constexpr std::size_t kRemembered = 1024;

    enum Verdict { SEND, CLIENT_WAIT, BUDGET_WAIT };
    // May a whole state of nBytes go to `to` now? SEND takes it from the budget.
    Verdict Ask(const COscPeer& to, std::size_t nBytes, Clock::time_point now);
    // When `to` may have its next answer (now when it never had one).
    Clock::time_point NextFor(const COscPeer& to, Clock::time_point now) const;

    std::size_t BytesSent() const { return m_nBytesSent; }

private:
    void Refill(Clock::time_point now);

    struct CEntry
    {
        COscPeer m_to;
        Clock::time_point m_tSent;
    };
    std::vector<CEntry> m_recent;  // oldest first
    double m_fTokens = kBurstBytes;
    Clock::time_point m_tRefill{};
    bool m_bStarted = false;
    std::size_t m_nBytesSent = 0;
};
