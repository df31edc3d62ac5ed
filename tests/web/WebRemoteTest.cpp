// The web remote's readers and rules, in process: the message reader's
// grammar and pace, pairing (links that expire and work once, revocation,
// what survives a restart), the Host and Origin check, the screening of a
// request's head and the --web options.
#include "web/CWebHostCheck.h"
#include "web/CWebListener.h"
#include "web/CWebMessageReader.h"
#include "web/CWebOptions.h"
#include "web/CWebPairing.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

using namespace std::chrono_literals;

// Each row gets a fresh reader, so the connection's pace limit on one reader cannot turn a later
// valid row into a rejection. The three malformed inputs at the end share one reader so that its
// BAD count can be checked.
TEST(WebMessageReader, TakesExactlyTheGrammar)
{
    // The expected command is compared only when the expected result is COMMAND. The SYNC, NOOP
    // and BAD rows leave it default-built.
    struct Case
    {
        const char* pszMessage;
        CWebMessageReader::EResult nResult;
        CRemoteCommand command;
    };
    // Valid rows sit on the edges of each range, e.g. "f 3 24 255" is the top corner of rows 1..3,
    // columns 1..24 and values 0..255. The BAD rows step one past an edge ("f 4 1 0", "f 1 25 0",
    // "f 1 1 256", "t 1000") or break the exact form. A bare "g" reads as GO with value 1, while
    // "g 1" is BAD.
    const Case cases[] = {
        {"f 1 1 0", CWebMessageReader::COMMAND, {CRemoteControl::Fader(1, 1), 0}},
        {"f 3 24 255", CWebMessageReader::COMMAND, {CRemoteControl::Fader(3, 24), 255}},
        {"l 1 7", CWebMessageReader::COMMAND, {CRemoteControl::Lever(1), 7}},
        {"r 0 0", CWebMessageReader::COMMAND, {CRemoteControl::LeverRow(0), 0}},
        {"k 1", CWebMessageReader::COMMAND, {CRemoteControl::Of(CRemoteControl::LINK), 1}},
        {"m 128", CWebMessageReader::COMMAND, {CRemoteControl::Of(CRemoteControl::MASTER), 128}},
        {"b 0", CWebMessageReader::COMMAND, {CRemoteControl::Of(CRemoteControl::BLACKOUT), 0}},
        {"g", CWebMessageReader::COMMAND, {CRemoteControl::Of(CRemoteControl::GO), 1}},
        {"t 999", CWebMessageReader::COMMAND, {CRemoteControl::Of(CRemoteControl::FADE_TIME), 999}},
        {"s", CWebMessageReader::SYNC, {}},
        {"n", CWebMessageReader::NOOP, {}},
        // Out of range, wrong count, not plain numbers, stray spaces, unknown verbs.
        {"f 0 1 0", CWebMessageReader::BAD, {}},
        {"f 4 1 0", CWebMessageReader::BAD, {}},
        {"f 1 25 0", CWebMessageReader::BAD, {}},
        {"f 1 1 256", CWebMessageReader::BAD, {}},
        {"f 1 1", CWebMessageReader::BAD, {}},
        {"f 1 1 1 1", CWebMessageReader::BAD, {}},
        {"f 1 1 -1", CWebMessageReader::BAD, {}},
        {"f 1 1 +1", CWebMessageReader::BAD, {}},
        {"f 1 1 01", CWebMessageReader::BAD, {}},
        {"f 1 1 1e2", CWebMessageReader::BAD, {}},
        {"f  1 1 1", CWebMessageReader::BAD, {}},
        {"f 1 1 1 ", CWebMessageReader::BAD, {}},
        {" g", CWebMessageReader::BAD, {}},
        {"g 1", CWebMessageReader::BAD, {}},
        {"l 2 0", CWebMessageReader::BAD, {}},
        {"r 0 4", CWebMessageReader::BAD, {}},
        {"k 2", CWebMessageReader::BAD, {}},
        {"t 1000", CWebMessageReader::BAD, {}},
        {"fa 1 1 1", CWebMessageReader::BAD, {}},
        {"x", CWebMessageReader::BAD, {}},
        {"", CWebMessageReader::BAD, {}},
        {"IO|INPUT|0|0", CWebMessageReader::BAD, {}},
        {"m 1\n", CWebMessageReader::BAD, {}},
    };
    for (const Case& c : cases) {
        CWebMessageReader reader;
        // The time argument is a default time point; one read per fresh reader stays inside its
        // burst.
        const CWebMessageReader::Result r = reader.Read(QByteArray(c.pszMessage), {});
        EXPECT_EQ(r.nResult, c.nResult) << c.pszMessage;
        if (c.nResult == CWebMessageReader::COMMAND) {
            EXPECT_EQ(r.command, c.command) << c.pszMessage;
        }
    }
    // A length one byte over kMaxBytes, a non-ASCII byte pair and an embedded NUL after an
    // otherwise valid "m 1" are each BAD.
    CWebMessageReader reader;
    EXPECT_EQ(reader.Read(QByteArray(CWebMessageReader::kMaxBytes + 1, '1'), {}).nResult, CWebMessageReader::BAD);
    EXPECT_EQ(reader.Read(QByteArray::fromHex("6620c3a1"), {}).nResult, CWebMessageReader::BAD);  // not ASCII
    EXPECT_EQ(reader.Read(QByteArray("m 1\0", 4), {}).nResult, CWebMessageReader::BAD);
    // BadCount tallies BAD results on this reader, so the three reads above give exactly 3.
    EXPECT_EQ(reader.BadCount(), 3u);
}

// Every read in the first flood uses the same instant t0, so no room is returned between reads.
TEST(WebMessageReader, KeepsTheConnectionsPace)
{
    CWebMessageReader reader;
    const CWebMessageReader::Clock::time_point t0{};
    int nTaken = 0;
    // With 2 * kBurst reads at t0, exactly kBurst are COMMAND and the other kBurst are refused.
    for (int i = 0; i < CWebMessageReader::kBurst * 2; ++i)
        nTaken += reader.Read("m 1", t0).nResult == CWebMessageReader::COMMAND ? 1 : 0;
    // A burst goes through, the rest of the flood does not.
    EXPECT_EQ(nTaken, CWebMessageReader::kBurst);
    // Refused reads are counted by LimitedCount rather than BadCount, so a flood of valid lines
    // reports kBurst limited reads.
    EXPECT_EQ(reader.LimitedCount(), static_cast<quint64>(CWebMessageReader::kBurst));
    // Time gives back room at the sustained rate, never more than the burst.
    EXPECT_EQ(reader.Read("m 1", t0 + 10ms).nResult, CWebMessageReader::COMMAND);
    nTaken = 0;
    // An hour later the room is capped at the burst: only kBurst of the 2 * kBurst reads pass, not
    // an hour's worth at the sustained rate.
    for (int i = 0; i < CWebMessageReader::kBurst * 2; ++i)
        nTaken += reader.Read("m 1", t0 + 1h).nResult == CWebMessageReader::COMMAND ? 1 : 0;
    EXPECT_EQ(nTaken, CWebMessageReader::kBurst);
}

TEST(WebMessageReader, LinesReadBackAsTheSameCommands)
{
    // The four commands cover a fader, a lever, a lever row and a numeric control, and each must
    // survive Line followed by Read unchanged.
    for (const CRemoteCommand& cmd : {CRemoteCommand{CRemoteControl::Fader(2, 17), 128},
                                      CRemoteCommand{CRemoteControl::Lever(1), 0},
                                      CRemoteCommand{CRemoteControl::LeverRow(0), 3},
                                      CRemoteCommand{CRemoteControl::Of(CRemoteControl::FADE_TIME), 25}}) {
        CWebMessageReader reader;
        const auto r = reader.Read(CWebMessageReader::Line(cmd), {});
        EXPECT_EQ(r.nResult, CWebMessageReader::COMMAND);
        EXPECT_EQ(r.command, cmd);
    }
    // The wire form is the verb followed by the numbers, separated by single spaces, with no
    // trailing space.
    EXPECT_EQ(CWebMessageReader::Line({CRemoteControl::Fader(2, 17), 128}), "f 2 17 128");
}

TEST(WebPairing, ALinkPairsOnceWithinItsLife)
{
    // Expiry is judged on the steady Clock passed in. The wall time goes separately to Redeem,
    // alongside the address and browser name.
    const CWebPairing::Clock::time_point t0 = CWebPairing::Clock::now();
    const QDateTime wall = QDateTime::currentDateTime();
    struct Case
    {
        const char* pszWhat;
        CWebPairing::Clock::duration after;
        bool bSameCode;
        bool bPairs;
    };
    // The two expiry rows show a link's life is half-open: kLinkLife - 1s after NewCode still
    // pairs, while exactly kLinkLife does not.
    const Case cases[] = {
        {"at once", 0s, true, true},
        {"just before expiry", CWebPairing::kLinkLife - 1s, true, true},
        {"at expiry", CWebPairing::kLinkLife, true, false},
        {"another code", 1s, false, false},
    };
    for (const Case& c : cases) {
        CWebPairing pairing;
        const QByteArray code = pairing.NewCode(t0);
        EXPECT_GE(code.size(), 20) << c.pszWhat;
        // The wrong-code row asks with fresh random text instead of the issued code.
        const QByteArray asked = c.bSameCode ? code : CWebPairing::RandomText(16);
        const QByteArray token = pairing.Redeem(asked, t0 + c.after, "10.0.0.5", "Phone", wall);
        EXPECT_EQ(!token.isEmpty(), c.bPairs) << c.pszWhat;
        if (token.isEmpty())
            continue;
        EXPECT_GE(token.size(), 40) << c.pszWhat;  // 256 random bits
        EXPECT_FALSE(pairing.Check(token).isEmpty()) << c.pszWhat;
        // Once only: the same link again pairs no one.
        EXPECT_TRUE(pairing.Redeem(code, t0 + c.after, "10.0.0.6", "Other", wall).isEmpty()) << c.pszWhat;
        // The refused second redeem adds no device, leaving only the first pairing.
        EXPECT_EQ(pairing.Devices().size(), 1) << c.pszWhat;
    }
    // A new code ends the old one.
    CWebPairing pairing;
    const QByteArray first = pairing.NewCode(t0);
    // Issuing a second code replaces the first, even at the same instant, so the first no longer
    // redeems.
    pairing.NewCode(t0);
    EXPECT_TRUE(pairing.Redeem(first, t0, "10.0.0.5", "Phone", wall).isEmpty());
}

TEST(WebPairing, RevokedAndKeptDevices)
{
    const auto t0 = CWebPairing::Clock::now();
    const QDateTime wall = QDateTime::currentDateTime();
    CWebPairing pairing;
    pairing.NewCode(t0);
    // Code returns the link currently issued. A new NewCode is needed before the second device
    // because a redeemed link does not pair twice.
    const QByteArray a = pairing.Redeem(pairing.Code(), t0, "10.0.0.5", "Phone A", wall);
    pairing.NewCode(t0);
    const QByteArray b = pairing.Redeem(pairing.Code(), t0, "10.0.0.6", "Tablet B", wall);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NE(a, b);
    // An unknown token and an empty token both check as empty, which is the "not paired" result.
    EXPECT_TRUE(pairing.Check("not a token").isEmpty());
    EXPECT_TRUE(pairing.Check(QByteArray()).isEmpty());

    // Kept across a restart: digests only, never the tokens themselves.
    QTemporaryDir dir;
    const QString strFile = dir.filePath(QStringLiteral("s.ini"));
    {
        QSettings settings(strFile, QSettings::IniFormat);
        pairing.Save(settings);
    }
    QFile file(strFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // The saved file must not hold either raw token as bytes, only something derived from it.
    EXPECT_FALSE(stored.contains(a));
    EXPECT_FALSE(stored.contains(b));
    CWebPairing again;
    {
        QSettings settings(strFile, QSettings::IniFormat);
        // The keys follow QSettings' array layout, whose indices start at 1, so raising size to 3
        // adds a third entry whose digest is not hex.
        settings.setValue(QStringLiteral("Web/devices/3/digest"), QStringLiteral("not hex"));
        settings.setValue(QStringLiteral("Web/devices/size"), 3);
        again.Load(settings);
    }
    // Load skips the damaged third entry and keeps the two saved devices in their saved order, so
    // index 1 is still Tablet B.
    ASSERT_EQ(again.Devices().size(), 2);  // the damaged entry pairs nothing
    EXPECT_EQ(again.Devices().at(1).m_strBrowser, QStringLiteral("Tablet B"));
    EXPECT_FALSE(again.Check(a).isEmpty());

    // The value Check returns for a token is what Revoke takes. Revoking it stops a from checking
    // while b still checks.
    EXPECT_TRUE(again.Revoke(again.Check(a)));
    EXPECT_TRUE(again.Check(a).isEmpty());
    EXPECT_FALSE(again.Check(b).isEmpty());
    // Once a's device is gone, revoking by a's digest finds nothing and returns false.
    EXPECT_FALSE(again.Revoke(CWebPairing::Digest(a)));
}

TEST(WebHostCheck, OnlyTheDeskItself)
{
    CWebHostCheck hosts;
    hosts.Set({QStringLiteral("192.168.1.10"), QStringLiteral("fe80::1"), QStringLiteral("localhost")}, 8080, false);
    struct Case
    {
        const char* pszHost;
        const char* pszOrigin;
        bool bUpgrade;
        CWebHostCheck::EResult nResult;
    };
    // The host name is matched case-insensitively and IPv6 is bracketed. A missing or wrong port
    // is BAD_HOST on 8080, as is any name outside the list. The Origin must give the same scheme,
    // name and port as the Host header, so localhost in the origin against a numeric Host fails.
    // An upgrade with no Origin fails, and the literal "null" fails.
    const Case cases[] = {
        {"192.168.1.10:8080", "", false, CWebHostCheck::OK},
        {"192.168.1.10:8080", "http://192.168.1.10:8080", true, CWebHostCheck::OK},
        {"LOCALHOST:8080", "http://localhost:8080", true, CWebHostCheck::OK},
        {"[fe80::1]:8080", "http://[fe80::1]:8080", true, CWebHostCheck::OK},
        {"192.168.1.10:8080", "", true, CWebHostCheck::BAD_ORIGIN},  // an upgrade names its page
        {"192.168.1.10:8080", "http://evil.example", false, CWebHostCheck::BAD_ORIGIN},
        {"192.168.1.10:8080", "http://evil.example", true, CWebHostCheck::BAD_ORIGIN},
        {"192.168.1.10:8080", "https://192.168.1.10:8080", true, CWebHostCheck::BAD_ORIGIN},
        {"192.168.1.10:8080", "http://localhost:8080", true, CWebHostCheck::BAD_ORIGIN},
        {"192.168.1.10:8080", "null", true, CWebHostCheck::BAD_ORIGIN},
        {"evil.example:8080", "http://evil.example:8080", true, CWebHostCheck::BAD_HOST},  // DNS rebinding
        {"192.168.1.10", "", false, CWebHostCheck::BAD_HOST},
        {"192.168.1.10:80", "", false, CWebHostCheck::BAD_HOST},
        {"192.168.1.11:8080", "", false, CWebHostCheck::BAD_HOST},
        {"", "", false, CWebHostCheck::BAD_HOST},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hosts.Check(c.pszHost, c.pszOrigin, c.bUpgrade), c.nResult) << c.pszHost << " " << c.pszOrigin;
    // On the default port the port may be left out; HTTPS pages come from https://.
    hosts.Set({QStringLiteral("10.0.0.1")}, 443, true);
    EXPECT_EQ(hosts.Check("10.0.0.1", "https://10.0.0.1", true), CWebHostCheck::OK);
    EXPECT_EQ(hosts.Check("10.0.0.1:443", "https://10.0.0.1:443", true), CWebHostCheck::OK);
    EXPECT_EQ(hosts.Check("10.0.0.1", "http://10.0.0.1", true), CWebHostCheck::BAD_ORIGIN);
}

TEST(WebListener, ReadsTheHeadItScreens)
{
    CWebListener::CHead head;
    // Repeated Cookie lines are joined with "; " in their order. An Upgrade header with Connection
    // listing Upgrade among other tokens sets m_bUpgrade.
    ASSERT_TRUE(CWebListener::ParseHead("GET /ws HTTP/1.1\r\nHost: 10.0.0.1:8080\r\nUpgrade: websocket\r\n"
                                        "Connection: keep-alive, Upgrade\r\nOrigin: http://10.0.0.1:8080\r\n"
                                        "Cookie: a=1\r\nCookie: kalvo_web=T\r\n",
                                        head));
    EXPECT_EQ(head.m_path, "/ws");
    EXPECT_EQ(head.m_host, "10.0.0.1:8080");
    EXPECT_EQ(head.m_origin, "http://10.0.0.1:8080");
    EXPECT_EQ(head.m_cookie, "a=1; kalvo_web=T");
    EXPECT_TRUE(head.m_bUpgrade);
    struct Case
    {
        const char* pszHead;
        bool bOk;
        bool bUpgrade;
    };
    // Rejected heads: no Host, two Host lines, a line without a colon, an absolute-form target, a
    // protocol other than HTTP/1.1, and a request line with no version.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n", true, false},
        {"GET / HTTP/1.1\r\nHost: a\r\nUpgrade: h2c\r\n", true, true},  // any upgrade gets the upgrade rules
        {"GET / HTTP/1.1\r\n", false, false},                           // no Host
        {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n", false, false},      // two
        {"GET / HTTP/1.1\r\nHost: a\r\nno colon\r\n", false, false},
        {"GET http://x/ HTTP/1.1\r\nHost: a\r\n", false, false},
        {"GET / SPDY/3\r\nHost: a\r\n", false, false},
        {"GET /\r\nHost: a\r\n", false, false},
    };
    for (const Case& c : cases) {
        CWebListener::CHead h;
        EXPECT_EQ(CWebListener::ParseHead(c.pszHead, h), c.bOk) << c.pszHead;
        if (c.bOk) {
            EXPECT_EQ(h.m_bUpgrade, c.bUpgrade) << c.pszHead;
        }
    }
}

TEST(WebOptions, CommandLine)
{
    // Both "--web-cert=value" and "--web-key value" forms are read. Every --web option and its
    // value are removed from args, leaving the program name and the show file.
    QStringList args = {"kalvo-cf", "--web", "8080", "--web-cert=/c.pem", "--web-key", "/k.pem", "show.kalvo"};
    QStringList errors;
    const CWebOptions options = CWebOptions::TakeArguments(args, &errors);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(options.m_bGiven);
    EXPECT_EQ(options.m_strWhere, QStringLiteral("8080"));
    EXPECT_EQ(options.m_strCert, QStringLiteral("/c.pem"));
    EXPECT_EQ(options.m_strKey, QStringLiteral("/k.pem"));
    EXPECT_EQ(args, QStringList({"kalvo-cf", "show.kalvo"}));
    // Each bad address leaves the options not given and adds exactly one error: a host name with a
    // port, a port past 65535, or an empty port.
    for (const char* pszBad : {"host.example:80", "99999", "1.2.3.4:"}) {
        QStringList bad = {"kalvo-cf", "--web", pszBad};
        QStringList errs;
        EXPECT_FALSE(CWebOptions::TakeArguments(bad, &errs).m_bGiven) << pszBad;
        EXPECT_EQ(errs.size(), 1) << pszBad;
    }
    // --web as the last argument, with no value after it, also yields exactly one error.
    QStringList last = {"kalvo-cf", "--web"};
    QStringList errs;
    CWebOptions::TakeArguments(last, &errs);
    EXPECT_EQ(errs.size(), 1);
}
