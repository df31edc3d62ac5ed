// Fuzz target for the show-file reader: any bytes either load a whole show
// or fail with the archive's own exceptions, never touching memory they
// should not, never taking memory for a length the file cannot hold. A show
// that loads writes back to bytes that load to the same show.
#include "platform/CException.h"
#include "show/CArchive.h"
#include "show/CShowData.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

bool loadFrom(QByteArray bytes, CShowData& show, int nBufSize)
{
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    CArchive ar(&buf, CArchive::load, nBufSize);
    try {
        show.Load(ar);
        return true;
    } catch (const CArchiveException&) {
    } catch (const CMemoryException&) {
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const QByteArray bytes(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(nSize));
    // The buffer size varies with the input, so refills fall everywhere.
    const int nBufSize = nSize > 0 ? 1 + pData[nSize - 1] % 64 : 7;
    CShowData show;
    const CShowData untouched;
    if (!loadFrom(bytes, show, nBufSize)) {
        if (!(show == untouched))
            std::abort();  // a failed load changed the show
        return 0;
    }
    QByteArray written;
    {
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        CArchive ar(&out, CArchive::store);
        show.Store(ar);
        ar.Flush();
    }
    CShowData again;
    if (!loadFrom(written, again, 4096) || !(again == show))
        std::abort();  // what was written does not read back the same
    return 0;
}
