#pragma once
// Framing of the DMX USB Pro serial protocol: 0x7E, label, length (LSB
// first), data, 0xE7. The parser takes bytes as they come off the port, in
// chunks of any size, and hands over only complete, well-formed messages; a
// bad length or a missing end byte makes it hunt for the next 0x7E.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class CUsbProParser
{
public:
    static constexpr std::uint8_t START = 0x7E;
    static constexpr std::uint8_t END = 0xE7;
    static constexpr int MAX_DATA = 600;

    static constexpr std::uint8_t LABEL_PARAMS = 3;
    static constexpr std::uint8_t LABEL_RECEIVED_DMX = 5;
    static constexpr std::uint8_t LABEL_SEND_DMX = 6;
    static constexpr std::uint8_t LABEL_SERIAL = 10;

    // A whole message around data; empty when the data is too long.
    static std::vector<std::uint8_t> Message(std::uint8_t label, const std::uint8_t* data, int nLength);
    // Label 6 with the start code first. Frames shorter than the 24 slots a
    // DMX packet needs are padded with zeros; longer than 513 bytes: empty.
    static std::vector<std::uint8_t> SendDmxMessage(const std::uint8_t* frame, int nLength);
    // The 4-byte label 10 reply (LSB first, two BCD digits a byte) as the
    // 8 digits printed most significant first; empty when not programmed
    // (all 0xFF) or not BCD.
    static std::string SerialText(const std::vector<std::uint8_t>& data);

    // Label 5 data (status, start code, slots) into a 513-byte frame.
    // false, and frame untouched, when the status reports a fault, the start
    // code is not 0 (the data are not levels) or the data are too short or long.
    static bool ReceivedDmxToFrame(const std::vector<std::uint8_t>& data, std::uint8_t* frame513);

    using Handler = std::function<void(std::uint8_t label, const std::vector<std::uint8_t>& data)>;
    explicit CUsbProParser(Handler handler) : m_handler(std::move(handler)) {}
    void Feed(const std::uint8_t* bytes, std::size_t n);
    void Reset();

private:
    enum class State { Hunt, Label, LenLo, LenHi, Data, End };
    void Step(std::uint8_t b);
    void Drop();

    Handler m_handler;
    State m_state = State::Hunt;
    std::uint8_t m_label = 0;
    int m_length = 0;
    std::vector<std::uint8_t> m_raw;  // bytes of the current message after its 0x7E
    std::deque<std::uint8_t> m_pending;
};
