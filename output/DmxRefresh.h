#pragma once
// The output refresh: one tick every 20 ms on the timer's thread, a level
// change sent at once between ticks, and the shutdown that ends both for good.
#include "platform/KalvoTypes.h"

#include <QtGlobal>

#include <chrono>
#include <functional>

// Timer callback; its arguments are not used.
void DmxRefreshProc(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

// Starts the periodic refresh (20 ms, 1 ms resolution) and, with
// bWakeOnChange, the sending of changes between ticks; returns the timer
// id, 0 on failure.
UINT DmxStartRefresh(bool bWakeOnChange = true);

// Starts only the sending of changes between ticks (for runs whose ticks
// come from elsewhere, such as tests); DmxShutdown ends it. False on failure.
bool DmxStartWaker();

// Any thread, never blocks: a slot of an open device changed. Between
// ticks, every open device gets one write at once (no read, no lookup, no
// drop: those stay with the tick). While a tick runs it does nothing now;
// the tick sends once more when it ends. Ticks that rest come back.
void DmxWakeRefresh();

// The ticks of the refresh timer rest while there is nothing to do: every
// configured device is open and writing without failures, each says it
// needs no write before a later tick (its frame unchanged), no drop is
// asked for, and nothing shows the input. They rest at most this long (by
// default), and come back at once for a change, a drop asked for, or input
// wanted.
constexpr int DMX_MAX_REST_MS = 1000;
// The longest rest from now on (tests); DmxResetRefresh puts the default back.
void DmxSetLongestRest(std::chrono::milliseconds longest);
// Any thread: the ticks that rest serve their next deadline.
void DmxWakeTicks();
// Any thread: something shows the devices' input (the monitor): the ticks
// read it on every deadline for the next DMX_MAX_REST_MS.
void DmxInputWanted();
// The refresh (holding the busy flag): whether the ticks may rest after
// this one, and until when (the earliest time a device wants a write).
bool DmxMayRest(std::chrono::steady_clock::time_point& until);

// Ends the output: waits for a running tick, blocks every later tick, lets
// the caller delete the desk, kills the timer (when nTimerID is not 0, which
// then becomes 0), ends the sending of changes, and closes and deletes every
// device.
void DmxShutdown(UINT& nTimerID, const std::function<void()>& deleteDesk);

// Wall-clock milliseconds since the epoch, as the status records keep them.
qint64 DmxNowMs();

// Refresh thread (or a test that runs the ticks itself): the failed writes
// in a row of the device carrying that universe.
int DmxFailCount(int nUniverse);

// Unblocks the refresh after a shutdown, for a fresh start in the same
// process (tests). The list must be empty.
void DmxResetRefresh();
