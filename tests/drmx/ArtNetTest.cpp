#include "UdpTestPeer.h"

#include "drmx/CArtNetBackend.h"
#include "drmx/CArtNetPacket.h"
#include "drmx/CNetDmxDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace {
using Bytes = std::vector<std::uint8_t>;

Bytes frameOf(int nLength, std::uint8_t startCode = 0)
{
    Bytes f(static_cast<std::size_t>(nLength));
    f[0] = startCode;
    for (int i = 1; i < nLength; ++i)
        f[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 3);
    return f;
}

Bytes artDmx(int portAddress, std::uint8_t sequence, const Bytes& frame)
{
    return CArtNetPacket::BuildDmx(portAddress, sequence, frame.data(), static_cast<int>(frame.size()));
}

bool isPollReply(const Bytes& p)
{
    return p.size() == CArtNetPacket::PollReplySize && p[8] == 0x00 && p[9] == 0x21;
}

bool isPoll(const Bytes& p)
{
    return p.size() >= 14 && p[8] == 0x00 && p[9] == 0x20;
}

// The device's announcements and its polls, which it sends now and then.
bool isDiscovery(const Bytes& p)
{
    return isPollReply(p) || isPoll(p);
}

// The next ArtDmx; the device's announcements and polls in between are skipped.
Bytes receiveDmx(const UdpTestPeer& node)
{
    return node.ReceiveUntil([](const Bytes& p) { return !isDiscovery(p); });
}
}  // namespace

TEST(ArtNetPacketTest, DmxHeaderBytes)
{
    struct Case
    {
        int portAddress;
        std::uint8_t sequence;
        int nLength;         // frame bytes, start code included
        std::uint8_t start;  // start code
        Bytes bytes8to17;
        std::size_t size;
    };
    const Case cases[] = {
        // Net/SubUni split, Length big-endian
        {0x0123, 1, 513, 0, {0x00, 0x50, 0x00, 0x0E, 0x01, 0x00, 0x23, 0x01, 0x02, 0x00}, 530},
        // highest Port-Address; 3 slots padded to 4
        {0x7FFF, 255, 4, 0, {0x00, 0x50, 0x00, 0x0E, 0xFF, 0x00, 0xFF, 0x7F, 0x00, 0x04}, 22},
        // no slots at all still sends the minimum of 2
        {0, 7, 1, 0, {0x00, 0x50, 0x00, 0x0E, 0x07, 0x00, 0x00, 0x00, 0x00, 0x02}, 20},
        {16, 9, 2, 0, {0x00, 0x50, 0x00, 0x0E, 0x09, 0x00, 0x10, 0x00, 0x00, 0x02}, 20},
        // an alternate start code travels as ArtNzs, in the Physical byte
        {300, 2, 25, 0xDD, {0x00, 0x51, 0x00, 0x0E, 0x02, 0xDD, 0x2C, 0x01, 0x00, 0x18}, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.portAddress);
        const Bytes frame = frameOf(c.nLength, c.start);
        const Bytes p = artDmx(c.portAddress, c.sequence, frame);
        ASSERT_EQ(p.size(), c.size);
        EXPECT_EQ(Bytes(p.begin(), p.begin() + 8), (Bytes{'A', 'r', 't', '-', 'N', 'e', 't', 0}));
        EXPECT_EQ(Bytes(p.begin() + 8, p.begin() + 18), c.bytes8to17);
        // Slot 1 is the first data byte (the start code is not sent), padding is zero.
        EXPECT_EQ(Bytes(p.begin() + 18, p.begin() + 18 + (c.nLength - 1)), Bytes(frame.begin() + 1, frame.end()));
        for (std::size_t i = 18 + static_cast<std::size_t>(c.nLength - 1); i < p.size(); ++i)
            EXPECT_EQ(p[i], 0);
    }
    const Bytes f = frameOf(513);
    EXPECT_TRUE(artDmx(-1, 1, f).empty());
    EXPECT_TRUE(artDmx(0x8000, 1, f).empty());
    EXPECT_TRUE(CArtNetPacket::BuildDmx(0, 1, f.data(), 0).empty());
    EXPECT_TRUE(CArtNetPacket::BuildDmx(0, 1, f.data(), 514).empty());
}

TEST(ArtNetPacketTest, SequenceSkipsZeroOnWrap)
{
    EXPECT_EQ(CArtNetPacket::NextSequence(0), 1);
    EXPECT_EQ(CArtNetPacket::NextSequence(1), 2);
    EXPECT_EQ(CArtNetPacket::NextSequence(254), 255);
    EXPECT_EQ(CArtNetPacket::NextSequence(255), 1);
}

TEST(ArtNetPacketTest, PollReplyFields)
{
    CArtNetPacket::PollReplyInfo info;
    info.ip = {192, 0, 2, 7};
    info.portAddress = 0x1234;
    info.sending = true;
    info.replyCount = 12;
    const Bytes p = CArtNetPacket::BuildPollReply(info);
    ASSERT_EQ(p.size(), 239u);
    EXPECT_EQ(Bytes(p.begin() + 8, p.begin() + 16), (Bytes{0x00, 0x21, 192, 0, 2, 7, 0x36, 0x19}));
    EXPECT_EQ(p[18], 0x12);  // Net
    EXPECT_EQ(p[19], 0x03);  // Sub-Net
    EXPECT_EQ(p[173], 1);    // one port
    EXPECT_EQ(p[174], 0xC0);  // takes ArtDmx and sends it
    EXPECT_EQ(p[178], 0x80);
    EXPECT_EQ(p[182], 0x00);
    EXPECT_EQ(p[186], 0x04);
    EXPECT_EQ(p[190], 0x04);
    EXPECT_EQ(p[200], 1);     // controller
    EXPECT_EQ(p[212], 0x08);  // 15-bit Port-Address
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[26])), "Kalvo CF");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[108])), "#0001 [0012] Kalvo CF ready");
    EXPECT_EQ(p[43], 0);
    EXPECT_EQ(p[107], 0);
}

TEST(ArtNetPacketTest, ParseAcceptsWellFormedAndRejectsMalformed)
{
    const Bytes good = artDmx(0x0123, 9, frameOf(513));
    CArtNetPacket::Dmx dmx;
    ASSERT_EQ(CArtNetPacket::Parse(good.data(), good.size(), dmx), CArtNetPacket::Kind::Dmx);
    EXPECT_EQ(dmx.portAddress, 0x0123);
    EXPECT_EQ(dmx.sequence, 9);
    EXPECT_EQ(dmx.nSlots, 512);
    EXPECT_EQ(dmx.slots, good.data() + 18);

    auto with = [&](std::size_t at, std::uint8_t v) {
        Bytes p = good;
        p[at] = v;
        return p;
    };
    auto lengthBytes = [&](std::uint8_t hi, std::uint8_t lo) {
        Bytes p = good;
        p[16] = hi;
        p[17] = lo;
        return p;
    };
    struct Case
    {
        const char* what;
        Bytes packet;
        CArtNetPacket::Kind kind;
        int nSlots;
    };
    const Case cases[] = {
        {"bad id", with(3, 'X'), CArtNetPacket::Kind::Invalid, 0},
        {"old version", with(11, 13), CArtNetPacket::Kind::Invalid, 0},
        {"newer version", with(11, 15), CArtNetPacket::Kind::Dmx, 512},
        {"length 0", lengthBytes(0, 0), CArtNetPacket::Kind::Invalid, 0},
        {"length 513", lengthBytes(0x02, 0x01), CArtNetPacket::Kind::Invalid, 0},
        {"odd length taken as sent", lengthBytes(0, 3), CArtNetPacket::Kind::Dmx, 3},
        {"length beyond the data", Bytes(good.begin(), good.begin() + 18 + 6), CArtNetPacket::Kind::Dmx, 6},
        {"header cut short", Bytes(good.begin(), good.begin() + 17), CArtNetPacket::Kind::Invalid, 0},
        {"header without data", Bytes(good.begin(), good.begin() + 18), CArtNetPacket::Kind::Invalid, 0},
        {"nine bytes", Bytes(good.begin(), good.begin() + 9), CArtNetPacket::Kind::Invalid, 0},
        {"ArtNzs without start code", with(9, 0x51), CArtNetPacket::Kind::Invalid, 0},
        {"unknown op code", with(9, 0x60), CArtNetPacket::Kind::Other, 0},
        {"short ArtPoll", Bytes{'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x20, 0x00, 0x0E},
         CArtNetPacket::Kind::Poll, 0},
        {"ArtPoll too short for its version", Bytes{'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x20, 0x00},
         CArtNetPacket::Kind::Invalid, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CArtNetPacket::Dmx d;
        ASSERT_EQ(CArtNetPacket::Parse(c.packet.data(), c.packet.size(), d), c.kind);
        if (c.kind == CArtNetPacket::Kind::Dmx) {
            EXPECT_EQ(d.nSlots, c.nSlots);
        }
    }
}

TEST(ArtNetPacketTest, RandomInputStaysInsideTheDatagram)
{
    std::mt19937 rng(1234);
    const Bytes good = artDmx(5, 1, frameOf(513));
    for (int i = 0; i < 20000; ++i) {
        Bytes p = good;
        p.resize(std::uniform_int_distribution<std::size_t>(0, good.size() + 8)(rng));
        const int flips = std::uniform_int_distribution<int>(1, 6)(rng);
        for (int f = 0; f < flips && !p.empty(); ++f)
            p[std::uniform_int_distribution<std::size_t>(0, std::min<std::size_t>(p.size() - 1, 24))(rng)] =
                static_cast<std::uint8_t>(rng());
        CArtNetPacket::Dmx d;
        if (CArtNetPacket::Parse(p.data(), p.size(), d) == CArtNetPacket::Kind::Dmx) {
            ASSERT_GE(d.nSlots, 1);
            ASSERT_LE(d.nSlots, 512);
            ASSERT_LE(d.slots + d.nSlots, p.data() + p.size());
        }
    }
}

TEST(ArtNetBackendTest, EnumeratesOnlyUsableConfigurations)
{
    EXPECT_EQ(CArtNetBackend(3, "127.0.0.1", 6454, 0).Enumerate(), std::vector<std::u16string>{u"ARTNET3"});
    EXPECT_EQ(CArtNetBackend(12, "localhost", 6454, 32767).Enumerate(), std::vector<std::u16string>{u"ARTNET12"});
    EXPECT_TRUE(CArtNetBackend(0, "no-such-host.invalid", 6454, 0).Enumerate().empty());
    EXPECT_TRUE(CArtNetBackend(0, "", 6454, 0).Enumerate().empty());
    EXPECT_TRUE(CArtNetBackend(0, "127.0.0.1", 6454, 32768).Enumerate().empty());
    EXPECT_TRUE(CArtNetBackend(0, "127.0.0.1", 6454, -1).Enumerate().empty());
    EXPECT_EQ(CArtNetBackend(0, "127.0.0.1", 6454, 0).Open(u"ARTNET1"), nullptr);
}

TEST(ArtNetBackendTest, SendsEachFrameInSequenceAndTheNewestAfterABurst)
{
    UdpTestPeer node;
    ASSERT_TRUE(node.Ok());
    CArtNetBackend backend(0, "127.0.0.1", node.Port(), 0x0123);
    auto device = backend.Open(u"ARTNET0");
    ASSERT_NE(device, nullptr);

    // The device makes itself known to the node, and to nobody else.
    const Bytes announce = node.Receive();
    ASSERT_TRUE(isPollReply(announce));
    EXPECT_EQ(Bytes(announce.begin() + 10, announce.begin() + 14), (Bytes{127, 0, 0, 1}));
    EXPECT_EQ(announce[18], 0x01);
    EXPECT_EQ(announce[19], 0x02);
    EXPECT_EQ(announce[190], 0x03);

    Bytes frame = frameOf(513);
    ASSERT_TRUE(device->Write(frame.data(), 513, 500));
    Bytes p = receiveDmx(node);
    ASSERT_EQ(p, artDmx(0x0123, 1, frame));

    // Frames written faster than a DMX line carries them: the last one still
    // goes out, in the next sequence slot, and nothing older after it.
    for (int v = 1; v <= 5; ++v) {
        frame[1] = static_cast<std::uint8_t>(v);
        ASSERT_TRUE(device->Write(frame.data(), 513, 500));
    }
    p = node.ReceiveUntil([](const Bytes& q) { return !isDiscovery(q) && q[18] == 5; });
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p, artDmx(0x0123, p[12], frame));
    EXPECT_GE(p[12], 2);
    const Bytes after = node.Receive(100);
    EXPECT_TRUE(after.empty() || isDiscovery(after));

    EXPECT_FALSE(device->Write(frame.data(), 0, 500));
    EXPECT_FALSE(device->Write(frame.data(), 514, 500));
}

TEST(ArtNetBackendTest, UnchangedFramesThinOutAndAChangeGoesOutAtOnce)
{
    UdpTestPeer node;
    ASSERT_TRUE(node.Ok());
    CArtNetBackend backend(0, "127.0.0.1", node.Port(), 7);
    auto device = backend.Open(u"ARTNET0");
    ASSERT_NE(device, nullptr);
    Bytes frame = frameOf(513);
    // Writes the frame every periodMs, count times, then a change of it; the
    // sequence numbers of everything sent up to the change. Empty when the
    // writes took longer than allowUs (a slow machine: nothing to judge).
    auto sendsUntilChange = [&](int count, int periodMs, std::int64_t allowUs) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(device->Write(frame.data(), 513, 500));
            std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
        }
        const bool inTime = std::chrono::steady_clock::now() - start < std::chrono::microseconds(allowUs);
        frame[100] ^= 0xFF;
        EXPECT_TRUE(device->Write(frame.data(), 513, 500));
        std::vector<std::uint8_t> sequences;
        Bytes p;
        while (!(p = receiveDmx(node)).empty()) {
            sequences.push_back(p[12]);
            if (p == artDmx(7, p[12], frame))
                break;
        }
        EXPECT_FALSE(p.empty()) << "the changed frame never came";
        return inTime ? sequences : std::vector<std::uint8_t>{};
    };
    // While a hand moves, a frame is not repeated: a fader moved again within
    // a tenth of a second finds the line free.
    const auto moving = sendsUntilChange(8, 10, 100000);
    // At rest, three copies of the frame, then the change right after them.
    const auto resting = sendsUntilChange(10, 30, CNetDmxDevice::KeepAliveUs);
    if (moving.empty() || resting.empty())
        GTEST_SKIP() << "the writes took longer than a repeat or keep-alive period on this machine";
    EXPECT_EQ(moving, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(resting, (std::vector<std::uint8_t>{3, 4, 5}));
}

// What the device says about its next repeat holds: a write before it sends
// nothing, a write once it has passed sends the frame again; after the
// repeats of an unchanged frame it is the keep-alive that is due.
TEST(ArtNetBackendTest, QuietTellsWhenTheNextRepeatIsDue)
{
    UdpTestPeer node;
    ASSERT_TRUE(node.Ok());
    CArtNetBackend backend(0, "127.0.0.1", node.Port(), 7);
    auto device = backend.Open(u"ARTNET0");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->QuietForUs(), 0) << "nothing sent yet";
    const Bytes frame = frameOf(513);
    std::vector<std::int64_t> quiet;  // right after each send
    for (int send = 1; send <= CNetDmxDevice::UnchangedSends; ++send) {
        const auto before = device->FramesOut();
        ASSERT_TRUE(device->Write(frame.data(), 513, 500));
        ASSERT_EQ(device->FramesOut(), before + 1) << "send " << send;
        quiet.push_back(device->QuietForUs());
        if (quiet.back() > 10000) {
            ASSERT_TRUE(device->Write(frame.data(), 513, 500));
            EXPECT_EQ(device->FramesOut(), before + 1) << "sent before the quiet ended";
        }
        if (send < CNetDmxDevice::UnchangedSends)
            std::this_thread::sleep_for(std::chrono::microseconds(device->QuietForUs()));
    }
    EXPECT_LE(quiet[0], CNetDmxDevice::RepeatGapUs);
    EXPECT_LE(quiet[1], CNetDmxDevice::RepeatGapUs);
    EXPECT_GT(quiet[2], CNetDmxDevice::RepeatGapUs);
    EXPECT_LE(quiet[2], CNetDmxDevice::KeepAliveUs);
}

TEST(ArtNetBackendTest, InputAndPollReplyOnTheArtNetPort)
{
    if (!UdpTestPeer::PortFree(CArtNetPacket::DefaultPort))
        GTEST_SKIP() << "another program holds the Art-Net port";
    UdpTestPeer node;
    ASSERT_TRUE(node.Ok());
    CArtNetBackend backend(0, "127.0.0.1", node.Port(), 0x0042);
    auto device = backend.Open(u"ARTNET0");
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(dynamic_cast<CNetDmxDevice&>(*device).IsListening());

    std::array<std::uint8_t, 513> in{};
    in.fill(0xEE);
    EXPECT_FALSE(device->Read(in.data(), 513, 10));  // nothing received yet: frame untouched
    EXPECT_EQ(in[1], 0xEE);

    Bytes sent = frameOf(7);  // 6 slots: the rest of the input reads as zero
    node.SendTo(artDmx(0x0042, 1, sent), CArtNetPacket::DefaultPort);
    ASSERT_TRUE(EventuallyTrue([&] { return device->Read(in.data(), 513, 10); }));
    Bytes want(513, 0);
    std::copy(sent.begin() + 1, sent.end(), want.begin() + 1);
    EXPECT_EQ(Bytes(in.begin(), in.end()), want);

    // None of these may change the input: another Port-Address, a late
    // sequence, an alternate start code, and broken packets.
    Bytes other = frameOf(513);
    other[1] = 99;
    node.SendTo(artDmx(0x0043, 2, other), CArtNetPacket::DefaultPort);
    node.SendTo(artDmx(0x0042, 255, other), CArtNetPacket::DefaultPort);  // 4 behind sequence 1
    other[0] = 0xDD;
    node.SendTo(artDmx(0x0042, 3, other), CArtNetPacket::DefaultPort);
    std::mt19937 rng(7);
    const Bytes good = artDmx(0x0042, 4, frameOf(513));
    for (int i = 0; i < 300; ++i) {
        Bytes bad = good;
        bad.resize(std::uniform_int_distribution<std::size_t>(0, 17)(rng));
        if (i % 2 && bad.size() > 3)
            bad[std::uniform_int_distribution<std::size_t>(0, bad.size() - 1)(rng)] ^= 0xFF;
        node.SendTo(bad, CArtNetPacket::DefaultPort);
    }
    // An ArtPoll is answered to the poller; once its reply is here, every
    // datagram sent before it has been handled.
    // (A poll may be lost when the flood above filled the socket buffer: ask again.)
    UdpTestPeer poller;
    Bytes reply;
    for (int i = 0; i < 20 && reply.empty(); ++i) {
        poller.SendTo(Bytes{'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x20, 0x00, 0x0E, 0x00, 0x00},
                      CArtNetPacket::DefaultPort);
        reply = poller.Receive(250);
    }
    ASSERT_EQ(reply.size(), 239u);
    EXPECT_EQ(reply[9], 0x21);
    EXPECT_EQ(Bytes(reply.begin() + 10, reply.begin() + 14), (Bytes{127, 0, 0, 1}));
    EXPECT_EQ(reply[19], 0x04);
    EXPECT_EQ(reply[190], 0x02);
    EXPECT_EQ(reply[182], 0x80);  // has received data
    ASSERT_TRUE(device->Read(in.data(), 513, 10));
    EXPECT_EQ(Bytes(in.begin(), in.end()), want);

    // A flood of polls gets a bounded number of answers (20 a second).
    const auto floodStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i)
        poller.SendTo(Bytes{'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x20, 0x00, 0x0E}, CArtNetPacket::DefaultPort);
    int replies = 0;
    while (!poller.Receive(300).empty())
        ++replies;
    const auto floodSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - floodStart).count();
    EXPECT_GE(replies, 1);
    EXPECT_LE(replies, 20 * (floodSeconds + 2));

    // A source that restarts its count is followed.
    node.SendTo(artDmx(0x0042, 200, frameOf(513)), CArtNetPacket::DefaultPort);
    ASSERT_TRUE(EventuallyTrue([&] { return device->Read(in.data(), 513, 10) && in[512] != 0; }));
    EXPECT_EQ(Bytes(in.begin(), in.end()), frameOf(513));
}

namespace {
// An ArtPollReply from a node with the given Net, Sub-Net, PortTypes and
// SwOut, trimmed to size bytes.
Bytes nodeReply(int net, int sub, const std::vector<std::uint8_t>& types, const std::vector<std::uint8_t>& outs,
                const std::string& name, std::size_t size = 239)
{
    Bytes r(239, 0);
    const char id[] = "Art-Net";
    std::copy(id, id + 8, r.begin());
    r[9] = 0x21;
    r[10] = 127;
    r[13] = 2;
    r[18] = static_cast<std::uint8_t>(net);
    r[19] = static_cast<std::uint8_t>(sub);
    std::copy(name.begin(), name.end(), r.begin() + 26);
    for (std::size_t i = 0; i < types.size(); ++i) {
        r[174 + i] = types[i];
        r[190 + i] = outs[i];
    }
    r.resize(size);
    return r;
}
}  // namespace

TEST(ArtNetPacketTest, PollAndTheNodesReplies)
{
    const Bytes poll = CArtNetPacket::BuildPoll();
    ASSERT_EQ(poll.size(), 22u);
    EXPECT_EQ(Bytes(poll.begin(), poll.begin() + 14),
              (Bytes{'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x20, 0x00, 0x0E, 0x00, 0x00}));
    CArtNetPacket::Dmx dmx;
    EXPECT_EQ(CArtNetPacket::Parse(poll.data(), poll.size(), dmx), CArtNetPacket::Kind::Poll);

    // Our own reply reads back: one port taking Port-Address 0x1234.
    CArtNetPacket::PollReplyInfo info;
    info.portAddress = 0x1234;
    const Bytes own = CArtNetPacket::BuildPollReply(info);
    CArtNetPacket::PollReply reply;
    ASSERT_TRUE(CArtNetPacket::ParsePollReply(own.data(), own.size(), reply));
    EXPECT_EQ(reply.strShortName, "Kalvo CF");
    EXPECT_EQ(reply.strLongName, "Kalvo CF lighting desk");
    EXPECT_EQ(reply.outputs, (std::array<int, 4>{0x1234, -1, -1, -1}));
    EXPECT_EQ(reply.style, 1);
    EXPECT_EQ(CArtNetPacket::Parse(own.data(), own.size(), dmx), CArtNetPacket::Kind::PollReply);

    struct Case
    {
        const char* what;
        Bytes packet;
        bool ok;
        std::array<int, 4> outputs;
        std::string name;
    };
    Bytes foreign = nodeReply(0, 0, {0x80}, {1}, "N");
    foreign[9] = 0x20;  // an ArtPoll's op code
    Bytes unterminated = nodeReply(0, 0, {0x80}, {1}, "");
    std::fill(unterminated.begin() + 26, unterminated.begin() + 44, 'x');
    const Case cases[] = {
        {"four ports, two of them output", nodeReply(1, 2, {0x80, 0x40, 0xC0, 0x05}, {3, 4, 0x1F, 6}, "NODE-4"), true,
         {0x123, -1, 0x12F, -1}, "NODE-4"},
        {"the oldest size accepted, missing fields zero", nodeReply(0, 0, {0x80}, {5}, "old", 207), true,
         {5, -1, -1, -1}, "old"},
        {"one byte short", nodeReply(0, 0, {0x80}, {5}, "old", 206), false, {}, ""},
        {"not Art-Net", Bytes(239, 0), false, {}, ""},
        {"another op code", foreign, false, {}, ""},
        {"names are shown printable", nodeReply(0x7F, 0xF, {0x80}, {0xF}, "a\x01\xC3\xA9z"), true,
         {0x7FFF, -1, -1, -1}, "a???z"},
        {"a name without its NUL stops before its field's last byte", unterminated, true, {1, -1, -1, -1},
         std::string(17, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CArtNetPacket::PollReply r;
        ASSERT_EQ(CArtNetPacket::ParsePollReply(c.packet.data(), c.packet.size(), r), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(r.outputs, c.outputs);
        EXPECT_EQ(r.strShortName, c.name);
        for (int out : c.outputs)
            EXPECT_EQ(r.TakesPortAddress(out), out >= 0);
        EXPECT_FALSE(r.TakesPortAddress(0x4000));
    }
    EXPECT_FALSE(CArtNetPacket::ParsePollReply(nullptr, 239, reply));
}

namespace {
// A node on 127.0.0.2 that answers every ArtPoll (or not) with a reply
// naming the Port-Addresses of its output ports, to the address and port the
// poll came from.
class ArtNetNode
{
public:
    ArtNetNode(bool answers, int net, int sub, std::vector<std::uint8_t> outs, std::string name)
        : m_reply(nodeReply(net, sub, std::vector<std::uint8_t>(outs.size(), 0x80), outs, name)), m_answers(answers)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000002);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return;
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~ArtNetNode()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
    }
    std::uint16_t Port() const { return m_port; }
    int Polls() const { return m_polls; }

private:
    void Run()
    {
        Bytes buf(2048);
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const long n = recvfrom(m_fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
            CArtNetPacket::Dmx dmx;
            if (n <= 0 || CArtNetPacket::Parse(buf.data(), static_cast<std::size_t>(n), dmx) != CArtNetPacket::Kind::Poll)
                continue;
            ++m_polls;
            if (m_answers)
                sendto(m_fd, m_reply.data(), m_reply.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
    }
    Bytes m_reply;
    bool m_answers;
    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::atomic<int> m_polls{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
}  // namespace

// The device polls the node it sends to, as a controller does, and says
// whether a node answered that it takes the device's Port-Address, with the
// node's name. Until then: nobody is known to take the frames.
TEST(ArtNetBackendTest, PollsTheNodeAndSaysWhetherOneTakesTheUniverse)
{
    struct Case
    {
        const char* what;
        bool answers;
        int net, sub;
        std::vector<std::uint8_t> outs;
        DrMXPeer want;
        std::string name;
    };
    const Case cases[] = {
        {"answers for our universe on its second port", true, 0, 1, {0, 2}, DrMXPeer::Answered, "NODE-A"},
        {"answers, for other universes only", true, 0, 0, {2, 3}, DrMXPeer::Silent, ""},
        {"never answers", false, 0, 1, {2}, DrMXPeer::Silent, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArtNetNode node(c.answers, c.net, c.sub, c.outs, "NODE-A");
        ASSERT_NE(node.Port(), 0);
        CArtNetBackend backend(0, "127.0.0.2", node.Port(), 0x0012);
        auto device = backend.Open(u"ARTNET0");
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(EventuallyTrue([&] { return node.Polls() >= 1; })) << "no ArtPoll came";
        std::string name;
        if (c.want == DrMXPeer::Answered) {
            EXPECT_TRUE(EventuallyTrue([&] { return device->Peer(&name) == DrMXPeer::Answered; }));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // room for a reply that must not count
            const bool listening = dynamic_cast<CNetDmxDevice&>(*device).IsListening();
            EXPECT_EQ(device->Peer(&name), listening ? DrMXPeer::Silent : DrMXPeer::Deaf);
        }
        EXPECT_EQ(name, c.name);
    }
}
