/*
 * IsRepeat marks the key down and calls the press a repeat when Qt flags it, the key is already
 * down, or its last release has the press's timestamp. OnRelease ignores flagged releases.
 */
#include "app/CHeldKeys.h"

#include <QKeyEvent>

bool CHeldKeys::IsRepeat(const QKeyEvent* pEvent)
{
    State& state = m_mapHeld[pEvent->key()];
    const bool bRepeat = pEvent->isAutoRepeat() || state.bDown ||
                         (state.ulReleasedAt != 0 && state.ulReleasedAt == pEvent->timestamp());
    state.bDown = true;
    return bRepeat;
}

void CHeldKeys::OnRelease(const QKeyEvent* pEvent)
{
    if (pEvent->isAutoRepeat())
        return;  // flagged: the key is still down
    State& state = m_mapHeld[pEvent->key()];
    state.bDown = false;
    state.ulReleasedAt = pEvent->timestamp();
}
