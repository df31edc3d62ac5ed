// Fuzz target for the MIDI input: any byte stream, with pairs being learnt
// along the way, gives the desk only values it can take, keeps only pairs
// that make sense, and sends feedback that reads back as the messages it was
// made from.
#include "remote/CMidiParser.h"
#include "remote/CMidiRouter.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool bOk)
{
    if (!bOk)
        std::abort();
}

CRemoteControl targetOf(std::uint8_t n)
{
    switch (n % 6) {
    case 0: return CRemoteControl::Fader(n / 6 % 3 + 1, n / 18 % 24 + 1);
    case 1: return CRemoteControl::Lever(n / 6 % 2);
    case 2: return CRemoteControl::Of(CRemoteControl::MASTER);
    case 3: return CRemoteControl::RowButton(n / 6 % 2, n / 12 % 4);
    case 4: return CRemoteControl::Of(CRemoteControl::BLACKOUT);
    default: return CRemoteControl::Of(CRemoteControl::GO);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CMidiParser parser;
    CMidiRouter router;
    std::array<int, CRemoteControl::kKeys> desk{};
    router.m_fnDeskValue = [&](const CRemoteControl& c) { return desk[static_cast<std::size_t>(c.Key())]; };
    for (std::size_t i = 0; i < nSize; ++i) {
        const std::uint8_t b = pData[i];
        // 0xF4 and 0xF5 are undefined in MIDI: here they start a learn, or report a desk change.
        if ((b == 0xF4 || b == 0xF5) && i + 1 < nSize) {
            const CRemoteControl target = targetOf(pData[++i]);
            if (b == 0xF4) {
                router.StartLearn(target);
            } else {
                const int nValue = target.IsButton() ? pData[i] & 1 : pData[i];
                desk[static_cast<std::size_t>(target.Key())] = nValue;
                for (const CMidiMessage& fb : router.DeskChanged(target, nValue)) {
                    CMidiParser back;
                    std::optional<CMidiMessage> got;
                    for (std::uint8_t byte : fb.Bytes())
                        got = back.Feed(byte);
                    check(got.has_value());
                    // A note on at 0 reads back as a note off: the same on the hardware.
                    if (fb.m_nKind == CMidiMessage::NOTE_ON && fb.m_nValue == 0)
                        check(got->m_nKind == CMidiMessage::NOTE_OFF && got->m_nNumber == fb.m_nNumber);
                    else
                        check(*got == fb);
                }
            }
        }
        const auto msg = parser.Feed(b);
        if (!msg)
            continue;
        check(msg->m_nChannel >= 0 && msg->m_nChannel < 16 && msg->m_nNumber >= 0 && msg->m_nNumber < 128);
        check(msg->m_nValue >= 0 && msg->m_nValue <= (msg->m_nKind == CMidiMessage::PITCH_BEND ? 16383 : 127));
        for (const CRemoteCommand& cmd : router.Receive(*msg)) {
            check(cmd.m_control.IsValid() && cmd.m_control.m_nKind != CRemoteControl::ROW_BUTTON);
            const int nMax = cmd.m_control.m_nKind == CRemoteControl::LEVER_ROW ? 3
                             : cmd.m_control.IsButton()                        ? 1
                                                                                : 255;
            check(cmd.m_nValue >= 0 && cmd.m_nValue <= nMax);
            desk[static_cast<std::size_t>(cmd.m_control.Key())] = cmd.m_nValue;
        }
    }
    for (const CMidiMapping& m : router.Mappings())
        check(m.IsValid());
    return 0;
}
