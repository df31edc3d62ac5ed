// How long a name may be, and what happens when memory runs out while a
// show is read: the open fails with the memory message, and the program
// goes on.
#include "platform/CException.h"
#include "show/CArchive.h"
#include "show/CKalvoCFDoc.h"
#include "show/CShowData.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <iterator>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;  // reserves terabytes of address space
#else
constexpr bool kAddressSanitizer = false;
#endif

QByteArray le32(std::uint32_t n)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return b;
}

QByteArray patchBlock()
{
    QByteArray bytes;
    for (int d = 1; d <= 512; ++d)
        bytes += le32(d <= 24 ? d : 0);
    return bytes;
}

// The wide form with a 32-bit length, as the writer puts long names.
QByteArray wideHead(std::uint32_t nLength) { return QByteArray::fromHex("FFFEFFFFFFFF") + le32(nLength); }
const QByteArray kEmptyName = QByteArray::fromHex("FFFEFF00");

// nNames names of nLength 'a's, then empty names and the level block.
QByteArray showWithLongNames(int nNames, std::uint32_t nLength)
{
    QByteArray bytes = patchBlock();
    QByteArray text;
    for (std::uint32_t i = 0; i < nLength; ++i)
        text += QByteArrayLiteral("a\0");
    for (int i = 0; i < 24; ++i)
        bytes += i < nNames ? wideHead(nLength) + text : kEmptyName;
    return bytes + QByteArray(72, 0);
}

CShowData load(QByteArray bytes)
{
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    CArchive ar(&buf, CArchive::load);
    CShowData show;
    show.Load(ar);
    return show;
}

void writeFile(const QString& strPath, const QByteArray& bytes)
{
    QFile f(strPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

qint64 addressSpaceInUse()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

enum EOutcome { loaded = 0, memoryMessage = 1, otherMessage = 2, noLimit = 3 };

// Opens strPath through the document in a child process that has only about
// nSpare bytes of memory left: its address space is capped just above what
// it uses, and what the heap still holds is taken. Returns the child's
// outcome, or -signal when it died.
int openWithLittleMemory(const QString& strPath, std::size_t nSpare)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // As in the program, an exception that escapes the open ends the
        // process (it must not return into the test framework's copy here).
        [&]() noexcept {
            const qint64 nInUse = addressSpaceInUse();
            const auto nCap = static_cast<rlim_t>(nInUse + (4 << 20));
            const rlimit lim{nCap, nCap};
            if (nInUse <= 0 || setrlimit(RLIMIT_AS, &lim) != 0)
                _exit(noLimit);
            constexpr std::size_t kBlock = 16 << 10;
            static void* s_aHeld[1 << 16];
            std::size_t nHeld = 0;
            while (nHeld < std::size(s_aHeld) && (s_aHeld[nHeld] = std::malloc(kBlock)) != nullptr)
                ++nHeld;
            if (nHeld == std::size(s_aHeld))
                _exit(noLimit);
            for (std::size_t i = 0; i < nSpare / kBlock && nHeld > 0; ++i)
                std::free(s_aHeld[--nHeld]);
            CKalvoCFDoc doc;  // no desk: a show that is read whole then fails with another message
            QString strError;
            if (doc.OnOpenDocument(strPath, strError))
                _exit(loaded);
            _exit(strError.endsWith(QStringLiteral("メモリが足りません。")) ? memoryMessage : otherMessage);
        }();
    }
    int nStatus = 0;
    if (pid < 0 || waitpid(pid, &nStatus, 0) != pid)
        return noLimit;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -WTERMSIG(nStatus);
}

}  // namespace

TEST(ShowMemory, NamesUpToTheLimitLoadAndLongerOnesAreRefused)
{
    constexpr auto kMax = static_cast<std::uint32_t>(CArchive::kMaxStringLength);
    const CShowData show = load(showWithLongNames(1, kMax));
    EXPECT_EQ(show.m_arrNames[0].size(), kMax);
    EXPECT_TRUE(show.m_arrNames[1].isEmpty());

    // One more, all of it in the file: a memory failure, not an allocation.
    EXPECT_THROW(load(showWithLongNames(1, kMax + 1)), CMemoryException);

    // The writer never writes what the reader would refuse.
    CShowData tooLong = show;
    tooLong.m_arrNames[3] = QString(kMax + 1, QLatin1Char('b'));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    CArchive ar(&buf, CArchive::store);
    try {
        tooLong.Store(ar);
        ADD_FAILURE() << "a name above the limit was written";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
}

TEST(ShowMemory, RunningOutOfMemoryWhileReadingGivesTheMemoryMessage)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "an address-space limit does not work under AddressSanitizer";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A name claiming 0x3FFFFFFF wide characters in a (sparse) file that
    // holds them: 2 GiB of text.
    const QString strHuge = dir.filePath(QStringLiteral("huge.kalvo"));
    {
        constexpr std::uint32_t kHuge = 0x3FFFFFFF;
        QFile f(strHuge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(patchBlock() + wideHead(kHuge));
        ASSERT_TRUE(f.resize(f.size() + 2 * qint64(kHuge) + 23 * 4 + 72));
    }
    // Names within the limit that together need more than the child has.
    const QString strMany = dir.filePath(QStringLiteral("many.kalvo"));
    writeFile(strMany, showWithLongNames(24, static_cast<std::uint32_t>(CArchive::kMaxStringLength)));
    const QString strSmall = dir.filePath(QStringLiteral("small.kalvo"));
    writeFile(strSmall, showWithLongNames(0, 0));

    constexpr std::size_t kSpare = 512 << 10;
    const struct {
        const char* what;
        QString path;
        int nOutcome;
    } cases[] = {
        // Read whole within the limit; no desk to apply it to.
        {"a short show", strSmall, otherMessage},
        {"a name claiming 2 GiB", strHuge, memoryMessage},
        {"every name at the limit", strMany, memoryMessage},
    };
    for (const auto& c : cases)
        EXPECT_EQ(openWithLittleMemory(c.path, kSpare), c.nOutcome) << c.what;
}
