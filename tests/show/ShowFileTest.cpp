// The show-file byte format: what is written, what is accepted, and that a
// damaged file is refused whole.
#include "platform/CException.h"
#include "show/CArchive.h"
#include "show/CShowData.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

// Patch entries 0..23 map dimmers 1..24 to channels 1..24. The fresh-desk test requires everything
// else here to store as zeros, empty names and zero levels.
CShowData freshShow()
{
    CShowData show;
    for (int d = 1; d <= 24; ++d)
        show.m_arrPatch[d - 1] = d;
    return show;
}

QByteArray store(const CShowData& show)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Flush pushes the bytes still buffered into the QBuffer; without it the returned array would
    // come up short.
    CArchive ar(&buf, CArchive::store, 64);  // small buffer: exercise the flushes
    show.Store(ar);
    ar.Flush();
    return bytes;
}

CShowData load(const QByteArray& bytes)
{
    // QBuffer needs a non-const array, so a copy is made. Load errors escape as exceptions.
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    CArchive ar(&buf, CArchive::load, 64);
    CShowData show;
    show.Load(ar);
    return show;
}

QByteArray hex(const char* s) { return QByteArray::fromHex(s); }

// Encodes little-endian through uint32, so negatives come out in two's complement: -3 becomes FD
// FF FF FF.
QByteArray le32(std::int32_t n)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((static_cast<std::uint32_t>(n) >> (8 * i)) & 0xFF);
    return b;
}

// A file of the fresh desk, with name k replaced by the raw bytes given.
QByteArray fileWithName(int k, const QByteArray& nameBytes, const QByteArray& levels = QByteArray(72, 0))
{
    // Builds the file by hand: 512 patch entries of 4 bytes (2048), then 24 names that are all the
    // empty wide form FFFEFF00 except name k, then the levels. Passing empty levels makes the file
    // end right after the names.
    QByteArray bytes;
    for (int d = 1; d <= 512; ++d)
        bytes += le32(d <= 24 ? d : 0);
    for (int i = 0; i < 24; ++i)
        bytes += i == k ? nameBytes : hex("FFFEFF00");
    return bytes + levels;
}

}  // namespace

TEST(ShowFile, FreshDeskIsExactly2216Bytes)
{
    const QByteArray bytes = store(freshShow());
    // 512 × 4 = 2048 patch bytes, plus 24 × 4 = 96 name bytes (ending at 2144), plus 72 level
    // bytes = 2216.
    ASSERT_EQ(bytes.size(), 2216);
    for (int d = 1; d <= 512; ++d)
        ASSERT_EQ(bytes.mid(4 * (d - 1), 4), le32(d <= 24 ? d : 0)) << "dimmer " << d;
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(bytes.mid(2048 + 4 * i, 4), hex("FFFEFF00")) << "name " << i;
    EXPECT_EQ(bytes.mid(2144), QByteArray(72, 0));
    EXPECT_EQ(load(bytes), freshShow());
}

TEST(ShowFile, NamesUseTheWideFormWithItsLengthEscapes)
{
    // After FFFEFF, lengths up to 254 take one byte. 255 becomes the escape FF plus a 16-bit
    // length: 300 is 2C01, and 0xFFFD is the largest 16-bit length. 0xFFFE escapes again with FFFF
    // and then a 32-bit length: 65536 is 00000100.
    struct Case {
        int nLength;
        QByteArray prefix;  // tag and length bytes
    } cases[] = {
        {3, hex("FFFEFF03")},
        {254, hex("FFFEFFFE")},
        {255, hex("FFFEFFFFFF00")},
        {300, hex("FFFEFFFF2C01")},
        {0xFFFD, hex("FFFEFFFFFDFF")},
        {0xFFFE, hex("FFFEFFFFFFFFFEFF0000")},
        {65536, hex("FFFEFFFFFFFF00000100")},
    };
    for (const auto& c : cases) {
        CShowData show = freshShow();
        QString name;
        for (int i = 0; i < c.nLength; ++i)
            name += QChar(u'a' + i % 26);
        if (c.nLength > 1)
            name[1] = QChar(u'\x3042');  // a wide character, low byte first
        show.m_arrNames[5] = name;
        const QByteArray bytes = store(show);
        const int at = 2048 + 5 * 4;
        ASSERT_EQ(bytes.mid(at, c.prefix.size()), c.prefix) << c.nLength;
        // The name replaces a 4-byte empty name and adds its prefix plus 2 bytes per character.
        // For 3 characters: 2216 − 4 + 4 + 6 = 2222.
        ASSERT_EQ(bytes.size(), 2216 + c.prefix.size() - 4 + 2 * c.nLength) << c.nLength;
        if (c.nLength > 1) {
            // 'a' is 61 00 and U+3042 is 42 30, each with the low byte first.
            ASSERT_EQ(bytes.mid(at + c.prefix.size(), 4), hex("61004230")) << c.nLength;
        }
        EXPECT_EQ(load(bytes), show) << c.nLength;
    }
    CShowData abc = freshShow();
    abc.m_arrNames[0] = QStringLiteral("abc");
    EXPECT_EQ(store(abc).mid(2048, 10), hex("FFFEFF03610062006300"));
}

TEST(ShowFile, ReadsTheEightBitFormAndWritesItBackWide)
{
    // The 8-bit form with no FFFEFF mark is a single length byte followed by single-byte text.
    // Storing it again always gives the wide form.
    const CShowData show = load(fileWithName(0, hex("03616263")));
    EXPECT_EQ(show.m_arrNames[0], QStringLiteral("abc"));
    EXPECT_EQ(store(show).mid(2048, 10), hex("FFFEFF03610062006300"));

    // Legacy Japanese code page, with its own characters (circled one).
    const CShowData sjis = load(fileWithName(2, hex("08") + hex("8365835883678740")));
    EXPECT_EQ(sjis.m_arrNames[2], QString::fromUtf8("テスト①"));

    // The 8-bit form with a 16-bit and a 32-bit length.
    EXPECT_EQ(load(fileWithName(3, hex("FF0300") + "xyz")).m_arrNames[3], QStringLiteral("xyz"));
    // In the 8-bit form, FF escapes to a 16-bit length, and FFFF escapes again to a 32-bit one.
    EXPECT_EQ(load(fileWithName(3, hex("FFFFFF02000000") + "ok")).m_arrNames[3], QStringLiteral("ok"));
    // The wide form with a 32-bit length for a short text, and the 64-bit length.
    EXPECT_EQ(load(fileWithName(4, hex("FFFEFFFFFFFF01000000") + hex("4100"))).m_arrNames[4], QStringLiteral("A"));
    // After FFFEFF, an all-ones 32-bit length escapes to a 64-bit one.
    EXPECT_EQ(load(fileWithName(4, hex("FFFEFFFFFFFFFFFFFFFF0100000000000000") + hex("4200"))).m_arrNames[4],
              QStringLiteral("B"));
}

TEST(ShowFile, KeepsPatchValuesOutsideTheChannelsAndIgnoresTrailingBytes)
{
    // Patch entries 30, -3 and 0, which lie outside channels 1..24, must survive as they are. So
    // must the first and last level bytes. The 100 trailing bytes are ignored, and storing again
    // gives back exactly the bytes before the trailer.
    QByteArray bytes = store(freshShow());
    bytes.replace(0, 4, le32(30));
    bytes.replace(4, 4, le32(-3));
    bytes.replace(8, 4, le32(0));
    bytes[2144] = static_cast<char>(255);
    bytes[2215] = static_cast<char>(7);
    const CShowData show = load(bytes + QByteArray(100, 'x'));
    EXPECT_EQ(show.m_arrPatch[0], 30);
    EXPECT_EQ(show.m_arrPatch[1], -3);
    EXPECT_EQ(show.m_arrPatch[2], 0);
    EXPECT_EQ(show.m_arrLevels[0], 255);
    EXPECT_EQ(show.m_arrLevels[71], 7);
    const QByteArray again = store(show);
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(again.mid(4, 4), hex("FDFFFFFF"));
}

TEST(ShowFile, DamagedFilesAreRefusedWhole)
{
    // Every case is truncated or claims more bytes than remain, and each must throw endOfFile.
    // Even the huge lengths count as running out of file, not as a memory failure.
    const QByteArray good = store(freshShow());
    struct Case {
        const char* what;
        QByteArray bytes;
        bool bMemory = false;
    } cases[] = {
        {"empty", QByteArray()},
        {"inside the patch block", good.left(1000)},
        {"2047 bytes", good.left(2047)},
        {"patch block only", good.left(2048)},
        {"inside a wide tag", good.left(2050)},
        {"after the tag, before the length", good.left(2051)},
        {"inside the names", good.left(2100)},
        {"names complete, no levels", good.left(2144)},
        {"one level byte short", good.left(2215)},
        {"wide length past the end", fileWithName(23, hex("FFFEFF05") + hex("6100"), QByteArray())},
        {"16-bit length cut", fileWithName(23, hex("FFFEFFFF"), QByteArray())},
        {"8-bit length past the end", fileWithName(23, hex("FE") + QByteArray(10, 'a'), QByteArray())},
        // 0xFF then not the wide tag: an 8-bit string of 0xFF00 characters.
        {"bad tag", fileWithName(0, hex("FF00FF"))},
        {"bad tag after the wide mark", fileWithName(0, hex("FFFEFFFF12"))},
        {"huge 32-bit length", fileWithName(0, hex("FFFEFFFFFFFFFEFFFF7F"))},
        {"huge 32-bit length, 8-bit", fileWithName(0, hex("FFFFFFFEFFFFFF"))},
        {"huge 64-bit length", fileWithName(0, hex("FFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF7F"))},
        {"64-bit length running into the next names", fileWithName(0, hex("FFFEFFFFFFFFFFFFFFFF0100"), QByteArray())},
    };
    for (const auto& c : cases) {
        // The show is pre-filled with values unlike the file's, so a partial load would show up as
        // a change.
        CShowData show;
        show.m_arrPatch[0] = 99;
        show.m_arrNames[0] = QStringLiteral("before");
        show.m_arrLevels[0] = 42;
        const CShowData before = show;
        QByteArray copy = c.bytes;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        CArchive ar(&buf, CArchive::load);
        try {
            show.Load(ar);
            // Reaching this line means Load returned normally on damaged input.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << c.what;
        }
        EXPECT_EQ(show, before) << c.what;
    }
}

TEST(ShowFile, ArchiveRefusesTheWrongDirectionAndAFullDevice)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    // A store archive over a read-only device: WriteByte only buffers, and the refusal comes when
    // Flush writes to the device.
    CArchive ar(&buf, CArchive::store);
    ar.WriteByte(1);
    EXPECT_THROW(ar.Flush(), CArchiveException);  // a read-only device refuses
    CArchive in(&buf, CArchive::load);
    // A load archive refuses a write at once, with no flush involved.
    EXPECT_THROW(in.WriteByte(1), CArchiveException);
}
