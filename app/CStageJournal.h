#pragma once
// The live journal of the stage: every change of the desk (pointer, keys,
// remotes, GO, a show loaded, a name typed, a dimmer patched) is written to
// disk at once, and while changes keep coming (a fader drag, a GO) at most
// once every kCoalesceMs with the changes in between taken together, so that
// a start after a crash can put the stage back exactly as it was before any
// device opens. A clean end of the program marks the journal clean.
//
// Threads: the state is taken on the user-interface thread (memory only) and
// handed to the journal's writer thread; a slow or full disk delays the
// journal, never the desk.
//
// One running desk keeps one journal: the folder is locked while the desk
// runs, and a second desk started by mistake keeps none.
#include "show/CJournalWriter.h"
#include "show/CStageState.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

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
    QString GetSlotPath(int nSlot) const { return CJournalWriter::SlotPath(m_strDir, nSlot); }

    // From now on every change of the desk is journalled; the state is
    // written once at once.
    void Attach(CDeskControl* pControl, CKalvoCFDoc* pDoc);
    void Detach();
    // Something changed: the state is taken and written (at once after a
    // rest, within kCoalesceMs while changes keep coming).
    void Touch();
    // The state now, handed to the writer at once.
    void WriteNow();
    // The program ends as it should: the last state is written marked clean
    // and synced (this waits for the disk). Nothing is journalled after it.
    void MarkClean();
    // Waits until every state handed over is written (tests, benchmarks).
    void Flush();

    quint64 GetWrites() const { return m_pWriter ? m_pWriter->GetWrites() : 0; }

signals:
    // The journal could not be written (empty text: it is written again).
    void writeFailed(const QString& strReason);

private:
    void Take();
    void SetAside(const QString& strWhy);

    QString m_strDir;
    int m_nLockFd = -1;
    QString m_strMessage;
    std::optional<CStageState> m_recovery;
    std::unique_ptr<CJournalWriter> m_pWriter;

    CDeskControl* m_pControl = nullptr;
    CKalvoCFDoc* m_pDoc = nullptr;
    int m_nListener = 0;
    QMetaObject::Connection m_docConnection;
    QTimer m_timer;
    QElapsedTimer m_sinceTake;
    bool m_bClean = false;
};
