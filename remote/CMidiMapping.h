#pragma once
// One hardware control paired with one desk control: a 7-bit control change,
// a 14-bit pair (controller N with N + 32 as its fine part), a note (a
// button) or pitch bend (a motor fader's usual message). Kept in the
// settings as a list.
#include "remote/CMidiMessage.h"
#include "remote/CRemoteControl.h"

#include <QList>
#include <QString>

#include <vector>

class QSettings;

class CMidiMapping
{
public:
    enum Source : int { CC7, CC14, NOTE, PITCH_BEND };

    // Controls a hardware fader may move (a level), and those a button presses.
    static bool IsLevelTarget(const CRemoteControl& control);
    static bool IsButtonTarget(const CRemoteControl& control) { return control.IsButton(); }

    bool IsValid() const;
    int MaxRaw() const { return m_nSource == CC14 || m_nSource == PITCH_BEND ? 16383 : 127; }
    // Hardware value to a level 0-255 and back, rounded to nearest.
    int ToLevel(int nRaw) const;
    int FromLevel(int nLevel) const;
    bool SameSource(const CMidiMapping& o) const
    {
        return m_nSource == o.m_nSource && m_nChannel == o.m_nChannel && (m_nSource == PITCH_BEND || m_nNumber == o.m_nNumber);
    }
    // The messages that show nValue on the hardware: a level for a fader,
    // 0/1 (dark/lit) for a button.
    std::vector<CMidiMessage> Feedback(int nValue) const;
    // For the operator, e.g. "CC 7 (ch 1)".
    QString SourceText() const;

    static QList<CMidiMapping> Load(QSettings& settings, int* pSkipped = nullptr);
    static void Save(QSettings& settings, const QList<CMidiMapping>& list);

    bool operator==(const CMidiMapping& o) const { return SameSource(o) && m_target == o.m_target; }

    Source m_nSource = CC7;
    int m_nChannel = 0;  // 0-15
    int m_nNumber = 0;   // controller (CC14: 0-31) or note
    CRemoteControl m_target;
};
