/*
 * Reads and writes a whole stage state as one fixed sequence of fields, so Load and Store must
 * list them in the same order. Load fills a local copy and checks each value's range on the way
 * in, then moves the copy into this object. Values of 64 bits travel as two 32-bit words, low word
 * first.
 */
#include "show/CStageState.h"

#include "platform/CException.h"
#include "show/CArchive.h"

namespace {

// Bounds are inclusive: readRanged(ar, 0, 1) admits exactly the two flag values, and anything else
// throws badSchema.
int readRanged(CArchive& ar, int nMin, int nMax)
{
    const std::int32_t n = ar.ReadInt();
    if (n < nMin || n > nMax)
        AfxThrowArchiveException(CArchiveException::badSchema);
    return n;
}

std::int64_t readInt64(CArchive& ar)
{
    // The low word comes first, as writeInt64 writes it. Both halves are widened before the shift,
    // so low 5 and high 1 give 4294967301.
    const std::uint64_t nLow = ar.ReadDWord();
    const std::uint64_t nHigh = ar.ReadDWord();
    return static_cast<std::int64_t>(nLow | (nHigh << 32));
}

void writeInt64(CArchive& ar, std::int64_t n)
{
    const auto u = static_cast<std::uint64_t>(n);
    ar.WriteDWord(static_cast<std::uint32_t>(u));
    ar.WriteDWord(static_cast<std::uint32_t>(u >> 32));
}

// The longest fade the desk can run, in ms.
constexpr std::int64_t kMaxFadeMs = 99900;

}  // namespace

void CStageState::Load(CArchive& ar)
{
    CStageState state;
    state.m_show.Load(ar);
    for (int n = 0; n < 2; ++n) {
        state.m_nLevers[n] = readRanged(ar, 0, 255);
        state.m_nRows[n] = readRanged(ar, 0, 3);
    }
    state.m_bLinked = readRanged(ar, 0, 1) != 0;
    state.m_nMaster = readRanged(ar, 0, 255);
    state.m_bBlackout = readRanged(ar, 0, 1) != 0;
    state.m_nFadeTenths = readRanged(ar, 0, 999);
    Fade& fade = state.m_fade;
    fade.nState = readRanged(ar, Fade::NONE, Fade::PAUSED);
    for (int n = 0; n < 2; ++n) {
        fade.nFrom[n] = readRanged(ar, 0, 255);
        fade.nTo[n] = readRanged(ar, 0, 255);
    }
    fade.nDurationMs = readInt64(ar);
    fade.nElapsedMs = readInt64(ar);
    // The fade's times are checked against each other as well as alone. A 3000 ms fade with 3500
    // ms elapsed is refused, and so is any duration above kMaxFadeMs.
    if (fade.nDurationMs < 0 || fade.nDurationMs > kMaxFadeMs || fade.nElapsedMs < 0 ||
        fade.nElapsedMs > fade.nDurationMs)
        AfxThrowArchiveException(CArchiveException::badSchema);
    state.m_strPathName = ar.ReadString();
    state.m_bModified = readRanged(ar, 0, 1) != 0;
    state.m_nChangedMs = readInt64(ar);
    state.m_bClean = readRanged(ar, 0, 1) != 0;
    *this = std::move(state);
}

void CStageState::Store(CArchive& ar) const
{
    m_show.Store(ar);
    for (int n = 0; n < 2; ++n) {
        ar.WriteInt(m_nLevers[n]);
        ar.WriteInt(m_nRows[n]);
    }
    ar.WriteInt(m_bLinked ? 1 : 0);
    ar.WriteInt(m_nMaster);
    ar.WriteInt(m_bBlackout ? 1 : 0);
    ar.WriteInt(m_nFadeTenths);
    ar.WriteInt(m_fade.nState);
    for (int n = 0; n < 2; ++n) {
        ar.WriteInt(m_fade.nFrom[n]);
        ar.WriteInt(m_fade.nTo[n]);
    }
    writeInt64(ar, m_fade.nDurationMs);
    writeInt64(ar, m_fade.nElapsedMs);
    ar.WriteString(m_strPathName);
    ar.WriteInt(m_bModified ? 1 : 0);
    writeInt64(ar, m_nChangedMs);
    ar.WriteInt(m_bClean ? 1 : 0);
}
