// The Art-Net reader's "slots" field meets Qt's keyword: it comes first.
#include "drmx/CArtNetNodes.h"

#include "app/CDmxSettingsDlg.h"

#include "drmx/CDrMXConfig.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBus.h"
#include "output/DoctorMXList.h"
#include "support/TestNetwork.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <arpa/inet.h>

namespace {
std::vector<std::u16string> ids()
{
    return CDrMXRegistry::Instance().Enumerate();
}
}  // namespace

// OK with a bad line stores, applies and drops nothing; with a good list it
// does all three, so the refresh re-enumerates the new devices.
TEST(DmxSettingsDlgTest, CommitChecksStoresAppliesAndDrops)
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF")).remove(QStringLiteral("DMX"));
    CLoopbackBus::Instance().Reset();
    CDrMXConfig::Apply({QStringLiteral("loopback://1")});
    DmxTakeDropRequest();

    CDmxSettingsDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("DMX出力設定"));
    EXPECT_EQ(dlg.Devices(), QStringList{QStringLiteral("loopback://1")});

    const struct { QStringList lines; QString named; } bad[] = {
        {{QStringLiteral("loopback://3"), QStringLiteral("artnet://x")}, QStringLiteral("\"artnet://x\"")},
        {{QStringLiteral("  ")}, QStringLiteral("1台以上")},
    };
    for (const auto& c : bad) {
        dlg.SetDevices(c.lines);
        EXPECT_FALSE(dlg.Commit());
        EXPECT_TRUE(dlg.ErrorText().contains(c.named)) << dlg.ErrorText().toStdString();
        EXPECT_TRUE(CDrMXConfig::StoredDevices().isEmpty());
        EXPECT_FALSE(DmxDropRequested());
        EXPECT_EQ(ids(), std::vector<std::u16string>{u"LOOP0"});
    }

    dlg.SetDevices({QStringLiteral("  loopback://2"), QString(), QStringLiteral("artnet://127.0.0.1/1  ")});
    EXPECT_TRUE(dlg.Commit());
    EXPECT_TRUE(dlg.ErrorText().isEmpty());
    const QStringList want{QStringLiteral("loopback://2"), QStringLiteral("artnet://127.0.0.1/1")};
    EXPECT_EQ(CDrMXConfig::StoredDevices(), want);
    EXPECT_EQ(CDrMXConfig::Applied(), want);
    EXPECT_TRUE(DmxTakeDropRequest());
    EXPECT_EQ(ids(), (std::vector<std::u16string>{u"LOOP0", u"LOOP1", u"ARTNET1"}));

    QSettings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF")).remove(QStringLiteral("DMX"));
    CDrMXRegistry::Instance().SetBackends({});
    CLoopbackBus::Instance().Reset();
}

// A stream by multicast where the network has no route for it is said below
// the list, while the lines are edited; a unicast stream is not.
TEST(DmxSettingsDlgTest, SaysWhatTheNetworkCannotCarry)
{
    const QStringList devices{QStringLiteral("sacn://127.0.0.1/2"), QStringLiteral("sacn:///1")};
    for (const bool bRoute : {false, true}) {
        SCOPED_TRACE(bRoute ? "with a route for multicast" : "without a route for multicast");
        TestNetwork network(bRoute);
        if (!network.Ok())
            GTEST_SKIP() << "no network namespace can be made here";
        CDmxSettingsDlg dlg(devices, nullptr);
        if (bRoute) {
            EXPECT_TRUE(dlg.NoteText().isEmpty()) << dlg.NoteText().toStdString();
            continue;
        }
        EXPECT_TRUE(dlg.NoteText().startsWith(QStringLiteral("sacn:///1: マルチキャストの経路がない")))
            << dlg.NoteText().toStdString();
        EXPECT_FALSE(dlg.NoteText().contains(QStringLiteral("127.0.0.1")));
        dlg.SetDevices({QStringLiteral("sacn://127.0.0.1/2")});
        EXPECT_TRUE(dlg.NoteText().isEmpty());
    }
}

// The dialog offers what it found: here an Art-Net node that answered a
// poll (two output ports, one of them ours already in the list). No olad
// runs here and none is started. A pick adds a line, never twice.
TEST(DmxSettingsDlgTest, OffersTheNodesThatAnsweredAndAddsAPick)
{
    CArtNetPacket::PollReplyInfo info;  // a reply as a node with one port sends it
    info.portAddress = 0x0012;
    std::vector<std::uint8_t> reply = CArtNetPacket::BuildPollReply(info);
    reply[174 + 1] = 0x80;  // and a second output port: Port-Address 0x0013
    reply[190 + 1] = 0x03;
    const char name[] = "DIMMER-RACK";
    std::copy(name, name + sizeof name, reply.begin() + 26);
    CArtNetPacket::PollReply parsed;
    ASSERT_TRUE(CArtNetPacket::ParsePollReply(reply.data(), reply.size(), parsed));
    CArtNetNodes::Instance().Clear();
    CArtNetNodes::Instance().Heard(in_addr{htonl(0x7F000002)}, parsed);

    CDmxSettingsDlg dlg(QStringList{QStringLiteral("artnet://127.0.0.2/18")}, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.IsSearching(); }, 10000));
    const QStringList found = dlg.Candidates();
    EXPECT_TRUE(found.contains("artnet://127.0.0.2/18")) << found.join(" | ").toStdString();
    EXPECT_TRUE(found.contains("artnet://127.0.0.2/19")) << found.join(" | ").toStdString();
    for (const QString& s : found)
        EXPECT_FALSE(s.startsWith("ola://")) << "no olad runs here";
    EXPECT_TRUE(CDrMXConfig::Check(found).isEmpty()) << "every offer is a usable string";

    dlg.AddCandidate(static_cast<int>(found.indexOf("artnet://127.0.0.2/18")));
    dlg.AddCandidate(static_cast<int>(found.indexOf("artnet://127.0.0.2/19")));
    dlg.AddCandidate(static_cast<int>(found.indexOf("artnet://127.0.0.2/19")));
    dlg.AddCandidate(-1);
    EXPECT_EQ(dlg.Devices(), (QStringList{"artnet://127.0.0.2/18", "artnet://127.0.0.2/19"}));
    CArtNetNodes::Instance().Clear();
}
