#include "output/CDeviceStatusText.h"

#include <cmath>

namespace {

QString withReason(const QString& strState, const QString& strReason)
{
    return strReason.isEmpty() ? strState : strState + QStringLiteral(": ") + strReason;
}

bool hasInput(const CDmxDeviceStatus& status)
{
    // OLA reads input only from a universe named for it.
    if (status.strKind == QLatin1String("ola"))
        return status.strDevice.contains(QLatin1String("input="));
    return !status.strKind.isEmpty();
}

}  // namespace

QString CDeviceStatusText::ShortDevice(const QString& strDevice, int nMax)
{
    QString strShort = strDevice.trimmed();
    if (strShort.size() > nMax) {
        strShort.truncate(nMax - 1);
        if (strShort.back().isHighSurrogate())
            strShort.chop(1);
        strShort += QChar(0x2026);
    }
    for (QChar& c : strShort)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QChar(QChar::ReplacementCharacter);
    return strShort;
}

QString CDeviceStatusText::StateText(const CDmxDeviceStatus& status)
{
    using State = CDmxDeviceStatus::State;
    switch (status.state) {
    case State::Looking: return tr("探しています");
    case State::Live: return tr("出力中");
    case State::Failing: return withReason(tr("異常"), status.strReason);
    // Each reason for "not found" says what is missing by itself.
    case State::NotFound: return status.strReason.isEmpty() ? tr("見つかりません") : status.strReason;
    case State::PeerUnreachable: return withReason(tr("相手に届きません"), status.strReason);
    }
    return QString();
}

QString CDeviceStatusText::Entry(const CDmxDeviceStatus& status, double dFps)
{
    QString strEntry = ShortDevice(status.strDevice) + QStringLiteral("  ") + StateText(status);
    if (status.state == CDmxDeviceStatus::State::Live && dFps >= 0)
        strEntry += QStringLiteral("  ") + tr("%1 fps").arg(std::lround(dFps));
    if (status.state == CDmxDeviceStatus::State::Live && hasInput(status))
        strEntry += QStringLiteral("  ") + (status.bInputArrives ? tr("入力あり") : tr("入力なし"));
    return strEntry;
}

QString CDeviceStatusText::Details(const CDmxDeviceStatus& status)
{
    const int nFirst = 512 * status.nUniverse + 1;
    QString strDetails = ShortDevice(status.strDevice, kDetailChars) + QLatin1Char('\n') +
                         tr("ディマー %1〜%2").arg(nFirst).arg(nFirst + 511) + QLatin1Char('\n') + StateText(status);
    if (!status.strLastError.isEmpty())
        strDetails += QLatin1Char('\n') + tr("最後のエラー: %1").arg(status.strLastError);
    return strDetails;
}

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

QString CDeviceStatusText::SummaryText(bool bLive)
{
    return bLive ? tr("出力中") : tr("出力なし");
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
