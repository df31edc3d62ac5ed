#pragma once
// A MIDI byte stream (a raw MIDI device file) to channel messages. Running
// status is kept; real-time bytes (0xF8-0xFF) may come between any two bytes
// and change nothing; system exclusive is skipped up to its end; system
// common messages end running status. Stray data bytes are dropped.
#include "remote/CMidiMessage.h"

#include <cstddef>
#include <optional>

class CMidiParser
{
public:
    // The message this byte completes, if any.
    std::optional<CMidiMessage> Feed(std::uint8_t nByte);
    // Bytes dropped: data without a status, or messages of other kinds are
    // not counted; this is for data that fits nothing.
    std::size_t StrayCount() const { return m_nStray; }
    void Reset() { *this = CMidiParser(); }

private:
    std::uint8_t m_nStatus = 0;  // running status, 0 = none
    int m_nNeeded = 0;           // data bytes of the message under way
    int m_nHave = 0;
    std::uint8_t m_aData[2] = {0, 0};
    bool m_bSysEx = false;
    int m_nCommonLeft = 0;  // data bytes of a system common message to skip
    std::size_t m_nStray = 0;
};
