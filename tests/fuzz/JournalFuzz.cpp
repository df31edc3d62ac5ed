// Fuzz target for the stage journal reader: any bytes either read as a
// whole state or are refused, leaving the state untouched. The input is read
// twice: as a journal file, and as a payload sealed with a right header and
// digest, so that the value checks behind the digest are reached too. A
// state that reads writes back to a journal that reads the same.
#include "show/CJournalFile.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>

namespace {

void readOnce(const QByteArray& data)
{
    CStageState state;
    const CStageState untouched;
    if (CJournalFile::Decode(data, state) != CJournalFile::OK) {
        if (!(state == untouched))
            std::abort();  // a refused journal changed the state
        return;
    }
    CStageState again;
    if (CJournalFile::Decode(CJournalFile::Encode(state), again) != CJournalFile::OK || !(again == state))
        std::abort();  // what was written does not read back the same
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const QByteArray bytes(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(nSize));
    readOnce(bytes);
    QByteArray sealed("KCFSTAGE\x01\0\0\0\0\0\0\0\x05\0\0\0\0\0\0\0", 24);
    qToLittleEndian<quint32>(static_cast<quint32>(bytes.size()), sealed.data() + 12);
    sealed += bytes;
    sealed += QCryptographicHash::hash(sealed, QCryptographicHash::Sha256);
    readOnce(sealed);
    return 0;
}
