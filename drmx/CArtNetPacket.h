#pragma once
// Art-Net 4 packets the desk sends and understands: ArtDmx/ArtNzs (levels),
// ArtPoll (discovery request, ours and others') and ArtPollReply (our answer,
// and the nodes' answers to our polls).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CArtNetPacket
{
public:
    static constexpr std::uint16_t DefaultPort = 6454;
    static constexpr std::uint16_t OpPoll = 0x2000;
    static constexpr std::uint16_t OpPollReply = 0x2100;
    static constexpr std::uint16_t OpDmx = 0x5000;
    static constexpr std::uint16_t OpNzs = 0x5100;
    static constexpr int MaxPortAddress = 0x7FFF;
    static constexpr std::size_t HeaderSize = 18;
    static constexpr std::size_t PollReplySize = 239;

    // 1..255, then 1 again: 0 would tell receivers that we do not sequence.
    static std::uint8_t NextSequence(std::uint8_t sequence);

    // frame: nLength bytes, byte 0 the start code. A zero start code makes an
    // ArtDmx, any other an ArtNzs. Slot counts are padded to an even number
    // of at least 2. Empty when the frame or Port-Address is out of range.
    static std::vector<std::uint8_t> BuildDmx(int portAddress, std::uint8_t sequence, const std::uint8_t* frame,
                                              int nLength);

    struct PollReplyInfo
    {
        std::array<std::uint8_t, 4> ip{};  // network order
        int portAddress = 0;
        bool sending = false;    // we put data onto Art-Net
        bool receiving = false;  // we have received data for our Port-Address
        std::uint16_t replyCount = 0;
    };
    static std::vector<std::uint8_t> BuildPollReply(const PollReplyInfo& info);

    // The controller's ArtPoll (22 bytes): answers by unicast, no diagnostics.
    static std::vector<std::uint8_t> BuildPoll();

    // What a node says of itself in an ArtPollReply.
    static constexpr std::size_t PollReplyMinSize = 207;  // older nodes send less than the full 239
    struct PollReply
    {
        std::array<std::uint8_t, 4> ip{};  // network order
        std::string strShortName;           // printable ASCII only (anything else is '?')
        std::string strLongName;
        // Port-Address of each of the four ports that outputs data from
        // Art-Net (takes ArtDmx); -1 for a port that does not.
        std::array<int, 4> outputs{{-1, -1, -1, -1}};
        std::uint8_t style = 0;
        std::uint8_t bindIndex = 0;
        bool TakesPortAddress(int portAddress) const;
    };
    // False unless the datagram is an ArtPollReply of at least
    // PollReplyMinSize bytes; missing trailing fields count as zero.
    static bool ParsePollReply(const std::uint8_t* data, std::size_t size, PollReply& reply);

    enum class Kind { Invalid, Dmx, Poll, PollReply, Other };
    struct Dmx
    {
        int portAddress = 0;
        std::uint8_t sequence = 0;
        std::uint8_t physical = 0;
        std::uint8_t startCode = 0;
        int nSlots = 0;  // slots actually present, never more than 512
        const std::uint8_t* slots = nullptr;
    };
    // Classifies a datagram; fills dmx for ArtDmx/ArtNzs. Anything that is not
    // a well-formed Art-Net packet is Invalid.
    static Kind Parse(const std::uint8_t* data, std::size_t size, Dmx& dmx);
};
