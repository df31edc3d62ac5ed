/*
 * Builds and reads streaming-DMX packets at fixed byte offsets, with every multi-byte field
 * big-endian through put16/put32 and get16/get32. putHead writes the part shared by data and
 * discovery packets: the preamble, the root layer, and the framing layer's length, vector and
 * source name. BuildData and BuildDiscovery then fill in the rest. ParseData checks a received
 * data packet layer by layer and, on success, hands back a view that points into the caller's
 * buffer.
 */
#include "drmx/CSacnPacket.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::uint8_t kAcnId[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
constexpr std::uint32_t kRootVectorData = 0x00000004;
constexpr std::uint32_t kRootVectorExtended = 0x00000008;
constexpr std::uint32_t kFramingVectorDiscovery = 0x00000002;
constexpr std::uint32_t kDiscoveryVectorUniverseList = 0x00000001;
constexpr std::uint32_t kFramingVectorData = 0x00000002;
constexpr std::uint8_t kDmpSetProperty = 0x02;
constexpr std::uint8_t kAddressDataType = 0xA1;

// Only the low 16 bits of v are written, most significant byte first; higher bits are dropped.
void put16(std::uint8_t* p, unsigned v)
{
    p[0] = (v >> 8) & 0xFF;
    p[1] = v & 0xFF;
}
void put32(std::uint8_t* p, std::uint32_t v)
{
    put16(p, v >> 16);
    put16(p + 2, v & 0xFFFF);
}
unsigned get16(const std::uint8_t* p)
{
    // Both bytes are promoted to int before the shift, so the result is always 0..65535.
    return (p[0] << 8) | p[1];
}
std::uint32_t get32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(get16(p)) << 16) | get16(p + 2);
}
// A PDU's flags-and-length word: flags 0x7, length from this word to the end.
bool pduLengthOk(const std::uint8_t* p, std::size_t expected)
{
    // For example, with expected 622 (0x26E) only the word 0x726E passes; any other top nibble or
    // length fails.
    unsigned word = get16(p);
    return (word >> 12) == 0x7 && (word & 0x0FFF) == expected;
}
}  // namespace

std::uint32_t CSacnPacket::MulticastGroup(int universe)
{
    return (239u << 24) | (255u << 16) | (static_cast<std::uint32_t>(universe) & 0xFFFF);
}

std::array<char, 64> CSacnPacket::SourceNameField(const std::string& name)
{
    std::array<char, 64> field{};
    // Copying at most 63 bytes into a zero-filled array always leaves at least the last byte NUL.
    std::size_t n = std::min<std::size_t>(name.size(), 63);
    // Back off over continuation bytes so that no character is cut in half.
    if (n < name.size())
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(field.data(), name.data(), n);
    return field;
}

// Preamble, root layer and the framing layer's vector and source name: the
// part every packet a source sends has in common. size is the whole packet.
static void putHead(std::uint8_t* b, std::size_t size, std::uint32_t rootVector, const CSacnPacket::Source& source,
                    std::uint32_t framingVector)
{
    put16(b + 0, 0x0010);  // preamble size
    put16(b + 2, 0x0000);  // post-amble size
    std::memcpy(b + 4, kAcnId, sizeof kAcnId);
    // Each layer's length counts from its own offset to the end of the packet. A 513-byte frame
    // makes size 638, so this word is 0x7000 | 622.
    put16(b + 16, 0x7000 | (size - 16));
    put32(b + 18, rootVector);
    // The 16-byte CID fills offsets 22..37, right up to the framing layer at 38.
    std::copy(source.cid.begin(), source.cid.end(), b + 22);
    put16(b + 38, 0x7000 | (size - 38));
    put32(b + 40, framingVector);
    const auto name = CSacnPacket::SourceNameField(source.name);
    // All 64 bytes are copied, the NUL padding included.
    std::memcpy(b + 44, name.data(), name.size());
}

std::vector<std::uint8_t> CSacnPacket::BuildData(const Source& source, std::uint8_t sequence, std::uint8_t options,
                                                 const std::uint8_t* frame, int nLength)
{
    // Passing these checks bounds the packet at 126..638 bytes. Priority is checked before it is
    // narrowed to the one-byte field at 108.
    if (!frame || nLength < 1 || nLength > 513 || source.universe < MinUniverse || source.universe > MaxUniverse
        || source.priority > MaxPriority)
        return {};
    const std::size_t size = HeaderSize + static_cast<std::size_t>(nLength);
    std::vector<std::uint8_t> p(size, 0);
    std::uint8_t* b = p.data();
    putHead(b, size, kRootVectorData, source, kFramingVectorData);
    b[108] = source.priority;
    put16(b + 109, 0);  // not synchronised
    b[111] = sequence;
    b[112] = options;
    put16(b + 113, static_cast<unsigned>(source.universe));
    // The DMP layer's length counts from offset 115.
    put16(b + 115, 0x7000 | (size - 115));
    b[117] = kDmpSetProperty;
    b[118] = kAddressDataType;
    put16(b + 119, 0);  // first property address
    put16(b + 121, 1);  // address increment
    put16(b + 123, static_cast<unsigned>(nLength));  // the start code counts as a value
    std::memcpy(b + HeaderSize, frame, static_cast<std::size_t>(nLength));
    return p;
}

std::vector<std::uint8_t> CSacnPacket::BuildDiscovery(const Source& source, std::uint8_t page, std::uint8_t lastPage,
                                                      const std::vector<std::uint16_t>& universes)
{
    if (universes.size() > MaxUniversesPerPage || page > lastPage)
        return {};
    // The packet has 120 fixed bytes plus 2 per universe: an empty list gives 120 bytes and 512
    // universes give 1144. Universes are written in the order given, so sorting is up to the
    // caller.
    const std::size_t size = 120 + 2 * universes.size();
    std::vector<std::uint8_t> p(size, 0);
    std::uint8_t* b = p.data();
    putHead(b, size, kRootVectorExtended, source, kFramingVectorDiscovery);
    // The universe-list layer's length counts from offset 112.
    put16(b + 112, 0x7000 | (size - 112));
    put32(b + 114, kDiscoveryVectorUniverseList);
    b[118] = page;
    b[119] = lastPage;
    for (std::size_t i = 0; i < universes.size(); ++i)
        put16(b + 120 + 2 * i, universes[i]);
    return p;
}

bool CSacnPacket::ParseData(const std::uint8_t* data, std::size_t size, Data& out)
{
    // Only sizes of 126..638 bytes can hold a header plus a start code.
    if (!data || size < HeaderSize + 1 || size > HeaderSize + 513)
        return false;
    if (get16(data) != 0x0010 || get16(data + 2) != 0 || std::memcmp(data + 4, kAcnId, sizeof kAcnId) != 0)
        return false;
    if (get32(data + 18) != kRootVectorData || get32(data + 40) != kFramingVectorData)
        return false;
    // The value count comes from the packet and must fit in the bytes actually received.
    const unsigned count = get16(data + 123);
    if (count < 1 || count > 513 || HeaderSize + count > size)
        return false;
    // Each layer's length must end where the values end; bytes after that are ignored.
    const std::size_t used = HeaderSize + count;
    // Lengths are checked against the end of the values, not against size, so trailing bytes are
    // allowed but may not be claimed by any layer.
    if (!pduLengthOk(data + 16, used - 16) || !pduLengthOk(data + 38, used - 38)
        || !pduLengthOk(data + 115, used - 115))
        return false;
    if (data[117] != kDmpSetProperty || data[118] != kAddressDataType || get16(data + 119) != 0
        || get16(data + 121) != 1)
        return false;
    const unsigned universe = get16(data + 113);
    if (universe < MinUniverse || universe > MaxUniverse)
        return false;
    // out is written only after every check has passed; when the function returns false, out is
    // left as it was.
    std::copy(data + 22, data + 38, out.cid.begin());
    out.priority = data[108];
    out.sequence = data[111];
    out.options = data[112];
    out.universe = static_cast<int>(universe);
    out.nValues = static_cast<int>(count);
    // values points into data, so it stays valid only while the caller's buffer is alive and
    // unchanged.
    out.values = data + HeaderSize;
    return true;
}
