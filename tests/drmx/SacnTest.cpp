/*
 * Checks the sACN parts. Packet building and parsing are checked byte by byte. The receiver's
 * sequence window, priority merge, timeouts and source limit are checked, along with its behaviour
 * on random packets. For the backend, the tests cover keeping its CID in settings, what it
 * enumerates with and without a multicast route, unicast sending closed by terminations, and input
 * taken on the default port. Receiver tests pass explicit times in milliseconds, so expiry is
 * checked without waiting. The SacnSettings fixture points QSettings at a temporary directory for
 * its tests.
 */
#include "UdpTestPeer.h"
#include "support/TestNetwork.h"

#include "drmx/CNetDmxDevice.h"
#include "drmx/CSacnBackend.h"
#include "drmx/CSacnPacket.h"
#include "drmx/CSacnReceiver.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <array>
#include <random>

namespace {
using Bytes = std::vector<std::uint8_t>;

// Slot 0 is the start code 0, and slot i holds i*5+base truncated to a byte. For example, slot 1
// with base 3 is 8. Different bases give frames that can be told apart.
Bytes frameOf(int nLength, std::uint8_t base = 3)
{
    Bytes f(static_cast<std::size_t>(nLength));
    for (int i = 1; i < nLength; ++i)
        f[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 5 + base);
    return f;
}

// The CID is one byte repeated 16 times, so sources differ by that byte.
CSacnPacket::Source sourceOf(std::uint8_t cidByte, std::uint8_t priority = 100, int universe = 1)
{
    CSacnPacket::Source s;
    s.cid.fill(cidByte);
    s.name = "Test source";
    s.priority = priority;
    s.universe = universe;
    return s;
}

Bytes dataPacket(const CSacnPacket::Source& s, std::uint8_t seq, const Bytes& frame, std::uint8_t options = 0)
{
    return CSacnPacket::BuildData(s, seq, options, frame.data(), static_cast<int>(frame.size()));
}

// Reads a big-endian 16-bit field.
unsigned be16(const Bytes& p, std::size_t at)
{
    return (p[at] << 8) | p[at + 1];
}

// Settings of these tests live in a directory of their own, never the user's.
class SacnSettings : public ::testing::Test
{
protected:
    // Both native and INI user paths go to the temporary directory, once for the whole suite.
    // Whichever format the code under test uses never reaches the user's settings.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, s_dir->path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, s_dir->path());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static inline QTemporaryDir* s_dir = nullptr;
};
}  // namespace

TEST(SacnPacketTest, DataPacketLayout)
{
    CSacnPacket::Source s = sourceOf(0xA5, 100, 300);
    s.name = "Kalvo CF";
    struct Case
    {
        int nLength;
        unsigned rootLength, framingLength, dmpLength;
    };
    // Each length word carries flags 0x7 in its top four bits and a length in the low twelve. For
    // 513 slots the packet is 638 bytes. The root length is 638-16 = 622 = 0x26E, the framing
    // length 638-38 = 600 = 0x258, and the DMP length 638-115 = 523 = 0x20B.
    const Case cases[] = {{513, 0x726E, 0x7258, 0x720B}, {25, 0x7086, 0x7070, 0x7023}, {1, 0x706E, 0x7058, 0x700B}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nLength);
        const Bytes frame = frameOf(c.nLength);
        const Bytes p = dataPacket(s, 0xFE, frame);
        // The header before the slot values is 125 bytes.
        ASSERT_EQ(p.size(), 125u + static_cast<std::size_t>(c.nLength));
        EXPECT_EQ(Bytes(p.begin(), p.begin() + 16),
                  (Bytes{0x00, 0x10, 0x00, 0x00, 'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0}));
        EXPECT_EQ(be16(p, 16), c.rootLength);
        EXPECT_EQ(Bytes(p.begin() + 18, p.begin() + 22), (Bytes{0, 0, 0, 4}));
        EXPECT_EQ(Bytes(p.begin() + 22, p.begin() + 38), Bytes(16, 0xA5));
        EXPECT_EQ(be16(p, 38), c.framingLength);
        EXPECT_EQ(Bytes(p.begin() + 40, p.begin() + 44), (Bytes{0, 0, 0, 2}));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[44])), "Kalvo CF");
        // In order: priority 100, a zero sync address, sequence 0xFE, options 0, and universe
        // 0x012C = 300.
        EXPECT_EQ(Bytes(p.begin() + 108, p.begin() + 115), (Bytes{100, 0, 0, 0xFE, 0, 0x01, 0x2C}));
        EXPECT_EQ(be16(p, 115), c.dmpLength);
        // DMP vector, address type 0xA1, first address 0, increment 1.
        EXPECT_EQ(Bytes(p.begin() + 117, p.begin() + 123), (Bytes{0x02, 0xA1, 0, 0, 0, 1}));
        EXPECT_EQ(be16(p, 123), static_cast<unsigned>(c.nLength));  // the start code counts
        EXPECT_EQ(Bytes(p.begin() + 125, p.end()), frame);
    }
    // Byte 112 is the options byte, and termination is its 0x40 bit.
    EXPECT_EQ(dataPacket(s, 0, frameOf(513), CSacnPacket::OptionTerminated)[112], 0x40);

    const Bytes f = frameOf(513);
    // Universe must be in 1..63999, priority at most 200, and the slot count in 1..513. Outside
    // these ranges BuildData returns an empty packet.
    EXPECT_TRUE(dataPacket(sourceOf(1, 100, 0), 0, f).empty());
    EXPECT_TRUE(dataPacket(sourceOf(1, 100, 64000), 0, f).empty());
    EXPECT_TRUE(dataPacket(sourceOf(1, 201, 1), 0, f).empty());
    EXPECT_FALSE(dataPacket(sourceOf(1, 200, 63999), 0, f).empty());
    EXPECT_TRUE(CSacnPacket::BuildData(s, 0, 0, f.data(), 0).empty());
    EXPECT_TRUE(CSacnPacket::BuildData(s, 0, 0, f.data(), 514).empty());
}

TEST(SacnPacketTest, DiscoveryPacketLayout)
{
    CSacnPacket::Source s = sourceOf(0x3C);
    s.name = "Kalvo CF";
    // Page 0 of last page 1 with three universes. The size is 120 bytes of header plus 2 bytes per
    // universe, so 126. The universes follow big-endian as 0001, 012C and F9FF.
    const Bytes p = CSacnPacket::BuildDiscovery(s, 0, 1, {1, 300, 63999});
    ASSERT_EQ(p.size(), 126u);
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 22),
              (Bytes{0x00, 0x10, 0x00, 0x00, 'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0, 0x70, 0x6E, 0, 0, 0,
                     8}));
    EXPECT_EQ(Bytes(p.begin() + 22, p.begin() + 38), Bytes(16, 0x3C));
    EXPECT_EQ(Bytes(p.begin() + 38, p.begin() + 44), (Bytes{0x70, 0x58, 0, 0, 0, 2}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[44])), "Kalvo CF");
    EXPECT_EQ(Bytes(p.begin() + 108, p.end()),
              (Bytes{0, 0, 0, 0, 0x70, 0x0E, 0, 0, 0, 1, 0, 1, 0x00, 0x01, 0x01, 0x2C, 0xF9, 0xFF}));
    // A page beyond the last page is refused, as is a list of more than 512 universes. An empty
    // list still builds the 120-byte header.
    EXPECT_TRUE(CSacnPacket::BuildDiscovery(s, 2, 1, {1}).empty());
    EXPECT_TRUE(CSacnPacket::BuildDiscovery(s, 0, 0, std::vector<std::uint16_t>(513, 1)).empty());
    EXPECT_EQ(CSacnPacket::BuildDiscovery(s, 0, 0, {}).size(), 120u);
}

TEST(SacnPacketTest, SourceNameAndMulticastGroup)
{
    struct Case
    {
        std::string name;
        std::size_t kept;
    };
    const std::string e = "\xC3\xA9";  // é, two bytes
    // The name field is 64 bytes, with at most 63 kept before the terminating zero. A multi-byte
    // UTF-8 character that does not fit whole is dropped whole.
    const Case cases[] = {{"Kalvo CF", 8},
                          {std::string(70, 'a'), 63},
                          {std::string(62, 'a') + e, 62},      // would end at byte 64: dropped whole
                          {std::string(61, 'a') + e + "b", 63}};  // fits exactly
    for (const auto& c : cases) {
        const auto field = CSacnPacket::SourceNameField(c.name);
        EXPECT_EQ(std::string(field.data()), c.name.substr(0, c.kept));
        EXPECT_EQ(field[63], 0);
    }
    // The group is 239.255 followed by the universe's two bytes. Universe 300 = 0x012C gives
    // 239.255.1.44.
    EXPECT_EQ(CSacnPacket::MulticastGroup(1), 0xEFFF0001u);
    EXPECT_EQ(CSacnPacket::MulticastGroup(300), 0xEFFF012Cu);
    EXPECT_EQ(CSacnPacket::MulticastGroup(63999), 0xEFFFF9FFu);
}

TEST(SacnPacketTest, ParseRejectsEveryBrokenLayer)
{
    const Bytes good = dataPacket(sourceOf(7, 120, 42), 33, frameOf(513));
    CSacnPacket::Data d;
    ASSERT_TRUE(CSacnPacket::ParseData(good.data(), good.size(), d));
    EXPECT_EQ(d.cid, sourceOf(7).cid);
    EXPECT_EQ(d.priority, 120);
    EXPECT_EQ(d.sequence, 33);
    EXPECT_EQ(d.universe, 42);
    EXPECT_EQ(d.nValues, 513);
    EXPECT_EQ(d.values, good.data() + 125);

    // Each bad packet is the good one with a single byte changed.
    auto with = [&](std::size_t at, std::uint8_t v) {
        Bytes p = good;
        p[at] = v;
        return p;
    };
    const struct
    {
        const char* what;
        Bytes packet;
    } bad[] = {
        {"preamble", with(1, 0x11)},
        {"post-amble", with(3, 1)},
        {"identifier", with(6, 'X')},
        {"root flags", with(16, 0x62)},
        {"root length", with(17, 0x6D)},
        {"root vector", with(21, 8)},
        {"framing length", with(39, 0x59)},
        {"framing vector", with(43, 1)},
        {"universe 0", [&] { Bytes p = with(113, 0); p[114] = 0; return p; }()},
        {"universe 64000", [&] { Bytes p = with(113, 0xFA); p[114] = 0; return p; }()},
        {"DMP length", with(116, 0x0A)},
        {"DMP vector", with(117, 1)},
        {"address type", with(118, 0xA2)},
        {"first address", with(120, 1)},
        {"increment", with(122, 2)},
        {"count 0", [&] { Bytes p = with(123, 0); p[124] = 0; return p; }()},
        {"count beyond the data", Bytes(good.begin(), good.end() - 1)},
        {"no values", Bytes(good.begin(), good.begin() + 125)},
        {"empty", Bytes{}},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(CSacnPacket::ParseData(c.packet.data(), c.packet.size(), d));
    }
}

TEST(SacnReceiverTest, SequenceWindow)
{
    // Last accepted sequence 10; then each packet on its own.
    const struct
    {
        std::uint8_t sequence;
        bool taken;
    } cases[] = {{11, true}, {10, false}, {9, false}, {247, false}, {246, true}, {200, true}, {138, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.sequence));
        // A fresh receiver per case makes 10 the last accepted sequence every time.
        CSacnReceiver rx(1);
        const auto s = sourceOf(1);
        const Bytes a = dataPacket(s, 10, frameOf(513, 1));
        const Bytes b = dataPacket(s, c.sequence, frameOf(513, 2));
        CSacnPacket::Data pa, pb;
        ASSERT_TRUE(CSacnPacket::ParseData(a.data(), a.size(), pa));
        ASSERT_TRUE(CSacnPacket::ParseData(b.data(), b.size(), pb));
        rx.Accept(pa, 0);
        rx.Accept(pb, 1);
        std::array<std::uint8_t, 513> out{};
        ASSERT_TRUE(rx.Current(2, out.data(), 513));
        EXPECT_EQ(Bytes(out.begin(), out.end()), frameOf(513, c.taken ? 2 : 1));
    }
    // 255 -> 0 is one step forward.
    CSacnReceiver rx(1);
    // 0 follows 255 because 0-255 wraps to 1 in a byte.
    for (auto [seq, base] : {std::pair{255, 1}, std::pair{0, 2}}) {
        const Bytes p = dataPacket(sourceOf(1), static_cast<std::uint8_t>(seq), frameOf(513, static_cast<std::uint8_t>(base)));
        CSacnPacket::Data d;
        ASSERT_TRUE(CSacnPacket::ParseData(p.data(), p.size(), d));
        rx.Accept(d, 0);
    }
    std::array<std::uint8_t, 513> out{};
    ASSERT_TRUE(rx.Current(0, out.data(), 513));
    EXPECT_EQ(out[1], frameOf(513, 2)[1]);
}

TEST(SacnReceiverTest, PriorityMergeLossAndTermination)
{
    // The receiver listens to universe 5, so packets for universe 6 are ignored.
    CSacnReceiver rx(5);
    // Parsed data points into the packet bytes, so every packet is kept alive for the receiver.
    std::vector<Bytes> keep;  // parsed packets point into these
    auto feed = [&](const CSacnPacket::Source& s, std::uint8_t seq, const Bytes& frame, std::int64_t at,
                    std::uint8_t options = 0) {
        keep.push_back(dataPacket(s, seq, frame, options));
        CSacnPacket::Data d;
        ASSERT_TRUE(CSacnPacket::ParseData(keep.back().data(), keep.back().size(), d));
        rx.Accept(d, at);
    };
    auto levels = [](std::uint8_t s1, std::uint8_t s2) {
        Bytes f(513, 0);
        f[1] = s1;
        f[2] = s2;
        return f;
    };
    auto current = [&](std::int64_t at) {
        std::array<std::uint8_t, 513> out{};
        // The 0xEE fill would show any slot that Current left unwritten.
        out.fill(0xEE);
        if (!rx.Current(at, out.data(), 513))
            return Bytes{};
        return Bytes(out.begin(), out.end());
    };
    const auto low = sourceOf(1, 50, 5), highA = sourceOf(2, 150, 5), highB = sourceOf(3, 150, 5);

    EXPECT_TRUE(current(0).empty());
    feed(low, 0, levels(200, 200), 0);
    EXPECT_EQ(current(0), levels(200, 200));
    feed(highA, 0, levels(10, 90), 100);
    EXPECT_EQ(current(100), levels(10, 90));  // the higher priority alone, not merged with the lower
    feed(highB, 0, levels(80, 20), 200);
    EXPECT_EQ(current(200), levels(80, 90));  // equal priorities merge, highest level wins

    // Ignored: another universe, preview data, alternate start codes, priority above 200.
    feed(sourceOf(4, 200, 6), 0, levels(255, 255), 300);
    feed(sourceOf(4, 200, 5), 0, levels(255, 255), 300, CSacnPacket::OptionPreview);
    Bytes dd = levels(255, 255);
    dd[0] = 0xDD;
    feed(sourceOf(4, 200, 5), 1, dd, 300);
    {
        Bytes p = dataPacket(sourceOf(4, 200, 5), 2, levels(255, 255));
        // Byte 108 is the priority. It is patched after building because BuildData refuses any
        // priority above 200.
        p[108] = 201;
        CSacnPacket::Data d;
        ASSERT_TRUE(CSacnPacket::ParseData(p.data(), p.size(), d));
        rx.Accept(d, 300);
    }
    EXPECT_EQ(current(300), levels(80, 90));

    // A terminated stream leaves at once; the values of its last packet are not used.
    feed(highB, 1, levels(255, 255), 400, CSacnPacket::OptionTerminated);
    EXPECT_EQ(current(400), levels(10, 90));
    // highA goes silent: after 2.5 s the lower source is definitive again,
    // since it kept sending.
    feed(low, 1, levels(200, 200), 2000);
    // highA last sent at 100, so it is still live at 2600 and expired at 2601. low last sent at
    // 2000 and expires at 4500, which leaves no source at 4501.
    EXPECT_EQ(current(2600), levels(10, 90));
    EXPECT_EQ(current(2601), levels(200, 200));
    EXPECT_TRUE(current(4501).empty());
}

TEST(SacnReceiverTest, SourcesBeyondTheLimitWaitForARoom)
{
    CSacnReceiver rx(1);
    std::vector<Bytes> keep;
    auto feed = [&](std::uint8_t cid, std::uint8_t level, std::int64_t at, std::uint8_t options = 0) {
        Bytes f(513, 0);
        f[1] = level;
        keep.push_back(dataPacket(sourceOf(cid), 1, f, options));
        CSacnPacket::Data d;
        ASSERT_TRUE(CSacnPacket::ParseData(keep.back().data(), keep.back().size(), d));
        rx.Accept(d, at);
    };
    // Each source sends its CID byte as level. The merge takes the highest level, which is
    // MaxSources.
    for (std::uint8_t cid = 1; cid <= CSacnReceiver::MaxSources; ++cid)
        feed(cid, cid, 0);
    feed(100, 255, 0);  // one too many: not merged
    EXPECT_EQ(rx.LiveSources(0), CSacnReceiver::MaxSources);
    std::array<std::uint8_t, 513> out{};
    ASSERT_TRUE(rx.Current(0, out.data(), 513));
    EXPECT_EQ(out[1], CSacnReceiver::MaxSources);
    // Once a source leaves, the next newcomer is taken.
    keep.push_back(dataPacket(sourceOf(1), 2, Bytes(513, 0), CSacnPacket::OptionTerminated));
    CSacnPacket::Data d;
    ASSERT_TRUE(CSacnPacket::ParseData(keep.back().data(), keep.back().size(), d));
    rx.Accept(d, 1);
    feed(100, 255, 1);
    ASSERT_TRUE(rx.Current(1, out.data(), 513));
    EXPECT_EQ(out[1], 255);
}

TEST(SacnReceiverTest, RandomPacketsNeverChangeTheInput)
{
    CSacnReceiver rx(1);
    const Bytes good = dataPacket(sourceOf(1), 1, frameOf(513));
    CSacnPacket::Data d;
    ASSERT_TRUE(CSacnPacket::ParseData(good.data(), good.size(), d));
    rx.Accept(d, 0);
    std::mt19937 rng(99);
    const Bytes other = dataPacket(sourceOf(1), 2, frameOf(513, 9));
    // Each try cuts the packet to a random length and flips at least one header bit. The mutated
    // packets are only parsed, never handed to the receiver.
    for (int i = 0; i < 20000; ++i) {
        Bytes p = other;
        p.resize(std::uniform_int_distribution<std::size_t>(0, other.size())(rng));
        // Break the header: at least one byte of it changes.
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, 124)(rng);
        if (at < p.size())
            p[at] ^= static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 255)(rng));
        CSacnPacket::Data q;
        if (!CSacnPacket::ParseData(p.data(), p.size(), q))
            continue;
        // What still parses must describe the bytes it has.
        ASSERT_LE(q.values + q.nValues, p.data() + p.size());
    }
    // A mutated header that parses is a legal packet; the input only ever
    // shows the two frames that were sent whole.
    std::array<std::uint8_t, 513> out{};
    // Only the first good packet was ever fed to the receiver, so it alone shows.
    ASSERT_TRUE(rx.Current(1, out.data(), 513));
    EXPECT_EQ(Bytes(out.begin(), out.end()), frameOf(513));
}

TEST_F(SacnSettings, CidIsMadeOnceAndKept)
{
    // The second call must return the same CID, now read back from settings.
    const CSacnPacket::Cid first = CSacnBackend::SourceCid();
    EXPECT_NE(first, CSacnPacket::Cid{});
    EXPECT_EQ(CSacnBackend::SourceCid(), first);
    QSettings settings("Kalvo Project", "Kalvo CF");
    // The CID is stored as a UUID string under DMX/sacnCid, and its RFC 4122 bytes equal the CID
    // bytes.
    const QUuid stored = QUuid::fromString(settings.value("DMX/sacnCid").toString());
    const QByteArray raw = stored.toRfc4122();
    ASSERT_EQ(raw.size(), 16);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), reinterpret_cast<const std::uint8_t*>(raw.constData())));
    // A damaged value is replaced, not used.
    settings.setValue("DMX/sacnCid", "not a uuid");
    settings.sync();
    EXPECT_NE(CSacnBackend::SourceCid(), CSacnPacket::Cid{});
}

TEST_F(SacnSettings, EnumeratesOnlyUsableConfigurations)
{
    // Loopback with a route for multicast: a stream without a host goes by multicast.
    TestNetwork network(true);
    if (!network.Ok())
        GTEST_SKIP() << "no network namespace can be made here";
    // The identifier is SACN followed by the first constructor argument. The backend lists nothing
    // for an unresolvable host, a universe outside 1..63999 or a priority outside 0..200. An
    // identifier of another index does not open.
    EXPECT_EQ(CSacnBackend(2, "127.0.0.1", 5568, 1).Enumerate(), std::vector<std::u16string>{u"SACN2"});
    EXPECT_EQ(CSacnBackend(0, "", 5568, 63999, 200).Enumerate(), std::vector<std::u16string>{u"SACN0"});
    EXPECT_TRUE(CSacnBackend(0, "no-such-host.invalid", 5568, 1).Enumerate().empty());
    EXPECT_TRUE(CSacnBackend(0, "127.0.0.1", 5568, 0).Enumerate().empty());
    EXPECT_TRUE(CSacnBackend(0, "127.0.0.1", 5568, 64000).Enumerate().empty());
    EXPECT_TRUE(CSacnBackend(0, "127.0.0.1", 5568, 1, 201).Enumerate().empty());
    EXPECT_TRUE(CSacnBackend(0, "127.0.0.1", 5568, 1, -1).Enumerate().empty());
    EXPECT_EQ(CSacnBackend(0, "127.0.0.1", 5568, 1).Open(u"SACN1"), nullptr);
}

// Without a route for multicast a stream without a host cannot be sent: it is
// not listed, and says why; a unicast stream still is.
TEST_F(SacnSettings, MulticastWithoutARouteSaysSo)
{
    // This network has no multicast route, so an empty host cannot be served.
    TestNetwork network(false);
    if (!network.Ok())
        GTEST_SKIP() << "no network namespace can be made here";
    CSacnBackend multicast(0, "", 5568, 1);
    EXPECT_TRUE(multicast.Enumerate().empty());
    EXPECT_EQ(multicast.LastProblem(), DrMXProblem::NoMulticastRoute);
    CSacnBackend unicast(1, "127.0.0.1", 5568, 1);
    EXPECT_EQ(unicast.Enumerate(), std::vector<std::u16string>{u"SACN1"});
    EXPECT_EQ(unicast.LastProblem(), DrMXProblem::None);
}

TEST_F(SacnSettings, UnicastStreamAndThreeTerminations)
{
    UdpTestPeer receiver;
    ASSERT_TRUE(receiver.Ok());
    CSacnPacket::Source us;
    us.cid = CSacnBackend::SourceCid();
    us.name = "Kalvo CF";
    us.priority = 77;
    us.universe = 300;
    {
        // The device and backend end with this block, and their end is what sends the terminations
        // checked below.
        CSacnBackend backend(0, "127.0.0.1", receiver.Port(), 300, 77);
        auto device = backend.Open(u"SACN0");
        ASSERT_NE(device, nullptr);
        Bytes frame = frameOf(513);
        ASSERT_TRUE(device->Write(frame.data(), 513, 500));
        EXPECT_EQ(receiver.Receive(), dataPacket(us, 0, frame));
        frame[512] = 1;
        ASSERT_TRUE(device->Write(frame.data(), 513, 500));
        EXPECT_EQ(receiver.Receive(), dataPacket(us, 1, frame));
    }
    // Closing ends the stream with three terminations, counting on.
    Bytes last = frameOf(513);
    last[512] = 1;
    // The three terminations carry sequences 2, 3 and 4 and repeat the last values sent.
    for (std::uint8_t seq = 2; seq < 5; ++seq)
        EXPECT_EQ(receiver.Receive(), dataPacket(us, seq, last, CSacnPacket::OptionTerminated));
    // Nothing more arrives within 100 ms.
    EXPECT_TRUE(receiver.Receive(100).empty());
}

TEST_F(SacnSettings, InputFromAnotherSourceOnTheSacnPort)
{
    // Input is taken on the default sACN port whatever port the output goes to, so the test needs
    // that port free.
    if (!UdpTestPeer::PortFree(CSacnPacket::DefaultPort))
        GTEST_SKIP() << "another program holds the streaming-DMX port";
    UdpTestPeer peer;
    ASSERT_TRUE(peer.Ok());
    CSacnBackend backend(0, "127.0.0.1", peer.Port(), 9);
    auto device = backend.Open(u"SACN0");
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(dynamic_cast<CNetDmxDevice&>(*device).IsListening());

    std::array<std::uint8_t, 513> in{};
    in.fill(0xEE);
    // With no input yet, Read fails and leaves the buffer as it was.
    EXPECT_FALSE(device->Read(in.data(), 513, 10));
    EXPECT_EQ(in[0], 0xEE);

    // A packet carrying our own CID (as our own multicast would come back) is not input.
    CSacnPacket::Source self = sourceOf(0, 200, 9);
    self.cid = CSacnBackend::SourceCid();
    // A packet with the backend's own CID must be ignored even at priority 200.
    peer.SendTo(dataPacket(self, 0, frameOf(513, 50)), CSacnPacket::DefaultPort);
    const Bytes sent = frameOf(100);
    // The 100-slot frame fills only the first slots, and the rest of the 513 read back as zero.
    peer.SendTo(dataPacket(sourceOf(8, 100, 9), 0, sent), CSacnPacket::DefaultPort);
    // Delivery is asynchronous, so Read is polled until it succeeds.
    ASSERT_TRUE(EventuallyTrue([&] { return device->Read(in.data(), 513, 10); }));
    Bytes want(513, 0);
    std::copy(sent.begin(), sent.end(), want.begin());
    EXPECT_EQ(Bytes(in.begin(), in.end()), want);
}
