// The OSC settings and MIDI mapping dialogs in the running application: a
// pair learnt by clicking the desk and moving a controller on a
// pseudo-terminal, kept in the settings, picked up, fed back and deleted; an
// OSC place that cannot be listened on is said and changes nothing.
#include "AppFixture.h"

#include "app/CMidiMappingDlg.h"
#include "app/COscSettingsDlg.h"
#include "control/CDeskControl.h"
#include "control/CMasterSection.h"
#include "desk/CChanModule.h"
#include "remote/CRemoteHub.h"

#include <QElapsedTimer>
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
    Play({1, 0, 33, 0, 1, 64, 33, 0});  // down to 0 (picked up), then to the middle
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
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t nLen = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &nLen);
    dlg.SetListening(true, QStringLiteral("127.0.0.1:%1").arg(ntohs(addr.sin_port)));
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
