#pragma once
// From MIDI messages to changes of the desk and back: the mappings, the
// 14-bit pairs, pickup per mapped fader, presses per mapped button, learning
// a new pair, and the feedback that shows the desk's changes on the hardware.
// User-interface thread only.
#include "remote/CMidiMapping.h"
#include "remote/CMidiPickup.h"
#include "remote/CRemoteCommand.h"

#include <functional>
#include <vector>

class CMidiRouter
{
public:
    void SetMappings(const QList<CMidiMapping>& list);
    const QList<CMidiMapping>& Mappings() const { return m_mappings; }
    void RemoveMapping(int nIndex);

    // The next fitting message from the hardware pairs with this control.
    void StartLearn(const CRemoteControl& target);
    void CancelLearn() { m_learnTarget = {}; }
    bool IsLearning() const { return m_learnTarget.IsValid(); }

    // What a message from the hardware asks of the desk (nothing while it
    // is being learnt, or while a fader has not picked its level up).
    std::vector<CRemoteCommand> Receive(const CMidiMessage& msg);
    // The desk changed a control: the messages that show it on the hardware.
    // A level that a fader of this mapping set itself is not echoed to it.
    std::vector<CMidiMessage> DeskChanged(const CRemoteControl& control, int nValue);

    // The desk's present value of a control (levels 0-255, link and blackout
    // 0/1, a lever's row 0-3).
    std::function<int(const CRemoteControl& control)> m_fnDeskValue;
    // A pair was learnt (the list has it already).
    std::function<void(const CMidiMapping& mapping)> m_fnLearned;

private:
    struct CState
    {
        CMidiPickup m_pickup;
        int m_nMsb = 0;
        int m_nLsb = 0;
        int m_nLastButton = 0;  // a control-change button's last value
    };
    void Learn(const CMidiMessage& msg);
    void Add(const CMidiMapping& mapping);
    // The raw value of a level mapping this message moves, or -1.
    int RawOf(const CMidiMapping& m, CState& state, const CMidiMessage& msg) const;
    bool IsPress(const CMidiMapping& m, CState& state, const CMidiMessage& msg) const;
    CRemoteCommand Press(const CRemoteControl& target) const;
    int DeskValue(const CRemoteControl& control) const { return m_fnDeskValue ? m_fnDeskValue(control) : 0; }

    QList<CMidiMapping> m_mappings;
    std::vector<CState> m_states;
    CRemoteControl m_learnTarget;
    int m_nUpgradable = -1;  // a 7-bit controller just learnt that a fine part may turn 14-bit
};
