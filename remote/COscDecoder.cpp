/*
 * Turns one datagram into requests. Decode hands the bytes to DecodePart, which recognises a
 * bundle by its eight-byte name, skips the time tag and recurses into each length-prefixed
 * element. Anything else goes to DecodeMessage, which reads it with liblo and maps it through
 * COscAddressSpace::Parse. Requests reach the callback in the order they appear, and refusals are
 * summed back up the recursion.
 */
#include "remote/COscDecoder.h"

#include <lo/lo.h>

#include <cstdint>
#include <cstring>

int COscDecoder::Decode(const void* pData, std::size_t nSize, const std::function<void(const COscRequest&)>& fnRequest)
{
    return DecodePart(static_cast<const char*>(pData), nSize, 0, fnRequest);
}

int COscDecoder::DecodePart(const char* pData, std::size_t nSize, int nDepth,
                            const std::function<void(const COscRequest&)>& fnRequest)
{
    static const char kBundle[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};
    if (nSize >= 8 && std::memcmp(pData, kBundle, 8) == 0) {
        // A bundle nested kMaxBundleDepth deep, or too short to hold its name and time tag, is
        // refused as a whole without reading its elements.
        if (nDepth >= kMaxBundleDepth || nSize < 16)
            return 1;
        int nRefused = 0;
        std::size_t nPos = 16;  // after the name and the time tag
        while (nPos < nSize) {
            // Fewer than four bytes cannot hold a length. The elements already delivered stand,
            // and the trailing bytes add one refusal.
            if (nSize - nPos < 4)
                return nRefused + 1;
            const auto* p = reinterpret_cast<const unsigned char*>(pData + nPos);
            // Each element's size is a big-endian 32-bit count: the bytes 00 00 00 14 give 20.
            const std::uint32_t nLen = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                       (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
            nPos += 4;
            // Checked against the bytes left before it is used, so a forged length cannot reach
            // past the datagram. OSC sizes are multiples of four.
            if (nLen > nSize - nPos || nLen % 4 != 0)
                return nRefused + 1;
            nRefused += DecodePart(pData + nPos, nLen, nDepth + 1, fnRequest);
            nPos += nLen;
        }
        return nRefused;
    }
    return DecodeMessage(pData, nSize, fnRequest);
}

int COscDecoder::DecodeMessage(const char* pData, std::size_t nSize,
                               const std::function<void(const COscRequest&)>& fnRequest)
{
    // OSC packets are padded to four bytes, so an empty or unaligned part is refused before liblo
    // sees it.
    if (nSize == 0 || nSize % 4 != 0)
        return 1;
    // The library copies what it reads (its pointers are not const, its reading is).
    char* pBytes = const_cast<char*>(pData);
    int nResult = 0;
    lo_message msg = lo_message_deserialise(pBytes, nSize, &nResult);
    if (!msg)
        return 1;
    const char* pszPath = lo_get_path(pBytes, static_cast<ssize_t>(nSize));
    const COscRequest req =
        COscAddressSpace::Parse(pszPath, lo_message_get_types(msg), lo_message_get_argv(msg), lo_message_get_argc(msg));
    lo_message_free(msg);
    // Only REFUSED is counted. NOTHING still reaches the callback, which ignores it.
    if (req.m_nKind == COscRequest::REFUSED)
        return 1;
    fnRequest(req);
    return 0;
}
