#include "AppFixture.h"

#include "output/CDeviceStatusText.h"
#include "app/CStartupWarnings.h"
#include "app/CStatusLine.h"
#include "control/CDeskControl.h"
#include "drmx/CDrMXConfig.h"
#include "output/CMonFrame.h"
#include "output/CMonView.h"

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "remote/CRemoteHub.h"

namespace {

using State = CDmxDeviceStatus::State;

CDmxDeviceStatus device(const QString& strDevice, int nUniverse, State state, const QString& strReason = {},
                        const QString& strKind = QStringLiteral("artnet"))
{
    CDmxDeviceStatus s;
    s.strDevice = strDevice;
    s.strKind = strKind;
    s.nUniverse = nUniverse;
    s.state = state;
    s.strReason = strReason;
    s.strLastError = strReason;
    return s;
}

}  // namespace

class StatusLine : public AppFixture
{
protected:
    CStatusLine* Line() const { return Frame()->GetStatusLine(); }
    QString Summary() const { return Line()->GetSummary()->text(); }
    QString Entry(int i) const { return Line()->GetEntries().value(i) ? Line()->GetEntries()[i]->text() : QString(); }
    // Updates the line from the refresh's snapshot until cond holds.
    bool UpdateUntil(const std::function<bool()>& cond)
    {
        for (int i = 0; i < 300; ++i) {
            Line()->Update(0);
            if (cond())
                return true;
            QTest::qWait(10);
        }
        return false;
    }
};

// What the operator reads for each state, and the summary lamp, which is
// green only while the device carrying dimmers 1-512 sends.
TEST_F(StatusLine, EachStateInWordsAndTheSummaryFollowsTheFirstUniverse)
{
    ASSERT_TRUE(Start());
    QVector<CDmxDeviceStatus> snapshot;
    Line()->SetSnapshotSource([&] { return snapshot; });
    const QString strA = QStringLiteral("artnet://127.0.0.2/0");
    const QString strOla = QStringLiteral("ola://1");
    struct Case
    {
        QVector<CDmxDeviceStatus> snapshot;
        bool bLive;
        QStringList entries;
    };
    const Case cases[] = {
        {{}, false, {}},
        {{device(strA, 0, State::Looking)}, false, {strA + "  探しています"}},
        {{device(strA, 0, State::Live)}, true, {strA + "  出力中  入力なし"}},
        {{device(strOla, 0, State::PeerUnreachable, "olad が動いていません", "ola")}, false,
         {strOla + "  相手に届きません: olad が動いていません"}},
        {{device(strA, 0, State::Failing, "送信できません")}, false, {strA + "  異常: 送信できません"}},
        {{device("usbpro://auto", 0, State::NotFound, "機器が見つかりません", "usbpro")}, false,
         {"usbpro://auto  機器が見つかりません"}},
        // Only the first universe counts: the first string was refused (a gap).
        {{device(strOla, 1, State::Live, {}, "ola")}, false, {strOla + "  出力中"}},
        {{device(strA, 0, State::Live), device(strOla, 1, State::NotFound, "olad が動いていません", "ola")}, true,
         {strA + "  出力中  入力なし", strOla + "  olad が動いていません"}},
    };
    for (const Case& c : cases) {
        snapshot = c.snapshot;
        Line()->Update(0);
        QStringList entries;
        for (const QLabel* pEntry : Line()->GetEntries())
            entries << pEntry->text();
        SCOPED_TRACE(entries.join(" | ").toStdString());
        EXPECT_EQ(Line()->IsLive(), c.bLive);
        EXPECT_EQ(Summary(), c.bLive ? QStringLiteral("● 出力中") : QStringLiteral("● 出力なし"));
        EXPECT_EQ(entries, c.entries);
    }
    // With nothing for dimmers 1-512 the tooltip says so.
    snapshot = {device(strOla, 1, State::Live, {}, "ola")};
    Line()->Update(0);
    EXPECT_EQ(Line()->GetSummary()->toolTip(), "ディマー 1〜512 を出力する機器がありません");
}

// Frame rate from the frames sent between updates; the tooltip has the whole
// story, the line a short and harmless form of any string.
TEST_F(StatusLine, RateTooltipAndStrangeStrings)
{
    ASSERT_TRUE(Start());
    CDmxDeviceStatus live = device(QStringLiteral("loopback://1"), 0, State::Live, {}, "loopback");
    live.strLastError = QStringLiteral("送信できません");
    live.bInputArrives = true;
    Line()->SetSnapshotSource([&] { return QVector<CDmxDeviceStatus>{live}; });
    Line()->Update(1000);
    EXPECT_EQ(Entry(0), "loopback://1  出力中  入力あり");  // no rate measured yet
    live.nFramesSent = 44;
    Line()->Update(2000);
    EXPECT_EQ(Entry(0), "loopback://1  出力中  44 fps  入力あり");
    live.nFramesSent = 44 + 75;
    Line()->Update(3500);
    EXPECT_EQ(Entry(0), "loopback://1  出力中  50 fps  入力あり");
    EXPECT_EQ(Line()->GetEntries()[0]->toolTip(),
              "loopback://1\nディマー 1〜512\n出力中\n最後のエラー: 送信できません");

    // 10 kB, control characters and markup: short, visible, never markup.
    const QString strLong = QStringLiteral("artnet://") + QString(10240, QLatin1Char('x')) + QStringLiteral("/0");
    const QString strOdd = QStringLiteral("<b>sacn</b>://\x01\x1b[31m/1");
    Line()->SetSnapshotSource([&] {
        return QVector<CDmxDeviceStatus>{device(strLong, 0, State::NotFound, "ホスト名を解決できません"),
                                         device(strOdd, 1, State::Looking)};
    });
    Line()->Update(4000);
    const QString strShort = Entry(0).section(QStringLiteral("  "), 0, 0);
    EXPECT_EQ(strShort.size(), CDeviceStatusText::kShortChars);
    EXPECT_TRUE(strShort.endsWith(QChar(0x2026)));
    EXPECT_LE(Line()->GetEntries()[0]->toolTip().section('\n', 0, 0).size(), CDeviceStatusText::kDetailChars);
    EXPECT_EQ(Entry(1), QStringLiteral("<b>sacn</b>://\uFFFD\uFFFD[31m/1  探しています"));
    EXPECT_EQ(Line()->GetEntries()[1]->textFormat(), Qt::PlainText);
    // The view keeps its size: the line goes below it.
    EXPECT_EQ(View()->size(), QSize(CKalvoCFView::ViewWidth(), CKalvoCFView::kDeskHeight));
}

// Blackout from the control layer shows on the line while it is on.
TEST_F(StatusLine, ShowsBlackoutWhileOn)
{
    ASSERT_TRUE(Start());
    QLabel* pBlackout = Line()->GetBlackout();
    EXPECT_FALSE(pBlackout->isVisibleTo(Frame()));
    View()->GetControl()->SetBlackout(true);
    EXPECT_TRUE(pBlackout->isVisibleTo(Frame()));
    EXPECT_EQ(pBlackout->text(), "ブラックアウト");
    View()->GetControl()->SetBlackout(false);
    EXPECT_FALSE(pBlackout->isVisibleTo(Frame()));
}

// The real refresh and a simulated interface: its fault switch makes the
// writes fail, and the line says so; unplugged, it is not found; back, live.
TEST_F(StatusLine, FollowsTheRefreshThroughFaults)
{
    CDrMXConfig::Apply({QStringLiteral("loopback://1")});
    ASSERT_TRUE(Start());
    QStringList arrLog;
    Line()->SetLog([&](const QString& strLine) { arrLog << strLine; });
    ASSERT_TRUE(UpdateUntil([&] { return Line()->IsLive(); })) << Entry(0).toStdString();
    EXPECT_TRUE(Entry(0).startsWith("loopback://1  出力中")) << Entry(0).toStdString();

    CLoopbackBus::Instance().SetWriteFault(0, true);
    EXPECT_TRUE(UpdateUntil([&] { return Entry(0) == "loopback://1  異常: 送信できません"; }))
        << Entry(0).toStdString();
    EXPECT_EQ(Summary(), "● 出力なし");
    EXPECT_TRUE(Line()->GetEntries()[0]->toolTip().endsWith("最後のエラー: 送信できません"));
    CLoopbackBus::Instance().SetWriteFault(0, false);
    EXPECT_TRUE(UpdateUntil([&] { return Line()->IsLive(); })) << Entry(0).toStdString();
    // The changes are in the log, in order, each at the moment it happened.
    const QStringList arrWant{"DMX出力: 出力中", "loopback://1: 出力中", "DMX出力: 出力なし",
                              "loopback://1: 異常: 送信できません", "DMX出力: 出力中", "loopback://1: 出力中"};
    qsizetype nAt = 0;
    for (const QString& strWant : arrWant)
        nAt = nAt < 0 ? nAt : arrLog.indexOf(strWant, nAt);
    EXPECT_GE(nAt, 0) << arrLog.join(" | ").toStdString();
    EXPECT_EQ(arrLog.count("loopback://1: 異常: 送信できません"), 1) << arrLog.join(" | ").toStdString();

    CLoopbackBus::Instance().SetDeviceCount(0);
    EXPECT_TRUE(UpdateUntil([&] { return !Line()->IsLive() && Entry(0).contains("見つかりません"); }))
        << Entry(0).toStdString();
    CLoopbackBus::Instance().SetDeviceCount(1);
    EXPECT_TRUE(UpdateUntil([&] { return Line()->IsLive(); })) << Entry(0).toStdString();
}

// The start-up message names every bad string and lists the forms.
TEST(StartupWarnings, NamesEveryBadStringWithTheForms)
{
    EXPECT_EQ(CStartupWarnings::Text({}), QString());
    QStringList arrProblems = CDrMXConfig::Apply({QStringLiteral("bad://x"), QStringLiteral("loopback://1"),
                                                  QStringLiteral("artnet://1.2.3/0")});
    arrProblems.prepend(QStringLiteral("--dmx の後にDMX機器の指定がありません"));
    const QString strText = CStartupWarnings::Text(arrProblems);
    for (const QString& strProblem : arrProblems)
        EXPECT_TRUE(strText.contains(strProblem)) << strProblem.toStdString();
    EXPECT_TRUE(strText.contains("\n  artnet://HOST[:PORT]/PORTADDRESS\n"));
    EXPECT_TRUE(strText.contains("\n  loopback://[N]"));
    CDrMXConfig::Apply({QStringLiteral("loopback://1")});

    // A remote input that cannot be used is said the same way, under its own heading.
    const QString strOsc = QStringLiteral("--osc nosuch.example:9004: ポート番号 (0-65535) か 数字のアドレス:ポート で指定してください");
    const QString strRemoteOnly = CStartupWarnings::Text({}, {strOsc});
    EXPECT_TRUE(strRemoteOnly.contains(strOsc));
    EXPECT_FALSE(strRemoteOnly.contains(QStringLiteral("DMX")));
    EXPECT_TRUE(strRemoteOnly.contains(QStringLiteral("--osc ADDRESS:PORT")));
    const QString strBoth = CStartupWarnings::Text(arrProblems, {strOsc});
    EXPECT_TRUE(strBoth.contains(strOsc) && strBoth.contains(arrProblems.first()));
}

// The monitor names the device it shows, and its menu chooses another.
TEST_F(StatusLine, MonitorNamesAndChoosesItsDevice)
{
    CDrMXConfig::Apply({QStringLiteral("loopback://2")});
    ASSERT_TRUE(Start());
    ASSERT_TRUE(UpdateUntil([&] { return Line()->GetEntries().size() == 2 && Line()->IsLive(); }));
    CMonFrame* pFrame = CMonFrame::Open(Doc(), Frame());
    ASSERT_NE(pFrame, nullptr);
    EXPECT_EQ(pFrame->windowTitle(), "入出力モニタ - loopback://2 (ディマー 1〜512) - 無題");
    emit pFrame->GetDeviceMenu()->aboutToShow();
    const QList<QAction*> arrActions = pFrame->GetDeviceMenu()->actions();
    ASSERT_EQ(arrActions.size(), 2);
    EXPECT_TRUE(arrActions[0]->isChecked());
    EXPECT_EQ(arrActions[1]->text(), "loopback://2  (ディマー 513〜1024)");

    DmxWriteSlot(512 + 10, 200);  // only the second device's slot 10
    const QImage imgFirst = pFrame->GetView()->viewport()->grab().toImage();
    arrActions[1]->trigger();
    EXPECT_EQ(pFrame->GetView()->GetUniverse(), 1);
    EXPECT_EQ(pFrame->windowTitle(), "入出力モニタ - loopback://2 (ディマー 513〜1024) - 無題");
    EXPECT_NE(pFrame->GetView()->viewport()->grab().toImage(), imgFirst);
    // The list changes under the open monitor: its caption follows.
    CDrMXConfig::Apply({QStringLiteral("loopback://1")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return pFrame->windowTitle() == "入出力モニタ - 機器なし (ディマー 513〜1024) - 無題"; },
                                5000)) << pFrame->windowTitle().toStdString();
    pFrame->close();
}

// OSC and MIDI appear at the right end only while in use: on, with the
// number of subscribed clients, and gone again when OSC stops.
TEST_F(StatusLine, ShowsTheRemoteInputsWhileInUse)
{
    ASSERT_TRUE(Start());
    CRemoteHub* pHub = m_pApp->GetRemote();
    ASSERT_NE(pHub, nullptr);
    QLabel* pRemote = Line()->GetRemote();
    Line()->Update(0);
    EXPECT_FALSE(pRemote->isVisibleTo(Frame()));

    // A client socket of our own on loopback; the desk takes the next port
    // that is free.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me), 0);
    int nPort = 0;
    for (int nTry = 47000; nTry < 47100 && nPort == 0; ++nTry)
        if (pHub->StartOsc(QStringLiteral("127.0.0.1:%1").arg(nTry)))
            nPort = nTry;
    ASSERT_NE(nPort, 0);
    Line()->Update(0);
    EXPECT_TRUE(pRemote->isVisibleTo(Frame()));
    EXPECT_EQ(pRemote->text(), "OSC 受信中 (購読 0)");
    EXPECT_TRUE(pRemote->toolTip().contains(QString::number(nPort))) << pRemote->toolTip().toStdString();

    // A subscription from our socket, and an address the desk does not know.
    auto send = [&](const char* pszAddress) {
        QByteArray data(pszAddress);
        data.append(QByteArray(4 - data.size() % 4, '\0'));
        data.append(",\0\0\0", 4);
        sockaddr_in desk{};
        desk.sin_family = AF_INET;
        desk.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        desk.sin_port = htons(static_cast<uint16_t>(nPort));
        return sendto(fd, data.constData(), static_cast<size_t>(data.size()), 0, reinterpret_cast<sockaddr*>(&desk),
                      sizeof desk) == data.size();
    };
    EXPECT_TRUE(send("/kalvo/subscribe"));
    EXPECT_TRUE(send("/kalvo/bogus"));
    EXPECT_TRUE(UpdateUntil([&] {
        return pRemote->text() == "OSC 受信中 (購読 1)" && pRemote->toolTip().contains("無視したメッセージ 1");
    })) << pRemote->text().toStdString() << " / " << pRemote->toolTip().toStdString();
    close(fd);

    pHub->StopOsc();
    Line()->Update(0);
    EXPECT_FALSE(pRemote->isVisibleTo(Frame()));
}
