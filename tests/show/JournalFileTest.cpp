// The stage journal's file: a state read back is the state written, and a
// journal that is torn, cut short, altered or foreign is refused whole.
#include "show/CArchive.h"
#include "show/CJournalFile.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Every field gets a value that differs from the default, so a round trip that drops or swaps a
// field shows up as an inequality. Names in non-Latin script go through the show's wide text form.
CStageState playedState()
{
    CStageState state;
    for (int d = 0; d < CShowData::kDimmers; ++d)
        state.m_show.m_arrPatch[d] = d % 25;
    state.m_show.m_arrPatch[511] = -7;  // kept as the show file keeps it
    for (int i = 0; i < CShowData::kNames; ++i)
        state.m_show.m_arrNames[i] = QStringLiteral("チャンネル %1").arg(i + 1);
    for (int i = 0; i < CShowData::kLevels; ++i)
        state.m_show.m_arrLevels[i] = static_cast<BYTE>(i * 3);
    state.m_nLevers[0] = 185;
    state.m_nLevers[1] = 70;
    state.m_nRows[0] = 1;
    state.m_nRows[1] = 2;
    state.m_bLinked = true;
    state.m_nMaster = 230;
    state.m_bBlackout = true;
    state.m_nFadeTenths = 999;
    state.m_fade = {CStageState::Fade::RUNNING, {10, 245}, {255, 0}, 99900, 1234};
    state.m_strPathName = QStringLiteral("/shows/夏公演.kalvo");
    state.m_bModified = true;
    // This value is above 2^32, so a 64-bit field that is cut to 32 bits would not compare equal.
    state.m_nChangedMs = 1797153123456;
    return state;
}

// A journal with its digest made right again after the payload was changed:
// only the value checks stand between it and the desk.
QByteArray resealed(QByteArray data)
{
    // Drops the 32-byte SHA-256 digest at the end and writes the new payload length (everything
    // after the 24 bytes before the show) at offset 12. Then it appends a fresh digest of all that
    // remains. For example, a journal of 24 + P + 1 + 32 bytes after one inserted byte gets P + 1
    // as its length.
    data.chop(32);
    qToLittleEndian<quint32>(static_cast<quint32>(data.size() - 24), data.data() + 12);
    return data + QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

}  // namespace

TEST(JournalFileTest, AStateReadsBackAsWritten)
{
    const CStageState state = playedState();
    CStageState read;
    quint64 nSequence = 0;
    // The sequence number 0x1234567890 needs more than 32 bits, and it comes back through the
    // optional out pointer.
    ASSERT_EQ(CJournalFile::Decode(CJournalFile::Encode(state, 0x1234567890ULL), read, &nSequence), CJournalFile::OK);
    EXPECT_EQ(read, state);
    EXPECT_EQ(nSequence, 0x1234567890ULL);
    // A default state, with Encode's default sequence and no sequence pointer, must still
    // round-trip.
    EXPECT_EQ(CJournalFile::Decode(CJournalFile::Encode(CStageState()), read), CJournalFile::OK);
    EXPECT_EQ(read, CStageState());
}

TEST(JournalFileTest, EveryTruncationAndEveryBitFlipIsRefusedWhole)
{
    const CStageState state = playedState();
    const QByteArray good = CJournalFile::Encode(state);
    const CStageState untouched;
    // Every prefix from empty to one byte short must be refused. Each must also leave the output
    // exactly as it was, so Decode may only assign the state once all input has passed.
    for (qsizetype n = 0; n < good.size(); ++n) {
        CStageState read = untouched;
        const auto nResult = CJournalFile::Decode(good.left(n), read);
        ASSERT_NE(nResult, CJournalFile::OK) << "cut at " << n;
        ASSERT_EQ(read, untouched) << "cut at " << n;
    }
    // Flips each of the 8 bits of every byte, covering the header, the payload and the digest, one
    // at a time.
    for (qsizetype i = 0; i < good.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray bad = good;
            bad[i] = static_cast<char>(bad[i] ^ (1 << bit));
            CStageState read = untouched;
            ASSERT_NE(CJournalFile::Decode(bad, read), CJournalFile::OK) << "byte " << i << " bit " << bit;
            ASSERT_EQ(read, untouched);
        }
    }
    CStageState read;
    // The length must match exactly: a trailing byte makes the journal DAMAGED, unlike the show
    // file, which ignores trailing bytes.
    EXPECT_EQ(CJournalFile::Decode(good + QByteArray(1, '\0'), read), CJournalFile::DAMAGED) << "a byte too many";
}

TEST(JournalFileTest, ValuesOutOfRangeForeignAndNewerJournalsAreRefused)
{
    const QByteArray good = CJournalFile::Encode(playedState());
    // Where the values after the show start: patch, 24 names, levels.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        CArchive ar(&buffer, CArchive::store);
        playedState().m_show.Store(ar);
        ar.Flush();
    }
    // The show is stored alone to learn its length. Adding the 24 header bytes gives the offset of
    // the first stage field after the show; the case offsets below count from there.
    const qsizetype nAfterShow = 24 + buffer.data().size();
    const struct {
        const char* what;
        qsizetype nOffset;
        qint32 nValue;
    } cases[] = {
        {"lever above full", nAfterShow, 256},
        {"negative lever", nAfterShow, -1},
        {"row 4", nAfterShow + 4, 4},
        {"link 2", nAfterShow + 16, 2},
        {"master 300", nAfterShow + 20, 300},
        {"fade time 100 s", nAfterShow + 28, 1000},
        {"fade state 3", nAfterShow + 32, 3},
    };
    // Each case writes one out-of-range int32 into a good journal and reseals it, so the digest
    // passes and the value check must return DAMAGED.
    for (const auto& c : cases) {
        QByteArray bad = good;
        qToLittleEndian<qint32>(c.nValue, bad.data() + c.nOffset);
        CStageState read;
        EXPECT_EQ(CJournalFile::Decode(resealed(bad), read), CJournalFile::DAMAGED) << c.what;
    }
    CStageState read;
    QByteArray bad = good;
    // A zero byte is inserted just before the digest, and resealing corrects both the length and
    // the digest. A payload longer than its fields must still be refused.
    bad.insert(good.size() - 32, '\0');
    EXPECT_EQ(CJournalFile::Decode(resealed(bad), read), CJournalFile::DAMAGED) << "a payload byte too many";

    QByteArray newer = good;
    // The version field sits at offset 8. One above kVersion, with a valid digest, must give NEWER
    // rather than DAMAGED.
    qToLittleEndian<quint32>(CJournalFile::kVersion + 1, newer.data() + 8);
    EXPECT_EQ(CJournalFile::Decode(resealed(newer), read), CJournalFile::NEWER);
    QByteArray show = good;
    // The digest is left stale here, yet the answer is FOREIGN, so the 8-byte mark is judged
    // before the digest. Empty input is also FOREIGN.
    show.replace(0, 8, "KALVOCF!");
    EXPECT_EQ(CJournalFile::Decode(show, read), CJournalFile::FOREIGN);
    EXPECT_EQ(CJournalFile::Decode(QByteArray(), read), CJournalFile::FOREIGN);
}

TEST(JournalFileTest, WrittenFilesReadBackAndWhatIsNoFileIsRefused)
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("stage-a"));
    QString strError;
    // Each sync mode writes and then reads back; the second pass overwrites the file the first one
    // made.
    for (const bool bSync : {false, true}) {
        ASSERT_TRUE(CJournalFile::Write(strPath, CJournalFile::Encode(playedState(), 7), bSync, &strError));
        CStageState read;
        quint64 nSequence = 0;
        ASSERT_EQ(CJournalFile::Read(strPath, read, &nSequence), CJournalFile::OK);
        EXPECT_EQ(read, playedState());
        EXPECT_EQ(nSequence, 7u);
    }
    CStageState read;
    // An absent file gives MISSING, which is kept apart from FOREIGN.
    EXPECT_EQ(CJournalFile::Read(dir.filePath(QStringLiteral("none")), read), CJournalFile::MISSING);
    // A folder where the file should be: the write fails with the reason,
    // the read refuses it without reading.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("stage-b")));
    EXPECT_FALSE(CJournalFile::Write(dir.filePath(QStringLiteral("stage-b")), QByteArray("x"), true, &strError));
    EXPECT_FALSE(strError.isEmpty());
    EXPECT_EQ(CJournalFile::Read(dir.filePath(QStringLiteral("stage-b")), read), CJournalFile::FOREIGN);
}
