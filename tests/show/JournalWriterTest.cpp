// The stage journal's writer thread: the newest state handed over is the one
// on disk, writes are taken together while states keep coming, a failing
// disk is reported once and its end once, and handing over never races the
// writer (ThreadSanitizer runs this suite).
#include "show/CJournalWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {
CStageState stateWithMaster(int nMaster)
{
    CStageState state;
    state.m_nMaster = nMaster;
    state.m_show.m_arrLevels[0] = static_cast<BYTE>(nMaster);
    return state;
}
}  // namespace

TEST(JournalWriterTest, TheNewestStateHandedOverIsTheOneOnDisk)
{
    QTemporaryDir dir;
    {
        CJournalWriter writer(dir.path(), 41, {});
        std::atomic<bool> bDone{false};
        // Another thread hands states over while this one asks for figures.
        std::thread producer([&] {
            for (int n = 0; n <= 255; ++n)
                writer.Queue(stateWithMaster(n));
            bDone = true;
        });
        quint64 nSeen = 0;
        while (!bDone)
            nSeen = std::max(nSeen, writer.GetWrites());
        producer.join();
        writer.Flush();
        EXPECT_GE(writer.GetWrites(), 1u);
        EXPECT_LE(writer.GetWrites(), 256u);
        CStageState read;
        quint64 nSequence = 0;
        ASSERT_EQ(CJournalWriter::ReadLatest(dir.path(), read, &nSequence), CJournalFile::OK);
        EXPECT_EQ(read, stateWithMaster(255));
        EXPECT_EQ(nSequence, 41 + writer.GetWrites()) << "numbers go on from the journal found";
        // The one before the newest is in the other file, whole.
        if (writer.GetWrites() >= 2) {
            CStageState older;
            quint64 nOlder = 0;
            ASSERT_EQ(CJournalFile::Read(CJournalWriter::SlotPath(dir.path(), static_cast<int>((nSequence - 1) & 1)),
                                         older, &nOlder),
                      CJournalFile::OK);
            EXPECT_EQ(nOlder, nSequence - 1);
        }
        writer.Queue(stateWithMaster(7), true);
    }
    // What was handed over last is written before the writer ends.
    CStageState read;
    ASSERT_EQ(CJournalWriter::ReadLatest(dir.path(), read), CJournalFile::OK);
    EXPECT_EQ(read.m_nMaster, 7);
}

TEST(JournalWriterTest, AFailingDiskIsReportedOnceAndSoIsItsEnd)
{
    QTemporaryDir dir;
    std::mutex mutex;
    std::vector<QString> arrReports;
    // Folders where the files should be: every write fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("stage-a")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("stage-b")));
    CJournalWriter writer(dir.path(), 0, [&](const QString& strError) {
        std::lock_guard<std::mutex> lock(mutex);
        arrReports.push_back(strError);
    });
    for (int n = 0; n < 3; ++n) {
        writer.Queue(stateWithMaster(n));
        writer.Flush();
    }
    EXPECT_EQ(writer.GetWrites(), 0u);
    EXPECT_FALSE(writer.GetLastError().isEmpty());
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("stage-a")));
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("stage-b")));
    writer.Queue(stateWithMaster(9));
    writer.Flush();
    EXPECT_EQ(writer.GetWrites(), 1u);
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(arrReports.size(), 2u);
    EXPECT_FALSE(arrReports[0].isEmpty());
    EXPECT_TRUE(arrReports[1].isEmpty());
}
