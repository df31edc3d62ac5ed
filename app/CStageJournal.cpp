#include "app/CStageJournal.h"

#include "control/CDeskControl.h"
#include "control/CStageSnapshot.h"
#include "platform/CException.h"
#include "show/CJournalFile.h"
#include "show/CKalvoCFDoc.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const char* const kJournalName = "stage";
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

QString CStageJournal::GetJournalPath() const
{
    return m_strDir + QLatin1Char('/') + QLatin1String(kJournalName);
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
    QString strError;
    const CJournalFile::EResult nResult = CJournalFile::Read(GetJournalPath(), state, &strError);
    switch (nResult) {
    case CJournalFile::OK:
        if (!state.m_bClean)
            m_recovery = std::move(state);
        break;
    case CJournalFile::MISSING: break;
    default: SetAside(strError.isEmpty() ? CJournalFile::Describe(nResult) : strError); break;
    }
    m_writer = std::thread([this] { WriterLoop(); });
    return OPENED;
}

void CStageJournal::SetAside(const QString& strWhy)
{
    const QString strPath = GetJournalPath();
    const QString strAside =
        strPath + QStringLiteral(".set-aside-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (::rename(QFile::encodeName(strPath).constData(), QFile::encodeName(strAside).constData()) != 0) {
        m_strMessage = tr("前回のステージの記録 %1 は使えません（%2）。卓はいつもどおり始まります。")
                           .arg(strPath, strWhy);
        return;
    }
    m_strMessage = tr("前回のステージの記録は使えないため、%1 に移しました（%2）。卓はいつもどおり始まります。")
                       .arg(strAside, strWhy);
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
    if (m_pControl && !m_timer.isActive())
        m_timer.start(kCoalesceMs);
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
    }
    m_wake.notify_one();
}

void CStageJournal::WriterLoop()
{
    const QString strPath = GetJournalPath();
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending.has_value() || m_bStop; });
        if (!m_pending)
            break;
        CStageState state = std::move(*m_pending);
        m_pending.reset();
        m_bWriting = true;
        lock.unlock();
        QString strError;
        const bool bOk = CJournalFile::Write(strPath, CJournalFile::Encode(state), &strError);
        lock.lock();
        m_bWriting = false;
        if (bOk)
            ++m_nWrites;
        // Said once when it starts failing and once when it writes again.
        if (strError != m_strLastError) {
            m_strLastError = strError;
            QMetaObject::invokeMethod(this, [this, strError] { emit writeFailed(strError); }, Qt::QueuedConnection);
        }
        m_idle.notify_all();
    }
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
