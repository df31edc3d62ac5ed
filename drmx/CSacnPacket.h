#pragma once
// Streaming DMX (E1.31) data packets: building ours and reading others'.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CSacnPacket
{
public:
    using Cid = std::array<std::uint8_t, 16>;

    static constexpr std::uint16_t DefaultPort = 5568;
    static constexpr int MinUniverse = 1;
    static constexpr int MaxUniverse = 63999;
    static constexpr int MaxPriority = 200;
    static constexpr int DefaultPriority = 100;
    static constexpr std::uint8_t OptionPreview = 0x80;
    static constexpr std::uint8_t OptionTerminated = 0x40;
    static constexpr std::size_t HeaderSize = 125;  // up to the start code

    // 239.255.hi.lo, host byte order.
    static std::uint32_t MulticastGroup(int universe);

    struct Source
    {
        Cid cid{};
        std::string name;  // UTF-8; cut to 63 bytes on a character boundary
        std::uint8_t priority = DefaultPriority;
        int universe = 1;
    };
    // frame: nLength bytes (1..513), byte 0 the start code. Empty when the
    // frame, universe or priority is out of range.
    static std::vector<std::uint8_t> BuildData(const Source& source, std::uint8_t sequence, std::uint8_t options,
                                               const std::uint8_t* frame, int nLength);
    static constexpr int DiscoveryUniverse = 64214;
    static constexpr std::size_t MaxUniversesPerPage = 512;
    // One page of the list of universes this source sends (sorted, at most
    // 512), for the discovery universe. Empty when the page is too long.
    static std::vector<std::uint8_t> BuildDiscovery(const Source& source, std::uint8_t page, std::uint8_t lastPage,
                                                    const std::vector<std::uint16_t>& universes);
    // The 64-byte source name field: the longest whole-character prefix of at
    // most 63 bytes, NUL-padded.
    static std::array<char, 64> SourceNameField(const std::string& name);

    struct Data
    {
        Cid cid{};
        std::uint8_t priority = 0;
        std::uint8_t sequence = 0;
        std::uint8_t options = 0;
        int universe = 0;
        int nValues = 0;  // start code included, 1..513
        const std::uint8_t* values = nullptr;
    };
    // A data packet whose every layer checks out; false for anything else.
    static bool ParseData(const std::uint8_t* data, std::size_t size, Data& out);
};
