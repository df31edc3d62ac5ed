#pragma once
// The output refresh: one tick every 20 ms on the timer's thread, a level
// change sent at once between ticks, and the shutdown that ends both for good.
#include "platform/KalvoTypes.h"

#include <QtGlobal>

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
// the tick sends once more when it ends.
void DmxWakeRefresh();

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
