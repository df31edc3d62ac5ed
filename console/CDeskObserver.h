#pragma once
// Hears every change of the desk's playing state, whichever input made it:
// the console tells its observers from inside the operations that change it
// (see CVudConsole, "the one door"), after the knobs moved and the mix
// followed. Observers are told on the user-interface thread.
class CDeskObserver
{
public:
    virtual ~CDeskObserver() = default;
    virtual void OnFaderChanged(int nRow, int nChannel, int nLevel) = 0;
    virtual void OnLeverChanged(int nLever, int nLevel) = 0;
    virtual void OnRowChanged(int nLever, int nRow) = 0;
    virtual void OnLinkChanged(bool bLinked) = 0;
    // A hand (the pointer, a finger) took the first lever, or let go the last.
    virtual void OnLeverHeld(bool bHeld) = 0;
};
