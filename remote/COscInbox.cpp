/*
 * Push and both Takes share one mutex. m_items is the queue in arrival order. m_aWaiting maps each
 * control key to the queued level that may still be overwritten, and every Take clears it because
 * the indices it held no longer point into m_items.
 */
#include "remote/COscInbox.h"

std::array<int, CRemoteControl::kKeys> COscInbox::MakeNone()
{
    std::array<int, CRemoteControl::kKeys> a{};
    a.fill(-1);
    return a;
}

bool COscInbox::IsLevel(const CRemoteControl& control)
{
    return control.m_nKind == CRemoteControl::FADER || control.m_nKind == CRemoteControl::LEVER ||
           control.m_nKind == CRemoteControl::MASTER;
}

bool COscInbox::Push(const COscRequest& req, const COscPeer& from, bool& bWasEmpty)
{
    std::lock_guard lock(m_mutex);
    bWasEmpty = m_items.empty();
    const bool bLevel = req.m_nKind == COscRequest::COMMAND && IsLevel(req.m_command.m_control);
    if (bLevel) {
        const int nKey = req.m_command.m_control.Key();
        // A fader swept at a thousand messages a second keeps overwriting one slot while its level
        // waits with no mode change after it.
        if (m_aWaiting[nKey] >= 0) {
            m_items[m_aWaiting[nKey]].m_request = req;
            return true;
        }
    }
    // Only the entry just before is compared, so link on, off, on queues all three.
    if (!bLevel && req.m_nKind == COscRequest::COMMAND && !m_items.empty() &&
        req.m_command.m_control.m_nKind != CRemoteControl::GO) {
        const COscRequest& last = m_items.back().m_request;
        if (last.m_nKind == COscRequest::COMMAND && last.m_command == req.m_command)
            return true;
    }
    if (static_cast<int>(m_items.size()) >= kCapacity)
        return false;
    // A non-level entry forgets every waiting index. A later level then queues behind it instead
    // of merging into a slot ahead of it.
    if (bLevel)
        m_aWaiting[req.m_command.m_control.Key()] = static_cast<int>(m_items.size());
    else
        m_aWaiting = MakeNone();
    m_items.push_back({req, from});
    return true;
}

std::vector<COscInboxItem> COscInbox::Take()
{
    std::lock_guard lock(m_mutex);
    std::vector<COscInboxItem> items;
    items.swap(m_items);
    m_aWaiting = MakeNone();
    return items;
}

std::vector<COscInboxItem> COscInbox::Take(std::size_t nMax, bool& bMore)
{
    std::lock_guard lock(m_mutex);
    std::vector<COscInboxItem> items;
    if (m_items.size() <= nMax) {
        items.swap(m_items);
    } else {
        // A partial take shifts the remaining items down, which is another reason the indices are
        // dropped below.
        items.assign(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(nMax));
        m_items.erase(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(nMax));
    }
    bMore = !m_items.empty();
    // What is left keeps its order; a level arriving now queues behind it.
    m_aWaiting = MakeNone();
    return items;
}
