#include "app/CDmxSettingsDlg.h"

#include "drmx/CDrMXConfig.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBus.h"
#include "output/DoctorMXList.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStandardPaths>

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
