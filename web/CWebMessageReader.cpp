/*
 * Turns each WebSocket text message into one result. Read first spends a token from this reader's
 * bucket, then Parse splits the message on single spaces, checks the verb letter, the count of
 * numbers and each number's range, and builds a CRemoteCommand, a SYNC, a NOOP or a refusal.
 * Refusals are counted apart as BAD or LIMITED, and both counters only grow. Line and Lines go the
 * other way, writing a command back in the same text forms so a page reads the desk's state with
 * the grammar it sends.
 */
#include "web/CWebMessageReader.h"

#include <algorithm>
#include <array>

namespace {

// A plain decimal number of 1-3 digits, no sign, no leading zero.
bool readNumber(const QByteArray& token, int& nValue)
{
    // Three digits at most caps the value at 999, so the sum below cannot overflow; "0" passes,
    // but "07" and "1000" are refused before any digit is read.
    if (token.isEmpty() || token.size() > 3 || (token.size() > 1 && token.at(0) == '0'))
        return false;
    nValue = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            return false;
        nValue = nValue * 10 + (c - '0');
    }
    return true;
}

bool inRange(int n, int nLow, int nHigh) { return n >= nLow && n <= nHigh; }

}  // namespace

CWebMessageReader::Result CWebMessageReader::Read(const QByteArray& message, Clock::time_point now)
{
    // A message over the pace is not parsed at all, and LIMITED messages never add to the BAD
    // count.
    if (!Take(now)) {
        ++m_nLimited;
        return {LIMITED, {}};
    }
    Result result = Parse(message);
    if (result.nResult == BAD)
        ++m_nBad;
    return result;
}

bool CWebMessageReader::Take(Clock::time_point now)
{
    // Refill by elapsed time, capped at kBurst: with the bucket empty, a message 50 ms later finds
    // 0.05 × 600 = 30 tokens. The first call does no refill, since the bucket starts full at
    // kBurst.
    if (m_bStarted && now > m_tLast) {
        const double dSeconds = std::chrono::duration<double>(now - m_tLast).count();
        m_dTokens = std::min<double>(kBurst, m_dTokens + dSeconds * kRatePerSecond);
    }
    // A clock reading at or before the last one neither refills nor moves m_tLast back, so a
    // repeated time point cannot earn tokens twice.
    if (!m_bStarted || now > m_tLast)
        m_tLast = now;
    m_bStarted = true;
    if (m_dTokens < 1.0)
        return false;
    m_dTokens -= 1.0;
    return true;
}

CWebMessageReader::Result CWebMessageReader::Parse(const QByteArray& message)
{
    const Result bad{BAD, {}};
    // An empty message or one over kMaxBytes is refused before any splitting.
    if (message.isEmpty() || message.size() > kMaxBytes)
        return bad;
    // Single spaces between tokens: none empty, none at either end.
    const QList<QByteArray> tokens = message.split(' ');
    // An empty token from a doubled, leading or trailing space fails here as the verb or later in
    // readNumber; more than three numbers fail at once, which keeps n's three slots enough.
    if (tokens.size() > 4 || tokens.first().size() != 1)
        return bad;
    std::array<int, 3> n{};
    for (qsizetype i = 1; i < tokens.size(); ++i)
        if (!readNumber(tokens.at(i), n[static_cast<std::size_t>(i - 1)]))
            return bad;
    // Each verb's case checks this count, so "m" with no level or "s 1" falls through to BAD.
    const qsizetype nArgs = tokens.size() - 1;
    auto command = [](const CRemoteControl& control, int nValue) { return Result{COMMAND, {control, nValue}}; };
    switch (tokens.first().at(0)) {
    case 'f':
        // Example: "f 2 17 128" passes as row 2, channel 17, level 128 when kRows is at least 2
        // and kChannels at least 17.
        if (nArgs == 3 && inRange(n[0], 1, CRemoteControl::kRows) && inRange(n[1], 1, CRemoteControl::kChannels) &&
            inRange(n[2], 0, 255))
            return command(CRemoteControl::Fader(n[0], n[1]), n[2]);
        break;
    case 'l':
        if (nArgs == 2 && inRange(n[0], 0, 1) && inRange(n[1], 0, 255))
            return command(CRemoteControl::Lever(n[0]), n[1]);
        break;
    case 'r':
        if (nArgs == 2 && inRange(n[0], 0, 1) && inRange(n[1], 0, CRemoteControl::kRows))
            return command(CRemoteControl::LeverRow(n[0]), n[1]);
        break;
    case 'k':
        if (nArgs == 1 && inRange(n[0], 0, 1))
            return command(CRemoteControl::Of(CRemoteControl::LINK), n[0]);
        break;
    case 'm':
        if (nArgs == 1 && inRange(n[0], 0, 255))
            return command(CRemoteControl::Of(CRemoteControl::MASTER), n[0]);
        break;
    case 'b':
        if (nArgs == 1 && inRange(n[0], 0, 1))
            return command(CRemoteControl::Of(CRemoteControl::BLACKOUT), n[0]);
        break;
    case 'g':
        // The page's GO carries no number; the command is given the value 1, a press.
        if (nArgs == 0)
            return command(CRemoteControl::Of(CRemoteControl::GO), 1);
        break;
    case 't':
        if (nArgs == 1 && inRange(n[0], 0, 999))
            return command(CRemoteControl::Of(CRemoteControl::FADE_TIME), n[0]);
        break;
    case 's':
        if (nArgs == 0)
            return {SYNC, {}};
        break;
    case 'n':
        if (nArgs == 0)
            return {NOOP, {}};
        break;
    default: break;
    }
    return bad;
}

QByteArray CWebMessageReader::Line(const CRemoteCommand& command)
{
    const CRemoteControl& c = command.m_control;
    const QByteArray v = QByteArray::number(command.m_nValue);
    switch (c.m_nKind) {
    case CRemoteControl::FADER: return "f " + QByteArray::number(c.Row()) + ' ' + QByteArray::number(c.Channel()) + ' ' + v;
    case CRemoteControl::LEVER: return "l " + QByteArray::number(c.LeverIndex()) + ' ' + v;
    case CRemoteControl::LEVER_ROW: return "r " + QByteArray::number(c.LeverIndex()) + ' ' + v;
    case CRemoteControl::LINK: return "k " + v;
    case CRemoteControl::MASTER: return "m " + v;
    case CRemoteControl::BLACKOUT: return "b " + v;
    case CRemoteControl::GO: return "g " + v;
    case CRemoteControl::FADE_TIME: return "t " + v;
    // ROW_BUTTON and NONE have no text form: they give an empty line, which Lines leaves out.
    case CRemoteControl::ROW_BUTTON:
    case CRemoteControl::NONE: break;
    }
    return {};
}

QByteArray CWebMessageReader::Lines(const QList<CRemoteCommand>& state)
{
    QByteArray out;
    for (const CRemoteCommand& cmd : state) {
        const QByteArray line = Line(cmd);
        if (line.isEmpty())
            continue;
        // Lines are joined by "\n" with none at the end; an empty list, or one of only unwritable
        // kinds, gives an empty message.
        if (!out.isEmpty())
            out += '\n';
        out += line;
    }
    return out;
}
