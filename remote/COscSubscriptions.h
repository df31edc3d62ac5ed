#pragma once
// The clients that asked for the desk's changes, and the pacing of what goes
// to them: per control at most one message every 20 ms (50 a second); a
// change that comes sooner is held and the newest held value is sent when the
// control's slot comes, so the last value always arrives. Used on the
// user-interface thread only; time is given by the caller.
#include "remote/COscPeer.h"
#include "remote/CRemoteControl.h"

#include <array>
#include <chrono>
#include <functional>
#include <vector>

class COscSubscriptions
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxPerSecond = 50;
    static constexpr Clock::duration kSlot = std::chrono::milliseconds(1000 / kMaxPerSecond);
    static constexpr int kMaxClients = 32;

    struct CClient
    {
        COscPeer m_to;        // where the changes go
        COscPeer m_from;      // where the subscription came from
    };

    // False when the list is full. A client already on the list is not added twice.
    bool Add(const COscPeer& to, const COscPeer& from);
    // Removes the client that subscribed from this address, by either of its ports.
    bool Remove(const COscPeer& from);
    int Count() const { return static_cast<int>(m_clients.size()); }
    const std::vector<CClient>& Clients() const { return m_clients; }
    void Clear();

    // A control's new state: sent at once when its slot is free, else held.
    void Changed(const CRemoteControl& control, int nValue, Clock::time_point now);
    // Sends the held values whose slot has come. Returns when the next held
    // one is due, or time_point::max() when nothing is held.
    Clock::time_point Flush(Clock::time_point now);

    // Sends one control's state to every client.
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
    std::vector<CClient> m_clients;
    std::array<CPace, CRemoteControl::kKeys> m_aPace{};
};
