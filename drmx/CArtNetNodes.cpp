/*
 * Collects ArtPollReply answers per sender address behind one mutex, so Heard and List may run on
 * different threads. Heard creates an entry on an address's first answer, merges names and output
 * Port-Addresses into it, and stamps the time. List copies out the entries whose stamp lies within
 * maxAge.
 */
#include "drmx/CArtNetNodes.h"

#include <arpa/inet.h>

#include <algorithm>

CArtNetNodes& CArtNetNodes::Instance()
{
    // A function-local static is built once, on first call, even under concurrent callers.
    static CArtNetNodes nodes;
    return nodes;
}

void CArtNetNodes::Heard(in_addr from, const CArtNetPacket::PollReply& reply)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.address == from.s_addr; });
    if (it == m_entries.end()) {
        // A new address is dropped once 64 are kept; known ones still update.
        if (m_entries.size() >= MaxNodes)
            return;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from, text, sizeof text);
        it = m_entries.insert(m_entries.end(), Entry{from.s_addr, {text, {}, {}, {}}, now});
    }
    // A node with more than four ports answers once per group of four
    // (BindIndex): their ports add up.
    if (reply.bindIndex <= 1 || it->node.strShortName.empty()) {
        it->node.strShortName = reply.strShortName;
        it->node.strLongName = reply.strLongName;
    }
    // After more than 10 s of silence, the ports start afresh from this reply.
    if (now - it->heard > std::chrono::seconds(10))
        it->node.outputs.clear();  // an old answer's ports may have been changed since
    // Ports merge without duplicates, at most 32 per node; -1 entries are skipped.
    for (int out : reply.outputs)
        if (out >= 0 && std::find(it->node.outputs.begin(), it->node.outputs.end(), out) == it->node.outputs.end() &&
            it->node.outputs.size() < 32)
            it->node.outputs.push_back(out);
    std::sort(it->node.outputs.begin(), it->node.outputs.end());
    it->heard = now;
}

std::vector<CArtNetNodes::Node> CArtNetNodes::List(std::chrono::seconds maxAge) const
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Node> nodes;
    for (const Entry& e : m_entries)
        if (now - e.heard <= maxAge)
            nodes.push_back(e.node);
    return nodes;
}

void CArtNetNodes::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}
