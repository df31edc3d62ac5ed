// Saving and loading shows through the real desk and the File commands.
#include "AppFixture.h"

#include "desk/CCross1Fader.h"
#include "output/Repatch.h"

#include "show/CArchive.h"

#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Everything a load may change, to tell "nothing changed" exactly.
struct DeskState {
    std::vector<int> patch, levels, outLevels, dmx;
    std::vector<std::vector<int>> chanPatch;
    QStringList names, boxes;
    QString title, path;
    bool bModified = false;
    // The defaulted comparison checks every field member by member, so one EXPECT_TRUE(a == b)
    // covers the whole desk, the title, the path and the modified flag.
    bool operator==(const DeskState&) const = default;
};

// Reads the desk only through the document and the console. Two calls with nothing done in between
// give equal states, which is what the failed-open and refused-open cases rely on.
DeskState snapshot(CKalvoCFDoc* pDoc, CVudConsole* pConsole)
{
    DeskState s;
    // m_arrDimmers is indexed 1 to 512, so the loop starts at 1 and patch[0] is dimmer 1.
    for (int d = 1; d <= 512; ++d) {
        s.patch.push_back(pDoc->m_arrDimmers[d]->GetChannel());
        s.dmx.push_back(DmxRecordedLevel(d));
    }
    for (CVudFader* pFader : pConsole->m_aFaders)
        s.levels.push_back(pFader->GetLevel());
    for (COutChan* pChan : pConsole->m_aOutChans) {
        s.outLevels.push_back(pChan->GetLevel());
        // Copies each list in its order, so a dimmer moved to another place in a list counts as a
        // change too.
        s.chanPatch.emplace_back(pChan->m_arrPatch.begin(), pChan->m_arrPatch.end());
    }
    for (CChanNameDisp* pName : pConsole->m_aNameDisps) {
        s.names.append(pName->GetName());
        // Kept apart from names, so an edit box that disagrees with its display's stored name
        // shows up.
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
    // A file that cannot be opened reads as no bytes, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // On an open failure the assertion returns from this helper only, but the failure is still
    // recorded for the calling test.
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
    // 300 copies of one non-ASCII character; stored at two bytes each, they are the 600 in the
    // expected size below.
    pConsole->m_aNameDisps[23]->SetName(QString(300, QChar(u'\x3042')));
    pConsole->m_aFaders[0]->SetLevel(255);
    pConsole->m_aFaders[71]->SetLevel(17);
    // Dimmer 30 goes to channel 2 and dimmer 31 to -3, a value no channel has; both stored numbers
    // must come back unchanged.
    RepatchDimmer(Doc()->m_arrDimmers[30], 30, 2, pConsole->m_aOutChans, ERepatchOrder::AddFirst);
    RepatchDimmer(Doc()->m_arrDimmers[31], 31, -3, pConsole->m_aOutChans, ERepatchOrder::AddFirst);

    m_strSaveName = Path(QStringLiteral("show"));  // the extension is added
    m_pApp->OnCommand(CMainFrame::ID_FILE_SAVE);   // untitled: asks for a name
    // The untitled show offers only the default name to the save dialog.
    ASSERT_EQ(m_arrSaveSuggestions, QStringList{QStringLiteral("KalvoCF.kalvo")});
    const QString strFile = Path(QStringLiteral("show.kalvo"));
    const QByteArray bytes = readAll(strFile);
    // The base 2216 is 512 patch values of 4 bytes (2048), 24 empty names of 4 bytes (96) and 72
    // level bytes. "abc" takes 10 bytes instead of 4, and the long name takes 6 + 600 instead of
    // 4.
    ASSERT_EQ(bytes.size(), 2216 + (10 - 4) + (6 + 600 - 4));  // "abc" and the 300-character name
    // The name block starts right after the 2048 patch bytes, so the first name's 10 bytes sit at
    // 2048.
    EXPECT_EQ(bytes.mid(2048, 10), QByteArray::fromHex("FFFEFF03610062006300"));
    // Dimmer d's patch value lies at 4*(d-1), so 4*29 is dimmer 30 and the next four bytes are
    // dimmer 31, written as 32-bit little-endian values.
    EXPECT_EQ(bytes.mid(4 * 29, 8), QByteArray::fromHex("02000000FDFFFFFF"));
    EXPECT_EQ(Doc()->GetTitle(), QStringLiteral("show.kalvo"));
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Kalvo CF 3段プリセット for DoctorMX - show.kalvo"));
    const DeskState saved = snapshot(Doc(), pConsole);

    // A restart with the show on the command line: the same desk.
    m_pApp.reset();
    // Clearing the recorded DMX state after the old application is gone means the levels compared
    // below come only from the restart and its load.
    DmxResetRefresh();
    DmxClearLevels();
    // Passing a path to Start opens the show as if it were named on the command line.
    ASSERT_TRUE(Start({strFile}));
    DeskState loaded = snapshot(Doc(), Console());
    EXPECT_EQ(loaded.patch, saved.patch);
    // Channels 1..24 as saved; a stored 0 puts the dimmer on channel 0's list.
    EXPECT_EQ(std::vector(loaded.chanPatch.begin() + 1, loaded.chanPatch.end()),
              std::vector(saved.chanPatch.begin() + 1, saved.chanPatch.end()));
    // Dimmer 25 is one of the stored zeros. Dimmer 31 holds -3, which puts it on no list, channel
    // 0's included.
    EXPECT_GE(Console()->m_aOutChans[0]->m_arrPatch.Find(25), 0);
    EXPECT_EQ(Console()->m_aOutChans[0]->m_arrPatch.Find(31), -1);
    EXPECT_EQ(loaded.names, saved.names);
    // Compared with the saved names, not the saved boxes: after a load, each edit box must show
    // its display's name.
    EXPECT_EQ(loaded.boxes, saved.names);
    EXPECT_EQ(loaded.levels, saved.levels);
    EXPECT_EQ(loaded.title, QStringLiteral("show.kalvo"));
    EXPECT_FALSE(loaded.bModified);
    EXPECT_TRUE(Frame()->isVisible());
    // Saving again writes the same bytes.
    m_pApp->OnCommand(CMainFrame::ID_FILE_SAVE);
    // Byte for byte, so the load changed nothing that a save writes.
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
    // All faders are still 0, so channel 1 stays dark under the full lever until the file lifts
    // its row-1 fader.
    ASSERT_EQ(pConsole->m_aOutChans[1]->GetLevel(), 0);

    QByteArray bytes;
    for (int d = 1; d <= 512; ++d) {
        // Dimmers 1 to 24 each go on the channel of the same number; the rest are stored as 0.
        const int c = d <= 24 ? d : 0;
        bytes += QByteArray(reinterpret_cast<const char*>(&c), 4);
    }
    for (int i = 0; i < 24; ++i)
        bytes += QByteArray::fromHex("FFFEFF00");
    // Three rows of 24 levels: index r*24 + (c-1) is row r+1, channel c, so 0 and 24 are channel 1
    // on rows 1 and 2.
    QByteArray levels(72, 0);
    levels[0] = static_cast<char>(255);  // row 1, channel 1
    levels[24] = static_cast<char>(255);  // row 2, channel 1: not live
    writeAll(Path(QStringLiteral("lit.kalvo")), bytes + levels);

    ASSERT_TRUE(m_pApp->OpenDocumentFile(Path(QStringLiteral("lit.kalvo"))));
    // Only row 1 is live, so channel 1 takes its row-1 value of 255 and the DMX recording follows.
    // Channel 2, whose levels are all 0, stays dark.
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
    // Dimmers 1 to 3 hold 30 and -3, which are outside the 24 channels, and 0.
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
    // The out-of-range values stay in the dimmers, but neither dimmer is put on the list of the
    // channel its index might suggest.
    EXPECT_EQ(pConsole->m_aOutChans[1]->m_arrPatch.Find(1), -1);
    EXPECT_EQ(pConsole->m_aOutChans[2]->m_arrPatch.Find(2), -1);
    EXPECT_GE(pConsole->m_aOutChans[0]->m_arrPatch.Find(3), 0);  // channel 0: no strip drives it
    EXPECT_GE(pConsole->m_aOutChans[5]->m_arrPatch.Find(100), 0);

    m_strSaveName = Path(QStringLiteral("p2.kalvo"));
    m_pApp->OnCommand(CMainFrame::ID_FILE_SAVE_AS);
    // Save As writes only the 2216 bytes of the show. The trailing text is dropped, and every
    // other byte matches what was read.
    EXPECT_EQ(readAll(Path(QStringLiteral("p2.kalvo"))), bytes.left(2216));
}

TEST_F(ShowDocument, AFailedOpenChangesNothing)
{
    ASSERT_TRUE(Start());
    CVudConsole* pConsole = Console();
    m_strSaveName = Path(QStringLiteral("good.kalvo"));
    pConsole->m_aNameDisps[3]->SetName(QStringLiteral("keep"));
    // SetName and ShowName together make the stored name and its box agree before the save.
    pConsole->m_aNameDisps[3]->ShowName(QStringLiteral("keep"));
    ASSERT_TRUE(m_pApp->OnFileSaveAs());

    // A desk that differs from every file below, with a live channel.
    pConsole->m_aLevers[0]->m_nLevel = 200;
    pConsole->m_aLevers[0]->SelectRow(1);
    pConsole->m_aFaders[2]->SetLevel(99);
    pConsole->UpdateAllLevels();
    // Dimmer 3 is moved to channel 7, so the patch differs from every case below too.
    RepatchDimmer(Doc()->m_arrDimmers[3], 3, 7, pConsole->m_aOutChans, ERepatchOrder::AddFirst);
    Doc()->SetModifiedFlag(true);

    QByteArray good = readAll(Path(QStringLiteral("good.kalvo")));
    good.replace(0, 4, QByteArray::fromHex("09000000"));  // differs from the desk from the first value on
    // The first 2048 bytes, then, in place of the first name's four bytes, a name header whose
    // length field runs far past the end of the file.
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
    // The desk is modified, so each open asks first; No lets it go on to read the file without
    // saving.
    m_answer = QDialogButtonBox::No;
    for (const auto& c : cases) {
        const DeskState before = snapshot(Doc(), pConsole);
        writeAll(Path(QStringLiteral("bad.kalvo")), c.bytes);
        m_arrReports.clear();
        EXPECT_FALSE(m_pApp->OpenDocumentFile(Path(QStringLiteral("bad.kalvo")))) << c.what;
        EXPECT_EQ(m_arrReports.size(), 1) << c.what;
        // Even the lever-driven live channel and the moved dimmer 3 must be exactly as before.
        EXPECT_TRUE(snapshot(Doc(), pConsole) == before) << c.what;
    }
    EXPECT_FALSE(m_pApp->OpenDocumentFile(Path(QStringLiteral("missing.kalvo"))));
    // Neither the damaged files nor the missing one replaced the last good show in the caption.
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
    // Only the old file remains, so the failed save left no temporary of any name.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.kalvo")});
    // A folder that does not exist is reported too.
    EXPECT_FALSE(doc.OnSaveDocument(Path(QStringLiteral("no/such/dir/x.kalvo")), strError));
}

TEST_F(ShowDocument, ASaveTakesAwayOnlyTheTemporariesEarlierSavesOfThisShowLeft)
{
    ASSERT_TRUE(Start());
    const QString strShow = Path(QStringLiteral("tour.kalvo"));
    // The prefix of the temporaries a save of tour.kalvo makes, followed by a process number.
    const QString strOurs = QStringLiteral("tour.kalvo.kalvo-save-");
    // pid_max is at most 4194304: a process with this number cannot run.
    const QStringList arrGone = {strOurs + QStringLiteral("4194999"),
                                 strOurs + QString::number(QCoreApplication::applicationPid())};
    const QStringList arrKept = {
        strOurs + QStringLiteral("1"),                  // a save of a process that still runs
        QStringLiteral("other.kalvo.kalvo-save-4194999"),  // another show's
        strOurs + QStringLiteral("4194999x"),           // not a name we make
        QStringLiteral("tour.kalvo.bak"),
        QStringLiteral("tour.kalvo.4194999"),
    };
    // Each file holds one byte; only the names matter.
    for (const QString& strName : arrGone + arrKept)
        writeAll(Path(strName), "x");
    // A link with our name is never followed.
    const QString strOutside = Path(QStringLiteral("outside"));
    writeAll(strOutside, "keep me");
    // A link with a temporary's name and a number above pid_max; the file it points at must keep
    // its text.
    ASSERT_TRUE(QFile::link(strOutside, Path(strOurs + QStringLiteral("4194998"))));

    m_strSaveName = strShow;
    ASSERT_TRUE(m_pApp->OnFileSaveAs());
    // QDir::System widens the listing to special entries, so a temporary left as one is still
    // seen.
    QStringList arrLeft = QDir(m_dir.path()).entryList(QDir::Files | QDir::System);
    for (const QString& strName : arrGone)
        EXPECT_FALSE(arrLeft.contains(strName)) << strName.toStdString();
    for (const QString& strName : arrKept)
        EXPECT_TRUE(arrLeft.contains(strName)) << strName.toStdString();
    EXPECT_EQ(readAll(strOutside), QByteArray("keep me"));
    EXPECT_TRUE(arrLeft.contains(QStringLiteral("tour.kalvo")));
    // The save's own temporary is not left either.
    EXPECT_FALSE(arrLeft.contains(strOurs + QString::number(QCoreApplication::applicationPid())));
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
    // The state the Cancel answer must leave exactly as it is.
    const DeskState before = snapshot(Doc(), pConsole);

    m_answer = QDialogButtonBox::Cancel;  // nothing happens
    m_pApp->OnCommand(CMainFrame::ID_FILE_NEW);
    EXPECT_EQ(m_arrQuestions, QStringList{QStringLiteral("a.kalvo への変更を保存しますか?")});
    EXPECT_TRUE(snapshot(Doc(), pConsole) == before);

    m_answer = QDialogButtonBox::No;  // new, untitled, desk kept
    // No drops the change: the document becomes untitled and unmodified, but the desk stays.
    m_pApp->OnCommand(CMainFrame::ID_FILE_NEW);
    DeskState after = snapshot(Doc(), pConsole);
    EXPECT_EQ(after.title, QString());
    EXPECT_FALSE(after.bModified);
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Kalvo CF 3段プリセット for DoctorMX - 無題"));
    // Copying the three document fields back leaves only the desk to compare, and it must be
    // untouched.
    after.title = before.title;
    after.path = before.path;
    after.bModified = before.bModified;
    EXPECT_TRUE(after == before);
    // Still the size of the save made before the name was typed, so the No answer wrote nothing.
    EXPECT_EQ(readAll(Path(QStringLiteral("a.kalvo"))).size(), 2216);  // not saved

    m_answer = QDialogButtonBox::Yes;  // untitled: Save As, then New
    pConsole->m_aNameDisps[0]->GetEdit()->SetWindowText(QStringLiteral("y"));
    m_strSaveName = Path(QStringLiteral("b.kalvo"));
    m_pApp->OnCommand(CMainFrame::ID_FILE_NEW);
    // The first name now holds the one-character "y": 6 bytes, against 4 for an empty name.
    EXPECT_EQ(readAll(Path(QStringLiteral("b.kalvo"))).mid(2048, 6), QByteArray::fromHex("FFFEFF017900"));
    EXPECT_EQ(Doc()->GetTitle(), QString());

    // Closing the window asks too; Cancel keeps it open.
    pConsole->m_aNameDisps[0]->GetEdit()->SetWindowText(QStringLiteral("z"));
    m_answer = QDialogButtonBox::Cancel;
    m_pApp->OnCommand(CMainFrame::ID_FILE_CLOSE);
    // Deletions posted with deleteLater run here, so a frame scheduled for deletion would be gone
    // by the check below.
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
    // One question only, whether to keep the change, and then the file is read again: fader 10 is
    // back at the saved 0.
    EXPECT_EQ(m_arrQuestions.size(), 1);
    EXPECT_EQ(Console()->m_aFaders[10]->GetLevel(), 0);
    EXPECT_FALSE(Doc()->IsModified());
}

namespace {

// Watches a FIFO for a reader: a writer's non-blocking open succeeds only
// while someone has it open for reading. The watcher closes again at once,
// so a reader stuck in its open goes on instead of hanging the test.
class FifoWatch
{
public:
    explicit FifoWatch(const QString& strPath) : m_path(QFile::encodeName(strPath))
    {
        m_thread = std::thread([this] {
            while (!m_bStop) {
                // A non-blocking write-only open of a FIFO fails while no process has it open for
                // reading, so a success means a reader existed at that moment.
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_bReaderSeen = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~FifoWatch()
    {
        // The flag is set first, then the thread is joined. The thread uses this object's members,
        // so it must end before they are destroyed.
        m_bStop = true;
        m_thread.join();
    }
    bool ReaderSeen() const { return m_bReaderSeen; }

private:
    QByteArray m_path;
    std::atomic<bool> m_bStop{false};
    // Written by the watcher thread and read by the test thread, hence atomic.
    std::atomic<bool> m_bReaderSeen{false};
    std::thread m_thread;
};

// What a show that is no file at all is refused with (not "damaged").
const QString kNotAFile = QStringLiteral("通常のファイルではありません (フォルダー、名前付きパイプ、デバイスなど)。");

}  // namespace

TEST_F(ShowDocument, OnlyRegularFilesAreOpened)
{
    const QString strFifo = Path(QStringLiteral("fifo.kalvo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(strFifo).constData(), 0600), 0);
    FifoWatch watch(strFifo);

    // At start the show is read before there is a window: the start ends.
    EXPECT_FALSE(Start({strFifo}));
    ASSERT_EQ(m_arrReports.size(), 1);
    // The reason text must end the report, whatever comes before it.
    EXPECT_TRUE(m_arrReports[0].endsWith(kNotAFile)) << m_arrReports[0].toStdString();
    // The start ended before any frame was built.
    EXPECT_EQ(Frame(), nullptr);
    m_pApp.reset();
    DmxResetRefresh();

    ASSERT_TRUE(Start());
    Console()->m_aFaders[0]->SetLevel(50);
    const DeskState before = snapshot(Doc(), Console());
    // Sends a drag-enter and then a drop of the path straight to the frame, in the order a real
    // drag delivers them.
    const auto drop = [this](const QString& strPath) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(strPath)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(Frame(), &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(Frame(), &event);
    };
    // The path just added is the newest entry, which ID_FILE_MRU_FILE1 opens.
    const auto recent = [this](const QString& strPath) {
        m_pApp->AddToRecentFileList(strPath);
        m_pApp->OnCommand(CMainFrame::ID_FILE_MRU_FILE1);
    };
    const auto dialog = [this](const QString& strPath) {
        m_strOpenName = strPath;
        m_pApp->OnCommand(CMainFrame::ID_FILE_OPEN);
    };
    const struct {
        const char* what;
        std::function<void(const QString&)> open;
        QString path;
    } cases[] = {
        {"FIFO from the open dialog", dialog, strFifo},
        {"FIFO from the recent list", recent, strFifo},
        {"FIFO dropped", drop, strFifo},
        {"folder", dialog, m_dir.path()},
        {"device", dialog, QStringLiteral("/dev/zero")},
    };
    for (const auto& c : cases) {
        m_arrReports.clear();
        c.open(c.path);
        ASSERT_EQ(m_arrReports.size(), 1) << c.what;
        EXPECT_TRUE(m_arrReports[0].endsWith(kNotAFile)) << c.what << ": " << m_arrReports[0].toStdString();
        EXPECT_TRUE(snapshot(Doc(), Console()) == before) << c.what;
    }
    // None of the three FIFO paths opened it for reading, so the kind of file is checked before
    // the read.
    EXPECT_FALSE(watch.ReaderSeen()) << "the FIFO was opened";
}

TEST_F(ShowDocument, ARecentShowThatIsGoneIsReportedAndLeavesTheList)
{
    ASSERT_TRUE(Start());
    m_strSaveName = Path(QStringLiteral("gone.kalvo"));
    ASSERT_TRUE(m_pApp->OnFileSaveAs());
    m_strSaveName = Path(QStringLiteral("kept.kalvo"));
    ASSERT_TRUE(m_pApp->OnFileSaveAs());
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("gone.kalvo"))));
    Console()->m_aFaders[7]->SetLevel(33);
    const DeskState before = snapshot(Doc(), Console());

    // kept.kalvo was saved last and is the first entry, so the second entry is gone.kalvo.
    m_pApp->OnCommand(CMainFrame::ID_FILE_MRU_FILE1 + 1);
    ASSERT_EQ(m_arrReports.size(), 1);
    EXPECT_TRUE(m_arrReports[0].contains(Path(QStringLiteral("gone.kalvo"))));
    EXPECT_TRUE(snapshot(Doc(), Console()) == before);
    EXPECT_EQ(m_pApp->GetRecentFiles(), QStringList{Path(QStringLiteral("kept.kalvo"))});
    // The entry is gone from the menu commands as well as from the list.
    EXPECT_EQ(Frame()->GetCommand(CMainFrame::ID_FILE_MRU_FILE1 + 1), nullptr);
}

TEST_F(ShowDocument, AFailedSaveSaysWhyAndKeepsTheShowModified)
{
    ASSERT_TRUE(Start());
    m_strSaveName = Path(QStringLiteral("a.kalvo"));
    ASSERT_TRUE(m_pApp->OnFileSaveAs());
    const QByteArray saved = readAll(Path(QStringLiteral("a.kalvo")));
    Console()->m_aFaders[2]->SetLevel(9);
    Doc()->SetModifiedFlag(true);
    const QString strCaption = Frame()->windowTitle();

    // One character past the archive's limit, so writing the first name fails.
    const QString strTooLong(CArchive::kMaxStringLength + 1, QLatin1Char('x'));
    const struct {
        const char* what;
        QString path, name, reason;
    } cases[] = {
        {"folder missing", Path(QStringLiteral("no/such/b.kalvo")), QString(), QString()},
        {"name too long", Path(QStringLiteral("c.kalvo")), strTooLong, QStringLiteral("名前が長すぎます")},
    };
    for (const auto& c : cases) {
        // The folder case sets an empty name, so only the missing folder makes it fail.
        Console()->m_aNameDisps[0]->SetName(c.name);
        m_arrReports.clear();
        m_strSaveName = c.path;
        EXPECT_FALSE(m_pApp->OnFileSaveAs()) << c.what;
        ASSERT_EQ(m_arrReports.size(), 1) << c.what;
        EXPECT_TRUE(m_arrReports[0].startsWith(c.path + QStringLiteral(" に保存できません。\n"))) << c.what;
        EXPECT_TRUE(m_arrReports[0].contains(c.reason)) << c.what;
        // The failed save leaves not even a partial file at the target.
        EXPECT_FALSE(QFile::exists(c.path)) << c.what;
        EXPECT_TRUE(Doc()->IsModified()) << c.what;
        EXPECT_EQ(Doc()->GetTitle(), QStringLiteral("a.kalvo")) << c.what;
        EXPECT_EQ(Frame()->windowTitle(), strCaption) << c.what;
    }
    // Neither case left a temporary beside a.kalvo, and a.kalvo itself is unchanged.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.kalvo")});
    EXPECT_EQ(readAll(Path(QStringLiteral("a.kalvo"))), saved);
    // Closing still asks.
    m_answer = QDialogButtonBox::Cancel;
    // Exit with a modified show asks once, and Cancel keeps the frame.
    m_pApp->OnCommand(CMainFrame::ID_APP_EXIT);
    EXPECT_EQ(m_arrQuestions.size(), 1);
    EXPECT_NE(Frame(), nullptr);
}

namespace {

// A small tmpfs of its own, mounted in a mount namespace that only the
// calling thread enters, so nothing outside the test sees it. Needs the
// right to make namespaces (root); Mount() says why when it cannot.
class PrivateTmpfs
{
public:
    ~PrivateTmpfs()
    {
        // Unmounted first, while the thread is still inside the private namespace where the mount
        // exists; then setns returns the thread to the namespace saved in Mount.
        if (!m_dir.isEmpty())
            ::umount2(m_dir.constData(), MNT_DETACH);
        if (m_fdHome >= 0) {
            ::setns(m_fdHome, CLONE_NEWNS);
            ::close(m_fdHome);
        }
    }

    QString Mount(const QString& strDir, int nKiB)
    {
        // Saved before unshare, so the destructor can switch back to it.
        m_fdHome = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (m_fdHome < 0 || ::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        // Private recursive propagation on / keeps the tmpfs mounted below from reaching the
        // namespace left behind.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("mounts cannot be made private");
        const QByteArray dir = QFile::encodeName(strDir);
        // nKiB is in kibibytes: 64 gives "size=64k", sixteen 4 KiB pages.
        const QByteArray options = "size=" + QByteArray::number(nKiB) + "k";
        if (::mount("tmpfs", dir.constData(), "tmpfs", 0, options.constData()) != 0)
            return QStringLiteral("no tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        // Set only after a successful mount, so the destructor unmounts only what was mounted.
        m_dir = dir;
        return QString();
    }

private:
    int m_fdHome = -1;
    QByteArray m_dir;
};

// Fills the file system of strPath until it refuses, then gives back
// nFreeBytes.
void fillUp(const QString& strPath, qint64 nFreeBytes)
{
    const int fd = ::open(QFile::encodeName(strPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'f');
    qint64 nSize = 0;
    // Writes 4096-byte blocks until a write returns 0 or fails.
    for (ssize_t n; (n = ::write(fd, block.constData(), block.size())) > 0;)
        nSize += n;
    // The loop must have stopped because the disk is full, not because of any other error.
    ASSERT_EQ(errno, ENOSPC);
    // Shrinking the filler frees nFreeBytes, so with 4096 exactly one page is free again. std::max
    // keeps the length from going below 0.
    ASSERT_EQ(::ftruncate(fd, std::max<qint64>(0, nSize - nFreeBytes)), 0);
    ::close(fd);
}

}  // namespace

TEST_F(ShowDocument, ASaveOnAFullDiskKeepsThePreviousShow)
{
    const QString strDisk = Path(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(strDisk));
    PrivateTmpfs tmpfs;
    // Without the right to make namespaces, the test is skipped with the reason Mount gave.
    if (const QString strWhy = tmpfs.Mount(strDisk, 64); !strWhy.isEmpty())
        GTEST_SKIP() << strWhy.toStdString();

    ASSERT_TRUE(Start());
    const QString strShow = strDisk + QStringLiteral("/show.kalvo");
    const QString strFiller = strDisk + QStringLiteral("/filler");
    // A name long enough that the show takes three pages of the disk.
    Console()->m_aNameDisps[1]->SetName(QString(3000, QChar(u'\x3042')));
    m_strSaveName = strShow;
    ASSERT_TRUE(m_pApp->OnFileSaveAs());
    const QByteArray saved = readAll(strShow);
    ASSERT_GT(saved.size(), 8192);

    const struct {
        const char* what;
        qint64 nFree;
    } cases[] = {{"no room at all", 0}, {"room for a part", 4096}};
    for (const auto& c : cases) {
        fillUp(strFiller, c.nFree);
        Console()->m_aFaders[3]->SetLevel(200);
        Doc()->SetModifiedFlag(true);
        m_arrReports.clear();
        m_pApp->OnCommand(CMainFrame::ID_FILE_SAVE);
        ASSERT_EQ(m_arrReports.size(), 1) << c.what;
        EXPECT_TRUE(m_arrReports[0].contains(QStringLiteral("ディスクに空きがありません。"))) << c.what;
        EXPECT_EQ(readAll(strShow), saved) << c.what;
        // The filler and the old show are all that is left; no temporary remains.
        EXPECT_EQ(QDir(strDisk).entryList(QDir::Files), (QStringList{"filler", "show.kalvo"})) << c.what;
        EXPECT_TRUE(Doc()->IsModified()) << c.what;
        EXPECT_EQ(Doc()->GetTitle(), QStringLiteral("show.kalvo")) << c.what;
        // Removing the filler makes room for the next case and for the final save.
        ASSERT_TRUE(QFile::remove(strFiller));
    }
    // With room again the same command saves.
    m_arrReports.clear();
    m_pApp->OnCommand(CMainFrame::ID_FILE_SAVE);
    EXPECT_TRUE(m_arrReports.isEmpty());
    EXPECT_FALSE(Doc()->IsModified());
    // The level block is the last 72 bytes, so offset saved.size()-72+3 is the level of
    // m_aFaders[3], the 200 set in the loop.
    EXPECT_EQ(static_cast<BYTE>(readAll(strShow).at(saved.size() - 72 + 3)), 200);
}
