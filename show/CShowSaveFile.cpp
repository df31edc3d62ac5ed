/*
 * Saves a show through a temporary file named after the target plus ".kalvo-save-" and the process
 * id, which is renamed over the target. Open creates that file exclusively with the target's
 * permissions. Commit syncs and closes it, renames it and syncs the folder. Cancel, which the
 * destructor also runs before a commit, closes and removes it. RemoveLeftovers deletes temporary
 * files of the same target whose process has ended.
 */
#include "show/CShowSaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kTempMark = ".kalvo-save-";

QByteArray encoded(const QString& strPath) { return QFile::encodeName(strPath); }

bool processGone(qint64 nPid)
{
    if (nPid == ::getpid())
        return true;  // our own, from a save that ended: none runs now
    // Signal 0 only tests for the process; ESRCH means none exists. Any other failure, such as
    // EPERM, means it runs and its file is kept. Ids of zero or below count as gone.
    return nPid <= 0 || (::kill(static_cast<pid_t>(nPid), 0) != 0 && errno == ESRCH);
}

}  // namespace

CShowSaveFile::CShowSaveFile(const QString& strTarget)
{
    // A show reached through a link is written where the link points.
    const QFileInfo info(strTarget);
    // A broken link (exists() false) is written at the link's own path.
    m_strTarget = info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    m_strTemp = m_strTarget + QLatin1String(kTempMark) + QString::number(::getpid());
}

CShowSaveFile::~CShowSaveFile()
{
    if (!m_bCommitted)
        Cancel();
}

bool CShowSaveFile::Open(QString* pError)
{
    // A show that exists keeps its permissions; a new one gets the usual.
    struct stat st {};
    const bool bExists = ::stat(encoded(m_strTarget).constData(), &st) == 0;
    ::unlink(encoded(m_strTemp).constData());
    const int fd = ::open(encoded(m_strTemp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          bExists ? 0600 : 0666);
    if (fd < 0) {
        if (pError)
            *pError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (bExists)
        ::fchmod(fd, st.st_mode & 07777);
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(encoded(m_strTemp).constData());
        if (pError)
            *pError = m_file.errorString();
        return false;
    }
    return true;
}

bool CShowSaveFile::Commit(int* pErrno)
{
    const auto fail = [&](int nErrno) {
        if (pErrno)
            *pErrno = nErrno;
        Cancel();
        return false;
    };
    if (!m_file.isOpen())
        return fail(EBADF);
    // EINVAL and EROFS mean the file cannot be synced and are let through; any other fsync error
    // cancels.
    if (::fsync(m_file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        return fail(errno);
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return fail(EIO);
    if (::rename(encoded(m_strTemp).constData(), encoded(m_strTarget).constData()) != 0)
        return fail(errno);
    // Marked committed before the folder sync, which may fail without failing the commit.
    m_bCommitted = true;
    // The rename reaches the disk with the folder.
    const int dirFd = ::open(encoded(QFileInfo(m_strTarget).absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void CShowSaveFile::Cancel()
{
    if (m_file.isOpen())
        m_file.close();
    ::unlink(encoded(m_strTemp).constData());
}

int CShowSaveFile::RemoveLeftovers(const QString& strTarget)
{
    const QFileInfo target(strTarget);
    const QString strName = target.fileName();
    if (strName.isEmpty())
        return 0;
    // For target "show.kcf", "show.kcf.kalvo-save-1234" matches and 1234 is taken as the process
    // id.
    const QRegularExpression re(QStringLiteral("^") + QRegularExpression::escape(strName + QLatin1String(kTempMark)) +
                                QStringLiteral("([0-9]{1,10})$"));
    QDir dir = target.absoluteDir();
    int nRemoved = 0;
    for (const QString& strEntry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = re.match(strEntry);
        if (!m.hasMatch() || !processGone(m.captured(1).toLongLong()))
            continue;
        // Only a plain file of ours: never what a link points at.
        const QByteArray path = encoded(dir.filePath(strEntry));
        struct stat st {};
        // lstat does not follow a link, so only a regular file itself is unlinked.
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.constData()) == 0)
            ++nRemoved;
    }
    return nRemoved;
}
