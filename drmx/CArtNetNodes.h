#pragma once
// The Art-Net nodes that have answered our polls, process-wide, for the
// operator to pick from in the settings. Any thread.
#include "drmx/CArtNetPacket.h"

#include <netinet/in.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

class CArtNetNodes
{
public:
    struct Node
    {
        std::string strAddress;  // dotted IPv4, as the node's reply came from
        std::string strShortName;
        std::string strLongName;
        std::vector<int> outputs;  // Port-Addresses the node takes, ascending, once each
    };
    static constexpr std::size_t MaxNodes = 64;

    static CArtNetNodes& Instance();

    // A well-formed reply from 'from'. Nodes beyond MaxNodes are not kept.
    void Heard(in_addr from, const CArtNetPacket::PollReply& reply);
    // Nodes heard within the last maxAge, by address.
    std::vector<Node> List(std::chrono::seconds maxAge = std::chrono::seconds(30)) const;
    void Clear();

private:
    struct Entry
    {
        std::uint32_t address = 0;
        Node node;
        std::chrono::steady_clock::time_point heard;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};
