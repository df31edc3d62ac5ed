// Saving and loading shows through the real desk and the File commands.
#include "AppFixture.h"

#include "desk/CCross1Fader.h"
#include "output/Repatch.h"

#include <QFile>
#include <QTest>

namespace {

// Everything a load may change, to tell "nothing changed" exactly.
struct DeskState {
    std::vector<int> patch, levels, outLevels, dmx;
    std::vector<std::vector<int>> chanPatch;
    QStringList names, boxes;
    QString title, path;
    bool bModified = false;
    bool operator==(const DeskState&) const = default;
};

DeskState snapshot(CKalvoCFDoc* pDoc, CVudConsole* pConsole)
{
    DeskState s;
    for (int d = 1; d <= 512; ++d) {
        s.patch.push_back(pDoc->m_arrDimmers[d]->GetChannel());
        s.dmx.push_back(DmxRecordedLevel(d));
    }
    for (CVudFader* pFader : pConsole->m_aFaders)
        s.levels.push_back(pFader->GetLevel());
    for (COutChan* pChan : pConsole->m_aOutChans) {
        s.outLevels.push_back(pChan->GetLevel());
        s.chanPatch.emplace_back(pChan->m_arrPatch.begin(), pChan->m_arrPatch.end());
    }
    for (CChanNameDisp* pName : pConsole->m_aNameDisps) {
        s.names.append(pName->GetName());
        s.boxes.append(pName->GetEdit()->toPlainText());
    }
    s.title = pDoc->GetTitle();
    s.path = pDoc->GetPathName();
    s.bModified = pDoc->IsModified();
    return s;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

using ShowDocument = AppFixture;

TEST_F(ShowDocument, SavedShowReloadsIdenticallyAfterARestart)
{
    ASSERT_TRUE(Start());
    CVudConsole* pConsole = Console();
    // Typing a name goes through the edit box, the view and the console.
    pConsole->m_aNameDisps[0]->GetEdit()->setFocus();
    QTest::keyClicks(pConsole->m_aNameDisps[0]->GetEdit(), QStringLiteral("abc"));
    EXPECT_EQ(pConsole->m_aNameDisps[0]->GetName(), QStringLiteral("abc"));
    EXPECT_TRUE(Doc()->IsModified());
    pConsole->m_aNameDisps[23]->SetName(QString(300, QChar(u'\x3042')));
    pConsole->m_aFaders[0]->SetLevel(255);
    pConsole->m_aFaders[71]->SetLevel(17);
    RepatchDimmer(Doc()->m_arrDimmers[30], 30, 2, pConsole->m_aOutChans, ERepatchOrder::AddFirst);
    RepatchDimmer(Doc()->m_arrDimmers[31], 31, -3, pConsole->m_aOutChans, ERepatchOrder::AddFirst);

    m_strSaveName = Path(QStringLiteral("show"));  // the extension is added
    m_pApp->OnCommand(CMainFrame::ID_FILE_SAVE);   // untitled: asks for a name
    ASSERT_EQ(m_arrSaveSuggestions, QStringList{QStringLiteral("KalvoCF.kalvo")});
    const QString strFile = Path(QStringLiteral("show.kalvo"));
    const QByteArray bytes = readAll(strFile);
    ASSERT_EQ(bytes.size(), 2216 + (10 - 4) + (6 + 600 - 4));  // "abc" and the 300-character name
    EXPECT_EQ(bytes.mid(2048, 10), QByteArray::fromHex("FFFEFF03610062006300"));
    EXPECT_EQ(bytes.mid(4 * 29, 8), QByteArray::fromHex("02000000FDFFFFFF"));
    EXPECT_EQ(Doc()->GetTitle(), QStringLiteral("show.kalvo"));
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Kalvo CF 3段プリセット for DoctorMX - show.kalvo"));
    const DeskState saved = snapshot(Doc(), pConsole);

    // A restart with the show on the command line: the same desk.
    m_pApp.reset();
    DmxResetRefresh();
    DmxClearLevels();
    ASSERT_TRUE(Start({strFile}));
    DeskState loaded = snapshot(Doc(), Console());
    EXPECT_EQ(loaded.patch, saved.patch);
    // Channels 1..24 as saved; a stored 0 puts the dimmer on channel 0's list.
    EXPECT_EQ(std::vector(loaded.chanPatch.begin() + 1, loaded.chanPatch.end()),
              std::vector(saved.chanPatch.begin() + 1, saved.chanPatch.end()));
    EXPECT_GE(Console()->m_aOutChans[0]->m_arrPatch.Find(25), 0);
    EXPECT_EQ(Console()->m_aOutChans[0]->m_arrPatch.Find(31), -1);
    EXPECT_EQ(loaded.names, saved.names);
    EXPECT_EQ(loaded.boxes, saved.names);
    EXPECT_EQ(loaded.levels, saved.levels);
    EXPECT_EQ(loaded.title, QStringLiteral("show.kalvo"));
    EXPECT_FALSE(loaded.bModified);
    EXPECT_TRUE(Frame()->isVisible());
    // Saving again writes the same bytes.
    m_pApp->OnCommand(CMainFrame::ID_FILE_SAVE);
    EXPECT_EQ(readAll(strFile), bytes);
}

TEST_F(ShowDocument, LoadRecomputesTheChannelsFromTheLeversAsTheyStand)
{
    ASSERT_TRUE(Start());
    CVudConsole* pConsole = Console();
    // Lever 0 at full on row 1, lever 1 on OFF.
    pConsole->m_aLevers[0]->m_nLevel = 255;
    pConsole->m_aLevers[0]->SelectRow(1);
    pConsole->m_aLevers[1]->SelectRow(0);
    pConsole->UpdateAllLevels();
    ASSERT_EQ(pConsole->m_aOutChans[1]->GetLevel(), 0);

    QByteArray bytes;
    for (int d = 1; d <= 512; ++d) {
        const int c = d <= 24 ? d : 0;
        bytes += QByteArray(reinterpret_cast<const char*>(&c), 4);
    }
    for (int i = 0; i < 24; ++i)
        bytes += QByteArray::fromHex("FFFEFF00");
    QByteArray levels(72, 0);
    levels[0] = static_cast<char>(255);  // row 1, channel 1
    levels[24] = static_cast<char>(255);  // row 2, channel 1: not live
    writeAll(Path(QStringLiteral("lit.kalvo")), bytes + levels);

    ASSERT_TRUE(m_pApp->OpenDocumentFile(Path(QStringLiteral("lit.kalvo"))));
    EXPECT_EQ(pConsole->m_aOutChans[1]->GetLevel(), 255);
    EXPECT_EQ(DmxRecordedLevel(1), 255);
    EXPECT_EQ(pConsole->m_aOutChans[2]->GetLevel(), 0);
    EXPECT_EQ(pConsole->m_aLevers[0]->GetLevel(), 255);  // the cross-fader is not part of the show
}

TEST_F(ShowDocument, PatchValuesOutsideTheChannelsAndZeroLoadAsStored)
{
    ASSERT_TRUE(Start());
    CVudConsole* pConsole = Console();
    QByteArray bytes;
    auto le = [](int n) { return QByteArray(reinterpret_cast<const char*>(&n), 4); };
    bytes += le(30) + le(-3) + le(0);
    for (int d = 4; d <= 512; ++d)
        bytes += le(d <= 24 ? d : (d == 100 ? 5 : 0));
    for (int i = 0; i < 24; ++i)
        bytes += QByteArray::fromHex("FFFEFF00");
    bytes += QByteArray(72, 0) + QByteArray("trailing bytes are ignored");
    writeAll(Path(QStringLiteral("p.kalvo")), bytes);
    ASSERT_TRUE(m_pApp->OpenDocumentFile(Path(QStringLiteral("p.kalvo"))));

    EXPECT_EQ(Doc()->m_arrDimmers[1]->GetChannel(), 30);
    EXPECT_EQ(Doc()->m_arrDimmers[2]->GetChannel(), -3);
    EXPECT_EQ(pConsole->m_aOutChans[1]->m_arrPatch.Find(1), -1);
    EXPECT_EQ(pConsole->m_aOutChans[2]->m_arrPatch.Find(2), -1);
    EXPECT_GE(pConsole->m_aOutChans[0]->m_arrPatch.Find(3), 0);  // channel 0: no strip drives it
    EXPECT_GE(pConsole->m_aOutChans[5]->m_arrPatch.Find(100), 0);

    m_strSaveName = Path(QStringLiteral("p2.kalvo"));
    m_pApp->OnCommand(CMainFrame::ID_FILE_SAVE_AS);
    EXPECT_EQ(readAll(Path(QStringLiteral("p2.kalvo"))), bytes.left(2216));
}

TEST_F(ShowDocument, AFailedOpenChangesNothing)
{
    ASSERT_TRUE(Start());
    CVudConsole* pConsole = Console();
    m_strSaveName = Path(QStringLiteral("good.kalvo"));
    pConsole->m_aNameDisps[3]->SetName(QStringLiteral("keep"));
    pConsole->m_aNameDisps[3]->ShowName(QStringLiteral("keep"));
    ASSERT_TRUE(m_pApp->OnFileSaveAs());

    // A desk that differs from every file below, with a live channel.
    pConsole->m_aLevers[0]->m_nLevel = 200;
    pConsole->m_aLevers[0]->SelectRow(1);
    pConsole->m_aFaders[2]->SetLevel(99);
    pConsole->UpdateAllLevels();
    RepatchDimmer(Doc()->m_arrDimmers[3], 3, 7, pConsole->m_aOutChans, ERepatchOrder::AddFirst);
    Doc()->SetModifiedFlag(true);

    QByteArray good = readAll(Path(QStringLiteral("good.kalvo")));
    good.replace(0, 4, QByteArray::fromHex("09000000"));  // differs from the desk from the first value on
    QByteArray hugeName = good.left(2048) + QByteArray::fromHex("FFFEFFFFFFFFFFFFFF7F");
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"2047 bytes", good.left(2047)},
        {"names cut", good.left(2100)},
        {"no level block", good.left(good.size() - 72)},
        {"huge name length", hugeName + good.mid(2052)},
    };
    m_answer = QDialogButtonBox::No;
    for (const auto& c : cases) {
        const DeskState before = snapshot(Doc(), pConsole);
        writeAll(Path(QStringLiteral("bad.kalvo")), c.bytes);
        m_arrReports.clear();
        EXPECT_FALSE(m_pApp->OpenDocumentFile(Path(QStringLiteral("bad.kalvo")))) << c.what;
        EXPECT_EQ(m_arrReports.size(), 1) << c.what;
        EXPECT_TRUE(snapshot(Doc(), pConsole) == before) << c.what;
    }
    EXPECT_FALSE(m_pApp->OpenDocumentFile(Path(QStringLiteral("missing.kalvo"))));
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Kalvo CF 3段プリセット for DoctorMX - good.kalvo"));
}

TEST_F(ShowDocument, AFailedSaveLeavesThePreviousFile)
{
    // A show with no desk cannot be written: the old file must survive whole,
    // with no temporary file left beside it.
    CKalvoCFDoc doc;
    const QString strFile = Path(QStringLiteral("old.kalvo"));
    writeAll(strFile, "previous show");
    QString strError;
    EXPECT_FALSE(doc.OnSaveDocument(strFile, strError));
    EXPECT_FALSE(strError.isEmpty());
    EXPECT_EQ(readAll(strFile), QByteArray("previous show"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.kalvo")});
    // A folder that does not exist is reported too.
    EXPECT_FALSE(doc.OnSaveDocument(Path(QStringLiteral("no/such/dir/x.kalvo")), strError));
}

TEST_F(ShowDocument, NewKeepsTheDeskAndAsksBeforeDroppingChanges)
{
    ASSERT_TRUE(Start());
    CVudConsole* pConsole = Console();
    m_strSaveName = Path(QStringLiteral("a.kalvo"));
    ASSERT_TRUE(m_pApp->OnFileSaveAs());
    pConsole->m_aFaders[5]->SetLevel(128);
    pConsole->m_aNameDisps[0]->GetEdit()->SetWindowText(QStringLiteral("x"));  // a name typed: modified
    ASSERT_TRUE(Doc()->IsModified());
    const DeskState before = snapshot(Doc(), pConsole);

    m_answer = QDialogButtonBox::Cancel;  // nothing happens
    m_pApp->OnCommand(CMainFrame::ID_FILE_NEW);
    EXPECT_EQ(m_arrQuestions, QStringList{QStringLiteral("a.kalvo への変更を保存しますか?")});
    EXPECT_TRUE(snapshot(Doc(), pConsole) == before);

    m_answer = QDialogButtonBox::No;  // new, untitled, desk kept
    m_pApp->OnCommand(CMainFrame::ID_FILE_NEW);
    DeskState after = snapshot(Doc(), pConsole);
    EXPECT_EQ(after.title, QString());
    EXPECT_FALSE(after.bModified);
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Kalvo CF 3段プリセット for DoctorMX - 無題"));
    after.title = before.title;
    after.path = before.path;
    after.bModified = before.bModified;
    EXPECT_TRUE(after == before);
    EXPECT_EQ(readAll(Path(QStringLiteral("a.kalvo"))).size(), 2216);  // not saved

    m_answer = QDialogButtonBox::Yes;  // untitled: Save As, then New
    pConsole->m_aNameDisps[0]->GetEdit()->SetWindowText(QStringLiteral("y"));
    m_strSaveName = Path(QStringLiteral("b.kalvo"));
    m_pApp->OnCommand(CMainFrame::ID_FILE_NEW);
    EXPECT_EQ(readAll(Path(QStringLiteral("b.kalvo"))).mid(2048, 6), QByteArray::fromHex("FFFEFF017900"));
    EXPECT_EQ(Doc()->GetTitle(), QString());

    // Closing the window asks too; Cancel keeps it open.
    pConsole->m_aNameDisps[0]->GetEdit()->SetWindowText(QStringLiteral("z"));
    m_answer = QDialogButtonBox::Cancel;
    m_pApp->OnCommand(CMainFrame::ID_FILE_CLOSE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Frame()->isVisible());
}

TEST_F(ShowDocument, ReopeningTheOpenShowReadsItFromDisk)
{
    ASSERT_TRUE(Start());
    m_strSaveName = Path(QStringLiteral("s.kalvo"));
    ASSERT_TRUE(m_pApp->OnFileSaveAs());
    Console()->m_aFaders[10]->SetLevel(200);
    Doc()->SetModifiedFlag(true);
    m_answer = QDialogButtonBox::No;
    m_strOpenName = Path(QStringLiteral("s.kalvo"));
    m_pApp->OnCommand(CMainFrame::ID_FILE_OPEN);
    EXPECT_EQ(m_arrQuestions.size(), 1);
    EXPECT_EQ(Console()->m_aFaders[10]->GetLevel(), 0);
    EXPECT_FALSE(Doc()->IsModified());
}
