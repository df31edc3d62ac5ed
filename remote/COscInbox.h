#pragma once
// The hand-over from the OSC receiving thread to the user-interface thread.
// Bounded: a flood can neither grow memory nor bury the event loop. A new
// level for a control whose level still waits replaces it (the last value is
// what counts); a mode change (link, rows, blackout, GO, fade time) ends that
// merging, so no level jumps ahead of a mode change sent before it. A mode
// change that repeats the one just before it (the same control, the same
// value) is the same request again and is not queued twice; a press (GO) is
// always queued.
#include "remote/COscAddressSpace.h"
#include "remote/COscPeer.h"

#include <array>
#include <mutex>
#include <vector>

struct COscInboxItem
{
    COscRequest m_request;
    COscPeer m_from;
};

class COscInbox
{
public:
    static constexpr int kCapacity = 4096;

    // From any thread. False when the inbox is full and the request was
    // dropped. bWasEmpty tells the caller to wake the consumer.
    bool Push(const COscRequest& req, const COscPeer& from, bool& bWasEmpty);
    // Everything waiting, in order; the inbox is empty afterwards.
    std::vector<COscInboxItem> Take();
    // The first nMax waiting, in order; bMore tells that some are left.
    std::vector<COscInboxItem> Take(std::size_t nMax, bool& bMore);

private:
    static bool IsLevel(const CRemoteControl& control);

    std::mutex m_mutex;
    std::vector<COscInboxItem> m_items;
    // Per control key: the index of its waiting level in m_items, or -1.
    std::array<int, CRemoteControl::kKeys> m_aWaiting = MakeNone();
    static std::array<int, CRemoteControl::kKeys> MakeNone();
};
