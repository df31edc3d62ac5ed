/*
 * One worker thread writes handed-over stage states into two slot files in turn, and ReadLatest
 * picks the newest readable slot at start. Queue keeps only the latest state under the mutex and
 * wakes Loop. Loop takes that state, writes it through WriteOne with the lock released, and wakes
 * Flush callers through m_idle. The destructor sets m_bStop and joins. Loop writes any state still
 * waiting before it leaves.
 */
#include "show/CJournalWriter.h"

#include <chrono>

namespace {
const char* const kSlotNames[2] = {"stage-a", "stage-b"};
}  // namespace

QString CJournalWriter::SlotPath(const QString& strDir, int nSlot)
{
    // Slot 0 is stage-a and slot 1 is stage-b; writers pass the sequence, so sequence 5 lands in
    // stage-b.
    return strDir + QLatin1Char('/') + QLatin1String(kSlotNames[nSlot & 1]);
}

CJournalFile::EResult CJournalWriter::ReadLatest(const QString& strDir, CStageState& state, quint64* pSequence,
                                                 QString* pWhy)
{
    // The newer of the two that read; a cut write of one leaves the other.
    CJournalFile::EResult nWorst = CJournalFile::MISSING;
    quint64 nBest = 0;
    bool bFound = false;
    for (int n = 0; n < 2; ++n) {
        CStageState read;
        quint64 nSequence = 0;
        QString strError;
        const auto nResult = CJournalFile::Read(SlotPath(strDir, n), read, &nSequence, &strError);
        if (nResult == CJournalFile::OK) {
            // Strictly greater, so on equal sequences the first slot read wins.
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
    if (bFound && pSequence)
        *pSequence = nBest;
    // OK whenever one slot reads, even if the other is damaged; *pWhy may still hold the other's
    // reason.
    return bFound ? CJournalFile::OK : nWorst;
}

CJournalWriter::CJournalWriter(const QString& strDir, quint64 nSequence, Report fnReport)
    : m_strDir(strDir), m_fnReport(std::move(fnReport)), m_nSequence(nSequence)
{
    m_thread = std::thread([this] { Loop(); });
}

CJournalWriter::~CJournalWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void CJournalWriter::Queue(CStageState state, bool bSync)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStop)
            return;
        // Replaces any state Loop has not yet taken.
        m_pending = std::move(state);
        // A sync asked for stays asked for when a newer state takes its place.
        m_bPendingSync = m_bPendingSync || bSync;
    }
    m_wake.notify_one();
}

void CJournalWriter::Flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_pending && !m_bWriting; });
}

bool CJournalWriter::WriteOne(const CStageState& state, bool bSync, QString& strError)
{
    // Into the file the newest state is not in.
    const quint64 nSequence = m_nSequence + 1;
    if (!CJournalFile::Write(SlotPath(m_strDir, static_cast<int>(nSequence & 1)), CJournalFile::Encode(state, nSequence),
                             bSync, &strError))
        return false;
    m_nSequence = nSequence;
    return true;
}

void CJournalWriter::Loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    bool bUnsynced = false;
    for (;;) {
        const auto ready = [this] { return m_pending.has_value() || m_bStop; };
        if (bUnsynced) {
            // At rest for a while: the last state goes to the disk itself.
            if (!m_wake.wait_for(lock, std::chrono::milliseconds(kSettleMs), ready)) {
                const QString strPath = SlotPath(m_strDir, static_cast<int>(m_nSequence & 1));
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
        m_bPendingSync = false;
        m_bWriting = true;
        // Unlocked while writing, so Queue can replace the pending state meanwhile.
        lock.unlock();
        QString strError;
        const bool bOk = WriteOne(state, bSync, strError);
        lock.lock();
        m_bWriting = false;
        if (bOk) {
            ++m_nWrites;
            // A synced write needs no settle sync later.
            bUnsynced = !bSync;
        }
        // Reports only changes: the first failure gives its reason, the next success gives an
        // empty string, and repeats stay silent.
        if (strError != m_strLastError) {
            m_strLastError = strError;
            if (m_fnReport)
                m_fnReport(strError);
        }
        m_idle.notify_all();
    }
    // On stop, an unsynced last write still goes to disk.
    if (bUnsynced)
        CJournalFile::Sync(SlotPath(m_strDir, static_cast<int>(m_nSequence & 1)));
}

quint64 CJournalWriter::GetWrites() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nWrites;
}

QString CJournalWriter::GetLastError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strLastError;
}
