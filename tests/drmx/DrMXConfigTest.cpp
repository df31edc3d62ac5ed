/*
 * Checks CDrMXConfig from string to hardware. Device strings are parsed into Device records, and
 * strings that parse but cannot work are refused. The list is taken from the command line, else
 * from stored settings, else a default, and is then applied to the device registry. The helpers
 * build complete expected Devices and wipe the stored list. The tests that use settings, the
 * registry or the loopback bus reset them at the start and the end, because all three are shared
 * through Instance() or QSettings and outlive one test.
 */
#include "support/DrMXEnumerate.h"
#include "PtyWidget.h"

#include "drmx/CDrMXConfig.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBus.h"
#include "drmx/DrMXLib.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStandardPaths>

using Kind = CDrMXConfig::Kind;
using Device = CDrMXConfig::Device;

namespace {
// Every field is set, so EXPECT_EQ compares the whole record. The defaults (priority 100, no path,
// input -1, count 1) are what Parse gives when a string leaves those parts out, so most cases only
// name kind, host, port and universe.
Device make(Kind kind, std::string host, std::uint16_t port, int universe, int priority = 100,
            std::string path = {}, long long input = -1, int count = 1)
{
    Device d;
    d.kind = kind;
    d.host = std::move(host);
    d.port = port;
    d.universe = universe;
    d.priority = priority;
    d.path = std::move(path);
    d.input = input;
    d.count = count;
    return d;
}

void clearStored()
{
    // Test mode is switched on before the QSettings below is built, so locations Qt derives from
    // QStandardPaths are test ones.
    QStandardPaths::setTestModeEnabled(true);
    QSettings settings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF"));
    // Only the device list key goes; sync() writes the removal out so that a QSettings made later
    // sees it.
    settings.remove(QStringLiteral("DMX/devices"));
    settings.sync();
}

}  // namespace

TEST(DrMXConfigTest, ParsesEveryForm)
{
    // The cases also cover the defaults. With no port, Art-Net gets 6454 and sACN gets 5568.
    // Surrounding spaces and an upper-case scheme are accepted. An empty sACN host stays empty.
    const struct { const char* text; Device want; } cases[] = {
        {"artnet://127.0.0.1/0", make(Kind::ArtNet, "127.0.0.1", 6454, 0)},
        {"artnet://node-7.local:6455/32767", make(Kind::ArtNet, "node-7.local", 6455, 32767)},
        {" ARTNET://10.0.0.255/257 ", make(Kind::ArtNet, "10.0.0.255", 6454, 257)},
        {"sacn:///1", make(Kind::Sacn, "", 5568, 1)},
        {"sacn://127.0.0.1/63999", make(Kind::Sacn, "127.0.0.1", 5568, 63999)},
        {"sacn://127.0.0.1:5569/7?priority=0", make(Kind::Sacn, "127.0.0.1", 5569, 7, 0)},
        {"sacn:///2?priority=200", make(Kind::Sacn, "", 5568, 2, 200)},
        {"usbpro://auto", make(Kind::UsbPro, "", 0, 0)},
        {"usbpro:///dev/ttyUSB0", make(Kind::UsbPro, "", 0, 0, 100, "/dev/ttyUSB0")},
        {"ola://0", make(Kind::Ola, "", 0, 0)},
        {"ola://1?input=2", make(Kind::Ola, "", 0, 1, 100, {}, 2)},
        {"loopback://", make(Kind::Loopback, "", 0, 0)},
        {"loopback://4", make(Kind::Loopback, "", 0, 0, 100, {}, -1, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Device d;
        QString error;
        // ASSERT ends the whole test at the first string that fails to parse, printing Parse's
        // error text.
        ASSERT_TRUE(CDrMXConfig::Parse(QString::fromUtf8(c.text), d, error)) << error.toStdString();
        EXPECT_EQ(d, c.want);
    }
}

TEST(DrMXConfigTest, RefusesBadStringsWithAMessageNamingThem)
{
    const char* bad[] = {
        "", "127.0.0.1", "dmx://1", "artnet://127.0.0.1", "artnet:///0", "artnet://127.0.0.1/32768",
        "artnet://127.0.0.1/-1", "artnet://127.0.0.1:0/1", "artnet://127.0.0.1:65536/1", "artnet://127.0.0.1/1?x=1",
        "artnet://a b/1", "artnet://127.0.0.1/0x10", "sacn://127.0.0.1/0", "sacn:///64000", "sacn://",
        "sacn:///1?priority=201", "sacn:///1?priority=", "sacn:///1?prio=5", "sacn:///1?priority=5&priority=6",
        "usbpro://", "usbpro://ttyUSB0", "usbpro://auto?x", "ola://", "ola://-1", "ola://2147483648",
        "ola://1?input=1", "ola://1?output=2", "loopback://0", "loopback://65", "loopback://x",
        "artnet://127.0.0.1/99999999999999999999",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // The record starts with values no string here would produce. The comparison below then
        // shows that a failed Parse leaves its output exactly as it was.
        Device d = make(Kind::ArtNet, "unchanged", 1, 1);
        const Device before = d;
        QString error;
        EXPECT_FALSE(CDrMXConfig::Parse(QString::fromUtf8(text), d, error));
        // The message must quote the whole input in double quotes, even the empty string (as "").
        EXPECT_TRUE(error.contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(text)))) << error.toStdString();
        EXPECT_EQ(d, before);
    }
}

// Strings that parse but can never work are refused before they are used,
// each message quoting at most the first 80 characters of the string, with
// control characters made visible; the good strings of the list stay.
TEST(DrMXConfigTest, RefusesWhatCanNeverWorkAndQuotesItShort)
{
    // The 10000-character host is far past the 80 characters Quote keeps.
    const QString longHost = QStringLiteral("artnet://") + QString(10000, u'a') + QStringLiteral("/0");
    // \x1b is an ESC control character inside the host.
    const QString control = QStringLiteral("artnet://a\x1b[2Jb/0");
    const struct
    {
        QString text;
        bool refused;
    } cases[] = {
        {"artnet://256.256.256.256/0", true},
        {"sacn://1.2.3.400/1", true},
        {"artnet://10.0.0.1/0", false},
        {"artnet://printer-7.local/0", false},
        {"usbpro:///dev/null", true},
        {"usbpro:///no/such/port", true},
        {"usbpro:///tmp", true},  // a directory
        {"usbpro:///dev/ptmx", false},
        {longHost, true},
        {control, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.left(90).toStdString());
        // A good loopback string goes first, so a refusal of the tested string must report index
        // 1. This shows that indices count places in the list, not refusals.
        const auto refusals = CDrMXConfig::Refusals({QStringLiteral("loopback://1"), c.text});
        ASSERT_EQ(refusals.size(), c.refused ? 1 : 0);
        if (!c.refused)
            continue;
        EXPECT_EQ(refusals[0].nIndex, 1);
        EXPECT_TRUE(refusals[0].strMessage.contains(CDrMXConfig::Quote(c.text)));
    }
    // Quote keeps the first 80 characters and puts the ellipsis inside the closing quote.
    EXPECT_EQ(CDrMXConfig::Quote(longHost), QStringLiteral("\"") + longHost.left(80) + QStringLiteral("…\""));
    // The ESC becomes U+FFFD, and the rest of the string, including "[2J", is kept as text.
    EXPECT_EQ(CDrMXConfig::Quote(control), QStringLiteral("\"artnet://a\uFFFD[2Jb/0\""));

    // At most four universes: a fifth device, or a loopback set that would
    // reach past the fourth, is refused; a refused string holds its universe.
    const QStringList five{"artnet://10.0.0.1/0", "bad", "artnet://10.0.0.3/0", "loopback://2", "artnet://10.0.0.4/0"};
    std::vector<int> refused;
    for (const auto& r : CDrMXConfig::Refusals(five))
        refused.push_back(r.nIndex);
    EXPECT_EQ(refused, (std::vector<int>{1, 3, 4}));
}

TEST(DrMXConfigTest, DevicesFromTheCommandLineElseTheSettingsElseTheDefault)
{
    clearStored();
    const struct { QStringList args; QStringList rest; QStringList devices; int errors; } cases[] = {
        {{"kalvo-cf", "--dmx", "artnet://127.0.0.1/0", "show.kcf", "--dmx=loopback://"},
         {"kalvo-cf", "show.kcf"}, {"artnet://127.0.0.1/0", "loopback://"}, 0},
        {{"kalvo-cf", "--dmx", "bad://"}, {"kalvo-cf"}, {"bad://"}, 0},  // checked later, when applied
        {{"kalvo-cf", "show.kcf", "--dmx"}, {"kalvo-cf", "show.kcf"}, {"usbpro://auto"}, 1},
        {{"kalvo-cf", "--", "--dmx", "x"}, {"kalvo-cf", "--", "--dmx", "x"}, {"usbpro://auto"}, 0},
        {{"--dmx", "x"}, {"--dmx", "x"}, {"usbpro://auto"}, 0},  // [0] is the program
        {{"kalvo-cf"}, {"kalvo-cf"}, {"usbpro://auto"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QStringList args = c.args;
        QStringList errors;
        EXPECT_EQ(CDrMXConfig::TakeDeviceArguments(args, &errors), c.devices);
        EXPECT_EQ(args, c.rest);
        EXPECT_EQ(errors.size(), c.errors);
    }

    // When the command line names no device, the stored list is returned.
    CDrMXConfig::StoreDevices({"sacn:///3", "ola://1"});
    QStringList args{"kalvo-cf"};
    EXPECT_EQ(CDrMXConfig::TakeDeviceArguments(args), (QStringList{"sacn:///3", "ola://1"}));
    // A device on the command line wins over the stored list.
    args = QStringList{"kalvo-cf", "--dmx=loopback://"};
    EXPECT_EQ(CDrMXConfig::TakeDeviceArguments(args), QStringList{"loopback://"});
    // The stored list is wiped again so that no later test starts with it.
    clearStored();
}

// The configured strings reach the device library in order, bad ones
// skipped with their message, and a widget given by its port is driven.
TEST(DrMXConfigTest, ApplyHandsTheUsableDevicesToTheLibraryInOrder)
{
    // The loopback bus is shared, so it is reset before and after Apply registers backends that
    // use it.
    CLoopbackBus::Instance().Reset();
    // The serial bytes 78 56 34 12 come back in the identifier in reverse order, as PRO12345678
    // below.
    PtyWidget widget({0x78, 0x56, 0x34, 0x12});
    const QStringList devices{QString::fromStdString("usbpro://" + widget.Path()), "sacn://nowhere:", "loopback://1",
                              "artnet://127.0.0.1:1/0", "sacn://127.0.0.1:1/9", "loopback://"};
    const QStringList errors = CDrMXConfig::Apply(devices);
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("\"sacn://nowhere:\"")));
    EXPECT_TRUE(errors[1].contains(QStringLiteral("\"sacn://127.0.0.1:1/9\"")));  // a fifth universe
    EXPECT_TRUE(errors[2].contains(QStringLiteral("\"loopback://\"")));
    // Check must report the same messages as Apply, in the same order.
    EXPECT_EQ(CDrMXConfig::Check(devices), errors);
    // Identifiers count the configured strings, so they stay put when an
    // earlier string is bad; so do the universes, with a gap for the bad one.
    EXPECT_EQ(EnumerateAllDevices(), (std::vector<std::u16string>{u"PRO12345678", u"LOOP0", u"ARTNET3"}));
    std::vector<int> universes;
    for (const auto& backend : CDrMXRegistry::Instance().Backends())
        universes.push_back(backend->FirstUniverse());
    EXPECT_EQ(universes, (std::vector<int>{0, 2, 3}));

    // The identifier is the one derived from the widget's serial, so this opens the serial device
    // on the pty.
    const HDRMX h = DrMX_OpenIDW(u"PRO12345678");
    ASSERT_NE(h, 0u);
    DrMXSlot frame[DRMX_FRAME_SIZE];
    // Slot 0 is the start code 0, and slot i carries i % 200, so the last slot, 512, carries 112.
    for (int i = 0; i < DRMX_FRAME_SIZE; ++i)
        frame[i] = static_cast<std::uint8_t>(i == 0 ? 0 : i % 200);
    // DrMX_Write gives 1 on success.
    EXPECT_EQ(DrMX_Write(h, frame, DRMX_FRAME_SIZE, 500), 1);
    ASSERT_TRUE(widget.WaitFrames(1));
    const auto sent = widget.Frames()[0];
    // The widget's label 6 payload is the full 513 slots, start code included.
    ASSERT_EQ(sent.size(), 513u);
    EXPECT_EQ(sent[0], 0);
    EXPECT_EQ(sent[1], 1);
    EXPECT_EQ(sent[512], 512 % 200);
    DrMX_Close(h);

    // Empty backends leave the registry with no devices for the tests that follow.
    CDrMXRegistry::Instance().SetBackends({});
    CLoopbackBus::Instance().Reset();
}
