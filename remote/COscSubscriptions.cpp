#include "remote/COscSubscriptions.h"

#include <algorithm>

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
    return std::erase_if(m_clients, [&](const CClient& c) { return Matches(c, from); }) > 0;
}

int COscSubscriptions::Expire(Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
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
    for (CPace& pace : m_aPace)
        pace.m_bHeld = false;
}

void COscSubscriptions::Changed(const CRemoteControl& control, int nValue, Clock::time_point now)
{
    const int nKey = control.Key();
    if (nKey < 0 || Count() == 0)
        return;
    CPace& pace = m_aPace[nKey];
    if (!pace.m_bSentOnce || now - pace.m_tLastSent >= kSlot) {
        pace.m_bSentOnce = true;
        pace.m_tLastSent = now;
        pace.m_bHeld = false;
        if (m_fnSend)
            m_fnSend(control, nValue);
        return;
    }
    pace.m_bHeld = true;
    pace.m_nHeldValue = nValue;
    pace.m_control = control;
}

COscSubscriptions::Clock::time_point COscSubscriptions::Flush(Clock::time_point now)
{
    Clock::time_point next = Clock::time_point::max();
    const bool bAnyone = Count() > 0;
    for (CPace& pace : m_aPace) {
        if (!pace.m_bHeld)
            continue;
        const Clock::time_point due = pace.m_tLastSent + kSlot;
        if (due <= now) {
            pace.m_bHeld = false;
            pace.m_tLastSent = now;
            if (m_fnSend && bAnyone)
                m_fnSend(pace.m_control, pace.m_nHeldValue);
        } else if (due < next) {
            next = due;
        }
    }
    return next;
}
