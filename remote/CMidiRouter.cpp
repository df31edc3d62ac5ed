/*
 * Routes hardware messages to desk commands and desk changes back to feedback, with m_states kept
 * index for index with m_mappings. Receive first settles whether a just-learnt 7-bit controller
 * becomes 14-bit. It then either learns or walks the mappings: levels go through RawOf, ToLevel
 * and the pickup, buttons through IsPress and Press. DeskChanged records each raw value it sends
 * in that mapping's m_sent, so that Receive can pass over the device's echo within kEchoWindow.
 */
#include "remote/CMidiRouter.h"

void CMidiRouter::SetMappings(const QList<CMidiMapping>& list)
{
    m_mappings.clear();
    m_states.clear();
    // Invalid entries are dropped. Through Add, a later entry with the same source or the same
    // target replaces an earlier one.
    for (const CMidiMapping& m : list)
        if (m.IsValid())
            Add(m);
    // A pending upgrade index would no longer point at the mapping it was set for.
    m_nUpgradable = -1;
}

void CMidiRouter::RemoveMapping(int nIndex)
{
    // An out-of-range index is ignored.
    if (nIndex < 0 || nIndex >= m_mappings.size())
        return;
    m_mappings.removeAt(nIndex);
    // The state at the same index goes too, so the i-th state stays with the i-th mapping.
    m_states.erase(m_states.begin() + nIndex);
    m_nUpgradable = -1;
}

void CMidiRouter::Add(const CMidiMapping& mapping)
{
    // One hardware control drives one desk control, and the other way round.
    for (int i = static_cast<int>(m_mappings.size()) - 1; i >= 0; --i)
        if (m_mappings.at(i).SameSource(mapping) || m_mappings.at(i).m_target == mapping.m_target)
            RemoveMapping(i);
    // Appended with a fresh state (not holding, nothing sent). The backward loop above keeps
    // indices still to be checked from shifting as conflicts are removed.
    m_mappings.append(mapping);
    m_states.emplace_back();
}

void CMidiRouter::StartLearn(const CRemoteControl& target)
{
    // While this target is valid, Receive hands every message to Learn instead of routing it.
    m_learnTarget = target;
    m_nUpgradable = -1;
}

void CMidiRouter::Learn(const CMidiMessage& msg)
{
    CMidiMapping m;
    m.m_target = m_learnTarget;
    m.m_nChannel = msg.m_nChannel;
    m.m_nNumber = msg.m_nNumber;
    switch (msg.m_nKind) {
    case CMidiMessage::CONTROL_CHANGE: m.m_nSource = CMidiMapping::CC7; break;
    case CMidiMessage::NOTE_ON: m.m_nSource = CMidiMapping::NOTE; break;
    case CMidiMessage::PITCH_BEND:
        m.m_nSource = CMidiMapping::PITCH_BEND;
        // Pitch bend has no number, so it is stored as 0.
        m.m_nNumber = 0;
        break;
    // A release cannot start a mapping; learning carries on.
    case CMidiMessage::NOTE_OFF: return;
    }
    if (!m.IsValid())
        return;  // e.g. a key pressed while a fader is being learnt: wait for a fitting control
    // Learning ends only once a valid mapping is made.
    m_learnTarget = {};
    Add(m);
    // Where the learnt fader stands: a 14-bit fine part that follows is read against it.
    m_states.back().m_nMsb = msg.m_nValue;
    // Only a 7-bit controller below 32 on a level target can have a fine part at number + 32. Its
    // index lets the next Receive turn it into CC14.
    m_nUpgradable = m.m_nSource == CMidiMapping::CC7 && m.m_nNumber < 32 && CMidiMapping::IsLevelTarget(m.m_target)
                        ? static_cast<int>(m_mappings.size()) - 1
                        : -1;
    if (m_fnLearned)
        m_fnLearned(m);
}

bool CMidiRouter::IsEcho(CState& state, int nRaw, Clock::time_point now, bool bConsume)
{
    // The deque is oldest first, so expired entries are all at the front.
    while (!state.m_sent.empty() && now - state.m_sent.front().second > kEchoWindow)
        state.m_sent.pop_front();
    for (auto it = state.m_sent.begin(); it != state.m_sent.end(); ++it) {
        if (it->first == nRaw) {
            // Consuming removes only the first match, so a value sent once is passed over once.
            if (bConsume)
                state.m_sent.erase(it);
            return true;
        }
    }
    return false;
}

void CMidiRouter::Sent(CState& state, int nRaw, Clock::time_point now)
{
    // A fade sends a value every few milliseconds: the window holds a few hundred at most.
    constexpr std::size_t kMaxSent = 256;
    // The deque is also trimmed below kMaxSent before the append, so it never holds more than 256
    // entries.
    while (!state.m_sent.empty() && (now - state.m_sent.front().second > kEchoWindow || state.m_sent.size() >= kMaxSent))
        state.m_sent.pop_front();
    state.m_sent.emplace_back(nRaw, now);
}

int CMidiRouter::RawOf(const CMidiMapping& m, CState& state, const CMidiMessage& msg, bool bEchoes,
                       Clock::time_point now) const
{
    if (msg.m_nChannel != m.m_nChannel)
        return -1;
    int nRaw = -1;
    switch (m.m_nSource) {
    case CMidiMapping::CC7:
        if (msg.m_nKind == CMidiMessage::CONTROL_CHANGE && msg.m_nNumber == m.m_nNumber)
            nRaw = msg.m_nValue;
        break;
    case CMidiMapping::CC14:
        if (msg.m_nKind != CMidiMessage::CONTROL_CHANGE)
            return -1;
        if (msg.m_nNumber == m.m_nNumber) {
            // A new coarse value starts the fine part again from zero (as MIDI has it);
            // a device that sends only the coarse part is read as exactly that.
            state.m_nMsb = msg.m_nValue;
            state.m_nLsb = 0;
            // The coarse part is stored before returning -2. The fine part that follows then
            // combines with it, and the whole value is checked against m_sent.
            if (bEchoes) {
                for (const auto& sent : state.m_sent)
                    if (sent.first >> 7 == msg.m_nValue && now - sent.second <= kEchoWindow)
                        return -2;  // perhaps an echo: its fine part tells
            }
        } else if (msg.m_nNumber == m.m_nNumber + 32) {
            state.m_nLsb = msg.m_nValue;
        } else {
            return -1;
        }
        // E.g. coarse 64 then fine 0 gives 8192; a fine part alone combines with the last coarse
        // value.
        nRaw = (state.m_nMsb << 7) | state.m_nLsb;
        break;
    case CMidiMapping::PITCH_BEND:
        if (msg.m_nKind == CMidiMessage::PITCH_BEND)
            nRaw = msg.m_nValue;
        break;
    // A note mapping never yields a level.
    case CMidiMapping::NOTE: break;
    }
    // The entry is not consumed, so every repeat of a sent fader value within the window is passed
    // over.
    if (nRaw >= 0 && bEchoes && IsEcho(state, nRaw, now, false))
        return -2;
    return nRaw;
}

bool CMidiRouter::IsPress(const CMidiMapping& m, CState& state, const CMidiMessage& msg, bool bEchoes,
                          Clock::time_point now) const
{
    if (msg.m_nChannel != m.m_nChannel || msg.m_nNumber != m.m_nNumber)
        return false;
    const bool bNote = msg.m_nKind == CMidiMessage::NOTE_ON || msg.m_nKind == CMidiMessage::NOTE_OFF;
    // A note on is compared by its velocity and a note off as 0, the values DeskChanged records
    // for a lit or dark button. A match is consumed.
    if (m.m_nSource == CMidiMapping::NOTE && bNote && bEchoes &&
        IsEcho(state, msg.m_nKind == CMidiMessage::NOTE_ON ? msg.m_nValue : 0, now, true))
        return false;  // the lamp the desk lit, coming back
    // For a note mapping, any note on is a press and a note off never is.
    if (m.m_nSource == CMidiMapping::NOTE)
        return msg.m_nKind == CMidiMessage::NOTE_ON;
    if (m.m_nSource != CMidiMapping::CC7 || msg.m_nKind != CMidiMessage::CONTROL_CHANGE)
        return false;
    if (bEchoes && IsEcho(state, msg.m_nValue, now, true)) {
        // The echo still updates the last value, so the next real message is judged against where
        // the hardware now stands.
        state.m_nLastButton = msg.m_nValue;
        return false;
    }
    // A button sending control changes: pressed when it goes from below half to above.
    const bool bPress = msg.m_nValue >= 64 && state.m_nLastButton < 64;
    state.m_nLastButton = msg.m_nValue;
    return bPress;
}

CRemoteCommand CMidiRouter::Press(const CRemoteControl& target) const
{
    switch (target.m_nKind) {
    case CRemoteControl::ROW_BUTTON:
        // A row button selects its row on the lever's row control.
        return {CRemoteControl::LeverRow(target.LeverIndex()), target.Row()};
    case CRemoteControl::LINK:
    // Link and blackout toggle against the desk's present value.
    case CRemoteControl::BLACKOUT: return {target, DeskValue(target) ? 0 : 1};
    default: return {target, 1};
    }
}

void CMidiRouter::ReleaseAll()
{
    // Only the pickups are reset; coarse and fine parts, sent values and button history stay.
    for (CState& state : m_states)
        state.m_pickup = CMidiPickup();
}

std::vector<CRemoteCommand> CMidiRouter::Receive(const CMidiMessage& msg, bool bGetsFeedback)
{
    const Clock::time_point now = m_fnNow ? m_fnNow() : Clock::now();
    std::vector<CRemoteCommand> commands;
    // Only the message right after learning can upgrade. A fine part turns the mapping into CC14
    // and reports it again through m_fnLearned. A control change with the same number keeps the
    // chance; anything else ends it.
    if (m_nUpgradable >= 0) {
        CMidiMapping& m = m_mappings[m_nUpgradable];
        const bool bFine = msg.m_nKind == CMidiMessage::CONTROL_CHANGE && msg.m_nChannel == m.m_nChannel &&
                           msg.m_nNumber == m.m_nNumber + 32;
        if (bFine) {
            m.m_nSource = CMidiMapping::CC14;
            if (m_fnLearned)
                m_fnLearned(m);
        }
        // Only the message right after the coarse one tells.
        if (bFine || msg.m_nNumber != m.m_nNumber || msg.m_nKind != CMidiMessage::CONTROL_CHANGE)
            m_nUpgradable = -1;
    }
    // While learning, no message drives the desk.
    if (IsLearning()) {
        Learn(msg);
        return commands;
    }
    for (int i = 0; i < m_mappings.size(); ++i) {
        const CMidiMapping& m = m_mappings.at(i);
        CState& state = m_states[static_cast<std::size_t>(i)];
        if (CMidiMapping::IsLevelTarget(m.m_target)) {
            const int nRaw = RawOf(m, state, msg, bGetsFeedback, now);
            if (nRaw < 0)
                continue;  // not this control's, or the device confirming what the desk sent
            const int nLevel = m.ToLevel(nRaw);
            // The pickup compares the level with the desk's present value; a command is sent only
            // while the fader holds.
            if (state.m_pickup.Move(nLevel, DeskValue(m.m_target)))
                commands.push_back({m.m_target, nLevel});
        } else if (IsPress(m, state, msg, bGetsFeedback, now)) {
            commands.push_back(Press(m.m_target));
        }
    }
    return commands;
}

std::vector<CMidiMessage> CMidiRouter::DeskChanged(const CRemoteControl& control, int nValue)
{
    const Clock::time_point now = m_fnNow ? m_fnNow() : Clock::now();
    std::vector<CMidiMessage> out;
    for (int i = 0; i < m_mappings.size(); ++i) {
        const CMidiMapping& m = m_mappings.at(i);
        CState& state = m_states[static_cast<std::size_t>(i)];
        if (m.m_target == control) {
            if (CMidiMapping::IsLevelTarget(control)) {
                // Nothing is sent and the pickup is kept: the desk is reporting this fader's own
                // move.
                if (state.m_pickup.IsHolding() && state.m_pickup.Applied() == nValue)
                    continue;  // the fader's own move: a motor fader must not be pushed back
                state.m_pickup.DeskChanged(nValue);
                // Otherwise the pickup may let go, and the raw value sent is recorded for echo
                // checks.
                Sent(state, m.FromLevel(nValue), now);
            } else {
                // A button records 127 for any nonzero value and 0 otherwise, the values IsPress
                // checks echoes against.
                Sent(state, nValue ? 127 : 0, now);
            }
            const auto msgs = m.Feedback(nValue);
            out.insert(out.end(), msgs.begin(), msgs.end());
        } else if (control.m_nKind == CRemoteControl::LEVER_ROW && m.m_target.m_nKind == CRemoteControl::ROW_BUTTON &&
                   m.m_target.LeverIndex() == control.LeverIndex()) {
            const int nLit = m.m_target.Row() == nValue ? 1 : 0;
            Sent(state, nLit ? 127 : 0, now);
            const auto msgs = m.Feedback(nLit);
            out.insert(out.end(), msgs.begin(), msgs.end());
        }
    }
    return out;
}
