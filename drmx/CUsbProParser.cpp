/*
 * Builds outgoing DMX USB Pro messages, decodes the serial-number and received-DMX replies, and
 * runs the receive state machine. Feed queues bytes in m_pending and Step takes them one at a
 * time. A bad length or a wrong end byte makes Drop put the bytes taken since the 0x7E back at the
 * front of that queue. The handler is called only once a message's end byte has arrived.
 */
#include "drmx/CUsbProParser.h"

#include <string>

std::vector<std::uint8_t> CUsbProParser::Message(std::uint8_t label, const std::uint8_t* data, int nLength)
{
    // A negative or too long length, or a null data pointer with a positive length, gives an empty
    // vector and no message.
    if (nLength < 0 || nLength > MAX_DATA || (nLength > 0 && !data))
        return {};
    std::vector<std::uint8_t> m;
    m.reserve(static_cast<std::size_t>(nLength) + 5);
    m.push_back(START);
    m.push_back(label);
    m.push_back(static_cast<std::uint8_t>(nLength & 0xFF));
    // The length goes low byte first: 513 becomes 0x01 then 0x02.
    m.push_back(static_cast<std::uint8_t>(nLength >> 8));
    m.insert(m.end(), data, data + nLength);
    m.push_back(END);
    return m;
}

std::vector<std::uint8_t> CUsbProParser::SendDmxMessage(const std::uint8_t* frame, int nLength)
{
    constexpr int kMinFrame = 25;  // start code + 24 slots
    constexpr int kMaxFrame = 513;
    if (!frame || nLength < 1 || nLength > kMaxFrame)
        return {};
    // A 10-byte frame is copied into 25 zeroed bytes, so slots 10 to 24 go out as 0 and the
    // message is 30 bytes long.
    if (nLength >= kMinFrame)
        return Message(LABEL_SEND_DMX, frame, nLength);
    std::uint8_t padded[kMinFrame] = {};
    for (int i = 0; i < nLength; ++i)
        padded[i] = frame[i];
    return Message(LABEL_SEND_DMX, padded, kMinFrame);
}

std::string CUsbProParser::SerialText(const std::vector<std::uint8_t>& data)
{
    if (data.size() != 4)
        return {};
    if (data[0] == 0xFF && data[1] == 0xFF && data[2] == 0xFF && data[3] == 0xFF)
        return {};
    std::string s;
    // Reply bytes come least significant first, so walking from byte 3 down prints the most
    // significant digits first: {0x78,0x56,0x34,0x12} gives "12345678".
    for (int i = 3; i >= 0; --i) {
        const int hi = data[static_cast<std::size_t>(i)] >> 4;
        const int lo = data[static_cast<std::size_t>(i)] & 0x0F;
        if (hi > 9 || lo > 9)
            return {};
        s.push_back(static_cast<char>('0' + hi));
        s.push_back(static_cast<char>('0' + lo));
    }
    return s;
}

bool CUsbProParser::ReceivedDmxToFrame(const std::vector<std::uint8_t>& data, std::uint8_t* frame513)
{
    // status byte + start code + up to 512 slots
    if (data.size() < 2 || data.size() > 514)
        return false;
    if (data[0] != 0 || data[1] != 0)
        return false;
    // frame513 must hold 513 bytes. Slots the data do not carry are set to 0, so data of only
    // status and start code give 512 zero slots.
    const std::size_t slots = data.size() - 2;
    frame513[0] = 0;
    for (std::size_t i = 0; i < 512; ++i)
        frame513[i + 1] = i < slots ? data[i + 2] : 0;
    return true;
}

void CUsbProParser::Reset()
{
    m_state = State::Hunt;
    m_raw.clear();
    m_pending.clear();
}

void CUsbProParser::Feed(const std::uint8_t* bytes, std::size_t n)
{
    // A deque is used because Drop pushes bytes back in front of the unread input while this loop
    // is still running.
    m_pending.insert(m_pending.end(), bytes, bytes + n);
    while (!m_pending.empty()) {
        const std::uint8_t b = m_pending.front();
        m_pending.pop_front();
        Step(b);
    }
}

void CUsbProParser::Drop()
{
    // The bytes taken after the dropped message's 0x7E may hold the start of
    // a real message: hunt through them again before the unread input.
    m_pending.insert(m_pending.begin(), m_raw.begin(), m_raw.end());
    m_raw.clear();
    m_state = State::Hunt;
}

void CUsbProParser::Step(std::uint8_t b)
{
    // In Hunt every byte but 0x7E is discarded.
    if (m_state == State::Hunt) {
        if (b == START) {
            m_state = State::Label;
            m_raw.clear();
        }
        return;
    }
    // m_raw collects the label, the two length bytes, the data and the end byte.
    m_raw.push_back(b);
    switch (m_state) {
    case State::Hunt:
        break;
    case State::Label:
        m_label = b;
        m_state = State::LenLo;
        break;
    case State::LenLo:
        m_length = b;
        m_state = State::LenHi;
        break;
    case State::LenHi:
        m_length |= b << 8;
        // A length above 600 cannot be a message, so the label and length bytes go back through
        // Drop to be hunted for a real 0x7E.
        if (m_length > MAX_DATA)
            Drop();
        else
            m_state = m_length == 0 ? State::End : State::Data;
        break;
    case State::Data:
        // m_raw holds three header bytes before the data, so this is the count of data bytes taken
        // so far. Once it reaches the length, the next byte must be the end byte.
        if (static_cast<int>(m_raw.size()) - 3 == m_length)
            m_state = State::End;
        break;
    case State::End:
        if (b == END) {
            // The data are m_raw without the three header bytes and the end byte. The parser is
            // reset to Hunt before the handler runs.
            std::vector<std::uint8_t> data(m_raw.begin() + 3, m_raw.end() - 1);
            m_raw.clear();
            m_state = State::Hunt;
            if (m_handler)
                m_handler(m_label, data);
        } else {
            Drop();
        }
        break;
    }
}
