/*
 * Computes a GO fade's lever positions from elapsed steady-clock time. Start fixes the ends, the
 * duration and the start instant. Pause stores the elapsed time, and Resume backdates the start by
 * it. LevelsAt and Permille interpolate from the clamped Elapsed, while Stop keeps the destination
 * for NextTarget. GetRecord and RestorePaused carry a fade to the journal and back, paused.
 */
#include "control/CGoFade.h"

#include <algorithm>

void CGoFade::Target(int nLevelA, int& nToA, int& nToB)
{
    // With A at 127 the fade goes up (A to 255, B to 0); at 128 it goes down.
    const bool bUp = nLevelA < 128;
    nToA = bUp ? 255 : 0;
    nToB = bUp ? 0 : 255;
}

void CGoFade::NextTarget(int nA, int nB, int& nToA, int& nToB) const
{
    const bool bAtDestination = nA == m_nTo[0] && nB == m_nTo[1];
    // After a stop by hand, m_nTo is reused until both levers stand on it. From then on the flag
    // is ignored and Target picks a fresh direction.
    if (m_nState != IDLE || (m_bUnfinished && !bAtDestination)) {
        nToA = m_nTo[0];
        nToB = m_nTo[1];
        return;
    }
    Target(nA, nToA, nToB);
}

void CGoFade::Start(int nFromA, int nFromB, Duration duration, TimePoint now)
{
    int nToA = 0;
    int nToB = 0;
    NextTarget(nFromA, nFromB, nToA, nToB);
    m_nFrom[0] = nFromA;
    m_nFrom[1] = nFromB;
    m_nTo[0] = nToA;
    m_nTo[1] = nToB;
    m_bUnfinished = false;
    // A negative duration becomes zero. With zero, LevelsAt reports arrival at once, so the GO
    // cuts.
    m_duration = std::max(duration, Duration::zero());
    m_start = now;
    m_nState = RUNNING;
}

void CGoFade::Stop()
{
    if (m_nState != IDLE)
        m_bUnfinished = true;
    m_nState = IDLE;
}

void CGoFade::Pause(TimePoint now)
{
    if (m_nState != RUNNING)
        return;
    m_pausedAt = Elapsed(now);
    m_nState = PAUSED;
}

void CGoFade::Resume(TimePoint now)
{
    if (m_nState != PAUSED)
        return;
    // Backdating keeps elapsed time continuous: paused at 1.2 s and resumed at t, the start
    // becomes t minus 1.2 s.
    m_start = now - m_pausedAt;
    m_nState = RUNNING;
}

CGoFade::Duration CGoFade::Elapsed(TimePoint now) const
{
    const Duration d = m_nState == PAUSED ? m_pausedAt : now - m_start;
    return std::clamp(d, Duration::zero(), m_duration);
}

bool CGoFade::LevelsAt(TimePoint now, int& nA, int& nB) const
{
    const Duration elapsed = Elapsed(now);
    const bool bDone = elapsed >= m_duration;
    int* pOut[2] = {&nA, &nB};
    for (int i = 0; i < 2; ++i) {
        if (bDone) {
            *pOut[i] = m_nTo[i];
            continue;
        }
        // 64-bit ticks: a 99.9 s fade in nanoseconds times 255 fits easily.
        const long long nSpan = m_nTo[i] - m_nFrom[i];
        *pOut[i] = m_nFrom[i] + static_cast<int>(nSpan * elapsed.count() / m_duration.count());
    }
    return bDone;
}

int CGoFade::Permille(TimePoint now) const
{
    if (m_duration <= Duration::zero())
        return 1000;
    return static_cast<int>(1000LL * Elapsed(now).count() / m_duration.count());
}

CGoFade::Duration CGoFade::Remaining(TimePoint now) const
{
    if (m_nState != RUNNING)
        return Duration::zero();
    return m_duration - Elapsed(now);
}

CGoFade::Record CGoFade::GetRecord(TimePoint now) const
{
    Record record;
    for (int i = 0; i < 2; ++i) {
        record.nFrom[i] = m_nFrom[i];
        record.nTo[i] = m_nTo[i];
    }
    record.duration = m_duration;
    // An idle fade records no elapsed time.
    record.elapsed = m_nState == IDLE ? Duration::zero() : Elapsed(now);
    return record;
}

void CGoFade::RestorePaused(const Record& record)
{
    for (int i = 0; i < 2; ++i) {
        m_nFrom[i] = record.nFrom[i];
        m_nTo[i] = record.nTo[i];
    }
    m_duration = std::max(record.duration, Duration::zero());
    // An elapsed time past the duration restores the fade at its end.
    m_pausedAt = std::clamp(record.elapsed, Duration::zero(), m_duration);
    m_nState = PAUSED;
}
