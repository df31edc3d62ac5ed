#pragma once
// The clients that asked for the desk's changes, and the pacing of what goes
// to them: per control at most one message every 20 ms (50 a second); a
// change that comes sooner is held and the newest held value is sent when the
// control's slot comes, so the last value always arrives.
//
// A subscription is a lease: it lapses kLease after the client was last
// heard from (any message renews it, a new subscribe too), so a tablet that
// went away stops costing a place. A full list gives way to a new client by
// dropping the one heard from longest ago, first among those never heard from
// again after subscribing (what a flood of subscribes from ports that then
// closed, or from forged addresses, leaves behind); a client subscribing
// again from the same address and port takes its old place.
//
// The list is shared by the receiving thread (subscribe, renew) and the
// user-interface thread (the changes going out); the pacing belongs to the
// user-interface thread alone. Time is given by the caller.
#include "remote/COscPeer.h"
#include "remote/CRemoteControl.h"
#include "remote/CRemotePacer.h"

#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

class COscSubscriptions
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxPerSecond = CRemotePacer::kMaxPerSecond;
    static constexpr Clock::duration kSlot = CRemotePacer::kSlot;
    static constexpr int kMaxClients = 32;
    static constexpr Clock::duration kLease = std::chrono::seconds(60);

    struct CClient
    {
        COscPeer m_to;        // where the changes go
        COscPeer m_from;      // where the subscription came from
        Clock::time_point m_tHeard{};  // last message from the client
        bool m_bHeardAgain = false;     // a message came after the subscription
    };
    enum AddResult { RENEWED, ADDED, ADDED_DROPPING_STALEST };

    COscSubscriptions();

    // A subscription from `from`, the changes to go to `to`.
    AddResult Add(const COscPeer& to, const COscPeer& from, Clock::time_point now);
    // A message from this address and port: the lease of its subscription
    // (by either of its ports) starts again. False when it has none.
    bool Heard(const COscPeer& from, Clock::time_point now);
    // Where a client that subscribed from this address and port gets its
    // changes; false when it has no subscription.
    bool DestinationOf(const COscPeer& from, COscPeer& to) const;
    // Removes the client that subscribed from this address, by either of its ports.
    bool Remove(const COscPeer& from);
    // Drops the leases that ran out; returns how many.
    int Expire(Clock::time_point now);
    int Count() const;
    // A copy: the list may change on another thread meanwhile.
    std::vector<CClient> Clients() const;
    void Clear();

    // A control's new state: sent at once when its slot is free, else held.
    void Changed(const CRemoteControl& control, int nValue, Clock::time_point now);
    // Sends the held values whose slot has come. Returns when the next held
    // one is due, or time_point::max() when nothing is held.
    Clock::time_point Flush(Clock::time_point now);

    // Sends one control's state to every client.
    std::function<void(const CRemoteControl& control, int nValue)> m_fnSend;

private:
    static bool Matches(const CClient& client, const COscPeer& peer)
    {
        return client.m_from == peer || client.m_to == peer;
    }
    mutable std::mutex m_mutex;
    std::vector<CClient> m_clients;
    CRemotePacer m_pacer;
};
