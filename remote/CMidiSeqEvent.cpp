/*
 * Converts between ALSA sequencer events and CMidiMessage. Translate gives zero, one or two
 * messages per event and clamps or masks values to MIDI ranges. ToEvent fills only the type and
 * data of an event the caller has prepared.
 */
#include "remote/CMidiSeqEvent.h"

#include <algorithm>

namespace {

// Clamps rather than masks, so an out-of-range controller value sticks at 0 or 127.
int bits7(long long n) { return static_cast<int>(std::clamp<long long>(n, 0, 127)); }

}  // namespace

std::vector<CMidiMessage> CMidiSeqEvent::Translate(const snd_seq_event_t& ev)
{
    CMidiMessage msg;
    switch (ev.type) {
    case SND_SEQ_EVENT_NOTE:
    case SND_SEQ_EVENT_NOTEON:
    case SND_SEQ_EVENT_NOTEOFF:
        msg.m_nChannel = ev.data.note.channel & 0x0F;
        msg.m_nNumber = ev.data.note.note & 0x7F;
        msg.m_nValue = ev.data.note.velocity & 0x7F;
        // A note on, or a plain note event, with velocity 0 becomes a note off, as in the byte
        // parser.
        msg.m_nKind = ev.type != SND_SEQ_EVENT_NOTEOFF && msg.m_nValue > 0 ? CMidiMessage::NOTE_ON
                                                                            : CMidiMessage::NOTE_OFF;
        return {msg};
    case SND_SEQ_EVENT_CONTROLLER:
        // Controller numbers above 127 give no message.
        if (ev.data.control.param > 127)
            return {};
        msg.m_nChannel = ev.data.control.channel & 0x0F;
        msg.m_nNumber = static_cast<int>(ev.data.control.param);
        msg.m_nValue = bits7(ev.data.control.value);
        return {msg};
    case SND_SEQ_EVENT_CONTROL14: {
        if (ev.data.control.param > 127)
            return {};
        const int nValue = static_cast<int>(std::clamp<long long>(ev.data.control.value, 0, 16383));
        msg.m_nChannel = ev.data.control.channel & 0x0F;
        msg.m_nNumber = static_cast<int>(ev.data.control.param);
        // From number 32 up, only the low seven bits go as one control change. Below 32, the
        // coarse part comes first and the fine part follows at number + 32, e.g. controller 7 with
        // 8192 gives CC 7 = 64, then CC 39 = 0.
        if (msg.m_nNumber >= 32) {
            msg.m_nValue = nValue & 0x7F;
            return {msg};
        }
        CMidiMessage lsb = msg;
        msg.m_nValue = nValue >> 7;
        lsb.m_nNumber += 32;
        lsb.m_nValue = nValue & 0x7F;
        return {msg, lsb};
    }
    case SND_SEQ_EVENT_PITCHBEND:
        msg.m_nKind = CMidiMessage::PITCH_BEND;
        msg.m_nChannel = ev.data.control.channel & 0x0F;
        // The sequencer's pitch bend is signed around 0; adding 8192 gives the wire range, e.g.
        // -8192 to 0 and 8191 to 16383.
        msg.m_nValue = static_cast<int>(std::clamp<long long>(ev.data.control.value + 8192LL, 0, 16383));
        return {msg};
    default: return {};
    }
}

void CMidiSeqEvent::ToEvent(const CMidiMessage& msg, snd_seq_event_t& ev)
{
    switch (msg.m_nKind) {
    case CMidiMessage::NOTE_ON:
    case CMidiMessage::NOTE_OFF:
        ev.type = msg.m_nKind == CMidiMessage::NOTE_ON ? SND_SEQ_EVENT_NOTEON : SND_SEQ_EVENT_NOTEOFF;
        ev.data.note.channel = static_cast<unsigned char>(msg.m_nChannel);
        ev.data.note.note = static_cast<unsigned char>(msg.m_nNumber);
        ev.data.note.velocity = static_cast<unsigned char>(msg.m_nValue);
        break;
    case CMidiMessage::CONTROL_CHANGE:
        ev.type = SND_SEQ_EVENT_CONTROLLER;
        ev.data.control.channel = static_cast<unsigned char>(msg.m_nChannel);
        ev.data.control.param = static_cast<unsigned int>(msg.m_nNumber);
        ev.data.control.value = msg.m_nValue;
        break;
    case CMidiMessage::PITCH_BEND:
        ev.type = SND_SEQ_EVENT_PITCHBEND;
        ev.data.control.channel = static_cast<unsigned char>(msg.m_nChannel);
        // Back to the sequencer's signed form, centre 0.
        ev.data.control.value = msg.m_nValue - 8192;
        break;
    }
}
