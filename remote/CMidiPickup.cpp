/*
 * Decides, from the fader's previous position and the level it last applied, whether a hardware
 * fader has taken over one desk level.
 */
#include "remote/CMidiPickup.h"

#include <cstdlib>

bool CMidiPickup::Move(int nHardware, int nDesk)
{
    if (!m_bHolding) {
        const bool bReached = std::abs(nHardware - nDesk) <= 1;
        // Crossing needs a known earlier position, e.g. last 100, desk 120, now 130 picks the
        // level up, although neither position is within one of it.
        const bool bCrossed =
            m_nLast >= 0 && ((m_nLast < nDesk && nHardware > nDesk) || (m_nLast > nDesk && nHardware < nDesk));
        m_bHolding = bReached || bCrossed;
    }
    m_nLast = nHardware;
    if (m_bHolding)
        m_nApplied = nHardware;
    return m_bHolding;
}

void CMidiPickup::DeskChanged(int nDesk)
{
    // The fader's own level coming back keeps the hold; only a different value lets go.
    if (m_bHolding && nDesk != m_nApplied)
        m_bHolding = false;
}
