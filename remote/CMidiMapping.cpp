/*
 * Binds one MIDI source (kind, channel, number) to a remote control and translates between the
 * two. IsValid decides which sources suit which target. ToLevel and FromLevel scale raw values to
 * the 0..255 level and back. Feedback builds the messages that show a control's state on the
 * device. Load and Save keep the list as a settings array, with channels stored one-based.
 */
#include "remote/CMidiMapping.h"

#include <QCoreApplication>
#include <QSettings>

#include <cmath>

namespace {

const char* const kGroup = "MIDI mappings";
// Indexed by the Source value in both Load and Save, so this order fixes the name each source is
// stored under.
const char* const kSourceNames[] = {"cc7", "cc14", "note", "pitchbend"};

}  // namespace

bool CMidiMapping::IsLevelTarget(const CRemoteControl& control)
{
    return control.m_nKind == CRemoteControl::FADER || control.m_nKind == CRemoteControl::LEVER ||
           control.m_nKind == CRemoteControl::MASTER;
}

bool CMidiMapping::IsValid() const
{
    if (m_nChannel < 0 || m_nChannel > 15 || m_nNumber < 0 || m_nNumber > 127)
        return false;
    // A 14-bit control change also uses number + 32 for its low seven bits, and this limit keeps
    // that partner below 64.
    if (m_nSource == CC14 && m_nNumber >= 32)
        return false;
    if (IsLevelTarget(m_target))
        return m_nSource != NOTE;
    // A button is a note or a control change that jumps between off and on.
    return IsButtonTarget(m_target) && (m_nSource == NOTE || m_nSource == CC7);
}

int CMidiMapping::ToLevel(int nRaw) const
{
    // Rounded to the nearest level, so MaxRaw maps to 255 and 0 maps to 0.
    return static_cast<int>(std::lround(static_cast<double>(nRaw) * 255.0 / MaxRaw()));
}

int CMidiMapping::FromLevel(int nLevel) const
{
    return static_cast<int>(std::lround(static_cast<double>(nLevel) * MaxRaw() / 255.0));
}

std::vector<CMidiMessage> CMidiMapping::Feedback(int nValue) const
{
    CMidiMessage msg;
    msg.m_nChannel = m_nChannel;
    msg.m_nNumber = m_nNumber;
    if (IsButtonTarget(m_target)) {
        msg.m_nKind = m_nSource == NOTE ? CMidiMessage::NOTE_ON : CMidiMessage::CONTROL_CHANGE;
        // Any nonzero value counts as on and sends 127; off sends 0.
        msg.m_nValue = nValue ? 127 : 0;
        return {msg};
    }
    const int nRaw = FromLevel(nValue);
    switch (m_nSource) {
    case CC7:
        msg.m_nValue = nRaw;
        return {msg};
    case CC14: {
        CMidiMessage lsb = msg;
        // The high seven bits go on the mapped number and the low seven on number + 32, so raw
        // 1000 sends 7 and 104.
        msg.m_nValue = nRaw >> 7;
        lsb.m_nNumber += 32;
        lsb.m_nValue = nRaw & 0x7F;
        return {msg, lsb};
    }
    case PITCH_BEND:
        msg.m_nKind = CMidiMessage::PITCH_BEND;
        // A pitch bend has no controller number; its message carries the full raw value.
        msg.m_nNumber = 0;
        msg.m_nValue = nRaw;
        return {msg};
    // IsValid refuses a note for a level target, so a note gets no level feedback here.
    case NOTE: break;
    }
    return {};
}

QString CMidiMapping::SourceText() const
{
    const int nCh = m_nChannel + 1;
    switch (m_nSource) {
    case CC7: return QCoreApplication::translate("CMidiMapping", "CC %1 (ch %2)").arg(m_nNumber).arg(nCh);
    case CC14:
        return QCoreApplication::translate("CMidiMapping", "CC %1/%2 14ビット (ch %3)")
            .arg(m_nNumber)
            .arg(m_nNumber + 32)
            .arg(nCh);
    case NOTE: return QCoreApplication::translate("CMidiMapping", "ノート %1 (ch %2)").arg(m_nNumber).arg(nCh);
    case PITCH_BEND: return QCoreApplication::translate("CMidiMapping", "ピッチベンド (ch %1)").arg(nCh);
    }
    return {};
}

QList<CMidiMapping> CMidiMapping::Load(QSettings& settings, int* pSkipped)
{
    QList<CMidiMapping> list;
    int nSkipped = 0;
    settings.beginGroup(QLatin1String(kGroup));
    const int nCount = settings.beginReadArray(QStringLiteral("mapping"));
    for (int i = 0; i < nCount; ++i) {
        settings.setArrayIndex(i);
        CMidiMapping m;
        const QString strSource = settings.value(QStringLiteral("source")).toString();
        int nSource = -1;
        for (int s = 0; s < 4; ++s)
            if (strSource == QLatin1String(kSourceNames[s]))
                nSource = s;
        bool bChannel = false;
        bool bNumber = false;
        // An unknown name is counted as skipped below; source 0 only fills the field until then.
        m.m_nSource = static_cast<Source>(nSource < 0 ? 0 : nSource);
        // A missing or non-numeric channel fails toInt and is skipped. A stored 0 becomes -1 and
        // fails IsValid.
        m.m_nChannel = settings.value(QStringLiteral("channel")).toInt(&bChannel) - 1;
        // Because of the default of 0, a missing number reads as 0 and still converts.
        m.m_nNumber = settings.value(QStringLiteral("number"), 0).toInt(&bNumber);
        m.m_target = CRemoteControl::FromText(settings.value(QStringLiteral("control")).toString());
        if (nSource < 0 || !bChannel || !bNumber || !m.IsValid()) {
            ++nSkipped;
            continue;
        }
        list.append(m);
    }
    settings.endArray();
    settings.endGroup();
    // Written even when nothing was skipped, so the caller always gets a count.
    if (pSkipped)
        *pSkipped = nSkipped;
    return list;
}

void CMidiMapping::Save(QSettings& settings, const QList<CMidiMapping>& list)
{
    // The old group is removed first, so a shorter list leaves no stale entries behind.
    settings.remove(QLatin1String(kGroup));
    settings.beginGroup(QLatin1String(kGroup));
    settings.beginWriteArray(QStringLiteral("mapping"), static_cast<int>(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        const CMidiMapping& m = list.at(i);
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("source"), QLatin1String(kSourceNames[m.m_nSource]));
        settings.setValue(QStringLiteral("channel"), m.m_nChannel + 1);
        settings.setValue(QStringLiteral("number"), m.m_nNumber);
        settings.setValue(QStringLiteral("control"), m.m_target.ToText());
    }
    settings.endArray();
    settings.endGroup();
}
