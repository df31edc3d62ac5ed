#pragma once
// The live journal of the stage: every change of the desk (pointer, keys,
// remotes, GO, a show loaded, a name typed, a dimmer patched) is written to
// disk at once, and while changes keep coming (a fader drag, a GO) at most
// once every kCoalesceMs with the changes in between taken together, so that
// a start after a crash can put the stage back exactly as it was before any
// device opens. A clean end of the program marks the journal clean.
//
// Threads: the state is taken on the user-interface thread (memory only) and
// handed to a writer thread of its own, which encodes it and replaces the
// file; a slow or full disk delays the journal, never the desk. Only the
// newest state waits: one taken while the writer is busy replaces the one
// still waiting. Nothing here runs on the refresh thread.
//
// One running desk keeps one journal: the folder is locked while the desk
// runs, and a second desk started by mistake keeps none.
#include "show/CJournalFile.h"
#include "show/CStageState.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class CDeskControl;
class CKalvoCFDoc;

class CStageJournal : public QObject
{
    Q_OBJECT
public:
    // While changes keep coming, the state is taken at most this often; a
    // change is on disk this long after it was made, at most (plus the
    // write itself).
    static constexpr int kCoalesceMs = 50;
    // Written states survive a crash of the program at once; once the desk
    // has rested this long, the last one is also made to survive a power cut.
    static constexpr int kSettleMs = 250;

    enum EOpen {
        OPENED,  // ours; GetRecovery() says whether the last run ended unclean
        BUSY,    // another running desk holds it: this one keeps no journal
        FAILED,  // the folder cannot be made or locked: no journal
    };

    // $XDG_STATE_HOME/kalvo-cf, or ~/.local/state/kalvo-cf.
    static QString DefaultDir();

    explicit CStageJournal(const QString& strDir, QObject* pParent = nullptr);
    ~CStageJournal() override;

    // Locks the folder and reads what the last run left. A journal that
    // cannot be used is set aside (renamed, never deleted) and said in
    // GetMessage(); the desk then starts as if there were none.
    EOpen Open();
    bool IsOpen() const { return m_nLockFd >= 0; }
    // What the operator should be told about the journal at start (a
    // journal set aside, another desk holding it, a folder that fails).
    QString GetMessage() const { return m_strMessage; }
    // The stage of a run that did not end cleanly, to be put back.
    const std::optional<CStageState>& GetRecovery() const { return m_recovery; }
    // The journal's two files, written in turn (0 or 1).
    QString GetSlotPath(int nSlot) const;
    // The newest state the journal in strDir holds, as a start reads it.
    static CJournalFile::EResult ReadLatest(const QString& strDir, CStageState& state, QString* pWhy = nullptr);

    // From now on every change of the desk is journalled; the state is
    // written once at once.
    void Attach(CDeskControl* pControl, CKalvoCFDoc* pDoc);
    void Detach();
    // Something changed: the state is taken and written (at once after a
    // rest, within kCoalesceMs while changes keep coming).
    void Touch();
    // The state now, queued for the writer at once.
    void WriteNow();
    // The program ends as it should: the last state is written marked clean
    // and the writer stops (this waits for the disk). Nothing is journalled
    // after it.
    void MarkClean();
    // Waits until every queued state is on disk (tests, benchmarks).
    void Flush();

    // Counted on the writer thread.
    quint64 GetWrites() const;
    QString GetLastError() const;

signals:
    // From the writer, delivered on the user-interface thread: the journal
    // could not be written (empty text: it is written again).
    void writeFailed(const QString& strReason);

private:
    void Take();
    void Queue(CStageState state);
    void WriterLoop();
    void SetAside(const QString& strWhy);
    bool WriteOne(const CStageState& state, bool bSync, QString& strError);
    void StopWriter();

    QString m_strDir;
    int m_nLockFd = -1;
    QString m_strMessage;
    std::optional<CStageState> m_recovery;

    CDeskControl* m_pControl = nullptr;
    CKalvoCFDoc* m_pDoc = nullptr;
    int m_nListener = 0;
    QMetaObject::Connection m_docConnection;
    QTimer m_timer;
    QElapsedTimer m_sinceTake;
    bool m_bClean = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<CStageState> m_pending;
    bool m_bPendingSync = false;
    bool m_bWriting = false;
    quint64 m_nSequence = 0;  // of the newest state written
    bool m_bStop = false;
    quint64 m_nWrites = 0;
    QString m_strLastError;
    std::thread m_writer;
};
