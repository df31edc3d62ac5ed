/*
 * Builds the operator's texts for output devices from CDmxDeviceStatus records: one line per
 * device, a multi-line tooltip, and a summary for the record whose nUniverse is 0. StateText picks
 * the wording for each state and hands Live to LiveText, which words it by peer. Entry and Details
 * add rate, rest, input and peer only while the state is Live. FirstUniverse is the shared lookup
 * behind IsLive, IsConfirmed and SummaryDetails, and each returns false or a fixed text when no
 * record has universe 0.
 */
#include "output/CDeviceStatusText.h"

#include <cmath>

namespace {

// The colon and reason are added only when there is a reason, so an empty reason leaves the bare
// state word.
QString withReason(const QString& strState, const QString& strReason)
{
    return strReason.isEmpty() ? strState : strState + QStringLiteral(": ") + strReason;
}

// Decides whether the entry reports input at all: any non-empty kind counts except the case below,
// and an empty kind never does.
bool hasInput(const CDmxDeviceStatus& status)
{
    // OLA reads input only from a universe named for it.
    if (status.strKind == QLatin1String("ola"))
        return status.strDevice.contains(QLatin1String("input="));
    return !status.strKind.isEmpty();
}

}  // namespace

// Trims first, then cuts to nMax characters with the ellipsis included: 40 characters at nMax 32
// keep 31 and gain U+2026, giving 32. A high surrogate left at the cut is dropped so that no half
// of a pair remains, leaving one character fewer.
QString CDeviceStatusText::ShortDevice(const QString& strDevice, int nMax)
{
    QString strShort = strDevice.trimmed();
    if (strShort.size() > nMax) {
        strShort.truncate(nMax - 1);
        if (strShort.back().isHighSurrogate())
            strShort.chop(1);
        strShort += QChar(0x2026);
    }
    // The replacement runs after the cut, so no control or format character reaches the status
    // line, even in the kept text.
    for (QChar& c : strShort)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QChar(QChar::ReplacementCharacter);
    return strShort;
}

QString CDeviceStatusText::StateText(const CDmxDeviceStatus& status)
{
    using State = CDmxDeviceStatus::State;
    // The switch has a case for every State; the empty string after it is returned only for a
    // value outside the enum.
    switch (status.state) {
    case State::Looking: return tr("探しています");
    case State::Live: return LiveText(status.peer);
    case State::Failing: return withReason(tr("異常"), status.strReason);
    // Each reason for "not found" says what is missing by itself.
    case State::NotFound: return status.strReason.isEmpty() ? tr("見つかりません") : status.strReason;
    case State::PeerUnreachable: return withReason(tr("相手に届きません"), status.strReason);
    }
    return QString();
}

// Direct and Answered share the plain live word, and the other peers name what is known to be
// missing at the far end. A value outside the enum also falls back to the live word.
QString CDeviceStatusText::LiveText(DrMXPeer peer)
{
    switch (peer) {
    case DrMXPeer::Direct:
    case DrMXPeer::Answered: return tr("出力中");
    case DrMXPeer::NoReply: return tr("送信中、確認なし");
    case DrMXPeer::Silent: return tr("ノードの応答なし");
    case DrMXPeer::Deaf: return tr("送信中、応答を受けられません");
    }
    return tr("出力中");
}

// NoReply, Silent and Deaf still count as live but not confirmed, because nothing is known to take
// the frames.
bool CDeviceStatusText::IsConfirmed(const CDmxDeviceStatus& status)
{
    return status.state == CDmxDeviceStatus::State::Live &&
           (status.peer == DrMXPeer::Direct || status.peer == DrMXPeer::Answered);
}

QString CDeviceStatusText::Entry(const CDmxDeviceStatus& status, double dFps)
{
    QString strEntry = ShortDevice(status.strDevice) + QStringLiteral("  ") + StateText(status);
    // A rate only while one goes out: at rest the frames are keep-alives.
    if (status.state == CDmxDeviceStatus::State::Live && status.bResting)
        strEntry += QStringLiteral("  ") + tr("静止中");
    else if (status.state == CDmxDeviceStatus::State::Live && dFps >= 0)
        strEntry += QStringLiteral("  ") + tr("%1 fps").arg(std::lround(dFps));
    // Input is reported only while Live, and only for kinds that hasInput accepts.
    if (status.state == CDmxDeviceStatus::State::Live && hasInput(status))
        strEntry += QStringLiteral("  ") + (status.bInputArrives ? tr("入力あり") : tr("入力なし"));
    return strEntry;
}

QString CDeviceStatusText::Details(const CDmxDeviceStatus& status)
{
    // Universe n carries dimmers 512n+1 to 512n+512, so universe 2 shows 1025 to 1536.
    const int nFirst = 512 * status.nUniverse + 1;
    QString strDetails = ShortDevice(status.strDevice, kDetailChars) + QLatin1Char('\n') +
                         tr("ディマー %1〜%2").arg(nFirst).arg(nFirst + 511) + QLatin1Char('\n') + StateText(status);
    // At most one peer line is added, and an Answered peer with an empty name gets none.
    if (status.state == CDmxDeviceStatus::State::Live && status.peer == DrMXPeer::Answered &&
        !status.strPeerName.isEmpty())
        strDetails += QLatin1Char('\n') + tr("ノード: %1").arg(ShortDevice(status.strPeerName, kDetailChars));
    else if (status.state == CDmxDeviceStatus::State::Live && status.peer == DrMXPeer::Silent)
        strDetails += QLatin1Char('\n') + tr("このユニバースを受けると答えた Art-Net ノードはありません（ArtPoll）");
    else if (status.state == CDmxDeviceStatus::State::Live && status.peer == DrMXPeer::Deaf)
        strDetails += QLatin1Char('\n') + tr("ほかのプログラムが UDP 6454 を使っているため、ノードの応答を受けられません");
    // The last error is shown in any state, including Live after a recovery.
    if (!status.strLastError.isEmpty())
        strDetails += QLatin1Char('\n') + tr("最後のエラー: %1").arg(status.strLastError);
    return strDetails;
}

// Returns a pointer into arrStatus that is valid only while that vector is unchanged. If several
// records have universe 0, the first one wins.
const CDmxDeviceStatus* CDeviceStatusText::FirstUniverse(const QVector<CDmxDeviceStatus>& arrStatus)
{
    for (const CDmxDeviceStatus& status : arrStatus)
        if (status.nUniverse == 0)
            return &status;
    return nullptr;
}

bool CDeviceStatusText::IsLive(const QVector<CDmxDeviceStatus>& arrStatus)
{
    const CDmxDeviceStatus* pFirst = FirstUniverse(arrStatus);
    return pFirst && pFirst->state == CDmxDeviceStatus::State::Live;
}

// bConfirmed matters only when bLive is true; its default of true gives the plain live word.
QString CDeviceStatusText::SummaryText(bool bLive, bool bConfirmed)
{
    if (bLive && !bConfirmed)
        return tr("送信中（未確認）");
    return bLive ? tr("出力中") : tr("出力なし");
}

bool CDeviceStatusText::IsConfirmed(const QVector<CDmxDeviceStatus>& arrStatus)
{
    const CDmxDeviceStatus* pFirst = FirstUniverse(arrStatus);
    return pFirst && IsConfirmed(*pFirst);
}

QString CDeviceStatusText::SummaryDetails(const QVector<CDmxDeviceStatus>& arrStatus)
{
    const CDmxDeviceStatus* pFirst = FirstUniverse(arrStatus);
    if (!pFirst)
        return tr("ディマー 1〜512 を出力する機器がありません");
    return Details(*pFirst);
}

QString CDeviceStatusText::BlackoutText()
{
    return tr("ブラックアウト");
}
