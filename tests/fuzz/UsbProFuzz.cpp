// Fuzz target for the USB Pro stream reader: bytes fed in chunks of any size
// give the same messages as the whole stream at once, none longer than the
// protocol allows; each message written again by our own writer reads back
// as itself; received levels unpack into exactly one frame.
#include "drmx/CUsbProParser.h"

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using Message = std::pair<std::uint8_t, std::vector<std::uint8_t>>;

std::vector<Message> parse(const std::uint8_t* pData, std::size_t nSize, const std::uint8_t* pCuts, std::size_t nCuts)
{
    std::vector<Message> messages;
    CUsbProParser parser([&](std::uint8_t label, const std::vector<std::uint8_t>& data) {
        if (data.size() > static_cast<std::size_t>(CUsbProParser::MAX_DATA))
            std::abort();
        messages.emplace_back(label, data);
    });
    std::size_t at = 0;
    for (std::size_t i = 0; at < nSize; ++i) {
        const std::size_t n = std::min<std::size_t>(nCuts ? 1 + pCuts[i % nCuts] % 97 : nSize, nSize - at);
        // Each chunk in a buffer of its exact size, so that reading past it is seen.
        const std::vector<std::uint8_t> chunk(pData + at, pData + at + n);
        parser.Feed(chunk.data(), chunk.size());
        at += n;
    }
    return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    // The first bytes, up to the first 0x7E, say how the stream is cut.
    std::size_t nCuts = 0;
    while (nCuts < nSize && nCuts < 8 && pData[nCuts] != CUsbProParser::START)
        ++nCuts;
    const std::uint8_t* pStream = pData + nCuts;
    const std::size_t nStream = nSize - nCuts;

    const std::vector<Message> whole = parse(pStream, nStream, nullptr, 0);
    if (parse(pStream, nStream, pData, nCuts) != whole)
        std::abort();

    for (const auto& [label, data] : whole) {
        const std::vector<std::uint8_t> again =
            CUsbProParser::Message(label, data.data(), static_cast<int>(data.size()));
        if (parse(again.data(), again.size(), nullptr, 0) != std::vector<Message>{{label, data}})
            std::abort();
        std::vector<std::uint8_t> frame(513, 0xA5);
        const std::vector<std::uint8_t> untouched = frame;
        if (!CUsbProParser::ReceivedDmxToFrame(data, frame.data()) && frame != untouched)
            std::abort();
        const std::string serial = CUsbProParser::SerialText(data);
        if (!serial.empty() && serial.size() != 8)
            std::abort();
    }
    return 0;
}
