#pragma once
// The stage journal's writer: a thread of its own that writes each state
// handed to it into the journal's two files in turn (so a write cut short
// leaves the other whole), and syncs the last one to disk once no new state
// has come for kSettleMs. Only the newest state waits: one handed over while
// a write is under way replaces the one still waiting. Handing over never
// waits for the disk; nothing here runs on the refresh thread.
#include "show/CJournalFile.h"
#include "show/CStageState.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class CJournalWriter
{
public:
    static constexpr int kSettleMs = 250;
    // Called on the writer thread when writing starts failing (the reason)
    // and when it writes again (empty).
    using Report = std::function<void(const QString& strError)>;

    // strDir holds the two files; nSequence is that of the newest state
    // already there (0: none).
    CJournalWriter(const QString& strDir, quint64 nSequence, Report fnReport);
    // Writes what waits, syncs it and ends the thread.
    ~CJournalWriter();
    CJournalWriter(const CJournalWriter&) = delete;
    CJournalWriter& operator=(const CJournalWriter&) = delete;

    // Any thread. With bSync the state is on disk before Flush() returns.
    void Queue(CStageState state, bool bSync = false);
    // Waits until every state handed over is written.
    void Flush();

    quint64 GetWrites() const;
    QString GetLastError() const;

    // The two files in strDir, and the newest state they hold as a start
    // reads it (with its sequence number); why none could be used in *pWhy.
    static QString SlotPath(const QString& strDir, int nSlot);
    static CJournalFile::EResult ReadLatest(const QString& strDir, CStageState& state, quint64* pSequence = nullptr,
                                            QString* pWhy = nullptr);

private:
    void Loop();
    bool WriteOne(const CStageState& state, bool bSync, QString& strError);

    const QString m_strDir;
    const Report m_fnReport;
    quint64 m_nSequence;  // writer thread only, once it runs

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<CStageState> m_pending;
    bool m_bPendingSync = false;
    bool m_bWriting = false;
    bool m_bStop = false;
    quint64 m_nWrites = 0;
    QString m_strLastError;
    std::thread m_thread;
};
