/*
 * Encodes one channel message as its three wire bytes. The channel is masked to four bits and each
 * data field to seven, so an out-of-range field cannot spill into the status byte.
 */
#include "remote/CMidiMessage.h"

std::vector<std::uint8_t> CMidiMessage::Bytes() const
{
    const auto nChannel = static_cast<std::uint8_t>(m_nChannel & 0x0F);
    const auto nNumber = static_cast<std::uint8_t>(m_nNumber & 0x7F);
    const auto nValue = static_cast<std::uint8_t>(m_nValue & 0x7F);
    switch (m_nKind) {
    case CONTROL_CHANGE: return {static_cast<std::uint8_t>(0xB0 | nChannel), nNumber, nValue};
    case NOTE_ON: return {static_cast<std::uint8_t>(0x90 | nChannel), nNumber, nValue};
    case NOTE_OFF: return {static_cast<std::uint8_t>(0x80 | nChannel), nNumber, nValue};
    // Pitch bend splits its 14-bit value into the low seven bits first and the high seven second,
    // e.g. 8192 gives 0x00, 0x40.
    case PITCH_BEND:
        return {static_cast<std::uint8_t>(0xE0 | nChannel), static_cast<std::uint8_t>(m_nValue & 0x7F),
                static_cast<std::uint8_t>((m_nValue >> 7) & 0x7F)};
    }
    return {};
}
