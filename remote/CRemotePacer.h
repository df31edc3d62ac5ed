#pragma once
// The pacing of the desk's changes going out to a remote client: per control
// at most one message every 20 ms (50 a second); a change that comes sooner
// is held and the newest held value is sent when the control's slot comes,
// so the last value always arrives. Belongs to one thread; time is given by
// the caller.
#include "remote/CRemoteControl.h"

#include <array>
#include <chrono>
#include <functional>

class CRemotePacer
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxPerSecond = 50;
    static constexpr Clock::duration kSlot = std::chrono::milliseconds(1000 / kMaxPerSecond);

    // A control's new state: sent at once when its slot is free, else held.
    void Changed(const CRemoteControl& control, int nValue, Clock::time_point now);
    // Sends the held values whose slot has come (with bSend false they are
    // let go unsent). Returns when the next held one is due, or
    // time_point::max() when nothing is held.
    Clock::time_point Flush(Clock::time_point now, bool bSend = true);
    // Lets every held value go unsent.
    void DropHeld();

    // Sends one control's state.
    std::function<void(const CRemoteControl& control, int nValue)> m_fnSend;

private:
    struct CPace
    {
        Clock::time_point m_tLastSent{};
        bool m_bSentOnce = false;
        bool m_bHeld = false;
        int m_nHeldValue = 0;
        CRemoteControl m_control;
    };
    std::array<CPace, CRemoteControl::kKeys> m_aPace{};
};
