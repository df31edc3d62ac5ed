#include "remote/COscSubscriptions.h"

bool COscSubscriptions::Add(const COscPeer& to, const COscPeer& from)
{
    for (CClient& client : m_clients) {
        if (client.m_to == to) {
            client.m_from = from;
            return true;
        }
    }
    if (Count() >= kMaxClients)
        return false;
    m_clients.push_back({to, from});
    return true;
}

bool COscSubscriptions::Remove(const COscPeer& from)
{
    const auto nBefore = m_clients.size();
    std::erase_if(m_clients, [&](const CClient& c) { return c.m_from == from || c.m_to == from; });
    return m_clients.size() != nBefore;
}

void COscSubscriptions::Clear()
{
    m_clients.clear();
    for (CPace& pace : m_aPace)
        pace.m_bHeld = false;
}

void COscSubscriptions::Changed(const CRemoteControl& control, int nValue, Clock::time_point now)
{
    const int nKey = control.Key();
    if (nKey < 0 || m_clients.empty())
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
    for (CPace& pace : m_aPace) {
        if (!pace.m_bHeld)
            continue;
        const Clock::time_point due = pace.m_tLastSent + kSlot;
        if (due <= now) {
            pace.m_bHeld = false;
            pace.m_tLastSent = now;
            if (m_fnSend && !m_clients.empty())
                m_fnSend(pace.m_control, pace.m_nHeldValue);
        } else if (due < next) {
            next = due;
        }
    }
    return next;
}
