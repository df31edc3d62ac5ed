// The OSC settings and MIDI mapping dialogs in the running application: a
// pair learnt by clicking the desk and moving a controller on a
// pseudo-terminal, kept in the settings, picked up, fed back and deleted; an
// OSC place that cannot be listened on is said and changes nothing; the
// allow-list and the warning without one; remote control paused from the menu.
#include "AppFixture.h"

#include "app/CMainFrame.h"
#include "app/CMidiMappingDlg.h"
#include "app/COscSettingsDlg.h"
#include "app/CStatusLine.h"
#include "control/CDeskControl.h"
#include "app/CMasterSection.h"
#include "desk/CChanModule.h"
#include "remote/CRemoteHub.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A loopback UDP port held as another program would hold it: the socket
// (closed by the caller), or -1; nPort is the port.
int HoldUdpPort(int& nPort)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLen = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &nLen) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    nPort = ntohs(addr.sin_port);
    return fd;
}

class RemoteDialogs : public AppFixture
{
protected:
    void TearDown() override
    {
        if (m_nMaster >= 0)
            ::close(m_nMaster);
        if (m_nSlave >= 0)
            ::close(m_nSlave);
        AppFixture::TearDown();
    }
    // A pseudo-terminal standing for a MIDI fader box; its device file path.
    QString OpenPty()
    {
        char szName[128] = {};
        termios tio{};
        ::cfmakeraw(&tio);
        EXPECT_EQ(::openpty(&m_nMaster, &m_nSlave, szName, &tio, nullptr), 0);
        ::fcntl(m_nMaster, F_SETFL, O_NONBLOCK);
        return QString::fromLocal8Bit(szName);
    }
    void Play(std::initializer_list<int> bytes)
    {
        for (int b : bytes) {
            const unsigned char c = static_cast<unsigned char>(b);
            ASSERT_EQ(::write(m_nMaster, &c, 1), 1);
        }
        // The bytes reach the program through its event loop.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QByteArray ReadBack()
    {
        QByteArray bytes;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            char buf[256];
            const ssize_t n = ::read(m_nMaster, buf, sizeof buf);
            if (n > 0)
                bytes.append(buf, n);
        }
        return bytes;
    }
    CMidiMappingDlg* MidiDialog() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* pDlg = qobject_cast<CMidiMappingDlg*>(w))
                return pDlg;
        return nullptr;
    }

    int m_nMaster = -1;
    int m_nSlave = -1;
};

}  // namespace

TEST_F(RemoteDialogs, LearnByClickingTheDeskThenPickupFeedbackAndDelete)
{
    ASSERT_TRUE(Start());
    CRemoteHub* pHub = m_pApp->GetRemote();
    ASSERT_NE(pHub, nullptr);
    m_pApp->OnToolsMidi();
    CMidiMappingDlg* pDlg = MidiDialog();
    ASSERT_NE(pDlg, nullptr);
    ASSERT_TRUE(pDlg->AddDevice(OpenPty()));
    ReadBack();  // the desk as it stands, for the (so far no) pairs

    // Learn: a click on the master section's blackout picks it and switches nothing...
    pDlg->SetLearning(true);
    const CPoint ptScroll = View()->GetScrollPosition();
    const CPoint blackout = View()->GetMasterSection()->GetPartRect(CMasterSection::BLACKOUT).CenterPoint();
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {},
                      QPoint(blackout.x - ptScroll.x, blackout.y - ptScroll.y));
    EXPECT_EQ(pDlg->TargetText(), QStringLiteral("blackout"));
    EXPECT_FALSE(View()->GetControl()->IsBlackout());
    // ...and one on row 2 channel 5's knob picks that and moves nothing.
    CVudFader* pFader = Console()->m_aStrips[5]->GetFader(2);
    CRect rc;
    const CPoint knob = pFader->GetKnobRect(rc).CenterPoint();
    QTest::mousePress(View()->viewport(), Qt::LeftButton, {}, QPoint(knob.x, knob.y));
    QTest::mouseRelease(View()->viewport(), Qt::LeftButton, {}, QPoint(knob.x, knob.y));
    EXPECT_FALSE(pFader->IsGrabbed());
    EXPECT_FALSE(Doc()->IsModified());
    // A 14-bit controller moved: coarse controller 1, fine 33.
    Play({0xB0, 1, 100, 33, 0});
    ASSERT_EQ(pHub->Router().Mappings().size(), 1);
    const CMidiMapping mapping = pHub->Router().Mappings().at(0);
    EXPECT_EQ(mapping.m_target, CRemoteControl::Fader(2, 5));
    EXPECT_EQ(mapping.m_nSource, CMidiMapping::CC14);
    EXPECT_FALSE(pDlg->IsLearning());
    EXPECT_EQ(pDlg->MappingTable()->rowCount(), 1);
    QSettings settings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF"));
    EXPECT_EQ(CMidiMapping::Load(settings), QList<CMidiMapping>{mapping});
    EXPECT_EQ(pFader->GetLevel(), 0) << "learning moves nothing";

    // Pickup: the box's fader stands at 100 of 127; the desk's at 0.
    Play({0xB0, 1, 90, 33, 0});
    EXPECT_EQ(pFader->GetLevel(), 0);
    // Down to the bottom (picked up), then to the middle. Not to exactly the value
    // the desk just sent it: that would be the box confirming the feedback.
    Play({1, 0, 33, 1, 1, 64, 33, 0});
    EXPECT_EQ(pFader->GetLevel(), 128);
    EXPECT_TRUE(Doc()->IsModified());

    // Feedback: the desk changes by other means, the box hears it.
    ReadBack();
    View()->GetControl()->SetFader(2, 5, 255);
    EXPECT_EQ(ReadBack(), QByteArray("\xB0\x01\x7F\xB0\x21\x7F", 6));

    // Deleted: gone from the list, the settings and the desk's inputs.
    pDlg->MappingTable()->selectRow(0);
    pDlg->RemoveSelectedMapping();
    EXPECT_EQ(pDlg->MappingTable()->rowCount(), 0);
    EXPECT_TRUE(CMidiMapping::Load(settings).isEmpty());
    Play({0xB0, 1, 127, 33, 127, 1, 0, 33, 0});
    EXPECT_EQ(pFader->GetLevel(), 255);
    pDlg->close();
}

TEST_F(RemoteDialogs, OscPlaceThatCannotBeListenedOnChangesNothing)
{
    ASSERT_TRUE(Start());
    CRemoteHub* pHub = m_pApp->GetRemote();
    COscSettingsDlg dlg(pHub);
    dlg.SetListening(true, QStringLiteral("127.0.0.1:0"));
    ASSERT_TRUE(dlg.Commit()) << dlg.ErrorText().toStdString();
    EXPECT_TRUE(pHub->GetStatus().bOscOn);
    EXPECT_EQ(CRemoteOptions::FromSettings().m_strOsc, QStringLiteral("127.0.0.1:0"));

    // A port another program holds.
    int nPort = 0;
    const int fd = HoldUdpPort(nPort);
    ASSERT_GE(fd, 0);
    dlg.SetListening(true, QStringLiteral("127.0.0.1:%1").arg(nPort));
    EXPECT_FALSE(dlg.Commit());
    EXPECT_FALSE(dlg.ErrorText().isEmpty());
    EXPECT_TRUE(pHub->GetStatus().bOscOn) << "the place that worked still does";
    EXPECT_EQ(pHub->GetStatus().strOscWhere, QStringLiteral("127.0.0.1:0"));
    EXPECT_EQ(CRemoteOptions::FromSettings().m_strOsc, QStringLiteral("127.0.0.1:0"));
    ::close(fd);

    dlg.SetListening(false, QString());
    ASSERT_TRUE(dlg.Commit());
    EXPECT_FALSE(pHub->GetStatus().bOscOn);
    EXPECT_TRUE(CRemoteOptions::FromSettings().m_strOsc.isEmpty());
}

TEST_F(RemoteDialogs, AllowListTheWarningWithoutOneAndPause)
{
    ASSERT_TRUE(Start());
    CRemoteHub* pHub = m_pApp->GetRemote();
    COscSettingsDlg dlg(pHub);
    dlg.SetListening(true, QStringLiteral("127.0.0.1:0"));
    dlg.SetAllowText(QString());
    EXPECT_TRUE(dlg.IsOpenWarningShown()) << "anyone on the network can play";
    dlg.SetAllowText(QStringLiteral("tablet.local"));
    EXPECT_FALSE(dlg.IsOpenWarningShown());
    EXPECT_FALSE(dlg.Commit());
    EXPECT_TRUE(dlg.ErrorText().contains(QStringLiteral("tablet.local")));
    EXPECT_TRUE(pHub->GetStatus().bOscAllowAll) << "nothing kept from a list that could not be read";
    dlg.SetAllowText(QStringLiteral("127.0.0.1 192.168.1.0/24"));
    ASSERT_TRUE(dlg.Commit()) << dlg.ErrorText().toStdString();
    EXPECT_FALSE(pHub->GetStatus().bOscAllowAll);
    EXPECT_EQ(CRemoteOptions::FromSettings().m_strOscAllow, QStringLiteral("127.0.0.1, 192.168.1.0/24"));
    // A place that cannot be listened on keeps the list that held.
    int nPort = 0;
    const int fd = HoldUdpPort(nPort);
    ASSERT_GE(fd, 0);
    dlg.SetListening(true, QStringLiteral("127.0.0.1:%1").arg(nPort));
    dlg.SetAllowText(QStringLiteral("10.0.0.0/8"));
    EXPECT_FALSE(dlg.Commit());
    ::close(fd);
    EXPECT_EQ(pHub->Osc().AllowList().ToText(), QStringLiteral("127.0.0.1, 192.168.1.0/24"));
    dlg.SetListening(false, QString());
    dlg.SetAllowText(QString());
    EXPECT_FALSE(dlg.IsOpenWarningShown()) << "not listening: nobody can play";

    // Paused from the Tools menu: the switch, the hub and the status line agree.
    QAction* pPause = Frame()->GetCommand(CMainFrame::ID_TOOLS_REMOTE_PAUSE);
    ASSERT_NE(pPause, nullptr);
    pPause->trigger();
    EXPECT_TRUE(pHub->IsPaused());
    EXPECT_TRUE(pPause->isChecked());
    Frame()->GetStatusLine()->Update(1000000);
    QLabel* pRemote = Frame()->GetStatusLine()->GetRemote();
    EXPECT_TRUE(pRemote->isVisibleTo(Frame()));
    EXPECT_TRUE(pRemote->text().contains(QStringLiteral("一時停止"))) << pRemote->text().toStdString();
    const int nMaster = View()->GetControl()->GetMaster();
    EXPECT_FALSE(pHub->Apply({CRemoteControl::Of(CRemoteControl::MASTER), nMaster / 2}));
    EXPECT_EQ(View()->GetControl()->GetMaster(), nMaster);
    pHub->SetPaused(false);  // as a later remote would
    EXPECT_FALSE(pPause->isChecked());
    Frame()->GetStatusLine()->Update(2000000);
    EXPECT_FALSE(pRemote->text().contains(QStringLiteral("一時停止")));
}

TEST_F(RemoteDialogs, ADeviceCanBeSentNoFeedback)
{
    ASSERT_TRUE(Start());
    CRemoteHub* pHub = m_pApp->GetRemote();
    m_pApp->OnCommand(CMainFrame::ID_TOOLS_MIDI);
    CMidiMappingDlg* pDlg = MidiDialog();
    ASSERT_NE(pDlg, nullptr);
    const QString strPath = OpenPty();
    ASSERT_TRUE(pDlg->AddDevice(strPath));
    pHub->Router().SetMappings({{CMidiMapping::CC7, 0, 7, CRemoteControl::Of(CRemoteControl::MASTER)}});
    ReadBack();
    View()->GetControl()->SetMaster(0);
    EXPECT_EQ(ReadBack(), QByteArray("\xB0\x07\x00", 3));

    auto* pList = pDlg->findChild<QListWidget*>();
    ASSERT_NE(pList, nullptr);
    ASSERT_EQ(pList->count(), 1);
    EXPECT_EQ(pList->item(0)->checkState(), Qt::Checked);
    pList->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(pHub->MidiFeedback(strPath));
    View()->GetControl()->SetMaster(255);
    EXPECT_TRUE(ReadBack().isEmpty());
    // Its values are the operator's hand at once: nothing was sent that it could echo.
    Play({0xB0, 7, 127, 7, 0});
    EXPECT_EQ(View()->GetControl()->GetMaster(), 0);
    pList->item(0)->setCheckState(Qt::Checked);
    pDlg->close();
}
