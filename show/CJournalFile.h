#pragma once
// The stage journal on disk: one stage state a file, each with a sequence
// number. The journal keeps two such files and writes them in turn, so a
// write cut short by a crash or a power cut leaves the other one whole; the
// newest that reads is the journal.
//
// Form: "KCFSTAGE", version (32-bit little-endian), payload length (32-bit),
// sequence number (64-bit), the payload (the stage state in the show file's
// integer and string forms), and a SHA-256 of all that comes before it. A
// file whose digest, length or any value does not hold is damaged and is
// never applied in part.
#include "show/CStageState.h"

#include <QByteArray>
#include <QString>

class CJournalFile
{
public:
    static constexpr quint32 kVersion = 1;
    // Far above any real journal (24 names of 64 Ki characters are 3 MiB).
    static constexpr qint64 kMaxSize = 8 * 1024 * 1024;

    enum EResult {
        OK,
        MISSING,  // no journal there
        FOREIGN,  // not a journal of this program
        NEWER,    // written by a later version of the program
        DAMAGED,  // torn, cut short, altered, or a value out of range
    };

    static QByteArray Encode(const CStageState& state, quint64 nSequence = 0);
    // Fills state (and *pSequence) only when the whole file reads and holds.
    static EResult Decode(const QByteArray& data, CStageState& state, quint64* pSequence = nullptr);

    // Writes the file at strPath anew; with bSync it is on disk when this
    // returns. False with the system's reason.
    static bool Write(const QString& strPath, const QByteArray& data, bool bSync, QString* pError);
    // Puts what was written to strPath, and its name, on disk.
    static bool Sync(const QString& strPath);
    static EResult Read(const QString& strPath, CStageState& state, quint64* pSequence = nullptr,
                        QString* pError = nullptr);

    // The operator's words for a journal that cannot be used.
    static QString Describe(EResult nResult);
};
