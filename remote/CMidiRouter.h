#pragma once
// From MIDI messages to changes of the desk and back: the mappings, the
// 14-bit pairs, pickup per mapped fader, presses per mapped button, learning
// a new pair, and the feedback that shows the desk's changes on the hardware.
//
// A device may send the feedback back: a motor fader reports where its motor
// went, a MIDI thru loop returns what it got. Such an echo is the device
// confirming, not the operator's hand: a fader value equal to one the desk
// sent to that control within kEchoWindow is passed over (it neither picks up
// nor moves the level), and a button message equal to one sent to it within
// that time is passed over once.
// User-interface thread only.
#include "remote/CMidiMapping.h"
#include "remote/CMidiPickup.h"
#include "remote/CRemoteCommand.h"

#include <chrono>
#include <deque>
#include <functional>
#include <vector>

class CMidiRouter
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kEchoWindow = std::chrono::milliseconds(500);

    void SetMappings(const QList<CMidiMapping>& list);
    const QList<CMidiMapping>& Mappings() const { return m_mappings; }
    void RemoveMapping(int nIndex);

    // The next fitting message from the hardware pairs with this control.
    void StartLearn(const CRemoteControl& target);
    void CancelLearn() { m_learnTarget = {}; }
    bool IsLearning() const { return m_learnTarget.IsValid(); }

    // What a message from the hardware asks of the desk (nothing while it
    // is being learnt, or while a fader has not picked its level up).
    // bGetsFeedback: the device the message came from is sent the feedback,
    // so it may echo it.
    std::vector<CRemoteCommand> Receive(const CMidiMessage& msg, bool bGetsFeedback = true);
    // Every fader lets go of its level (remote control was paused): it must
    // pick the level up again.
    void ReleaseAll();
    // The desk changed a control: the messages that show it on the hardware.
    // A level that a fader of this mapping set itself is not echoed to it.
    std::vector<CMidiMessage> DeskChanged(const CRemoteControl& control, int nValue);

    // The desk's present value of a control (levels 0-255, link and blackout
    // 0/1, a lever's row 0-3).
    std::function<int(const CRemoteControl& control)> m_fnDeskValue;
    // A pair was learnt (the list has it already).
    std::function<void(const CMidiMapping& mapping)> m_fnLearned;
    // The time; tests give their own.
    std::function<Clock::time_point()> m_fnNow = [] { return Clock::now(); };

private:
    struct CState
    {
        CMidiPickup m_pickup;
        int m_nMsb = 0;
        int m_nLsb = 0;
        int m_nLastButton = 0;  // a control-change button's last value
        // Values sent to the hardware lately (raw, as on the wire), oldest first.
        std::deque<std::pair<int, Clock::time_point>> m_sent;
    };
    // Whether nRaw is one of the values sent lately; bConsume takes it off the list.
    static bool IsEcho(CState& state, int nRaw, Clock::time_point now, bool bConsume);
    static void Sent(CState& state, int nRaw, Clock::time_point now);
    void Learn(const CMidiMessage& msg);
    void Add(const CMidiMapping& mapping);
    // The raw value of a level mapping this message moves, or -1.
    // A 14-bit coarse part that matches a value sent lately waits for its
    // fine part before it is judged (-2).
    int RawOf(const CMidiMapping& m, CState& state, const CMidiMessage& msg, bool bEchoes, Clock::time_point now) const;
    bool IsPress(const CMidiMapping& m, CState& state, const CMidiMessage& msg, bool bEchoes, Clock::time_point now) const;
    CRemoteCommand Press(const CRemoteControl& target) const;
    int DeskValue(const CRemoteControl& control) const { return m_fnDeskValue ? m_fnDeskValue(control) : 0; }

    QList<CMidiMapping> m_mappings;
    std::vector<CState> m_states;
    CRemoteControl m_learnTarget;
    int m_nUpgradable = -1;  // a 7-bit controller just learnt that a fine part may turn 14-bit
};
