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
const char* const kSlotNames[2] = {"stage-a", "stage-b"};
const char* const kLockName = "lock";

QString systemError(int nErrno) { return QString::fromLocal8Bit(std::strerror(nErrno)); }
}  // namespace

QString CStageJournal::DefaultDir()
{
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
    StopWriter();
    if (m_nLockFd >= 0)
        ::close(m_nLockFd);
}

QString CStageJournal::GetSlotPath(int nSlot) const
{
    return m_strDir + QLatin1Char('/') + QLatin1String(kSlotNames[nSlot & 1]);
}

CJournalFile::EResult CStageJournal::ReadLatest(const QString& strDir, CStageState& state, QString* pWhy)
{
    // The newer of the two that read; a cut write of one leaves the other.
    CJournalFile::EResult nWorst = CJournalFile::MISSING;
    quint64 nBest = 0;
    bool bFound = false;
    for (const char* pszSlot : kSlotNames) {
        CStageState read;
        quint64 nSequence = 0;
        QString strError;
        const auto nResult = CJournalFile::Read(strDir + QLatin1Char('/') + QLatin1String(pszSlot), read,
                                                &nSequence, &strError);
        if (nResult == CJournalFile::OK) {
            if (!bFound || nSequence > nBest) {
                state = std::move(read);
                nBest = nSequence;
            }
            bFound = true;
        } else if (nResult != CJournalFile::MISSING) {
            nWorst = nResult;
            if (pWhy)
                *pWhy = strError.isEmpty() ? CJournalFile::Describe(nResult) : strError;
        }
    }
    return bFound ? CJournalFile::OK : nWorst;
}

CStageJournal::EOpen CStageJournal::Open()
{
    if (m_nLockFd >= 0)
        return OPENED;
    if (!QDir().mkpath(m_strDir)) {
        m_strMessage = tr("ステージの記録用フォルダ %1 を作れません。ステージは記録されません。").arg(m_strDir);
        return FAILED;
    }
    const QByteArray lockPath = QFile::encodeName(m_strDir + QLatin1Char('/') + QLatin1String(kLockName));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_strMessage = tr("ステージの記録 %1 を開けません（%2）。ステージは記録されません。")
                           .arg(m_strDir, systemError(errno));
        return FAILED;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int nErrno = errno;
        char szPid[32] = {};
        const ssize_t n = ::pread(fd, szPid, sizeof szPid - 1, 0);
        ::close(fd);
        if (nErrno != EWOULDBLOCK) {
            m_strMessage = tr("ステージの記録 %1 を開けません（%2）。ステージは記録されません。")
                               .arg(m_strDir, systemError(nErrno));
            return FAILED;
        }
        const QString strPid = n > 0 ? QString::fromLatin1(szPid).trimmed() : QStringLiteral("?");
        m_strMessage = tr("別の Kalvo CF（PID %1）がステージを記録しています。"
                          "この Kalvo CF はステージを記録しません。")
                           .arg(strPid);
        return BUSY;
    }
    m_nLockFd = fd;
    const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0)
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0);

    CStageState state;
    QString strWhy;
    switch (ReadLatest(m_strDir, state, &strWhy)) {
    case CJournalFile::OK:
        for (int n = 0; n < 2; ++n) {
            quint64 nSequence = 0;
            CStageState slot;
            if (CJournalFile::Read(GetSlotPath(n), slot, &nSequence) == CJournalFile::OK)
                m_nSequence = std::max(m_nSequence, nSequence);
        }
        if (!state.m_bClean)
            m_recovery = std::move(state);
        break;
    case CJournalFile::MISSING: break;
    default: SetAside(strWhy); break;
    }
    m_writer = std::thread([this] { WriterLoop(); });
    return OPENED;
}

void CStageJournal::SetAside(const QString& strWhy)
{
    const QString strStamp =
        QStringLiteral(".set-aside-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QStringList arrAside;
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
    if (m_nLockFd < 0 || m_bClean || !pControl || !pDoc)
        return;
    m_pControl = pControl;
    m_pDoc = pDoc;
    m_nListener = pControl->AddListener([this](const CDeskControl::Change&) { Touch(); });
    m_docConnection = connect(pDoc, &CKalvoCFDoc::touched, this, &CStageJournal::Touch);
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
    m_sinceTake.start();
    try {
        Queue(CStageSnapshot::Take(*m_pControl, *m_pDoc));
    } catch (const CException&) {
        // The desk is being taken down: the last state written stands.
    }
}

void CStageJournal::Queue(CStageState state)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_writer.joinable() || m_bStop)
            return;
        m_pending = std::move(state);
        m_bPendingSync = m_pending->m_bClean;
    }
    m_wake.notify_one();
}

bool CStageJournal::WriteOne(const CStageState& state, bool bSync, QString& strError)
{
    // The slot the newest state is not in: a write cut short leaves that one.
    const quint64 nSequence = m_nSequence + 1;
    if (!CJournalFile::Write(GetSlotPath(static_cast<int>(nSequence & 1)), CJournalFile::Encode(state, nSequence),
                             bSync, &strError))
        return false;
    m_nSequence = nSequence;
    return true;
}

void CStageJournal::WriterLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    bool bUnsynced = false;
    for (;;) {
        const auto ready = [this] { return m_pending.has_value() || m_bStop; };
        if (bUnsynced) {
            // At rest for a while: the last state goes to the disk itself.
            if (!m_wake.wait_for(lock, std::chrono::milliseconds(kSettleMs), ready)) {
                const QString strPath = GetSlotPath(static_cast<int>(m_nSequence & 1));
                lock.unlock();
                CJournalFile::Sync(strPath);
                lock.lock();
                bUnsynced = false;
                continue;
            }
        } else {
            m_wake.wait(lock, ready);
        }
        if (!m_pending)
            break;
        CStageState state = std::move(*m_pending);
        const bool bSync = m_bPendingSync;
        m_pending.reset();
        m_bWriting = true;
        lock.unlock();
        QString strError;
        const bool bOk = WriteOne(state, bSync, strError);
        lock.lock();
        m_bWriting = false;
        if (bOk) {
            ++m_nWrites;
            bUnsynced = !bSync;
        }
        // Said once when it starts failing and once when it writes again.
        if (strError != m_strLastError) {
            m_strLastError = strError;
            QMetaObject::invokeMethod(this, [this, strError] { emit writeFailed(strError); }, Qt::QueuedConnection);
        }
        m_idle.notify_all();
    }
    if (bUnsynced)
        CJournalFile::Sync(GetSlotPath(static_cast<int>(m_nSequence & 1)));
    m_idle.notify_all();
}

void CStageJournal::Flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_writer.joinable() || (!m_pending && !m_bWriting); });
}

void CStageJournal::MarkClean()
{
    if (m_bClean)
        return;
    m_timer.stop();
    if (m_pControl && m_pDoc) {
        try {
            CStageState state = CStageSnapshot::Take(*m_pControl, *m_pDoc);
            state.m_bClean = true;
            Queue(std::move(state));
        } catch (const CException&) {
        }
    }
    m_bClean = true;
    Detach();
    StopWriter();
}

void CStageJournal::StopWriter()
{
    if (!m_writer.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_one();
    // A state still waiting is written first.
    m_writer.join();
}

quint64 CStageJournal::GetWrites() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nWrites;
}

QString CStageJournal::GetLastError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strLastError;
}
