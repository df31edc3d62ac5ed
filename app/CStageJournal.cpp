/*
 * Keeps a crash journal of the desk in a folder guarded by an exclusive flock on a lock file,
 * which also holds the owner's PID. Open takes the lock and reads the latest slot through
 * CJournalWriter. It keeps an unclean state for recovery, or sets unreadable slots aside, and then
 * starts a writer whose errors come back as writeFailed on this object's thread. Attach routes the
 * desk's change listener and the document's touched signal to Touch, which schedules Take on a
 * single-shot timer; Take snapshots the stage and queues it. MarkClean writes a final clean state,
 * flushes it, and ends journalling for good.
 */
#include "app/CStageJournal.h"

#include "control/CDeskControl.h"
#include "control/CStageSnapshot.h"
#include "platform/CException.h"
#include "show/CJournalFile.h"
#include "show/CKalvoCFDoc.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const char* const kLockName = "lock";

// Turns an errno into the C library's message, decoded from the local encoding, for the texts
// shown to the operator.
QString systemError(int nErrno) { return QString::fromLocal8Bit(std::strerror(nErrno)); }
}  // namespace

QString CStageJournal::DefaultDir()
{
    // For example, an unset or relative XDG_STATE_HOME such as "state" gives the home directory
    // plus /.local/state/kalvo-cf.
    QString strBase = qEnvironmentVariable("XDG_STATE_HOME");
    // Relative paths are to be ignored, as the base directory rules say.
    if (strBase.isEmpty() || !QDir::isAbsolutePath(strBase))
        strBase = QDir::homePath() + QStringLiteral("/.local/state");
    return strBase + QStringLiteral("/kalvo-cf");
}

CStageJournal::CStageJournal(const QString& strDir, QObject* pParent) : QObject(pParent), m_strDir(strDir)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { Take(); });
}

CStageJournal::~CStageJournal()
{
    Detach();
    m_pWriter.reset();
    if (m_nLockFd >= 0)
        ::close(m_nLockFd);
}

CStageJournal::EOpen CStageJournal::Open()
{
    // The lock is already held by this object, so opening again changes nothing.
    if (m_nLockFd >= 0)
        return OPENED;
    if (!QDir().mkpath(m_strDir)) {
        m_strMessage = tr("ステージの記録用フォルダ %1 を作れません。ステージは記録されません。").arg(m_strDir);
        return FAILED;
    }
    const QByteArray lockPath = QFile::encodeName(m_strDir + QLatin1Char('/') + QLatin1String(kLockName));
    // O_NOFOLLOW refuses a symbolic link in place of the lock file. O_CLOEXEC keeps exec'd
    // programs from inheriting the descriptor and with it the lock.
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_strMessage = tr("ステージの記録 %1 を開けません（%2）。ステージは記録されません。")
                           .arg(m_strDir, systemError(errno));
        return FAILED;
    }
    // Non-blocking: a second desk gets EWOULDBLOCK at once instead of waiting for the first one to
    // exit.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int nErrno = errno;
        char szPid[32] = {};
        // Reads the holder's PID before closing the descriptor. Reading one byte less than the
        // buffer keeps it NUL-terminated for fromLatin1.
        const ssize_t n = ::pread(fd, szPid, sizeof szPid - 1, 0);
        ::close(fd);
        // Any other flock failure is reported as a plain error, not as another desk.
        if (nErrno != EWOULDBLOCK) {
            m_strMessage = tr("ステージの記録 %1 を開けません（%2）。ステージは記録されません。")
                               .arg(m_strDir, systemError(nErrno));
            return FAILED;
        }
        // When nothing could be read, the PID is shown as "?".
        const QString strPid = n > 0 ? QString::fromLatin1(szPid).trimmed() : QStringLiteral("?");
        m_strMessage = tr("別の Kalvo CF（PID %1）がステージを記録しています。"
                          "この Kalvo CF はステージを記録しません。")
                           .arg(strPid);
        return BUSY;
    }
    // The descriptor stays open until destruction, because closing it releases the lock.
    m_nLockFd = fd;
    const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    // The file is emptied before the PID is written at offset 0, so no digits of a longer, older
    // PID remain. A failed write is not reported.
    if (::ftruncate(fd, 0) == 0)
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0);

    CStageState state;
    QString strWhy;
    quint64 nSequence = 0;
    switch (CJournalWriter::ReadLatest(m_strDir, state, &nSequence, &strWhy)) {
    case CJournalFile::OK:
        // Only a state not marked clean, meaning the last run did not end through MarkClean, is
        // kept for GetRecovery.
        if (!state.m_bClean)
            m_recovery = std::move(state);
        break;
    // No journal yet: the sequence stays 0.
    case CJournalFile::MISSING: break;
    default:
        // Any other result means the slots cannot be used. They are moved aside, and the writer
        // starts again from sequence 0.
        SetAside(strWhy);
        nSequence = 0;
        break;
    }
    // The writer continues from the sequence read, so new writes follow the latest one on disk.
    m_pWriter = std::make_unique<CJournalWriter>(m_strDir, nSequence, [this](const QString& strError) {
        // From the writer thread: said on this object's thread.
        QMetaObject::invokeMethod(this, [this, strError] { emit writeFailed(strError); }, Qt::QueuedConnection);
    });
    return OPENED;
}

void CStageJournal::SetAside(const QString& strWhy)
{
    const QString strStamp =
        QStringLiteral(".set-aside-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QStringList arrAside;
    // Both slots, 0 and 1, are handled. A missing slot is skipped. A slot that fails to rename for
    // another reason is unlinked, so it is not read on the next start.
    for (int n = 0; n < 2; ++n) {
        const QString strPath = GetSlotPath(n);
        if (::rename(QFile::encodeName(strPath).constData(), QFile::encodeName(strPath + strStamp).constData()) == 0)
            arrAside << strPath + strStamp;
        else if (errno != ENOENT)
            ::unlink(QFile::encodeName(strPath).constData());
    }
    m_strMessage = tr("前回のステージの記録は使えないため、%1 に移しました（%2）。卓はいつもどおり始まります。")
                       .arg(arrAside.join(QStringLiteral(", ")), strWhy);
}

void CStageJournal::Attach(CDeskControl* pControl, CKalvoCFDoc* pDoc)
{
    Detach();
    // Nothing is attached without the lock, after MarkClean, or with a null desk or document.
    // Detach runs first, so a second Attach never leaves two listeners.
    if (m_nLockFd < 0 || m_bClean || !pControl || !pDoc)
        return;
    m_pControl = pControl;
    m_pDoc = pDoc;
    m_nListener = pControl->AddListener([this](const CDeskControl::Change&) { Touch(); });
    m_docConnection = connect(pDoc, &CKalvoCFDoc::touched, this, &CStageJournal::Touch);
    // The state is written once at attach time, so the journal holds the attached desk before any
    // change arrives.
    WriteNow();
}

void CStageJournal::Detach()
{
    m_timer.stop();
    if (m_pControl)
        m_pControl->RemoveListener(m_nListener);
    disconnect(m_docConnection);
    m_pControl = nullptr;
    m_pDoc = nullptr;
}

void CStageJournal::Touch()
{
    // A pending timer already covers this change: the later Take reads the whole state, so extra
    // touches merge into it.
    if (!m_pControl || m_timer.isActive())
        return;
    // The state is taken once the change is complete (the event that made it
    // may still be under way): at the next turn of the event loop after a
    // rest, and no sooner than kCoalesceMs after the last one while changes
    // keep coming.
    const qint64 nSince = m_sinceTake.isValid() ? m_sinceTake.elapsed() : kCoalesceMs;
    m_timer.start(static_cast<int>(std::max<qint64>(0, kCoalesceMs - nSince)));
}

void CStageJournal::WriteNow()
{
    m_timer.stop();
    Take();
}

void CStageJournal::Take()
{
    if (!m_pControl || !m_pDoc)
        return;
    // The clock restarts on every Take, WriteNow included, so Touch measures its window from the
    // last snapshot.
    m_sinceTake.start();
    try {
        if (m_pWriter)
            m_pWriter->Queue(CStageSnapshot::Take(*m_pControl, *m_pDoc));
    } catch (const CException&) {
        // The desk is being taken down: the last state written stands.
    }
}

void CStageJournal::Flush()
{
    if (m_pWriter)
        m_pWriter->Flush();
}

void CStageJournal::MarkClean()
{
    // A second call does nothing. Because m_bClean is now set, Attach refuses, so nothing is
    // journalled again.
    if (m_bClean)
        return;
    m_timer.stop();
    if (m_pWriter && m_pControl && m_pDoc) {
        try {
            CStageState state = CStageSnapshot::Take(*m_pControl, *m_pDoc);
            state.m_bClean = true;
            // The clean state is queued with the extra flag set, and Flush then waits for the
            // writer, so the clean mark is written before this returns.
            m_pWriter->Queue(std::move(state), true);
            m_pWriter->Flush();
        } catch (const CException&) {
        }
    }
    m_bClean = true;
    // Detaching and dropping the writer end journalling, while the lock descriptor stays open
    // until destruction.
    Detach();
    m_pWriter.reset();
}
