// Fuzz target for what a web remote page sends the desk: the input is cut
// into messages (each after a length byte) read in turn by one connection's
// reader. A message it takes as a command names a valid control with a
// value in range, and the line the desk would send back for it reads as the
// same command again. The last message's bytes are also checked as a Host
// and Origin pair: only the desk's own names pass.
#include "web/CWebHostCheck.h"
#include "web/CWebMessageReader.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool bOk)
{
    if (!bOk)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CWebMessageReader reader;
    auto now = CWebMessageReader::Clock::time_point{};
    QByteArray last;
    for (std::size_t i = 0; i < nSize;) {
        const std::size_t nLen = std::min<std::size_t>(pData[i], nSize - i - 1);
        last = QByteArray(reinterpret_cast<const char*>(pData + i + 1), static_cast<qsizetype>(nLen));
        i += 1 + nLen;
        now += std::chrono::microseconds(pData[i - 1 - nLen]);
        const CWebMessageReader::Result result = reader.Read(last, now);
        if (result.nResult != CWebMessageReader::COMMAND)
            continue;
        const CRemoteCommand& cmd = result.command;
        check(cmd.m_control.IsValid() && cmd.m_control.Key() >= 0 && cmd.m_control.Key() < CRemoteControl::kKeys);
        check(cmd.m_nValue >= 0 && cmd.m_nValue <= 999);
        check(last.size() <= CWebMessageReader::kMaxBytes);
        if (cmd.m_control.m_nKind == CRemoteControl::GO)
            continue;  // a press; the desk answers with its lamp
        CWebMessageReader again;
        const CWebMessageReader::Result back = again.Read(CWebMessageReader::Line(cmd), now);
        check(back.nResult == CWebMessageReader::COMMAND && back.command == cmd);
    }
    CWebHostCheck hosts;
    hosts.Set({QStringLiteral("192.168.1.10"), QStringLiteral("::1")}, 8080, false);
    const qsizetype nCut = last.indexOf('\n');
    const QByteArray host = nCut < 0 ? last : last.left(nCut);
    const QByteArray origin = nCut < 0 ? QByteArray() : last.mid(nCut + 1);
    if (hosts.Check(host, origin, true) == CWebHostCheck::OK) {
        const QByteArray h = host.trimmed().toLower();
        check(h == "192.168.1.10:8080" || h == "[::1]:8080");
        check(origin.trimmed().toLower() == "http://" + h);
    }
    return 0;
}
