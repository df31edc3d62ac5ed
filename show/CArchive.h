#pragma once
// A buffered byte stream in one direction over a device (a file, a save file,
// a memory buffer), with the show file's integer and string forms.
//
// Reading never trusts a length from the stream: a block or string that would
// run past the end of the device is an end-of-file failure, and a string above
// kMaxStringLength a memory failure, before anything is allocated.
#include "platform/KalvoTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class QIODevice;

class CArchive
{
public:
    enum Mode { store = 0, load = 1 };

    // Longest string read or written, in UTF-16 code units: 64 Ki. A show's
    // names are a few words in a 40-pixel box; this is hundreds of times any
    // of them and reaches into the 32-bit length form the writer uses from
    // 65534 on. It bounds what a damaged or hostile length can cost: 128 KiB
    // of text a name, and about 3 MB and a fraction of a second for the name
    // box to lay it out (a name of 1 Mi characters took 45 MB and seconds).
    // The writer refuses longer strings, so every file it writes reads again.
    static constexpr qint64 kMaxStringLength = qint64(1) << 16;

    CArchive(QIODevice* pDevice, Mode nMode, int nBufSize = 4096);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_nMode == load; }
    bool IsStoring() const { return m_nMode == store; }

    // Storing: little-endian integers, raw bytes, strings in the wide form.
    void Write(const void* pBuf, qint64 nCount);
    void WriteByte(BYTE b);
    void WriteWord(std::uint16_t w);
    void WriteDWord(std::uint32_t dw);
    void WriteInt(std::int32_t n) { WriteDWord(static_cast<std::uint32_t>(n)); }
    void WriteString(const QString& str);
    static void WriteStringLength(CArchive& ar, qint64 nLength, bool bUnicode);
    // Pushes the buffer to the device, taking short writes until the device
    // refuses; a refusal raises a generic archive failure (the device's own
    // error says why).
    void Flush();

    // Loading: every short read raises the end-of-file failure.
    void Read(void* pBuf, qint64 nCount);
    BYTE ReadByte();
    std::uint16_t ReadWord();
    std::uint32_t ReadDWord();
    std::int32_t ReadInt() { return static_cast<std::int32_t>(ReadDWord()); }
    // Accepts the 8-bit form (legacy Japanese code page, CP932) and the wide
    // form with 8-, 16-, 32- and 64-bit lengths.
    QString ReadString();
    // Returns the character count; bUnicode tells which form follows.
    static qint64 ReadStringLength(CArchive& ar, bool& bUnicode);

    // Bytes that can still be read (buffered plus left on the device).
    qint64 BytesLeft() const;

private:
    void FillBuffer(qint64 nNeeded);

    QIODevice* m_pDevice;
    Mode m_nMode;
    int m_nBufSize;
    QByteArray m_buf;
    qint64 m_nPos = 0;  // read position in m_buf when loading
};
