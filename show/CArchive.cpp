/*
 * Implements the buffered show-file stream. When storing, bytes are appended to m_buf and pushed
 * to the device by Flush once the buffer reaches its size. When loading, reads are served from
 * m_buf at m_nPos, and the buffer is refilled from the device as needed. The string helpers write
 * or read a length prefix, which may follow a wide-text tag, then the text. The destructor does
 * nothing to the buffer, so a storing user calls Flush last; every failure is raised as an archive
 * or memory exception.
 */
#include "show/CArchive.h"

#include "platform/CException.h"

#include <QIODevice>
#include <QStringDecoder>

#include <cstring>
#include <limits>

// A buffer size of zero or less falls back to 4096 bytes.
CArchive::CArchive(QIODevice* pDevice, Mode nMode, int nBufSize)
    : m_pDevice(pDevice), m_nMode(nMode), m_nBufSize(nBufSize > 0 ? nBufSize : 4096)
{
    m_buf.reserve(m_nBufSize);
}

CArchive::~CArchive() = default;

// ---- storing ----------------------------------------------------------------

void CArchive::Write(const void* pBuf, qint64 nCount)
{
    if (!IsStoring())
        AfxThrowArchiveException(CArchiveException::readOnly);
    if (nCount <= 0)
        return;
    m_buf.append(static_cast<const char*>(pBuf), static_cast<qsizetype>(nCount));
    // One large write can push the buffer past m_nBufSize; it is then sent whole by this Flush.
    if (m_buf.size() >= m_nBufSize)
        Flush();
}

void CArchive::WriteByte(BYTE b) { Write(&b, 1); }

void CArchive::WriteWord(std::uint16_t w)
{
    const BYTE b[2] = {static_cast<BYTE>(w), static_cast<BYTE>(w >> 8)};
    Write(b, 2);
}

void CArchive::WriteDWord(std::uint32_t dw)
{
    const BYTE b[4] = {static_cast<BYTE>(dw), static_cast<BYTE>(dw >> 8), static_cast<BYTE>(dw >> 16),
                       static_cast<BYTE>(dw >> 24)};
    Write(b, 4);
}

void CArchive::WriteStringLength(CArchive& ar, qint64 nLength, bool bUnicode)
{
    if (bUnicode) {
        // Wide-text tag: 0xFF, then 0xFFFE.
        ar.WriteByte(0xFF);
        ar.WriteWord(0xFFFE);
    }
    // Example: 300 wide characters write FF, FE FF, then FF, 2C 01. Lengths from 0xFFFE up take
    // the 32-bit form, because the reader takes a word of 0xFFFE for the wide tag.
    if (nLength < 0xFF) {
        ar.WriteByte(static_cast<BYTE>(nLength));
    } else if (nLength < 0xFFFE) {
        ar.WriteByte(0xFF);
        ar.WriteWord(static_cast<std::uint16_t>(nLength));
    } else {
        ar.WriteByte(0xFF);
        ar.WriteWord(0xFFFF);
        ar.WriteDWord(static_cast<std::uint32_t>(nLength));
    }
}

void CArchive::WriteString(const QString& str)
{
    // An oversized string is refused before any byte of it is written, so the stream still ends
    // where it did before.
    if (str.size() > kMaxStringLength)
        AfxThrowArchiveException(CArchiveException::badIndex);
    WriteStringLength(*this, str.size(), true);
    // UTF-16LE code units, no terminator.
    QByteArray bytes;
    bytes.resize(str.size() * 2);
    for (qsizetype i = 0; i < str.size(); ++i) {
        const char16_t u = str.at(i).unicode();
        bytes[2 * i] = static_cast<char>(u & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(u >> 8);
    }
    Write(bytes.constData(), bytes.size());
}

void CArchive::Flush()
{
    if (!IsStoring() || m_buf.isEmpty())
        return;
    qint64 nDone = 0;
    while (m_pDevice && nDone < m_buf.size()) {
        const qint64 nWritten = m_pDevice->write(m_buf.constData() + nDone, m_buf.size() - nDone);
        if (nWritten <= 0)
            break;
        nDone += nWritten;
    }
    // The buffer is cleared even when the device refused, so those bytes are not kept for another
    // try; a null device counts as refusing.
    const bool bComplete = nDone == m_buf.size();
    m_buf.clear();
    if (!bComplete)
        AfxThrowArchiveException(CArchiveException::genericException);
}

// ---- loading ----------------------------------------------------------------

qint64 CArchive::BytesLeft() const
{
    const qint64 nBuffered = m_buf.size() - m_nPos;
    return nBuffered + (m_pDevice ? m_pDevice->bytesAvailable() : 0);
}

void CArchive::FillBuffer(qint64 nNeeded)
{
    // Keep what is unread, then read at least nNeeded more bytes if there are.
    m_buf.remove(0, static_cast<qsizetype>(m_nPos));
    m_nPos = 0;
    while (m_buf.size() < nNeeded) {
        // Example: with 96 unread bytes and a need of 200, this asks for max(104, 4096) = 4096
        // more, so small reads do not each go to the device.
        const qint64 nWant = std::max<qint64>(nNeeded - m_buf.size(), m_nBufSize);
        const QByteArray chunk = m_pDevice ? m_pDevice->read(nWant) : QByteArray();
        if (chunk.isEmpty())
            AfxThrowArchiveException(CArchiveException::endOfFile);
        m_buf.append(chunk);
    }
}

void CArchive::Read(void* pBuf, qint64 nCount)
{
    if (!IsLoading())
        AfxThrowArchiveException(CArchiveException::writeOnly);
    if (nCount <= 0)
        return;
    // This is checked before any refill, so a short stream fails without copying part of the
    // block.
    if (nCount > BytesLeft())
        AfxThrowArchiveException(CArchiveException::endOfFile);
    if (m_buf.size() - m_nPos < nCount)
        FillBuffer(nCount);
    std::memcpy(pBuf, m_buf.constData() + m_nPos, static_cast<size_t>(nCount));
    m_nPos += nCount;
}

BYTE CArchive::ReadByte()
{
    BYTE b = 0;
    Read(&b, 1);
    return b;
}

std::uint16_t CArchive::ReadWord()
{
    BYTE b[2];
    Read(b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t CArchive::ReadDWord()
{
    BYTE b[4];
    Read(b, 4);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

qint64 CArchive::ReadStringLength(CArchive& ar, bool& bUnicode)
{
    bUnicode = false;
    const BYTE bLen = ar.ReadByte();
    if (bLen < 0xFF)
        return bLen;
    std::uint16_t wLen = ar.ReadWord();
    // After the wide tag the length is encoded again from its first byte, so FF FE FF 05 reads as
    // five wide characters.
    if (wLen == 0xFFFE) {
        bUnicode = true;
        const BYTE b = ar.ReadByte();
        if (b < 0xFF)
            return b;
        wLen = ar.ReadWord();
    }
    if (wLen < 0xFFFF)
        return wLen;
    const std::uint32_t dwLen = ar.ReadDWord();
    if (dwLen < 0xFFFFFFFFu)
        return dwLen;
    // A 64-bit length follows a 32-bit 0xFFFFFFFF.
    const std::uint64_t lo = ar.ReadDWord();
    const std::uint64_t hi = ar.ReadDWord();
    const std::uint64_t n = lo | (hi << 32);
    // The clamp keeps 2 * n in ReadString from overflowing.
    return n > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max() / 2)
               ? std::numeric_limits<qint64>::max() / 2
               : static_cast<qint64>(n);
}

QString CArchive::ReadString()
{
    bool bUnicode = false;
    const qint64 n = ReadStringLength(*this, bUnicode);
    const qint64 nBytes = bUnicode ? 2 * n : n;
    // The announced text must be in the file: a damaged length fails here,
    // before any memory is taken for it.
    if (nBytes > BytesLeft())
        AfxThrowArchiveException(CArchiveException::endOfFile);
    if (n > kMaxStringLength)
        AfxThrowMemoryException();
    // An empty string reads as a null QString.
    if (n == 0)
        return QString();

    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(nBytes));
    Read(bytes.data(), nBytes);
    if (!bUnicode) {
        // 8-bit names come from the legacy Japanese code page (CP932).
        QStringDecoder decoder("windows-31j");
        if (decoder.isValid())
            return decoder.decode(bytes);
        // When this Qt build lacks the CP932 codec, the bytes are taken as Latin-1.
        return QString::fromLatin1(bytes);
    }
    QString str;
    str.resize(static_cast<qsizetype>(n));
    // Each pair of bytes is one UTF-16 code unit, low byte first, as WriteString writes it.
    for (qint64 i = 0; i < n; ++i) {
        const auto lo = static_cast<BYTE>(bytes[static_cast<qsizetype>(2 * i)]);
        const auto hi = static_cast<BYTE>(bytes[static_cast<qsizetype>(2 * i + 1)]);
        str[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>(lo | (hi << 8)));
    }
    return str;
}
