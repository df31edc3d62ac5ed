#include "drmx/CArtNetPacket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
constexpr std::uint8_t kId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
constexpr std::uint16_t kProtVer = 14;

void putHeader(std::vector<std::uint8_t>& p, std::uint16_t opCode)
{
    std::memcpy(p.data(), kId, sizeof kId);
    p[8] = opCode & 0xFF;  // the op code alone is little-endian
    p[9] = opCode >> 8;
}

void putText(std::vector<std::uint8_t>& p, std::size_t offset, std::size_t field, const char* text)
{
    std::size_t n = std::min(std::strlen(text), field - 1);  // always NUL-terminated
    std::memcpy(p.data() + offset, text, n);
}
}  // namespace

std::uint8_t CArtNetPacket::NextSequence(std::uint8_t sequence)
{
    return sequence >= 255 ? 1 : static_cast<std::uint8_t>(sequence + 1);
}

std::vector<std::uint8_t> CArtNetPacket::BuildDmx(int portAddress, std::uint8_t sequence, const std::uint8_t* frame,
                                                  int nLength)
{
    if (portAddress < 0 || portAddress > MaxPortAddress || !frame || nLength < 1 || nLength > 513)
        return {};
    const int nSlots = nLength - 1;
    const int nSent = std::max(2, nSlots + (nSlots & 1));
    std::vector<std::uint8_t> p(HeaderSize + nSent, 0);
    const bool nzs = frame[0] != 0;
    putHeader(p, nzs ? OpNzs : OpDmx);
    p[10] = kProtVer >> 8;
    p[11] = kProtVer & 0xFF;
    p[12] = sequence;
    p[13] = nzs ? frame[0] : 0;  // ArtNzs carries the start code where ArtDmx has Physical
    p[14] = portAddress & 0xFF;
    p[15] = (portAddress >> 8) & 0x7F;
    p[16] = nSent >> 8;
    p[17] = nSent & 0xFF;
    std::copy(frame + 1, frame + nLength, p.begin() + HeaderSize);
    return p;
}

std::vector<std::uint8_t> CArtNetPacket::BuildPollReply(const PollReplyInfo& info)
{
    std::vector<std::uint8_t> p(PollReplySize, 0);
    putHeader(p, OpPollReply);
    std::copy(info.ip.begin(), info.ip.end(), p.begin() + 10);
    p[14] = DefaultPort & 0xFF;  // little-endian, unlike the rest
    p[15] = DefaultPort >> 8;
    p[18] = (info.portAddress >> 8) & 0x7F;
    p[19] = (info.portAddress >> 4) & 0x0F;
    p[20] = 0x00;  // Oem: unknown (0x00FF)
    p[21] = 0xFF;
    p[23] = 0xC0;  // indicators normal
    putText(p, 26, 18, "Kalvo CF");
    putText(p, 44, 64, "Kalvo CF lighting desk");
    char report[64];
    std::snprintf(report, sizeof report, "#0001 [%04u] Kalvo CF ready", info.replyCount % 10000u);
    putText(p, 108, 64, report);
    p[173] = 1;  // one port
    // The port both sends onto Art-Net and takes ArtDmx for its Port-Address,
    // so that sources treat the desk as a subscriber.
    p[174] = 0xC0;
    p[178] = info.sending ? 0x80 : 0x00;
    p[182] = info.receiving ? 0x80 : 0x00;
    p[186] = info.portAddress & 0x0F;
    p[190] = info.portAddress & 0x0F;
    p[200] = 1;  // StController
    std::copy(info.ip.begin(), info.ip.end(), p.begin() + 207);
    p[211] = 1;  // root device
    p[212] = 0x08;  // 15-bit Port-Address supported
    return p;
}

std::vector<std::uint8_t> CArtNetPacket::BuildPoll()
{
    std::vector<std::uint8_t> p(22, 0);
    putHeader(p, OpPoll);
    p[10] = kProtVer >> 8;
    p[11] = kProtVer & 0xFF;
    // Flags 0: replies only when polled, no diagnostics; not targeted.
    p[20] = 0x00;  // Oem: unknown (0x00FF)
    p[21] = 0xFF;
    return p;
}

namespace {
// A fixed-size text field: up to its first NUL, and never into its last
// byte, which is the NUL of a full field; printable ASCII kept, anything
// else shown as '?'.
std::string fieldText(const std::uint8_t* data, std::size_t size, std::size_t offset, std::size_t field)
{
    std::string text;
    for (std::size_t i = offset; i + 1 < offset + field && i < size && data[i] != 0; ++i)
        text.push_back(data[i] >= 0x20 && data[i] < 0x7F ? static_cast<char>(data[i]) : '?');
    return text;
}

std::uint8_t byteAt(const std::uint8_t* data, std::size_t size, std::size_t offset)
{
    return offset < size ? data[offset] : 0;
}
}  // namespace

bool CArtNetPacket::PollReply::TakesPortAddress(int portAddress) const
{
    for (int out : outputs)
        if (out >= 0 && out == portAddress)
            return true;
    return false;
}

bool CArtNetPacket::ParsePollReply(const std::uint8_t* data, std::size_t size, PollReply& reply)
{
    if (!data || size < PollReplyMinSize || std::memcmp(data, kId, sizeof kId) != 0 ||
        static_cast<std::uint16_t>(data[8] | (data[9] << 8)) != OpPollReply)
        return false;
    reply = PollReply();
    std::copy(data + 10, data + 14, reply.ip.begin());
    const int net = data[18] & 0x7F;
    const int sub = data[19] & 0x0F;
    reply.strShortName = fieldText(data, size, 26, 18);
    reply.strLongName = fieldText(data, size, 44, 64);
    // PortTypes says which ports exist and what they do; NumPorts is only
    // informational.
    for (std::size_t i = 0; i < 4; ++i)
        if (data[174 + i] & 0x80)
            reply.outputs[i] = (net << 8) | (sub << 4) | (data[190 + i] & 0x0F);
    reply.style = data[200];
    reply.bindIndex = byteAt(data, size, 211);
    return true;
}

CArtNetPacket::Kind CArtNetPacket::Parse(const std::uint8_t* data, std::size_t size, Dmx& dmx)
{
    if (!data || size < 10 || std::memcmp(data, kId, sizeof kId) != 0)
        return Kind::Invalid;
    const std::uint16_t opCode = static_cast<std::uint16_t>(data[8] | (data[9] << 8));
    if (opCode == OpPollReply)
        return Kind::PollReply;  // the only packet without a version field
    if (size < 12 || ((data[10] << 8) | data[11]) < kProtVer)
        return Kind::Invalid;
    if (opCode == OpPoll)
        return Kind::Poll;  // short polls are legal: missing fields count as zero
    if (opCode != OpDmx && opCode != OpNzs)
        return Kind::Other;
    if (size < HeaderSize)
        return Kind::Invalid;
    const int length = (data[16] << 8) | data[17];
    const int present = static_cast<int>(std::min<std::size_t>(size - HeaderSize, 512));
    if (length < 1 || length > 512 || present < 1)  // a header without data carries no levels
        return Kind::Invalid;
    if (opCode == OpNzs && data[13] == 0)
        return Kind::Invalid;
    dmx.sequence = data[12];
    dmx.physical = opCode == OpDmx ? data[13] : 0;
    dmx.startCode = opCode == OpDmx ? 0 : data[13];
    dmx.portAddress = data[14] | ((data[15] & 0x7F) << 8);
    dmx.nSlots = std::min(length, present);
    dmx.slots = data + HeaderSize;
    return Kind::Dmx;
}
