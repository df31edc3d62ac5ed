#pragma once
// ALSA sequencer events to and from the channel messages the byte-stream
// parser gives: the desk maps both the same way. A 14-bit controller event
// becomes its two control changes (most significant first).
#include "remote/CMidiMessage.h"

#include <alsa/asoundlib.h>

#include <vector>

class CMidiSeqEvent
{
public:
    static std::vector<CMidiMessage> Translate(const snd_seq_event_t& ev);
    // Fills the kind and data of ev (source, destination and queue are the caller's).
    static void ToEvent(const CMidiMessage& msg, snd_seq_event_t& ev);
};
