// Fuzz target for the OSC input: any datagram is read into requests whose
// values the desk can take, or refused; the inbox, the paced and leased
// subscriptions and the limits on whole-state answers take whatever comes
// without growing past their bounds.
#include "remote/COscDecoder.h"
#include "remote/COscInbox.h"
#include "remote/COscReplyLimiter.h"
#include "remote/COscSubscriptions.h"

#include <netinet/in.h>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool bOk)
{
    if (!bOk)
        std::abort();
}

void checkCommand(const CRemoteCommand& cmd)
{
    const CRemoteControl& c = cmd.m_control;
    check(c.IsValid() && c.Key() >= 0 && c.Key() < CRemoteControl::kKeys);
    check(CRemoteControl::FromText(c.ToText()) == c);
    switch (c.m_nKind) {
    case CRemoteControl::LEVER_ROW: check(cmd.m_nValue >= 0 && cmd.m_nValue <= 3); break;
    case CRemoteControl::LINK:
    case CRemoteControl::BLACKOUT:
    case CRemoteControl::GO: check(cmd.m_nValue == 0 || cmd.m_nValue == 1); break;
    case CRemoteControl::FADE_TIME: check(cmd.m_nValue >= 0 && cmd.m_nValue <= 999); break;
    case CRemoteControl::ROW_BUTTON:
    case CRemoteControl::NONE: check(false); break;
    default: check(cmd.m_nValue >= 0 && cmd.m_nValue <= 255); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    static COscInbox inbox;
    static COscSubscriptions subs;
    static COscReplyLimiter limiter;
    static int nSent = 0;
    static auto now = COscSubscriptions::Clock::time_point{};
    if (subs.Count() == 0) {
        subs.Add(COscPeer(), COscPeer(), now);
        subs.m_fnSend = [](const CRemoteControl&, int) { ++nSent; };
    }
    int nRequests = 0;
    const int nRefused = COscDecoder::Decode(pData, nSize, [&](const COscRequest& req) {
        ++nRequests;
        check(req.m_nKind != COscRequest::REFUSED);
        if (req.m_nKind == COscRequest::SUBSCRIBE) {
            check(req.m_nPort >= 0 && req.m_nPort <= 65535);
            // Every subscriber a port of its own: the list stays at its size.
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = static_cast<in_port_t>(req.m_nPort);
            const COscPeer peer(reinterpret_cast<sockaddr*>(&a), sizeof(a));
            subs.Add(peer, peer, now);
            check(subs.Count() <= COscSubscriptions::kMaxClients);
            limiter.Ask(peer, 2212, now);
        }
        if (req.m_nKind != COscRequest::COMMAND)
            return;
        checkCommand(req.m_command);
        bool bWasEmpty = false;
        inbox.Push(req, COscPeer(), bWasEmpty);
        now += std::chrono::milliseconds(3);
        subs.Changed(req.m_command.m_control, req.m_command.m_nValue, now);
    });
    check(nRefused >= 0);
    // A datagram carries at most one message per four bytes.
    check(static_cast<std::size_t>(nRequests + nRefused) <= nSize / 4 + 1);
    if (nSize % 3 == 0) {
        const auto items = inbox.Take();
        check(items.size() <= static_cast<std::size_t>(COscInbox::kCapacity));
        for (const COscInboxItem& item : items)
            checkCommand(item.m_request.m_command);
        now += std::chrono::milliseconds(25);
        check(subs.Flush(now) == COscSubscriptions::Clock::time_point::max());
    }
    return 0;
}
