#pragma once
// Which keys are held down, to tell a new press from the window system's
// auto-repeat. Under X11 a held key arrives as release + press pairs with
// the same timestamp, and Qt does not always flag them as repeats: a press
// whose key was released at the very same time is the same physical press.
#include <QHash>

class QKeyEvent;

class CHeldKeys
{
public:
    // True when the press only repeats a key that is still held.
    bool IsRepeat(const QKeyEvent* pEvent);
    void OnRelease(const QKeyEvent* pEvent);
    // Releases seen by another window never reach us: forget every key
    // when the focus leaves.
    void Clear() { m_mapHeld.clear(); }

private:
    struct State
    {
        bool bDown = false;
        unsigned long ulReleasedAt = 0;  // timestamp of the last release
    };
    QHash<int, State> m_mapHeld;  // by Qt key code
};
