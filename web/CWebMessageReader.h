#pragma once
// Reads what a web remote page sends over its WebSocket, one message at a
// time, strictly: ASCII, at most kMaxBytes, a one-letter verb and the exact
// number of plain decimal numbers it takes, separated by single spaces, each
// in its range. Anything else is refused whole. One reader per connection:
// it also keeps the connection's pace (a token bucket of kRatePerSecond
// messages, kBurst at once); messages beyond it are refused as LIMITED.
//
//   f ROW CHANNEL LEVEL   a preset fader (rows 1-3, channels 1-24, 0-255)
//   l LEVER LEVEL         a lever (0 = A, 1 = B)
//   r LEVER ROW           a lever's row (0 = OFF, 1-3)
//   k 0|1                 link
//   m LEVEL               grand master
//   b 0|1                 blackout
//   g                     GO (a press)
//   t TENTHS              fade time in tenths of a second (0-999)
//   s                     the desk's whole state, please
//   n                     nothing (the page checks its link; the desk answers "n")
//
// The desk answers in the same forms (GO's lamp as "g 0|1"), and "p 0|1"
// while remote control is paused.
#include "remote/CRemoteCommand.h"

#include <QByteArray>
#include <QList>

#include <chrono>

class CWebMessageReader
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxBytes = 32;
    static constexpr int kRatePerSecond = 600;
    static constexpr int kBurst = 300;

    enum EResult { COMMAND, SYNC, NOOP, BAD, LIMITED };
    struct Result
    {
        EResult nResult = BAD;
        CRemoteCommand command;
    };

    Result Read(const QByteArray& message, Clock::time_point now);
    quint64 BadCount() const { return m_nBad; }
    quint64 LimitedCount() const { return m_nLimited; }

    // The line that tells a page a control's state ("f 2 17 128").
    static QByteArray Line(const CRemoteCommand& command);
    // The desk's whole state as lines, one message.
    static QByteArray Lines(const QList<CRemoteCommand>& state);

private:
    static Result Parse(const QByteArray& message);
    bool Take(Clock::time_point now);

    double m_dTokens = kBurst;
    Clock::time_point m_tLast{};
    bool m_bStarted = false;
    quint64 m_nBad = 0;
    quint64 m_nLimited = 0;
};
