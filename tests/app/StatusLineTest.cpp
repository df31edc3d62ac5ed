#include "AppFixture.h"

#include "output/CDeviceStatusText.h"
#include "app/CStartupWarnings.h"
#include "app/CStatusLine.h"
#include "control/CDeskControl.h"
#include "drmx/CDrMXConfig.h"
#include "windows/CMonFrame.h"
#include "windows/CMonView.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "remote/CRemoteHub.h"
#include "drmx/CNetDmxDevice.h"
#include "drmx/UdpTestPeer.h"
#include "output/DoctorMXList.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <atomic>
#include <thread>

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
    // What is known of the far end: a network device whose frames nobody is
    // known to take is amber, not green, in its entry and in the lamp.
    auto withPeer = [](CDmxDeviceStatus s, DrMXPeer peer, const QString& strName = {}, bool bResting = false) {
        s.peer = peer;
        s.strPeerName = strName;
        s.bResting = bResting;
        return s;
    };
    const QString strS = QStringLiteral("sacn://127.0.0.2/1");
    const struct
    {
        CDmxDeviceStatus status;
        bool bConfirmed;
        QString strSummary;
        QString strEntry;
        QString strTipLine;
    } peers[] = {
        {withPeer(device(strA, 0, State::Live), DrMXPeer::Silent), false, "● 送信中（未確認）",
         strA + "  ノードの応答なし  入力なし", "このユニバースを受けると答えた Art-Net ノードはありません（ArtPoll）"},
        {withPeer(device(strA, 0, State::Live), DrMXPeer::Answered, "NODE-A, NODE-B"), true, "● 出力中",
         strA + "  出力中  入力なし", "ノード: NODE-A, NODE-B"},
        {withPeer(device(strA, 0, State::Live), DrMXPeer::Deaf), false, "● 送信中（未確認）",
         strA + "  送信中、応答を受けられません  入力なし", "ほかのプログラムが UDP 6454 を使っているため、ノードの応答を受けられません"},
        {withPeer(device(strS, 0, State::Live, {}, "sacn"), DrMXPeer::NoReply, {}, true), false, "● 送信中（未確認）",
         strS + "  送信中、確認なし  静止中  入力なし", "送信中、確認なし"},
        // A failing device is failing, whatever answered before.
        {withPeer(device(strA, 0, State::Failing, "送信できません"), DrMXPeer::Answered, "NODE-A"), false,
         "● 出力なし", strA + "  異常: 送信できません", "異常: 送信できません"},
    };
    for (const auto& c : peers) {
        snapshot = {c.status};
        Line()->Update(0);
        SCOPED_TRACE(Entry(0).toStdString());
        EXPECT_EQ(Line()->IsConfirmed(), c.bConfirmed);
        EXPECT_EQ(Summary(), c.strSummary);
        EXPECT_EQ(Entry(0), c.strEntry);
        EXPECT_TRUE(Line()->GetEntries()[0]->toolTip().split(u'\n').contains(c.strTipLine))
            << Line()->GetEntries()[0]->toolTip().toStdString();
        const bool bAmber = Line()->GetEntries()[0]->styleSheet().contains("#f6d36b");
        EXPECT_EQ(bAmber, c.status.state == State::Live && !c.bConfirmed);
        EXPECT_EQ(Line()->GetSummary()->styleSheet().contains("#f0b400"), c.status.state == State::Live && !c.bConfirmed);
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

    // Unplugged: then missing, for the reason first given, in the line, the
    // tooltip and the log alike.
    CLoopbackBus::Instance().SetDeviceCount(0);
    EXPECT_TRUE(UpdateUntil([&] { return Entry(0) == "loopback://1  機器が外れました"; })) << Entry(0).toStdString();
    EXPECT_FALSE(Line()->IsLive());
    EXPECT_TRUE(Line()->GetEntries()[0]->toolTip().endsWith("\n機器が外れました\n最後のエラー: 機器が外れました"))
        << Line()->GetEntries()[0]->toolTip().toStdString();
    EXPECT_FALSE(arrLog.join(" | ").contains("見つかりません")) << arrLog.join(" | ").toStdString();
    CLoopbackBus::Instance().SetDeviceCount(1);
    EXPECT_TRUE(UpdateUntil([&] { return Line()->IsLive(); })) << Entry(0).toStdString();
}

// The rate on the line is what goes out: a receiver counts as many frames in
// the same time while a fader moves (the Art-Net pace, not the ticks and the
// sends between them), and at rest, when only a keep-alive goes now and
// then, the line says "resting" instead of a rate.
TEST_F(StatusLine, RateIsWhatAReceiverCounts)
{
    UdpTestPeer node;
    ASSERT_TRUE(node.Ok());
    std::atomic<int> nReceived{0};
    std::atomic<bool> bStop{false};
    std::thread receiver([&] {
        while (!bStop) {
            // ArtDmx (op code 0x5000, low byte first); the polls and announcements are not frames.
            const auto p = node.Receive(20);
            if (p.size() > 18 && p[8] == 0x00 && p[9] == 0x50)
                ++nReceived;
        }
    });
    CDrMXConfig::Apply({QStringLiteral("artnet://127.0.0.1:%1/0").arg(node.Port())});
    ASSERT_TRUE(Start());
    ASSERT_TRUE(UpdateUntil([&] { return Line()->IsLive(); })) << Entry(0).toStdString();
    std::atomic<bool> bMoving{true};
    std::thread fader([&] {
        for (int i = 0; bMoving; ++i) {
            DmxWriteSlot(1, static_cast<BYTE>(i % 256));
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    // The main thread sleeps through each window: the line is updated only
    // at its two ends, on the clock both counts share.
    QElapsedTimer clock;
    clock.start();
    const qint64 nBase = 1000000;
    auto window = [&](int nMs, quint64& nFramesSent) {
        Line()->Update(nBase + clock.elapsed());
        const int nFrom = nReceived;
        const quint64 nSentFrom = DmxStatusSnapshot().value(0).nFramesSent;
        const qint64 nStart = clock.elapsed();
        std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
        const qint64 nEnd = clock.elapsed();
        Line()->Update(nBase + nEnd);
        nFramesSent = DmxStatusSnapshot().value(0).nFramesSent - nSentFrom;
        return std::make_pair(nReceived - nFrom, static_cast<double>(nEnd - nStart));
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    quint64 nSent = 0;
    const auto [nMoving, dMovingMs] = window(1500, nSent);
    const double dCounted = nMoving * 1000.0 / dMovingMs;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("  (\\d+) fps")).match(Entry(0));
    ASSERT_TRUE(m.hasMatch()) << Entry(0).toStdString();
    const double dShown = m.captured(1).toDouble();
    EXPECT_NEAR(dShown, dCounted, dCounted * 0.1) << Entry(0).toStdString() << ", received " << nMoving;
    EXPECT_LE(dShown, 1e6 / CNetDmxDevice::MinIntervalUs + 1);  // never above the pace

    bMoving = false;
    fader.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the repeats after the last change
    const auto [nResting, dRestingMs] = window(2000, nSent);
    EXPECT_TRUE(Entry(0).contains(QStringLiteral("静止中"))) << Entry(0).toStdString();
    EXPECT_FALSE(Entry(0).contains(QStringLiteral("fps"))) << Entry(0).toStdString();
    EXPECT_LE(nResting, 4) << "keep-alives only, over " << dRestingMs << " ms";
    EXPECT_NEAR(static_cast<double>(nSent), nResting, 1.0);
    bStop = true;
    receiver.join();
    CDrMXConfig::Apply({QStringLiteral("loopback://1")});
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
    EXPECT_FALSE(strText.contains("ほかに"));
    EXPECT_EQ(CStartupWarnings::LogLines(arrProblems), arrProblems);
    CDrMXConfig::Apply({QStringLiteral("loopback://1")});
}

// Thousands of bad strings: the message lists the first ones and counts the
// rest, fits the screen, and is modal over the desk (nothing else opens on
// top of it); stderr names more of them and counts the rest too.
TEST_F(StatusLine, ThousandsOfBadStringsAreListedFirstAndCounted)
{
    for (const int nBad : {5000, 20000}) {
        SCOPED_TRACE(nBad);
        QStringList arrDevices{QStringLiteral("loopback://1")};
        for (int i = 0; i < nBad; ++i)
            arrDevices << QStringLiteral("bad%1://x").arg(i);
        const QStringList arrProblems = CDrMXConfig::Apply(arrDevices);
        ASSERT_EQ(arrProblems.size(), nBad);

        const QString strText = CStartupWarnings::Text(arrProblems);
        const int nListed = CStartupWarnings::kListed;
        EXPECT_TRUE(strText.contains(arrProblems[nListed - 1] + "\n"));
        EXPECT_FALSE(strText.contains(arrProblems[nListed]));
        EXPECT_TRUE(strText.contains(QStringLiteral("ほかに %L1 件、使えない指定があります。").arg(nBad - nListed)));
        const QStringList arrLog = CStartupWarnings::LogLines(arrProblems);
        ASSERT_EQ(arrLog.size(), CStartupWarnings::kLogged + 1);
        EXPECT_EQ(arrLog.mid(0, CStartupWarnings::kLogged), arrProblems.mid(0, CStartupWarnings::kLogged));
        EXPECT_EQ(arrLog.last(),
                  QStringLiteral("ほかに %L1 件、使えない指定があります。").arg(nBad - CStartupWarnings::kLogged));

        ASSERT_TRUE(Start());
        QPointer<QMessageBox> pBox = CStartupWarnings::Show(Frame(), arrProblems);
        ASSERT_TRUE(pBox);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pBox));
        const QRect rcScreen = pBox->screen()->availableGeometry();
        EXPECT_LE(pBox->frameGeometry().width(), rcScreen.width() / 2);
        EXPECT_LE(pBox->frameGeometry().height(), rcScreen.height() / 2);
        EXPECT_TRUE(pBox->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), pBox.data());
        pBox->button(QMessageBox::Ok)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(pBox);
        m_pApp.reset();
        DmxResetRefresh();
    }
    CDrMXConfig::Apply({QStringLiteral("loopback://1")});

    // A remote input that cannot be used is said the same way, under its own heading.
    const QString strOsc = QStringLiteral("--osc nosuch.example:9004: ポート番号 (0-65535) か 数字のアドレス:ポート で指定してください");
    const QString strRemoteOnly = CStartupWarnings::Text({}, {strOsc});
    EXPECT_TRUE(strRemoteOnly.contains(strOsc));
    EXPECT_FALSE(strRemoteOnly.contains(QStringLiteral("DMX")));
    EXPECT_TRUE(strRemoteOnly.contains(QStringLiteral("--osc ADDRESS:PORT")));
    const QStringList arrBad = CDrMXConfig::Apply({QStringLiteral("loopback://1"), QStringLiteral("bad://x")});
    CDrMXConfig::Apply({QStringLiteral("loopback://1")});
    const QString strBoth = CStartupWarnings::Text(arrBad, {strOsc});
    EXPECT_TRUE(strBoth.contains(strOsc) && strBoth.contains(arrBad.first()));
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

// Faders up in a row no lever plays: the line says so in plain words, and
// goes quiet once a lever plays a row whose faders are up. The hint never
// widens the window.
TEST_F(StatusLine, SaysWhyFadersUpLightNothing)
{
    ASSERT_TRUE(Start());
    CDeskControl* pControl = View()->GetControl();
    QLabel* pHint = Line()->GetHint();
    const QSize szFrame = Frame()->size();
    // With OSC on, the remote inputs keep the right end; the hint sits before them.
    Line()->SetRemoteSource([] {
        CRemoteHub::Status status;
        status.bOscOn = true;
        return status;
    });
    const QString strOne = QStringLiteral("段 %1 のフェーダーが上がっていますが、その段を受け持つレバーがありません。");
    const QString strSome = QStringLiteral("段 %1 のフェーダーが上がっていますが、それらの段を受け持つレバーがありません。");
    const struct {
        const char* what;
        std::function<void()> act;
        QString hint;  // the hint's beginning; empty: none shown
    } steps[] = {
        {"a new show, levers OFF", [] {}, QString()},
        {"a fader up in row 2", [&] { pControl->SetFader(2, 5, 100); }, strOne.arg(2)},
        {"row 3 too", [&] { pControl->SetFader(3, 24, 1); }, strSome.arg(QStringLiteral("3, 2"))},
        {"lever A plays row 1, whose faders are down", [&] { pControl->SelectRow(0, 1); }, strSome.arg(QStringLiteral("3, 2"))},
        {"lever B plays row 2", [&] { pControl->SelectRow(1, 2); }, QString()},
        {"lever B OFF again, row 3 down", [&] {
             pControl->SelectRow(1, 0);
             pControl->SetFader(3, 24, 0);
         }, strOne.arg(2)},
        {"row 2 down", [&] { pControl->SetFader(2, 5, 0); }, QString()},
    };
    for (const auto& k : steps) {
        SCOPED_TRACE(k.what);
        k.act();
        Line()->Update(0);
        EXPECT_EQ(pHint->isVisibleTo(Line()), !k.hint.isEmpty());
        if (!k.hint.isEmpty()) {
            EXPECT_TRUE(pHint->text().startsWith(k.hint)) << pHint->text().toStdString();
            EXPECT_EQ(pHint->toolTip(), pHint->text());
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(Frame()->size(), szFrame);
        if (!k.hint.isEmpty()) {
            EXPECT_LE(pHint->geometry().right(), Line()->GetRemote()->geometry().left());
        }
    }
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

// A resting line looks once a second; a change of state, or the desk being
// played, brings back four looks a second. A frame rate that moves is no change.
TEST_F(StatusLine, RestsWhileNothingChangesAndQuickensOnAChange)
{
    ASSERT_TRUE(Start());
    CDmxDeviceStatus status = device(QStringLiteral("artnet://10.0.0.9/0"), 1, State::Live);
    Line()->SetSnapshotSource([&] { return QVector<CDmxDeviceStatus>{status}; });
    qint64 nNowMs = 0;
    const auto poll = [&](int n) {
        for (int i = 0; i < n; ++i) {
            status.nFramesSent += 11 + i % 2;  // a rate that wavers
            Line()->Poll(nNowMs += Line()->PeriodMs());
        }
    };
    poll(1);
    EXPECT_EQ(Line()->PeriodMs(), CStatusLine::kPeriodMs);
    poll(CStatusLine::kQuietUpdatesToRest + 2);
    EXPECT_EQ(Line()->PeriodMs(), CStatusLine::kRestPeriodMs);

    status.state = State::Failing;
    status.strReason = QStringLiteral("unplugged");
    poll(1);
    EXPECT_EQ(Line()->PeriodMs(), CStatusLine::kPeriodMs);
    EXPECT_TRUE(Entry(0).contains(CDeviceStatusText::StateText(status))) << Entry(0).toStdString();
    poll(CStatusLine::kQuietUpdatesToRest);
    EXPECT_EQ(Line()->PeriodMs(), CStatusLine::kRestPeriodMs);

    View()->GetControl()->SetFader(1, 3, 40);
    EXPECT_EQ(Line()->PeriodMs(), CStatusLine::kPeriodMs);
}
