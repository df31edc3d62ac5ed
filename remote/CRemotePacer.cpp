/*
 * Paces outgoing control changes with one slot record per control key. Changed either sends at
 * once or holds the newest value, and the caller must call Flush by the time it returns so the
 * held values go out.
 */
#include "remote/CRemotePacer.h"

void CRemotePacer::Changed(const CRemoteControl& control, int nValue, Clock::time_point now)
{
    const int nKey = control.Key();
    if (nKey < 0 || nKey >= CRemoteControl::kKeys)
        return;
    CPace& pace = m_aPace[static_cast<std::size_t>(nKey)];
    // Example: a value sent at 0 ms, then changes at 5 and 12 ms, are held with the 12 ms value
    // kept; a Flush at 20 ms sends that value and starts the next slot there.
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

CRemotePacer::Clock::time_point CRemotePacer::Flush(Clock::time_point now, bool bSend)
{
    Clock::time_point next = Clock::time_point::max();
    for (CPace& pace : m_aPace) {
        if (!pace.m_bHeld)
            continue;
        const Clock::time_point due = pace.m_tLastSent + kSlot;
        if (due <= now) {
            pace.m_bHeld = false;
            // The slot restarts even when bSend is false, so a value that is let go still counts
            // as sent.
            pace.m_tLastSent = now;
            if (m_fnSend && bSend)
                m_fnSend(pace.m_control, pace.m_nHeldValue);
        } else if (due < next) {
            next = due;
        }
    }
    return next;
}

void CRemotePacer::DropHeld()
{
    for (CPace& pace : m_aPace)
        pace.m_bHeld = false;
}
