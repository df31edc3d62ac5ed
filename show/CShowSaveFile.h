#pragma once
// A show written to a temporary file beside its target, which takes the
// target's place only when it is complete and on disk. The temporary's name
// is the show's own name with ".kalvo-save-PID" after it, so that a save cut
// short (the program killed half-way) leaves a file that can be known for
// ours and taken away later, and nothing else ever is.
#include <QFile>
#include <QString>

class CShowSaveFile
{
public:
    explicit CShowSaveFile(const QString& strTarget);
    ~CShowSaveFile();  // a temporary not committed is removed
    CShowSaveFile(const CShowSaveFile&) = delete;
    CShowSaveFile& operator=(const CShowSaveFile&) = delete;

    // Creates the temporary (unbuffered writes: a full disk fails the write
    // that meets it). False with the system's reason.
    bool Open(QString* pError);
    QFile& File() { return m_file; }
    // Syncs the temporary and puts it in the target's place. False with the
    // errno of what failed; the target is then as it was.
    bool Commit(int* pErrno);
    void Cancel();

    // Takes away what earlier saves of this show left behind: temporaries
    // named after it whose process has ended (or is this one, between
    // saves). Returns how many were removed.
    static int RemoveLeftovers(const QString& strTarget);

private:
    QString m_strTarget;
    QString m_strTemp;
    QFile m_file;
    bool m_bCommitted = false;
};
