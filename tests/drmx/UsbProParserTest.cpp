/*
 * Tests the USB Pro message builder and parser: the bytes of outgoing messages, serial-number
 * text, copying received DMX into a 513-byte frame, and finding messages in an incoming byte
 * stream. Streams are fed in pieces of several sizes, so the messages found must not depend on how
 * the bytes arrive. A seeded random test checks that broken label 5 messages never change the
 * input frame.
 */
#include "drmx/CUsbProParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;
using Message = std::pair<int, Bytes>;

// Feeds the stream in pieces of chunk bytes, the last one shorter, and collects each label and
// data the callback reports, in order; 8 bytes with chunk 3 are fed as 3, 3 and 2.
std::vector<Message> parseAll(const Bytes& stream, std::size_t chunk)
{
    std::vector<Message> out;
    CUsbProParser parser([&](std::uint8_t label, const Bytes& data) { out.emplace_back(label, data); });
    for (std::size_t i = 0; i < stream.size(); i += chunk)
        parser.Feed(stream.data() + i, std::min(chunk, stream.size() - i));
    return out;
}

// Joins the parts in the order given, so test streams can be built from named messages.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}
}  // namespace

TEST(UsbProParserTest, SendDmxMessageHasStartCodeFirstAndLengthLsbFirst)
{
    Bytes frame(513);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(i * 7);
    frame[0] = 0;
    const Bytes m = CUsbProParser::SendDmxMessage(frame.data(), 513);
    // 518 is 4 header bytes (0x7E, label 6, length low byte, length high byte), then 513 data
    // bytes, then the end byte 0xE7.
    ASSERT_EQ(m.size(), 518u);
    EXPECT_EQ(Bytes(m.begin(), m.begin() + 4), (Bytes{0x7E, 0x06, 0x01, 0x02}));  // 513 = 0x0201
    EXPECT_EQ(Bytes(m.begin() + 4, m.end() - 1), frame);
    EXPECT_EQ(m.back(), 0xE7);

    // Shorter than a DMX packet may be: padded to start code + 24 slots.
    const std::uint8_t three[3] = {0, 9, 8};
    // Three bytes become length 25 (0x19): the three given bytes, then 22 zeros, then the end
    // byte.
    EXPECT_EQ(CUsbProParser::SendDmxMessage(three, 3),
              cat({{0x7E, 0x06, 25, 0x00, 0, 9, 8}, Bytes(22, 0), {0xE7}}));
    // Zero bytes, or more than 513, give an empty message rather than a truncated or padded one.
    EXPECT_TRUE(CUsbProParser::SendDmxMessage(frame.data(), 0).empty());
    Bytes tooLong(514);
    EXPECT_TRUE(CUsbProParser::SendDmxMessage(tooLong.data(), 514).empty());
    // A message with no data still carries the 0x7E header, a zero length and the end byte.
    EXPECT_EQ(CUsbProParser::Message(10, nullptr, 0), (Bytes{0x7E, 0x0A, 0x00, 0x00, 0xE7}));
}

TEST(UsbProParserTest, SerialNumberText)
{
    // The four bytes are read last to first as BCD digit pairs, so 0x78 0x56 0x34 0x12 gives
    // "12345678"; all 0xFF, a nibble above 9, or fewer than four bytes give empty text.
    const struct { Bytes data; std::string text; } cases[] = {
        {{0x78, 0x56, 0x34, 0x12}, "12345678"},
        {{0x01, 0x00, 0x00, 0x00}, "00000001"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, ""},  // never programmed
        {{0x7A, 0x56, 0x34, 0x12}, ""},  // not BCD
        {{0x78, 0x56, 0x34}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUsbProParser::SerialText(c.data), c.text);
}

TEST(UsbProParserTest, ReceivedDmxIsTakenOnlyWhenStatusAndStartCodeAreClean)
{
    const std::uint8_t before = 0x55;
    // Byte 0 is the status and byte 1 the start code; only 0 in both lets the slots after them be
    // taken.
    const struct { Bytes data; bool ok; } cases[] = {
        {{0x00, 0x00, 10, 20, 30}, true},     // 3 slots: the rest read as 0
        {{0x01, 0x00, 10, 20, 30}, false},    // widget queue overflowed
        {{0x02, 0x00, 10, 20, 30}, false},    // receive overrun
        {{0x00, 0xCC, 10, 20, 30}, false},    // another start code: not levels
        {{0x00}, false},
        {Bytes(515, 0), false},
    };
    for (const auto& c : cases) {
        // Prefilled with 0x55 so any write shows: an accepted message must zero the slots it
        // lacks, as frame[4] and frame[512] check.
        std::vector<std::uint8_t> frame(513, before);
        EXPECT_EQ(CUsbProParser::ReceivedDmxToFrame(c.data, frame.data()), c.ok);
        if (c.ok) {
            EXPECT_EQ(frame[0], 0);
            EXPECT_EQ((Bytes(frame.begin() + 1, frame.begin() + 5)), (Bytes{10, 20, 30, 0}));
            EXPECT_EQ(frame[512], 0);
        } else {
            EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [&](std::uint8_t b) { return b == before; }));
        }
    }
}

TEST(UsbProParserTest, FramingAndResynchronisation)
{
    const Bytes good5 = {0x7E, 0x05, 0x03, 0x00, 0x00, 0x00, 0x2A, 0xE7};
    const Bytes serial = {0x7E, 0x0A, 0x04, 0x00, 0x78, 0x56, 0x34, 0x12, 0xE7};
    // In "length over 600", 0x59 0x02 is 601. In "next inside dropped data" the claimed 16 data
    // bytes would end on a zero instead of 0xE7, so that message is dropped, yet the serial
    // message inside it must still be found.
    const struct { const char* name; Bytes stream; std::vector<Message> want; } cases[] = {
        {"two messages", cat({good5, serial}), {{5, {0, 0, 0x2A}}, {10, {0x78, 0x56, 0x34, 0x12}}}},
        {"garbage first", cat({{0x00, 0xE7, 0x13}, good5}), {{5, {0, 0, 0x2A}}}},
        {"empty data", {0x7E, 0x03, 0x00, 0x00, 0xE7}, {{3, {}}}},
        // Missing end byte: that message is dropped, the next one is found
        // even where it starts inside the dropped one's data.
        {"no end byte", cat({{0x7E, 0x05, 0x03, 0x00, 0x00, 0x00, 0x2A, 0x00}, serial}),
         {{10, {0x78, 0x56, 0x34, 0x12}}}},
        {"next inside dropped data", cat({{0x7E, 0x05, 0x10, 0x00}, serial, Bytes(8, 0)}),
         {{10, {0x78, 0x56, 0x34, 0x12}}}},
        {"length over 600", cat({{0x7E, 0x05, 0x59, 0x02}, good5}), {{5, {0, 0, 0x2A}}}},
        {"truncated at end", Bytes(good5.begin(), good5.end() - 1), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Pieces of 1, of 3 and of the whole stream; an empty stream uses 1, since a piece size of
        // 0 would never advance parseAll.
        for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, c.stream.size() ? c.stream.size() : 1})
            EXPECT_EQ(parseAll(c.stream, chunk), c.want);
    }
}

// Bounded random input: never crashes, and a stream that holds no whole
// clean label 5 message never changes the input frame.
TEST(UsbProParserTest, RandomInputNeverCrashesNorChangesTheInputFrame)
{
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 rng(20261212);
    // Label 5, length 5: status 0, start code 0, slots 1, 2, 3.
    const Bytes valid = cat({{0x7E, 0x05, 0x05, 0x00, 0x00, 0x00, 1, 2, 3, 0xE7}});
    for (int round = 0; round < 3000; ++round) {
        Bytes stream;
        // Rounds cycle through pure noise, one broken message, and a broken message with noise.
        const int kind = round % 3;
        if (kind == 0) {
            // Pure noise, with start bytes made common.
            stream.resize(rng() % 700);
            for (auto& b : stream)
                b = (rng() % 4 == 0) ? 0x7E : static_cast<std::uint8_t>(rng());
        } else {
            // A label 5 message with one part broken.
            stream = valid;
            switch (rng() % 4) {
            // The end byte becomes 0x00 to 0xE6, never 0xE7; status and start code become nonzero;
            // a cut always loses at least the end byte.
            case 0: stream.back() = static_cast<std::uint8_t>(0x00 + rng() % 0xE7); break;  // end byte
            case 1: stream[4] = static_cast<std::uint8_t>(1 + rng() % 255); break;          // status
            case 2: stream[5] = static_cast<std::uint8_t>(1 + rng() % 255); break;          // start code
            case 3: stream.resize(rng() % (stream.size() - 1)); break;                     // cut short
            }
            // Noise here is masked to 7 bits, so it can add 0x7E start bytes but never an 0xE7 end
            // byte.
            if (kind == 2)  // and noise around it
                for (int i = 0; i < 20; ++i)
                    stream.insert(stream.begin() + static_cast<long>(rng() % (stream.size() + 1)),
                                  static_cast<std::uint8_t>(rng() & 0x7F));
        }
        std::vector<std::uint8_t> frame(513, 0x33);
        bool changed = false;
        CUsbProParser parser([&](std::uint8_t label, const Bytes& data) {
            if (label == CUsbProParser::LABEL_RECEIVED_DMX && CUsbProParser::ReceivedDmxToFrame(data, frame.data()))
                changed = true;
        });
        for (std::size_t i = 0; i < stream.size();) {
            // Pieces of 1 to 64 bytes, the last one cut to what remains.
            const std::size_t n = std::min<std::size_t>(1 + rng() % 64, stream.size() - i);
            parser.Feed(stream.data() + i, n);
            i += n;
        }
        // The frame must be untouched whenever the callback accepted nothing.
        if (!changed) {
            ASSERT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint8_t b) { return b == 0x33; }))
                << "round " << round;
        }
        // Noise that happens to form a clean message is fine only when it
        // really holds one; for broken messages (noise is 7-bit, no 0xE7) it cannot.
        if (kind != 0) {
            // For broken messages, acceptance must never happen at all.
            ASSERT_FALSE(changed) << "round " << round;
        }
    }
}
