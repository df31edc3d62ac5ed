// The stage journal with the real application: a desk played every way the
// operator can, a run that ends without a clean exit, and the next start
// putting the same stage back before any device opens.
#include "AppFixture.h"

#include "app/CStageJournal.h"
#include "app/CStatusLine.h"
#include "control/CDeskControl.h"
#include "control/CStageSnapshot.h"
#include "output/DmxMaster.h"
#include "output/Repatch.h"
#include "show/CArchive.h"
#include "show/CJournalFile.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

namespace {

// What decides the output before any device opens: the level record of
// every dimmer, and the factor the slots are scaled by.
struct Output {
    std::vector<int> levels;
    int nMaster = 0;
    bool bBlackout = false;
    bool operator==(const Output&) const = default;
};

Output output()
{
    Output out;
    for (int d = 1; d <= 512; ++d)
        out.levels.push_back(DmxRecordedLevel(d));
    out.nMaster = DmxGetMaster();
    out.bBlackout = DmxIsBlackout();
    return out;
}

}  // namespace

class StageRecoveryTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        DmxResetMaster();
        m_strJournalDir = m_dir.filePath(QStringLiteral("state"));
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        m_pJournal.reset();
        DmxResetMaster();
    }

    // A start of the program: the journal is opened first, as main() does.
    bool StartWithJournal(const QStringList& arrArgs = {})
    {
        m_pJournal = std::make_unique<CStageJournal>(m_strJournalDir);
        EXPECT_EQ(m_pJournal->Open(), CStageJournal::OPENED);
        m_pApp = nullptr;
        const bool bOk = Start(arrArgs, m_pJournal.get());
        return bOk;
    }
    bool Start(const QStringList& arrArgs, CStageJournal* pJournal)
    {
        m_pApp = std::make_unique<CKalvoCF4App>();
        m_pApp->SetJournal(pJournal);
        m_pApp->m_fnReport = [this](const QString& s) { m_arrReports.append(s); };
        m_pApp->m_fnGetSaveFileName = [this](const QString&) { return m_strSaveName; };
        m_pApp->m_fnAskSave = [this](const QString&) { return m_answer; };
        return m_pApp->InitInstance(arrArgs);
    }
    // The program dies: no clean exit, nothing more reaches the journal;
    // the next start is a fresh process (full master, no levels).
    void Crash()
    {
        // What the desk did up to a moment ago is journalled; the last
        // moment itself is what a crash may take.
        QTest::qWait(3 * CStageJournal::kCoalesceMs);
        m_pJournal->Flush();
        EndProcess();
    }
    // The process is gone; the next start is a fresh one.
    void EndProcess()
    {
        m_pApp.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_pJournal.reset();
        DmxResetRefresh();
        DmxClearLevels();
        DmxResetMaster();
    }
    CDeskControl* Control() const { return View()->GetControl(); }
    CStageState Stage() const { return CStageSnapshot::Take(*Control(), *Doc()); }

    // Every way the desk changes: faders, levers, rows, link, master,
    // blackout, fade time, a name typed, a dimmer patched, a show file.
    void PlayEverything()
    {
        CDeskControl* pControl = Control();
        for (int c = 1; c <= 24; ++c) {
            pControl->SetFader(1, c, (c * 37) % 256);
            pControl->SetFader(2, c, (c * 91 + 5) % 256);
            pControl->SetFader(3, c, 255 - c);
        }
        pControl->SelectRow(0, 1);
        pControl->SelectRow(1, 2);
        pControl->SetLever(0, 200);
        pControl->SetLever(1, 77);
        pControl->SetLinked(true);
        pControl->SetMaster(230);
        pControl->SetFadeTime(47);
        CMyEdit* pEdit = Console()->m_aNameDisps[4]->GetEdit();
        pEdit->setPlainText(QStringLiteral("下手サス"));
        View()->OnNameEdited(pEdit);
        Doc()->SetModifiedFlag();
        RepatchDimmer(Doc()->m_arrDimmers[300], 300, 5, Console()->m_aOutChans, ERepatchOrder::RemoveFirst);
    }

    QString m_strJournalDir;
    std::unique_ptr<CStageJournal> m_pJournal;
};

TEST_F(StageRecoveryTest, TheNextStartPutsTheWholeStageBackBeforeAnyDeviceOpens)
{
    ASSERT_TRUE(StartWithJournal());
    m_strSaveName = Path(QStringLiteral("play.kalvo"));
    ASSERT_TRUE(m_pApp->OnFileSaveAs());
    PlayEverything();
    // A GO under way when the program dies comes back paused where it stood.
    Control()->SetLinked(false);
    Control()->Go();
    QTest::qWait(150);
    ASSERT_EQ(Control()->GetFadeState(), CGoFade::RUNNING);
    const CStageState before = Stage();
    const Output outBefore = output();
    ASSERT_TRUE(before.m_bModified);
    ASSERT_NE(before.m_nLevers[0], 200) << "the GO has not moved yet";
    Control()->Go();  // paused: the levers stay where the journal saw them
    // A save cut short by the crash left its temporary (of a process now gone).
    const QString strLeftover = Path(QStringLiteral("play.kalvo.kalvo-save-4194999"));
    QFile leftover(strLeftover);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    Crash();

    ASSERT_TRUE(StartWithJournal());
    // The output record is the stage before the refresh ever ticked.
    EXPECT_EQ(output(), outBefore);
    CStageState after = Stage();
    EXPECT_EQ(after.m_show, before.m_show);
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(after.m_nLevers[n], before.m_nLevers[n]);
        EXPECT_EQ(after.m_nRows[n], before.m_nRows[n]);
    }
    EXPECT_EQ(after.m_nMaster, 230);
    EXPECT_EQ(after.m_nFadeTenths, 47);
    EXPECT_EQ(after.m_strPathName, before.m_strPathName);
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Control()->GetFadeState(), CGoFade::PAUSED);
    EXPECT_EQ(Console()->m_aNameDisps[4]->GetEdit()->toPlainText(), QStringLiteral("下手サス"));
    // The operator is told, with the time of the last change.
    EXPECT_TRUE(Frame()->windowTitle().contains(QStringLiteral("復元")));
    EXPECT_TRUE(Frame()->GetStatusLine()->GetNotice()->isVisibleTo(Frame()));
    EXPECT_FALSE(QFile::exists(strLeftover)) << "recovery takes the cut save's temporary away";

    // GO finishes the cross-fade it was doing.
    Control()->Go();
    QTRY_COMPARE_WITH_TIMEOUT(Control()->GetFadeState(), CGoFade::IDLE, 10000);
    EXPECT_EQ(Control()->GetLever(0), before.m_fade.nTo[0]);
    EXPECT_EQ(Control()->GetLever(1), before.m_fade.nTo[1]);

    // Save writes the recovered changes to the show's file; the note goes.
    ASSERT_TRUE(m_pApp->OnFileSave());
    EXPECT_FALSE(Frame()->windowTitle().contains(QStringLiteral("復元")));
    EXPECT_FALSE(Doc()->IsModified());
    QFile file(Path(QStringLiteral("play.kalvo")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    CArchive ar(&file, CArchive::load);
    CShowData inFile;
    inFile.Load(ar);
    EXPECT_EQ(inFile, before.m_show) << "the file holds the recovered show";
}

TEST_F(StageRecoveryTest, ACleanExitStartsAsBeforeAndBlackoutComesBack)
{
    ASSERT_TRUE(StartWithJournal());
    Control()->SetFader(1, 1, 255);
    Control()->SelectRow(0, 1);
    Control()->SetLever(0, 255);
    Control()->SetBlackout(true);
    Crash();
    ASSERT_TRUE(StartWithJournal());
    EXPECT_TRUE(Control()->IsBlackout()) << "a dark stage stays dark";
    EXPECT_EQ(DmxRecordedLevel(1), 255);

    // The operator quits (answering not to save): the next start is as always.
    m_answer = QDialogButtonBox::No;
    Frame()->close();
    EndProcess();
    ASSERT_TRUE(StartWithJournal());
    EXPECT_FALSE(m_pJournal->GetRecovery().has_value());
    EXPECT_EQ(Control()->GetLever(0), 0);
    EXPECT_FALSE(Control()->IsBlackout());
}

TEST_F(StageRecoveryTest, ChangesAreCoalescedAndTheLastOneIsOnDisk)
{
    ASSERT_TRUE(StartWithJournal());
    m_pJournal->Flush();
    const quint64 nStart = m_pJournal->GetWrites();
    // A fader drag: 256 moves as fast as the event loop takes them.
    for (int n = 0; n <= 255; ++n) {
        Control()->SetFader(2, 7, n);
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_pJournal->GetWrites() > nStart, 5000);
    QTest::qWait(2 * CStageJournal::kCoalesceMs);
    m_pJournal->Flush();
    EXPECT_LT(m_pJournal->GetWrites() - nStart, 256u / 4) << "one write for many moves";
    CStageState onDisk;
    ASSERT_EQ(CJournalWriter::ReadLatest(m_strJournalDir, onDisk), CJournalFile::OK);
    EXPECT_EQ(onDisk.m_show.m_arrLevels[24 + 6], 255);
    EXPECT_FALSE(onDisk.m_bClean);

    // After a rest, a change is taken at the next turn of the event loop.
    QTest::qWait(2 * CStageJournal::kCoalesceMs);
    Control()->SetMaster(17);
    QCoreApplication::processEvents();
    m_pJournal->Flush();
    ASSERT_EQ(CJournalWriter::ReadLatest(m_strJournalDir, onDisk), CJournalFile::OK);
    EXPECT_EQ(onDisk.m_nMaster, 17);

    // Edits that reach the show without the control layer: a name typed,
    // a dimmer patched in the patch window.
    CMyEdit* pEdit = Console()->m_aNameDisps[0]->GetEdit();
    pEdit->setPlainText(QStringLiteral("客電"));
    View()->OnNameEdited(pEdit);
    Doc()->SetModifiedFlag();
    RepatchDimmer(Doc()->m_arrDimmers[17], 17, 24, Console()->m_aOutChans, ERepatchOrder::RemoveFirst);
    QTest::qWait(3 * CStageJournal::kCoalesceMs);
    m_pJournal->Flush();
    ASSERT_EQ(CJournalWriter::ReadLatest(m_strJournalDir, onDisk), CJournalFile::OK);
    EXPECT_EQ(onDisk.m_show.m_arrNames[0], QStringLiteral("客電"));
    EXPECT_EQ(onDisk.m_show.m_arrPatch[16], 24);
}

TEST_F(StageRecoveryTest, ACommandLineShowDoesNotReplaceARecoveredStage)
{
    ASSERT_TRUE(StartWithJournal());
    Control()->SetFader(3, 3, 99);
    Crash();
    // The same command line again (as a supervisor gives it), naming a show
    // that is not the stage's: the stage stays, the show is not opened.
    ASSERT_TRUE(StartWithJournal({Path(QStringLiteral("missing.kalvo"))}));
    EXPECT_EQ(Control()->GetFader(3, 3), 99);
    EXPECT_TRUE(m_arrReports.isEmpty());
    EXPECT_TRUE(Frame()->GetStatusLine()->GetNotice()->toolTip().contains(QStringLiteral("missing.kalvo")));
}

TEST_F(StageRecoveryTest, ASecondDeskKeepsNoJournalAndLeavesTheFirstOnesAlone)
{
    ASSERT_TRUE(StartWithJournal());
    Control()->SetFader(1, 2, 123);
    m_pJournal->WriteNow();
    m_pJournal->Flush();
    const auto files = [this] {
        QList<QByteArray> arrFiles;
        for (int n = 0; n < 2; ++n) {
            QFile file(m_pJournal->GetSlotPath(n));
            arrFiles << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return arrFiles;
    };
    const QList<QByteArray> first = files();

    CStageJournal second(m_strJournalDir);
    EXPECT_EQ(second.Open(), CStageJournal::BUSY);
    EXPECT_TRUE(second.GetMessage().contains(QString::number(QCoreApplication::applicationPid())))
        << second.GetMessage().toStdString();
    EXPECT_FALSE(second.GetRecovery().has_value());
    m_pJournal->Detach();
    second.Attach(Control(), Doc());
    Control()->SetFader(1, 2, 7);
    second.WriteNow();
    second.Flush();
    // The first desk's journal is untouched by the second one.
    EXPECT_EQ(files(), first);
}

TEST_F(StageRecoveryTest, AWriteCutShortLeavesTheStateBeforeIt)
{
    ASSERT_TRUE(StartWithJournal());
    Control()->SetFader(2, 2, 40);
    QTest::qWait(3 * CStageJournal::kCoalesceMs);
    Control()->SetFader(2, 2, 41);
    Crash();
    // The newest of the two files is cut in half, as a power cut during its
    // write would leave it: the one before it is the stage.
    CStageState newest;
    quint64 nNewest = 0;
    int nSlot = -1;
    for (int n = 0; n < 2; ++n) {
        CStageState state;
        quint64 nSequence = 0;
        const QString strPath = m_strJournalDir + (n ? QStringLiteral("/stage-b") : QStringLiteral("/stage-a"));
        if (CJournalFile::Read(strPath, state, &nSequence) == CJournalFile::OK && nSequence >= nNewest) {
            nNewest = nSequence;
            nSlot = n;
            newest = state;
        }
    }
    ASSERT_GE(nSlot, 0);
    ASSERT_EQ(newest.m_show.m_arrLevels[24 + 1], 41);
    QFile file(m_strJournalDir + (nSlot ? QStringLiteral("/stage-b") : QStringLiteral("/stage-a")));
    ASSERT_TRUE(file.resize(file.size() / 2));
    ASSERT_TRUE(StartWithJournal());
    EXPECT_TRUE(m_pJournal->GetMessage().isEmpty());
    EXPECT_EQ(Control()->GetFader(2, 2), 40);
}

TEST_F(StageRecoveryTest, AnUnusableJournalIsSetAsideAndTheDeskStartsAsAlways)
{
    ASSERT_TRUE(QDir().mkpath(m_strJournalDir));
    const QString strPath = m_strJournalDir + QStringLiteral("/stage-a");
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"foreign", QByteArray("not a journal at all")},
        {"torn", CJournalFile::Encode(CStageState()).left(100)},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& strOld : QDir(m_strJournalDir).entryList({QStringLiteral("stage-*")}))
            QFile::remove(m_strJournalDir + QLatin1Char('/') + strOld);
        QFile file(strPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        ASSERT_TRUE(StartWithJournal());
        EXPECT_FALSE(m_pJournal->GetRecovery().has_value());
        EXPECT_FALSE(m_pJournal->GetMessage().isEmpty());
        const QStringList arrAside = QDir(m_strJournalDir).entryList({QStringLiteral("stage-?.set-aside-*")});
        ASSERT_EQ(arrAside.size(), 1);
        QFile aside(m_strJournalDir + QLatin1Char('/') + arrAside.first());
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), c.bytes) << "kept as it was, for a look";
        EXPECT_EQ(Control()->GetLever(0), 0);
        Crash();
    }
}
