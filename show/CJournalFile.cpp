/*
 * Turns a stage state into a framed byte block and back, and moves such blocks to and from disk
 * with POSIX calls. Encode stores the state through CArchive into a memory buffer, puts a 24-byte
 * header in front and appends a SHA-256 of header and payload. Decode checks those parts and loads
 * the payload into a scratch state. Write overwrites the file in place and, when asked, makes it
 * durable through Sync. Read bounds the size by kMaxSize, reads the file whole and passes it to
 * Decode. Describe turns a failed result into the operator's text.
 */
#include "show/CJournalFile.h"

#include "platform/CException.h"
#include "show/CArchive.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMagic[8] = {'K', 'C', 'F', 'S', 'T', 'A', 'G', 'E'};
constexpr int kHeaderSize = 24;
constexpr int kDigestSize = 32;

QString systemError(int nErrno) { return QString::fromLocal8Bit(std::strerror(nErrno)); }

// Loops because write may take fewer bytes than asked. EINTR retries; an error or a zero-byte
// write returns false with part of the data already written, and a zero-byte write would otherwise
// loop for ever.
bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qint64 nLeft = data.size();
    while (nLeft > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(nLeft));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        nLeft -= n;
    }
    return true;
}

}  // namespace

QByteArray CJournalFile::Encode(const CStageState& state, quint64 nSequence)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The archive lives only in this block, so it is flushed and gone before the buffer's
        // bytes are taken.
        CArchive ar(&buffer, CArchive::store);
        state.Store(ar);
        ar.Flush();
    }
    const QByteArray payload = buffer.data();
    // Header offsets: 0 magic (8 bytes), 8 version, 12 payload length, 16 sequence. A 100-byte
    // payload gives 24 + 100 + 32 = 156 bytes in all.
    QByteArray data(kHeaderSize, '\0');
    std::memcpy(data.data(), kMagic, sizeof kMagic);
    qToLittleEndian<quint32>(kVersion, data.data() + 8);
    qToLittleEndian<quint32>(static_cast<quint32>(payload.size()), data.data() + 12);
    qToLittleEndian<quint64>(nSequence, data.data() + 16);
    data += payload;
    data += QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    return data;
}

CJournalFile::EResult CJournalFile::Decode(const QByteArray& data, CStageState& state, quint64* pSequence)
{
    // Too short for the magic, or a different magic, is FOREIGN whatever else the bytes hold.
    if (data.size() < static_cast<qsizetype>(sizeof kMagic) || std::memcmp(data.constData(), kMagic, sizeof kMagic) != 0)
        return FOREIGN;
    // The magic matches but there is no room for a header and a digest (56 bytes), so it counts as
    // a cut-short journal.
    if (data.size() < kHeaderSize + kDigestSize)
        return DAMAGED;
    // The digest first: a version or length field is trusted only once the
    // whole file is known to be as it was written.
    const QByteArray body = data.left(data.size() - kDigestSize);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != data.right(kDigestSize))
        return DAMAGED;
    const quint32 nVersion = qFromLittleEndian<quint32>(data.constData() + 8);
    // Only a later version gets its own result. Any lower number is DAMAGED, since only kVersion
    // can be read.
    if (nVersion > kVersion)
        return NEWER;
    if (nVersion != kVersion)
        return DAMAGED;
    const quint32 nLength = qFromLittleEndian<quint32>(data.constData() + 12);
    // The length must match the bytes between header and digest exactly. A 156-byte file has a
    // 124-byte body and must say 100.
    if (nLength != static_cast<quint32>(body.size() - kHeaderSize))
        return DAMAGED;
    QByteArray payload = body.mid(kHeaderSize);
    QBuffer buffer(&payload);
    buffer.open(QIODevice::ReadOnly);
    try {
        CArchive ar(&buffer, CArchive::load);
        // Loads into a scratch state, so a throw or leftover bytes leave the caller's state
        // untouched.
        CStageState read;
        read.Load(ar);
        // Bytes after a complete state count as damage, not as padding.
        if (ar.BytesLeft() != 0)
            return DAMAGED;
        state = std::move(read);
        if (pSequence)
            *pSequence = qFromLittleEndian<quint64>(data.constData() + 16);
    } catch (const CException&) {
        return DAMAGED;
    } catch (const std::bad_alloc&) {
        return DAMAGED;
    }
    return OK;
}

bool CJournalFile::Write(const QString& strPath, const QByteArray& data, bool bSync, QString* pError)
{
    // Over the old contents in place: no blocks to give back and take anew
    // on every write. A write cut short is caught by the digest.
    const int fd = ::open(QFile::encodeName(strPath).constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        if (pError)
            *pError = systemError(errno);
        return false;
    }
    // errno is cleared so that a failure which sets none, such as a zero-byte write, reports EIO.
    // Non-regular files are refused. The old tail is cut only when the old file was longer: a
    // 200-byte file rewritten with 156 bytes loses 44.
    struct stat st {};
    errno = 0;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !writeAll(fd, data) ||
        (st.st_size > data.size() && ::ftruncate(fd, data.size()) != 0) || (bSync && ::fsync(fd) != 0)) {
        const int nErrno = errno ? errno : EIO;
        ::close(fd);
        if (pError)
            *pError = systemError(nErrno);
        return false;
    }
    ::close(fd);
    // After the file's own fsync, Sync also syncs the folder; its result is not checked here.
    if (bSync)
        Sync(strPath);
    return true;
}

// Returns only whether the file's fsync worked; the folder's fsync is best effort.
bool CJournalFile::Sync(const QString& strPath)
{
    bool bOk = false;
    const int fd = ::open(QFile::encodeName(strPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0) {
        bOk = ::fsync(fd) == 0;
        ::close(fd);
    }
    // A file made anew reaches the disk with its folder.
    const QByteArray dir = QFile::encodeName(QFileInfo(strPath).absolutePath());
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return bOk;
}

CJournalFile::EResult CJournalFile::Read(const QString& strPath, CStageState& state, quint64* pSequence,
                                         QString* pError)
{
    const QByteArray path = QFile::encodeName(strPath);
    // O_NONBLOCK keeps a FIFO from blocking the open, and O_NOCTTY keeps a terminal from becoming
    // the controlling one.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Only a missing file is MISSING. Any other open failure is DAMAGED and carries the
        // system's reason.
        if (errno == ENOENT)
            return MISSING;
        if (pError)
            *pError = systemError(errno);
        return DAMAGED;
    }
    struct stat st {};
    // Non-regular or oversized files are refused as FOREIGN before any read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxSize) {
        ::close(fd);
        return FOREIGN;
    }
    QByteArray data;
    data.resize(static_cast<qsizetype>(st.st_size));
    qint64 nGot = 0;
    while (nGot < data.size()) {
        const ssize_t n = ::read(fd, data.data() + nGot, static_cast<size_t>(data.size() - nGot));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        nGot += n;
    }
    ::close(fd);
    // Reading stops early at end of file or on an error. The array is cut to what arrived, so a
    // file that shrank after fstat fails the digest in Decode.
    data.truncate(static_cast<qsizetype>(nGot));
    return Decode(data, state, pSequence);
}

QString CJournalFile::Describe(EResult nResult)
{
    switch (nResult) {
    case FOREIGN: return QCoreApplication::translate("CJournalFile", "このプログラムの記録ではありません。");
    case NEWER: return QCoreApplication::translate("CJournalFile", "新しい版のプログラムが書いた記録です。");
    case DAMAGED: return QCoreApplication::translate("CJournalFile", "記録が途中で切れているか、壊れています。");
    // OK and MISSING have no message and give an empty string.
    case OK:
    case MISSING: break;
    }
    return QString();
}
