/*
 * Turns a MIDI byte stream into channel messages, one byte per call, keeping running status,
 * system-exclusive and system-common skip state between calls. A status byte resets the gathered
 * data and decides what the following data bytes mean. Data bytes are then skipped, counted as
 * stray, or gathered until the message under way is complete.
 */
#include "remote/CMidiParser.h"

namespace {

// Program change (0xC0) and channel pressure (0xD0) carry one data byte; every other channel
// status carries two.
int dataBytesOf(std::uint8_t nStatus)
{
    switch (nStatus & 0xF0) {
    case 0xC0:
    case 0xD0: return 1;
    default: return 2;
    }
}

}  // namespace

std::optional<CMidiMessage> CMidiParser::Feed(std::uint8_t nByte)
{
    // Real-time bytes return before any state is touched, so they can fall inside a message
    // without breaking it.
    if (nByte >= 0xF8)
        return std::nullopt;  // clock, start, stop, active sensing...: no effect on what is under way
    if (nByte >= 0x80) {
        m_nHave = 0;
        if (nByte == 0xF0) {
            m_bSysEx = true;
            m_nStatus = 0;
        } else if (nByte == 0xF7) {
            m_bSysEx = false;
            m_nStatus = 0;
        } else if (nByte > 0xF0) {
            // System common: its data bytes are not a channel message's.
            m_bSysEx = false;
            m_nStatus = 0;
            // Song position (0xF2) has two data bytes, quarter frame (0xF1) and song select (0xF3)
            // one, the rest none. With m_nStatus at 0, data bytes after these are stray.
            m_nCommonLeft = nByte == 0xF2 ? 2 : (nByte == 0xF1 || nByte == 0xF3) ? 1 : 0;
        } else {
            m_bSysEx = false;
            m_nCommonLeft = 0;
            m_nStatus = nByte;
            m_nNeeded = dataBytesOf(nByte);
        }
        return std::nullopt;
    }
    if (m_bSysEx)
        return std::nullopt;
    if (m_nCommonLeft > 0) {
        --m_nCommonLeft;
        return std::nullopt;
    }
    if (m_nStatus == 0) {
        ++m_nStray;
        return std::nullopt;
    }
    // m_nHave is reset as soon as it reaches m_nNeeded (at most 2), so the index stays within
    // m_aData.
    m_aData[m_nHave++] = nByte;
    if (m_nHave < m_nNeeded)
        return std::nullopt;
    m_nHave = 0;  // running status: the next data bytes start the same kind again

    CMidiMessage msg;
    msg.m_nChannel = m_nStatus & 0x0F;
    switch (m_nStatus & 0xF0) {
    case 0x80:
        msg.m_nKind = CMidiMessage::NOTE_OFF;
        msg.m_nNumber = m_aData[0];
        msg.m_nValue = m_aData[1];
        return msg;
    case 0x90:
        // A note on with velocity 0 is reported as a note off with value 0.
        msg.m_nKind = m_aData[1] == 0 ? CMidiMessage::NOTE_OFF : CMidiMessage::NOTE_ON;
        msg.m_nNumber = m_aData[0];
        msg.m_nValue = m_aData[1];
        return msg;
    case 0xB0:
        msg.m_nKind = CMidiMessage::CONTROL_CHANGE;
        msg.m_nNumber = m_aData[0];
        msg.m_nValue = m_aData[1];
        return msg;
    case 0xE0:
        msg.m_nKind = CMidiMessage::PITCH_BEND;
        msg.m_nValue = m_aData[0] | (m_aData[1] << 7);
        return msg;
    // One-byte kinds are completed here but give no message, and they are not counted as stray.
    default: return std::nullopt;  // aftertouch, program change: not mapped
    }
}
