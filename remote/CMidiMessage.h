#pragma once
// One channel message of the kinds the desk maps: control change, note on,
// note off, pitch bend. A note on with velocity 0 is a note off.
#include <cstdint>
#include <vector>

struct CMidiMessage
{
    enum Kind : int { CONTROL_CHANGE, NOTE_ON, NOTE_OFF, PITCH_BEND };
    Kind m_nKind = CONTROL_CHANGE;
    int m_nChannel = 0;  // 0-15
    int m_nNumber = 0;   // controller or note; 0 for pitch bend
    int m_nValue = 0;    // 0-127; pitch bend 0-16383 (8192 = centre)

    // The bytes of this message on the wire, with its own status byte.
    std::vector<std::uint8_t> Bytes() const;

    bool operator==(const CMidiMessage& o) const
    {
        return m_nKind == o.m_nKind && m_nChannel == o.m_nChannel && m_nNumber == o.m_nNumber && m_nValue == o.m_nValue;
    }
};
