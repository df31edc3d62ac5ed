#pragma once
// The stage journal on disk: one file holding one stage state, replaced
// whole on every write (a complete new copy, synced, then renamed over the
// old one), so a write cut short by a crash or a power cut leaves the
// previous journal as it was.
//
// Form: "KCFSTAGE", version (32-bit little-endian), payload length (32-bit),
// the payload (the stage state in the show file's integer and string
// forms), and a SHA-256 of all that comes before it. A file whose digest,
// length or any value does not hold is damaged and is never applied in part.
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

    static QByteArray Encode(const CStageState& state);
    // Fills state only when the whole journal reads and holds.
    static EResult Decode(const QByteArray& data, CStageState& state);

    // Replaces the journal at strPath; false with the system's reason.
    static bool Write(const QString& strPath, const QByteArray& data, QString* pError);
    static EResult Read(const QString& strPath, CStageState& state, QString* pError = nullptr);

    // The operator's words for a journal that cannot be used.
    static QString Describe(EResult nResult);
};
