#pragma once
// One UDP datagram to the OSC requests it carries: a message, or a bundle of
// messages and bundles (their time tags are not waited for: a desk acts at
// once). What cannot be read, or asks for something the desk does not have,
// is counted and dropped.
#include "remote/COscAddressSpace.h"

#include <cstddef>
#include <functional>

class COscDecoder
{
public:
    static constexpr int kMaxBundleDepth = 8;

    // Calls fnRequest for each request that is not refused; returns how
    // many parts were refused (0 for a clean datagram).
    static int Decode(const void* pData, std::size_t nSize, const std::function<void(const COscRequest&)>& fnRequest);

private:
    static int DecodePart(const char* pData, std::size_t nSize, int nDepth,
                          const std::function<void(const COscRequest&)>& fnRequest);
    static int DecodeMessage(const char* pData, std::size_t nSize,
                             const std::function<void(const COscRequest&)>& fnRequest);
};
