#pragma once
// Soft takeover of one desk level by one hardware fader: the fader holds the
// level only once it has reached it (within one level, what a 7-bit fader can
// come to) or crossed it between two of its positions. A change of the level
// by anything else lets go; the fader must come to the new level again.
class CMidiPickup
{
public:
    // The fader now stands at nHardware; the desk's level is nDesk. True
    // when the fader holds the level (and the desk is to follow it).
    bool Move(int nHardware, int nDesk);
    // The desk's level changed to nDesk. Unless it is the level this fader
    // set last, the fader lets go.
    void DeskChanged(int nDesk);
    bool IsHolding() const { return m_bHolding; }
    // The level this fader set last, or -1.
    int Applied() const { return m_nApplied; }

private:
    bool m_bHolding = false;
    int m_nLast = -1;     // the fader's last position, -1 = not yet known
    int m_nApplied = -1;
};
