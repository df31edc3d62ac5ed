#pragma once
// One control of the desk as the remote inputs see it: a preset fader, a
// lever's level, a lever's row choice, a row button, link, master, blackout,
// GO or the fade time. Its text form is the OSC address after the prefix
// ("fader/2/17", "lever/a/row"); settings store mappings in the same form.
#include <QString>

class CRemoteControl
{
public:
    enum Kind : int { NONE, FADER, LEVER, LEVER_ROW, ROW_BUTTON, LINK, MASTER, BLACKOUT, GO, FADE_TIME };

    static constexpr int kRows = 3;
    static constexpr int kChannels = 24;
    // Dense keys 0..kKeys-1 for tables indexed by control.
    static constexpr int kKeys = kRows * kChannels + 2 + 2 + 8 + 5;

    static CRemoteControl Fader(int nRow, int nChannel);  // 1-based, as on the desk
    static CRemoteControl Lever(int nLever);               // 0 = A, 1 = B
    static CRemoteControl LeverRow(int nLever);
    static CRemoteControl RowButton(int nLever, int nRow);  // row 0 = OFF .. 3
    static CRemoteControl Of(Kind nKind);                   // LINK .. FADE_TIME

    bool IsValid() const { return m_nKind != NONE; }
    // A control that acts on a press (a MIDI button maps to it).
    bool IsButton() const;
    int Row() const { return m_nKind == FADER ? m_nIndex / kChannels + 1 : m_nKind == ROW_BUTTON ? m_nIndex % 4 : 0; }
    int Channel() const { return m_nKind == FADER ? m_nIndex % kChannels + 1 : 0; }
    int LeverIndex() const
    {
        return m_nKind == LEVER || m_nKind == LEVER_ROW ? m_nIndex : m_nKind == ROW_BUTTON ? m_nIndex / 4 : 0;
    }
    int Key() const;

    QString ToText() const;
    // The control of a text form, or an invalid one.
    static CRemoteControl FromText(const QString& strText);
    // Shown to the operator, e.g. in the mapping list.
    QString DisplayName() const;

    bool operator==(const CRemoteControl& o) const { return m_nKind == o.m_nKind && m_nIndex == o.m_nIndex; }
    bool operator!=(const CRemoteControl& o) const { return !(*this == o); }

    Kind m_nKind = NONE;
    int m_nIndex = 0;
};
