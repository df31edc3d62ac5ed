// The OSC address space, datagram decoding, the hand-over inbox, the paced
// and leased subscriptions, the limits on whole-state answers, the allow-list
// and the server on loopback.
#include "remote/COscDecoder.h"
#include "remote/COscInbox.h"
#include "remote/COscReplyLimiter.h"
#include "remote/COscServer.h"
#include "remote/COscSubscriptions.h"
#include "remote/CRemoteAllowList.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtEndian>

#include <lo/lo.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace {

// Serialises with liblo into a malloc'd buffer, copies it, then frees both the buffer and the
// message. The message is consumed, so each call needs a fresh one that is not touched afterwards.
QByteArray serialise(const char* pszPath, lo_message msg)
{
    size_t nSize = 0;
    void* p = lo_message_serialise(msg, pszPath, nullptr, &nSize);
    QByteArray bytes(static_cast<const char*>(p), static_cast<qsizetype>(nSize));
    std::free(p);
    lo_message_free(msg);
    return bytes;
}

lo_message withInt(int n)
{
    lo_message m = lo_message_new();
    lo_message_add_int32(m, n);
    return m;
}

// Any type character other than true, false or nil adds an infinitum argument.
lo_message withType(char cType)
{
    lo_message m = lo_message_new();
    switch (cType) {
    case LO_TRUE: lo_message_add_true(m); break;
    case LO_FALSE: lo_message_add_false(m); break;
    case LO_NIL: lo_message_add_nil(m); break;
    default: lo_message_add_infinitum(m); break;
    }
    return m;
}

lo_message withFloat(float f)
{
    lo_message m = lo_message_new();
    lo_message_add_float(m, f);
    return m;
}

struct Decoded
{
    int nRefused = 0;
    std::vector<COscRequest> requests;
};

// The decoder's return value is the number of refused messages; each accepted request arrives
// through the callback, in datagram order.
Decoded decode(const QByteArray& bytes)
{
    Decoded d;
    d.nRefused = COscDecoder::Decode(bytes.constData(), static_cast<std::size_t>(bytes.size()),
                                     [&](const COscRequest& r) { d.requests.push_back(r); });
    return d;
}

// Builds an OSC bundle by hand: "#bundle" with its terminating NUL (8 bytes), an 8-byte time tag
// of 1, which OSC reads as "immediately", then each element preceded by its size.
QByteArray bundle(const std::vector<QByteArray>& parts)
{
    QByteArray b("#bundle", 8);
    b.append(QByteArray("\0\0\0\0\0\0\0\1", 8));
    for (const QByteArray& p : parts) {
        // OSC element sizes are big-endian 32-bit integers.
        const quint32 n = qToBigEndian(static_cast<quint32>(p.size()));
        b.append(reinterpret_cast<const char*>(&n), 4);
        b.append(p);
    }
    return b;
}

}  // namespace

TEST(OscAddressSpaceTest, MessagesToRequests)
{
    // NaN and infinity are used to check that non-finite floats are refused rather than clamped.
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* pszPath;
        lo_message msg;
        COscRequest::Kind nKind;
        CRemoteControl control;
        int nValue;
    };
    const CRemoteControl none;
    // Ints clamp to 0..255 (300 → 255, -4 → 0). Floats scale by 255 and round (0.5 → 127.5 → 128,
    // 1/255 → 1) and clamp (7.5 → 255). Rows outside 1..3, channels outside 1..24, leading zeros,
    // wildcards and short paths are refused. Fade time reads floats as tenths (2.5 → 25) and
    // refuses values outside 0..99.94.
    const Case cases[] = {
        {"/kalvo/fader/1/1", withInt(0), COscRequest::COMMAND, CRemoteControl::Fader(1, 1), 0},
        {"/kalvo/fader/3/24", withInt(255), COscRequest::COMMAND, CRemoteControl::Fader(3, 24), 255},
        {"/kalvo/fader/2/7", withInt(300), COscRequest::COMMAND, CRemoteControl::Fader(2, 7), 255},
        {"/kalvo/fader/2/7", withInt(-4), COscRequest::COMMAND, CRemoteControl::Fader(2, 7), 0},
        {"/kalvo/fader/2/7", withFloat(0.5f), COscRequest::COMMAND, CRemoteControl::Fader(2, 7), 128},
        {"/kalvo/fader/2/7", withFloat(1.0f / 255), COscRequest::COMMAND, CRemoteControl::Fader(2, 7), 1},
        {"/kalvo/fader/2/7", withFloat(7.5f), COscRequest::COMMAND, CRemoteControl::Fader(2, 7), 255},
        {"/kalvo/fader/2/7", withFloat(-1e30f), COscRequest::COMMAND, CRemoteControl::Fader(2, 7), 0},
        {"/kalvo/fader/2/7", withFloat(fNaN), COscRequest::REFUSED, none, 0},
        {"/kalvo/fader/2/7", withFloat(fInf), COscRequest::REFUSED, none, 0},
        {"/kalvo/fader/2/7", lo_message_new(), COscRequest::REFUSED, none, 0},
        {"/kalvo/fader/0/1", withInt(9), COscRequest::REFUSED, none, 0},
        {"/kalvo/fader/4/1", withInt(9), COscRequest::REFUSED, none, 0},
        {"/kalvo/fader/1/25", withInt(9), COscRequest::REFUSED, none, 0},
        {"/kalvo/fader/01/1", withInt(9), COscRequest::REFUSED, none, 0},
        {"/kalvo/fader/1", withInt(9), COscRequest::REFUSED, none, 0},
        {"/kalvo/fader/*/1", withInt(9), COscRequest::REFUSED, none, 0},
        {"/kalvo/lever/b", withFloat(1.0f), COscRequest::COMMAND, CRemoteControl::Lever(1), 255},
        {"/kalvo/lever/a/row", withInt(3), COscRequest::COMMAND, CRemoteControl::LeverRow(0), 3},
        {"/kalvo/lever/b/row", withFloat(0.0f), COscRequest::COMMAND, CRemoteControl::LeverRow(1), 0},
        {"/kalvo/lever/a/row", withInt(4), COscRequest::REFUSED, none, 0},
        {"/kalvo/lever/a/row", withFloat(1.5f), COscRequest::REFUSED, none, 0},
        {"/kalvo/lever/a/row/2", withInt(1), COscRequest::REFUSED, none, 0},
        {"/kalvo/link", withInt(1), COscRequest::COMMAND, CRemoteControl::Of(CRemoteControl::LINK), 1},
        {"/kalvo/blackout", withFloat(0.0f), COscRequest::COMMAND, CRemoteControl::Of(CRemoteControl::BLACKOUT), 0},
        {"/kalvo/master", withInt(128), COscRequest::COMMAND, CRemoteControl::Of(CRemoteControl::MASTER), 128},
        {"/kalvo/go", lo_message_new(), COscRequest::COMMAND, CRemoteControl::Of(CRemoteControl::GO), 1},
        {"/kalvo/go", withFloat(1.0f), COscRequest::COMMAND, CRemoteControl::Of(CRemoteControl::GO), 1},
        {"/kalvo/go", withInt(0), COscRequest::NOTHING, none, 0},
        {"/kalvo/fadetime", withFloat(2.5f), COscRequest::COMMAND, CRemoteControl::Of(CRemoteControl::FADE_TIME), 25},
        {"/kalvo/fadetime", withInt(0), COscRequest::COMMAND, CRemoteControl::Of(CRemoteControl::FADE_TIME), 0},
        {"/kalvo/fadetime", withFloat(99.94f), COscRequest::COMMAND, CRemoteControl::Of(CRemoteControl::FADE_TIME), 999},
        {"/kalvo/fadetime", withFloat(100.0f), COscRequest::REFUSED, none, 0},
        {"/kalvo/fadetime", withFloat(-0.5f), COscRequest::REFUSED, none, 0},
        {"/kalvo/subscribe", lo_message_new(), COscRequest::SUBSCRIBE, none, 0},
        // True and false are a switch's values, never a level, a row or a time.
        {"/kalvo/fader/1/1", withType(LO_TRUE), COscRequest::REFUSED, none, 0},
        {"/kalvo/lever/a", withType(LO_FALSE), COscRequest::REFUSED, none, 0},
        {"/kalvo/master", withType(LO_NIL), COscRequest::REFUSED, none, 0},
        {"/kalvo/master", withType(LO_INFINITUM), COscRequest::REFUSED, none, 0},
        {"/kalvo/lever/b/row", withType(LO_TRUE), COscRequest::REFUSED, none, 0},
        {"/kalvo/fadetime", withType(LO_TRUE), COscRequest::REFUSED, none, 0},
        {"/kalvo/link", withType(LO_TRUE), COscRequest::COMMAND, CRemoteControl::Of(CRemoteControl::LINK), 1},
        {"/kalvo/blackout", withType(LO_FALSE), COscRequest::COMMAND, CRemoteControl::Of(CRemoteControl::BLACKOUT), 0},
        {"/kalvo/go", withType(LO_TRUE), COscRequest::COMMAND, CRemoteControl::Of(CRemoteControl::GO), 1},
        {"/kalvo/subscribe", withInt(0), COscRequest::REFUSED, none, 0},
        {"/kalvo/refresh", lo_message_new(), COscRequest::REFRESH, none, 0},
        {"/kalvo/nothing", withInt(1), COscRequest::REFUSED, none, 0},
        {"/other/fader/1/1", withInt(1), COscRequest::REFUSED, none, 0},
    };
    // A refused case must count exactly one refusal and produce no request. Any other case must
    // produce exactly one request of the expected kind, with no refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszPath);
        const Decoded d = decode(serialise(c.pszPath, c.msg));
        if (c.nKind == COscRequest::REFUSED) {
            EXPECT_EQ(d.nRefused, 1);
            EXPECT_TRUE(d.requests.empty());
            continue;
        }
        ASSERT_EQ(d.nRefused, 0);
        ASSERT_EQ(d.requests.size(), 1u);
        EXPECT_EQ(d.requests[0].m_nKind, c.nKind);
        // Control and value are compared only for commands; the other kinds carry none.
        if (c.nKind == COscRequest::COMMAND) {
            EXPECT_EQ(d.requests[0].m_command.m_control, c.control);
            EXPECT_EQ(d.requests[0].m_command.m_nValue, c.nValue);
        }
    }
    // A string where a level belongs; a port where subscribe names one.
    lo_message m = lo_message_new();
    // A string is not converted to a number, even one that spells a valid level.
    lo_message_add_string(m, "255");
    EXPECT_EQ(decode(serialise("/kalvo/master", m)).nRefused, 1);
    // An int on subscribe is taken as the port to answer to. In the cases above an int 0 is
    // refused, while 9000 is accepted.
    const Decoded sub = decode(serialise("/kalvo/subscribe", withInt(9000)));
    ASSERT_EQ(sub.requests.size(), 1u);
    EXPECT_EQ(sub.requests[0].m_nPort, 9000);
}

TEST(OscAddressSpaceTest, AddressesRoundTripThroughTheParser)
{
    // Each key index yields candidate controls of every kind. The fader row nKey / 24 + 1 goes
    // past the last row for large keys, and those candidates are dropped by IsValid. The cast LINK
    // + nKey % 5 walks five kinds that follow LINK.
    for (int nKey = 0; nKey < CRemoteControl::kKeys; ++nKey) {
        // Every control the address space names reads back as itself.
        for (const CRemoteControl control :
             {CRemoteControl::Fader(nKey / 24 + 1, nKey % 24 + 1), CRemoteControl::Lever(nKey % 2),
              CRemoteControl::LeverRow(nKey % 2), CRemoteControl::Of(CRemoteControl::Kind(CRemoteControl::LINK + nKey % 5))}) {
            if (!control.IsValid())
                continue;
            const QByteArray path = COscAddressSpace::AddressOf(control);
            // Every address must accept an int 1, so the check covers go, link and fade time as
            // well as levels.
            const Decoded d = decode(serialise(path.constData(), withInt(1)));
            ASSERT_EQ(d.requests.size(), 1u) << path.constData();
            EXPECT_EQ(d.requests[0].m_command.m_control, control) << path.constData();
        }
    }
}

TEST(OscDecoderTest, BundlesAndBrokenDatagrams)
{
    const QByteArray a = serialise("/kalvo/fader/1/1", withInt(10));
    const QByteArray b = serialise("/kalvo/master", withInt(20));
    const QByteArray bad = serialise("/kalvo/fader/9/9", withInt(1));

    // Nested bundles: every message in order; a bad one among them is counted alone.
    Decoded d = decode(bundle({a, bundle({b, bad})}));
    EXPECT_EQ(d.nRefused, 1);
    ASSERT_EQ(d.requests.size(), 2u);
    EXPECT_EQ(d.requests[1].m_command.m_nValue, 20);

    // An element longer than what is left: what came before stands, the rest is refused.
    QByteArray cut = bundle({a, b});
    // Dropping 4 bytes makes b's declared size longer than what is left. a is still delivered; the
    // rest counts as one refusal.
    cut.chop(4);
    d = decode(cut);
    EXPECT_EQ(d.requests.size(), 1u);
    EXPECT_EQ(d.nRefused, 1);

    // Bundles nested beyond the limit are refused, not followed.
    QByteArray deep = a;
    // One wrapping more than kMaxBundleDepth refuses the whole datagram, including the valid
    // message at its core.
    for (int i = 0; i < COscDecoder::kMaxBundleDepth + 1; ++i)
        deep = bundle({deep});
    d = decode(deep);
    EXPECT_TRUE(d.requests.empty());
    EXPECT_EQ(d.nRefused, 1);

    // Not OSC at all.
    for (const QByteArray& junk : {QByteArray("hello"), QByteArray("/kalvo/go\0\0\0,i\0", 14), QByteArray()})
        EXPECT_EQ(decode(junk).nRefused, 1);
}

TEST(OscInboxTest, LevelsMergeButNeverOvertakeAModeChange)
{
    COscInbox inbox;
    const COscPeer from;
    auto cmd = [](CRemoteControl c, int v) {
        COscRequest r;
        r.m_nKind = COscRequest::COMMAND;
        r.m_command = {c, v};
        return r;
    };
    bool bWasEmpty = false;
    const auto lever = CRemoteControl::Lever(0);
    // Push returns false only when the item is dropped. bWasEmpty reports whether the inbox held
    // nothing before this push: true here, false on the next push.
    ASSERT_TRUE(inbox.Push(cmd(lever, 10), from, bWasEmpty));
    EXPECT_TRUE(bWasEmpty);
    inbox.Push(cmd(lever, 20), from, bWasEmpty);
    EXPECT_FALSE(bWasEmpty);
    inbox.Push(cmd(CRemoteControl::Of(CRemoteControl::LINK), 1), from, bWasEmpty);
    inbox.Push(cmd(lever, 30), from, bWasEmpty);
    inbox.Push(cmd(lever, 40), from, bWasEmpty);
    // Trace: 10 then 20 merge into 20. Link keeps its own place. 30 and 40 merge into 40 but not
    // into the earlier 20, because the link change lies between them. That leaves three items.
    const auto items = inbox.Take();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].m_request.m_command.m_nValue, 20);
    EXPECT_EQ(items[1].m_request.m_command.m_control.m_nKind, CRemoteControl::LINK);
    EXPECT_EQ(items[2].m_request.m_command.m_nValue, 40);

    // Bounded: presses beyond the capacity are dropped and said so.
    int nTaken = 0;
    // Presses never merge, so each one takes a slot until kCapacity is reached.
    for (int i = 0; i < COscInbox::kCapacity + 10; ++i)
        nTaken += inbox.Push(cmd(CRemoteControl::Of(CRemoteControl::GO), 1), from, bWasEmpty) ? 1 : 0;
    EXPECT_EQ(nTaken, COscInbox::kCapacity);
    EXPECT_EQ(static_cast<int>(inbox.Take().size()), COscInbox::kCapacity);
}

TEST(OscInboxTest, RepeatedModeChangesQueueOnceAndTheDeskTakesBoundedBatches)
{
    COscInbox inbox;
    const COscPeer from;
    auto cmd = [](CRemoteControl c, int v) {
        COscRequest r;
        r.m_nKind = COscRequest::COMMAND;
        r.m_command = {c, v};
        return r;
    };
    const auto link = CRemoteControl::Of(CRemoteControl::LINK);
    bool bWasEmpty = false;
    // A flood of the same switch is one request; a change of its value is another; presses all count.
    for (int i = 0; i < 10000; ++i)
        inbox.Push(cmd(link, 1), from, bWasEmpty);
    inbox.Push(cmd(link, 0), from, bWasEmpty);
    inbox.Push(cmd(link, 0), from, bWasEmpty);
    for (int i = 0; i < 3; ++i)
        inbox.Push(cmd(CRemoteControl::Of(CRemoteControl::GO), 1), from, bWasEmpty);
    auto items = inbox.Take();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].m_request.m_command, (CRemoteCommand{link, 1}));
    EXPECT_EQ(items[1].m_request.m_command, (CRemoteCommand{link, 0}));

    // Alternating values cannot merge: they are handed over a batch at a time, in order.
    for (int i = 0; i < 1000; ++i)
        inbox.Push(cmd(link, i % 2), from, bWasEmpty);
    inbox.Push(cmd(CRemoteControl::Lever(0), 5), from, bWasEmpty);
    std::vector<int> values;
    bool bMore = true;
    int nBatches = 0;
    while (bMore) {
        // Take hands over at most the given count and sets bMore while items remain. Requiring at
        // least 4 batches for 1002 items holds only if kCommandsPerTurn is at most 333.
        items = inbox.Take(COscServer::kCommandsPerTurn, bMore);
        EXPECT_LE(items.size(), COscServer::kCommandsPerTurn);
        for (const COscInboxItem& item : items)
            values.push_back(item.m_request.m_command.m_nValue);
        ++nBatches;
        // A level arriving between batches queues behind what waits.
        if (nBatches == 1)
            inbox.Push(cmd(CRemoteControl::Lever(0), 6), from, bWasEmpty);
    }
    ASSERT_EQ(values.size(), 1002u);
    EXPECT_EQ(values[999], 1);
    EXPECT_EQ(values[1000], 5);
    EXPECT_EQ(values[1001], 6);
    EXPECT_GE(nBatches, 4);
}

TEST(OscSubscriptionsTest, PacedPerControlAndTheLastValueArrives)
{
    using namespace std::chrono_literals;
    COscSubscriptions subs;
    std::vector<std::pair<int, int>> sent;  // key, value
    subs.m_fnSend = [&](const CRemoteControl& c, int v) { sent.emplace_back(c.Key(), v); };
    const auto t0 = COscSubscriptions::Clock::time_point{} + 1h;
    const auto fader = CRemoteControl::Fader(1, 1);
    const auto master = CRemoteControl::Of(CRemoteControl::MASTER);

    // With no subscriber, a change sends nothing.
    subs.Changed(fader, 1, t0);
    EXPECT_TRUE(sent.empty()) << "nobody subscribed";

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(9000);
    const COscPeer to(reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    // The subscription is answered at to (port 9000) but known by from (port 50000), the port it
    // came from.
    const COscPeer from = to.WithPort(50000);
    // Adding the same pair again renews it instead of adding a second entry.
    EXPECT_EQ(subs.Add(to, from, t0), COscSubscriptions::ADDED);
    EXPECT_EQ(subs.Add(to, from, t0), COscSubscriptions::RENEWED);
    EXPECT_EQ(subs.Count(), 1);

    // Trace: fader 10 at t0 is sent. 11 at +5 ms is held. master 99 at +6 ms is sent, since it has
    // its own pace. 12 at +10 ms replaces the held 11. So two messages go out.
    subs.Changed(fader, 10, t0);
    subs.Changed(fader, 11, t0 + 5ms);
    subs.Changed(master, 99, t0 + 6ms);  // another control has its own pace
    subs.Changed(fader, 12, t0 + 10ms);
    EXPECT_EQ(sent.size(), 2u);
    // The flush at +15 ms sends nothing and returns when the fader may next send, +20 ms. At +20
    // ms the held 12 goes out and max() means nothing is pending.
    EXPECT_EQ(subs.Flush(t0 + 15ms), t0 + 20ms);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(subs.Flush(t0 + 20ms), COscSubscriptions::Clock::time_point::max());
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2], std::make_pair(fader.Key(), 12));

    // 1000 changes in a second reach the client as at most 50 messages.
    sent.clear();
    // A flush comes before each change, one per millisecond for a second. Up to 50 paced sends
    // plus the final flush of the last value gives the bound of 51.
    for (int i = 0; i < 1000; ++i) {
        const auto now = t0 + 1s + i * 1ms;
        subs.Flush(now);
        subs.Changed(fader, i % 256, now);
    }
    subs.Flush(t0 + 3s);
    EXPECT_LE(sent.size(), 51u);
    EXPECT_EQ(sent.back().second, 999 % 256);

    // Removal finds the subscription by the address it came from, not by its destination.
    EXPECT_TRUE(subs.Remove(from));  // unsubscribing from the port it subscribed from
    EXPECT_EQ(subs.Count(), 0);
}

namespace {

// Builds an IPv4 peer from a host in host byte order; the default host is 127.0.0.1.
COscPeer loopback(int nPort, std::uint32_t nHost = INADDR_LOOPBACK)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(nHost);
    addr.sin_port = htons(static_cast<uint16_t>(nPort));
    return COscPeer(reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
}

}  // namespace

TEST(OscSubscriptionsTest, LeasesLapseRenewAndAFullListGivesWayToTheNewest)
{
    using namespace std::chrono_literals;
    COscSubscriptions subs;
    const auto t0 = COscSubscriptions::Clock::time_point{} + 1h;
    const COscPeer tablet = loopback(9000);

    // Heard from within the lease: it stays; silent past it: it goes.
    subs.Add(tablet, tablet, t0);
    // Expire returns how many it removed. Heard at 59 s restarts the lease: 41 s of silence after
    // that keeps the subscription, and 60 s ends it.
    EXPECT_EQ(subs.Expire(t0 + 59s), 0);
    EXPECT_TRUE(subs.Heard(tablet, t0 + 59s));  // a fader message renews
    EXPECT_EQ(subs.Expire(t0 + 100s), 0);
    EXPECT_EQ(subs.Expire(t0 + 119s), 1);
    EXPECT_EQ(subs.Count(), 0);
    // Heard reports false for a peer that is not subscribed.
    EXPECT_FALSE(subs.Heard(tablet, t0 + 120s));

    // The same address and port asking again for another port keeps one place.
    subs.Add(tablet, tablet, t0);
    // Same source, new destination port: the one entry now points at 9001.
    subs.Add(tablet.WithPort(9001), tablet, t0 + 1s);
    ASSERT_EQ(subs.Count(), 1);
    COscPeer to;
    ASSERT_TRUE(subs.DestinationOf(tablet, to));
    EXPECT_EQ(to.Port(), 9001);
    subs.Clear();

    // 10000 clients that subscribed and went: the list stays at its size and
    // the client that came last is on it; so is a tablet that keeps talking.
    subs.Add(tablet, tablet, t0);
    for (int i = 0; i < 10000; ++i) {
        const auto now = t0 + i * 1ms;
        if (i % 100 == 0)
            subs.Heard(tablet, now);
        const COscPeer dead = loopback(20000 + i, 0x7F000002);
        const auto result = subs.Add(dead, dead, now);
        EXPECT_EQ(result, i < COscSubscriptions::kMaxClients - 1 ? COscSubscriptions::ADDED
                                                                  : COscSubscriptions::ADDED_DROPPING_STALEST);
    }
    EXPECT_EQ(subs.Count(), COscSubscriptions::kMaxClients);
    EXPECT_TRUE(subs.DestinationOf(tablet, to));
    const COscPeer newest = loopback(40000, 0x7F000003);
    // Even a full list of recent subscribers gives way to a new one.
    EXPECT_EQ(subs.Add(newest, newest, t0 + 10s), COscSubscriptions::ADDED_DROPPING_STALEST);
    EXPECT_TRUE(subs.DestinationOf(newest, to));
}

TEST(OscReplyLimiterTest, OnePerClientASecondAndABudgetForAll)
{
    using namespace std::chrono_literals;
    COscReplyLimiter limiter;
    const auto t0 = COscReplyLimiter::Clock::time_point{} + 1h;
    // 2212 bytes is the whole-state answer the test assumes.
    const std::size_t nState = 2212;  // the desk's whole state: 80 messages
    const COscPeer victim = loopback(9000, 0x7F000009);

    // 500 forged requests of 20 bytes in a burst, all naming one victim: one answer.
    int nSent = 0;
    // 500 requests within 5 ms from one peer get one answer.
    for (int i = 0; i < 500; ++i)
        nSent += limiter.Ask(victim, nState, t0 + i * 10us) == COscReplyLimiter::SEND ? 1 : 0;
    EXPECT_EQ(nSent, 1);
    // The per-client wait is one second: still waiting at 999 ms, answered again at exactly 1 s.
    EXPECT_EQ(limiter.Ask(victim, nState, t0 + 999ms), COscReplyLimiter::CLIENT_WAIT);
    EXPECT_EQ(limiter.Ask(victim, nState, t0 + 1s), COscReplyLimiter::SEND);

    // 500 in a burst, each naming another port: the budget answers a few, fewer bytes than came in.
    COscReplyLimiter burst;
    std::size_t nBytes = 0;
    // Every port is a new client, so only the shared budget limits. The total must stay under the
    // 10000 request bytes, so at most 4 answers: 4 × 2212 = 8848, while 5 would be 11060.
    for (int i = 0; i < 500; ++i)
        if (burst.Ask(loopback(10000 + i), nState, t0 + i * 10us) == COscReplyLimiter::SEND)
            nBytes += nState;
    EXPECT_GT(nBytes, 0u);
    EXPECT_LT(nBytes, 500u * 20u);

    // Sustained over ten seconds, whatever the rate: about the budget a second.
    for (int i = 0; i < 100000; ++i)
        burst.Ask(loopback(1 + i % 60000), nState, t0 + 1s + i * 100us);
    // BytesSent is cumulative, so the earlier burst's bytes are taken off first.
    const double fPerSecond = static_cast<double>(burst.BytesSent() - nBytes) / 10.0;
    EXPECT_LE(fPerSecond, COscReplyLimiter::kBytesPerSecond + COscReplyLimiter::kBurstBytes);
    EXPECT_GE(fPerSecond, COscReplyLimiter::kBytesPerSecond / 2);
}

TEST(RemoteAllowListTest, AddressesAndSubnets)
{
    QStringList arrErrors;
    // Entries are split on commas, semicolons and spaces. Six are rejected: the word, prefixes 33,
    // -1 and an empty one, octet 300, and prefix 129 on IPv6. The four valid entries remain.
    const CRemoteAllowList list =
        CRemoteAllowList::Parse(QStringLiteral("192.168.1.0/24, 10.1.2.3;fd00::/8  ::1 nonsense 10.0.0.0/33 1.2.3.4/-1 "
                                               "1.2.3.4/ 300.1.1.1 ::1/129"),
                                &arrErrors);
    EXPECT_EQ(arrErrors.size(), 6) << arrErrors.join(QLatin1Char('|')).toStdString();
    // A bare address is written back without a prefix.
    EXPECT_EQ(list.ToText(), QStringLiteral("192.168.1.0/24, 10.1.2.3, fd00::/8, ::1"));

    auto v6 = [](const char* psz) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, psz, &a.sin6_addr);
        return COscPeer(reinterpret_cast<sockaddr*>(&a), sizeof(a));
    };
    struct Case
    {
        COscPeer peer;
        bool bAllowed;
    };
    // An IPv4 address mapped into IPv6 is matched against the IPv4 subnets. ::1 does not cover
    // 127.0.0.1. A peer with no address is never allowed.
    const Case cases[] = {
        {loopback(1, 0xC0A80105), true},         // 192.168.1.5
        {loopback(1, 0xC0A80205), false},        // 192.168.2.5
        {loopback(1, 0x0A010203), true},         // 10.1.2.3
        {loopback(1, 0x0A010204), false},
        {v6("::ffff:192.168.1.77"), true},       // IPv4 on an IPv6 socket
        {v6("::ffff:127.0.0.1"), false},
        {v6("fd12:3456::1"), true},
        {v6("fe80::1"), false},
        {v6("::1"), true},
        {loopback(1), false},                    // 127.0.0.1 is not ::1
        {COscPeer(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.Allows(c.peer), c.bAllowed) << c.peer.ToString().toStdString();
    // A list with no valid entries allows everyone.
    EXPECT_TRUE(CRemoteAllowList::Parse(QStringLiteral(" , ")).Allows(loopback(1)));  // empty: everyone
    // Prefix bits within a byte.
    const CRemoteAllowList odd = CRemoteAllowList::Parse(QStringLiteral("10.0.0.128/25"));
    EXPECT_TRUE(odd.Allows(loopback(1, 0x0A0000FF)));
    EXPECT_FALSE(odd.Allows(loopback(1, 0x0A00007F)));
}

namespace {

// A plain UDP socket on loopback standing for a tablet.
struct UdpClient
{
    // Initialised before the constructor body runs, so the socket exists when it is bound.
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    int nPort = 0;
    // Binding port 0 lets the kernel pick a free port; getsockname reads it back.
    UdpClient()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t n = sizeof(a);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        nPort = ntohs(a.sin_port);
    }
    ~UdpClient() { ::close(fd); }
    void Send(int nPort, const QByteArray& bytes) const
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(nPort));
        ::sendto(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }
    // The requests of the next datagram, or none after a wait. With
    // bEvents false the user-interface thread's events are not run meanwhile.
    std::vector<COscRequest> Receive(int nMs = 2000, bool bEvents = true) const
    {
        // Polls for 10 ms per turn. With bEvents set, it also runs queued user-interface events so
        // the server can deliver to that thread. It returns after the first datagram even if that
        // decodes to nothing, or empty after nMs.
        pollfd p{fd, POLLIN, 0};
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < nMs) {
            if (bEvents)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (::poll(&p, 1, 10) > 0) {
                // A datagram over 2048 bytes is cut short by recv.
                char buf[2048];
                const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
                std::vector<COscRequest> out;
                COscDecoder::Decode(buf, static_cast<std::size_t>(n), [&](const COscRequest& r) { out.push_back(r); });
                return out;
            }
        }
        return {};
    }
    // Datagrams that arrive until none has for nQuietMs.
    int CountUntilQuiet(int nQuietMs) const
    {
        int nCount = 0;
        while (!Receive(nQuietMs).empty())
            ++nCount;
        return nCount;
    }
};

// Runs the Qt event loop until pred holds or nMs passes, and returns pred's final value.
template <class Pred>
bool waitFor(Pred pred, int nMs = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < nMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
}

}  // namespace

TEST(OscServerTest, CommandsReachTheUserInterfaceThreadAndChangesGoBack)
{
    COscServer server;
    QString strError;
    // Port 0 asks the system for a free port, reported by LocalPort.
    ASSERT_TRUE(server.Start(QStringLiteral("127.0.0.1:0"), &strError)) << strError.toStdString();
    ASSERT_GT(server.LocalPort(), 0);

    std::vector<CRemoteCommand> received;
    const std::thread::id uiThread = std::this_thread::get_id();
    bool bOffThread = false;
    QString strFrom;
    // Called only while the test thread runs events. bOffThread stays set once any call arrives on
    // another thread.
    server.m_fnCommand = [&](const CRemoteCommand& c, const COscPeer& from) {
        bOffThread = bOffThread || std::this_thread::get_id() != uiThread;
        received.push_back(c);
        strFrom = from.HostString();
    };
    // This is the copy sent on subscribe, in list order: master first, then fade time.
    server.SetState({{CRemoteControl::Of(CRemoteControl::MASTER), 200},
                     {CRemoteControl::Of(CRemoteControl::FADE_TIME), 25}});

    UdpClient tablet;
    tablet.Send(server.LocalPort(), serialise("/kalvo/fader/2/3", withFloat(1.0f)));
    tablet.Send(server.LocalPort(), QByteArray("garbage!"));
    tablet.Send(server.LocalPort(), serialise("/kalvo/fader/5/3", withInt(1)));
    // Waits for the float fader command and for two refusals: the garbage datagram and row 5.
    ASSERT_TRUE(waitFor([&] { return !received.empty() && server.RefusedCount() == 2; }));
    EXPECT_FALSE(bOffThread);
    // Float 1.0 is the top of a level, 255.
    EXPECT_EQ(received[0], (CRemoteCommand{CRemoteControl::Fader(2, 3), 255}));
    EXPECT_EQ(strFrom, QStringLiteral("127.0.0.1"));

    // Subscribing: the state at once, then the desk's changes.
    tablet.Send(server.LocalPort(), serialise("/kalvo/subscribe", lo_message_new()));
    auto got = tablet.Receive();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].m_command, (CRemoteCommand{CRemoteControl::Of(CRemoteControl::MASTER), 200}));
    got = tablet.Receive();
    ASSERT_EQ(got.size(), 1u);
    // Fade time goes out as 2.5 s in a float and decodes back to 25 tenths.
    EXPECT_EQ(got[0].m_command.m_nValue, 25);  // 2.5 s as a float, read back in tenths
    EXPECT_EQ(server.ClientCount(), 1);

    server.NotifyChanged(CRemoteControl::Lever(1), 77);
    got = tablet.Receive();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].m_command, (CRemoteCommand{CRemoteControl::Lever(1), 77}));

    // After unsubscribing, a change sends nothing within 200 ms.
    tablet.Send(server.LocalPort(), serialise("/kalvo/unsubscribe", lo_message_new()));
    ASSERT_TRUE(waitFor([&] { return server.ClientCount() == 0; }));
    server.NotifyChanged(CRemoteControl::Lever(1), 78);
    EXPECT_TRUE(tablet.Receive(200).empty());
}

TEST(OscServerTest, WhereToListen)
{
    struct Case
    {
        const char* pszWhere;
        bool bOk;
        const char* pszHost;
        int nPort;
    };
    // A bare port gives an empty host. IPv6 hosts are bracketed. Ports above 65535, an empty host
    // or port, a name that does not resolve, and a bad octet all fail.
    const Case cases[] = {{"9000", true, "", 9000},
                          {"127.0.0.1:9001", true, "127.0.0.1", 9001},
                          {"[::1]:9002", true, "::1", 9002},
                          {"localhost:9003", true, "localhost", 9003},
                          {":9000", false, "", 0},
                          {"127.0.0.1:", false, "", 0},
                          {"70000", false, "", 0},
                          {"127.0.0.1:99999", false, "", 0},
                          // A host is checked as early as a port: a name is not an address of this machine.
                          {"nosuch.example:9004", false, "", 0},
                          {"10.0.0.300:9000", false, "", 0},
                          {"abc", false, "", 0}};
    for (const Case& c : cases) {
        QString strHost;
        int nPort = 0;
        EXPECT_EQ(COscServer::ParseWhere(QString::fromLatin1(c.pszWhere), strHost, nPort), c.bOk) << c.pszWhere;
        if (c.bOk) {
            EXPECT_EQ(strHost, QString::fromLatin1(c.pszHost));
            EXPECT_EQ(nPort, c.nPort);
        }
    }
    // A port in use is a clear failure, and the server stays off.
    COscServer first;
    ASSERT_TRUE(first.Start(QStringLiteral("127.0.0.1:0")));
    COscServer second;
    QString strError;
    EXPECT_FALSE(second.Start(QStringLiteral("127.0.0.1:%1").arg(first.LocalPort()), &strError));
    EXPECT_FALSE(second.IsRunning());
    EXPECT_FALSE(strError.isEmpty());
    EXPECT_FALSE(second.Start(QStringLiteral("no.such.host:9000")));
}

namespace {

// The desk's whole state as the hub gives it: 80 controls.
QList<CRemoteCommand> wholeState()
{
    // kRows × kChannels faders (3 × 24), two levers, two row selectors and four single controls
    // make 80. GO is not among them.
    QList<CRemoteCommand> list;
    for (int r = 1; r <= CRemoteControl::kRows; ++r)
        for (int c = 1; c <= CRemoteControl::kChannels; ++c)
            list.append({CRemoteControl::Fader(r, c), r * c});
    for (int n = 0; n <= 1; ++n) {
        list.append({CRemoteControl::Lever(n), 100 + n});
        list.append({CRemoteControl::LeverRow(n), n + 1});
    }
    for (auto kind : {CRemoteControl::LINK, CRemoteControl::MASTER, CRemoteControl::BLACKOUT, CRemoteControl::FADE_TIME})
        list.append({CRemoteControl::Of(kind), 1});
    return list;
}

const QByteArray& refresh()
{
    // Built once and reused; the test asserts its size is 20 bytes.
    static const QByteArray bytes = serialise("/kalvo/refresh", lo_message_new());
    return bytes;
}

}  // namespace

TEST(OscServerTest, WholeStateAnswersAreNeitherTheDesksWorkNorAnAmplifier)
{
    // The receiving thread's clock stands still unless the test moves it: the
    // limits do not depend on how fast this machine is today.
    std::atomic<std::int64_t> nNowMs{3600000};
    COscServer server;
    // The clock is set before Start, so the server thread uses it from the first datagram on.
    server.SetClock([&] { return COscSubscriptions::Clock::time_point{} + std::chrono::milliseconds(nNowMs.load()); });
    ASSERT_TRUE(server.Start(QStringLiteral("127.0.0.1:0")));
    server.SetState(wholeState());
    server.NotifyChanged(CRemoteControl::Lever(0), 7);  // the copy follows the desk

    // Answered while the user-interface thread does nothing at all.
    UdpClient tablet;
    tablet.Send(server.LocalPort(), serialise("/kalvo/subscribe", lo_message_new()));
    int nState = 0;
    bool bLever = false;
    // Events are not run, so the answers must come from the receiving thread's own copy. The loop
    // reads up to 80 datagrams and looks for lever 0 at 7, which shows NotifyChanged updated that
    // copy.
    for (std::vector<COscRequest> got; !(got = tablet.Receive(2000, false)).empty() && nState < 80; ++nState)
        bLever = bLever || got[0].m_command == CRemoteCommand{CRemoteControl::Lever(0), 7};
    EXPECT_EQ(nState, 80);
    EXPECT_TRUE(bLever);

    // 500 forged requests naming one address and port bring back one state.
    ASSERT_EQ(refresh().size(), 20);
    UdpClient victim;
    const quint64 nBefore = server.StateBytesSent();
    // The clock is frozen, so one client gets one answer. Every 50 sends, the loop waits for the
    // limiter count to nearly catch up, so no request is lost in the socket buffer.
    for (int i = 0; i < 500; ++i) {
        victim.Send(server.LocalPort(), refresh());
        if (i % 50 == 49)  // none lost to a full socket buffer on the way
            waitFor([&] { return server.LimitedCount() >= static_cast<quint64>(i - 5); });
    }
    // One whole state is 80 datagrams.
    EXPECT_EQ(victim.CountUntilQuiet(300), 80);

    // A second later, 500 naming 50 addresses: less comes back than was sent.
    nNowMs += 1000;
    std::vector<std::unique_ptr<UdpClient>> victims;
    for (int i = 0; i < 50; ++i)
        victims.push_back(std::make_unique<UdpClient>());
    const quint64 nBurstBefore = server.StateBytesSent();
    const quint64 nLimitedBefore = server.LimitedCount();
    for (int i = 0; i < 500; ++i) {
        victims[static_cast<std::size_t>(i % 50)]->Send(server.LocalPort(), refresh());
        if (i % 50 == 49)
            waitFor([&] { return server.LimitedCount() - nLimitedBefore >= static_cast<quint64>(i - 5); });
    }
    ASSERT_TRUE(waitFor([&] { return server.LimitedCount() - nLimitedBefore >= 490; }));
    // The answers must total less than the 500 × 20 request bytes.
    EXPECT_LT(server.StateBytesSent() - nBurstBefore, 500u * 20u);
    // Compared with the start of the test, so the first victim's answer counts here.
    EXPECT_GT(server.StateBytesSent(), nBefore);
    // Refresh requests add no client; the single one is the tablet's subscription.
    EXPECT_EQ(server.ClientCount(), 1);  // refreshing is not subscribing
}

TEST(OscServerTest, AfterTenThousandDeadSubscribersATabletGetsTheStateAndTheChanges)
{
    COscServer server;
    ASSERT_TRUE(server.Start(QStringLiteral("127.0.0.1:0")));
    server.SetState(wholeState());
    // Each socket closes at the end of its iteration, so none of these subscribers will ever
    // answer.
    for (int i = 0; i < 10000; ++i) {
        UdpClient gone;
        gone.Send(server.LocalPort(), serialise("/kalvo/subscribe", lo_message_new()));
    }
    ASSERT_TRUE(waitFor([&] { return server.ClientCount() == COscSubscriptions::kMaxClients; }));

    // The tablet asks as Open Stage Control does when it opens, and again when it hears nothing.
    UdpClient tablet;
    int nState = 0;
    // Up to ten subscribe attempts, each read until 500 ms of quiet, stopping once any state has
    // arrived.
    for (int nTry = 0; nTry < 10 && nState == 0; ++nTry) {
        tablet.Send(server.LocalPort(), serialise("/kalvo/subscribe", lo_message_new()));
        while (!tablet.Receive(500).empty())
            ++nState;
    }
    EXPECT_EQ(nState, 80);
    server.NotifyChanged(CRemoteControl::Lever(1), 201);
    std::vector<COscRequest> got = tablet.Receive();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].m_command, (CRemoteCommand{CRemoteControl::Lever(1), 201}));
    // The tablet took a place in the full list without growing it.
    EXPECT_EQ(server.ClientCount(), COscSubscriptions::kMaxClients);
}

TEST(OscServerTest, OnlyAllowedHostsAreHeard)
{
    COscServer server;
    ASSERT_TRUE(server.Start(QStringLiteral("127.0.0.1:0")));
    server.SetState(wholeState());
    int nCommands = 0;
    server.m_fnCommand = [&](const CRemoteCommand&, const COscPeer&) { ++nCommands; };
    UdpClient tablet;

    server.SetAllowList(CRemoteAllowList::Parse(QStringLiteral("10.0.0.0/8, ::1")));
    tablet.Send(server.LocalPort(), serialise("/kalvo/master", withInt(10)));
    tablet.Send(server.LocalPort(), serialise("/kalvo/subscribe", lo_message_new()));
    ASSERT_TRUE(waitFor([&] { return server.RefusedCount() == 2; }));
    EXPECT_TRUE(tablet.Receive(200).empty());
    EXPECT_EQ(nCommands, 0);
    EXPECT_EQ(server.ClientCount(), 0);

    // The new list takes effect on the running server, and the same command now gets through.
    server.SetAllowList(CRemoteAllowList::Parse(QStringLiteral("127.0.0.0/8")));
    tablet.Send(server.LocalPort(), serialise("/kalvo/master", withInt(10)));
    EXPECT_TRUE(waitFor([&] { return nCommands == 1; }));
}
