/*
 * Keeps the subscribed clients in one vector under a mutex and routes the desk's changes through a
 * pacer that calls back into m_fnSend. Add, Heard, Remove and Expire edit the list from whichever
 * thread calls them. Changed and Flush consult Count, so nothing is paced while the list is empty.
 * Clear empties the list first and then drops what the pacer holds.
 */
#include "remote/COscSubscriptions.h"

#include <algorithm>

COscSubscriptions::COscSubscriptions()
{
    // The pacer's send goes through m_fnSend at call time, so m_fnSend may be set or replaced
    // after construction; while it is unset nothing is sent.
    m_pacer.m_fnSend = [this](const CRemoteControl& control, int nValue) {
        if (m_fnSend)
            m_fnSend(control, nValue);
    };
}

COscSubscriptions::AddResult COscSubscriptions::Add(const COscPeer& to, const COscPeer& from, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    for (CClient& client : m_clients) {
        // The same place to send to, or a client asking again from where it asked before
        // (perhaps for another port): one entry, the newest wish.
        if (client.m_to == to || client.m_from == from) {
            client.m_to = to;
            client.m_from = from;
            client.m_tHeard = now;
            client.m_bHeardAgain = true;
            return RENEWED;
        }
    }
    AddResult result = ADDED;
    if (static_cast<int>(m_clients.size()) >= kMaxClients) {
        // Stalest first: clients never heard again after subscribing sort before any that were,
        // and within each group the oldest m_tHeard wins. A renewed client is evicted only when
        // all 32 were renewed.
        const auto stalest = std::min_element(m_clients.begin(), m_clients.end(), [](const CClient& a, const CClient& b) {
            if (a.m_bHeardAgain != b.m_bHeardAgain)
                return !a.m_bHeardAgain;
            return a.m_tHeard < b.m_tHeard;
        });
        m_clients.erase(stalest);
        result = ADDED_DROPPING_STALEST;
    }
    m_clients.push_back({to, from, now, false});
    return result;
}

bool COscSubscriptions::Heard(const COscPeer& from, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    bool bFound = false;
    for (CClient& client : m_clients) {
        if (Matches(client, from)) {
            // max keeps a lease from moving backwards when calls arrive out of time order. The
            // loop does not stop at the first match: every entry whose from or to equals the peer
            // is renewed.
            client.m_tHeard = std::max(client.m_tHeard, now);
            client.m_bHeardAgain = true;
            bFound = true;
        }
    }
    return bFound;
}

bool COscSubscriptions::DestinationOf(const COscPeer& from, COscPeer& to) const
{
    std::lock_guard lock(m_mutex);
    for (const CClient& client : m_clients) {
        if (Matches(client, from)) {
            to = client.m_to;
            return true;
        }
    }
    return false;
}

bool COscSubscriptions::Remove(const COscPeer& from)
{
    std::lock_guard lock(m_mutex);
    // Removes every entry matching by either port; true if at least one went.
    return std::erase_if(m_clients, [&](const CClient& c) { return Matches(c, from); }) > 0;
}

int COscSubscriptions::Expire(Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    // A lease ends at exactly kLease: heard at t, the client goes at t + 60 s.
    return static_cast<int>(std::erase_if(m_clients, [&](const CClient& c) { return now - c.m_tHeard >= kLease; }));
}

int COscSubscriptions::Count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_clients.size());
}

std::vector<COscSubscriptions::CClient> COscSubscriptions::Clients() const
{
    std::lock_guard lock(m_mutex);
    return m_clients;
}

void COscSubscriptions::Clear()
{
    {
        std::lock_guard lock(m_mutex);
        m_clients.clear();
    }
    // The pacer is not guarded by m_mutex; the lock is released before its held values are
    // dropped.
    m_pacer.DropHeld();
}

void COscSubscriptions::Changed(const CRemoteControl& control, int nValue, Clock::time_point now)
{
    // With no client listening nothing reaches the pacer, so nothing is held for an empty list.
    if (Count() == 0)
        return;
    m_pacer.Changed(control, nValue, now);
}

COscSubscriptions::Clock::time_point COscSubscriptions::Flush(Clock::time_point now)
{
    // Count() > 0 tells the pacer whether anyone is listening now.
    return m_pacer.Flush(now, Count() > 0);
}
