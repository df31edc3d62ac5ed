#pragma once
// The output refresh: one tick every 20 ms on the timer's thread, and the
// shutdown that ends it for good.
#include "platform/KalvoTypes.h"

#include <QtGlobal>

#include <functional>

// Timer callback; its arguments are not used.
void DmxRefreshProc(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

// Starts the periodic refresh (20 ms, 1 ms resolution); returns the timer id, 0 on failure.
UINT DmxStartRefresh();

// Ends the output: waits for a running tick, blocks every later tick, lets
// the caller delete the desk, kills the timer (when nTimerID is not 0, which
// then becomes 0), and closes and deletes every device.
void DmxShutdown(UINT& nTimerID, const std::function<void()>& deleteDesk);

// Wall-clock milliseconds since the epoch, as the status records keep them.
qint64 DmxNowMs();

// Refresh thread (or a test that runs the ticks itself): the failed writes
// in a row of the device carrying that universe.
int DmxFailCount(int nUniverse);

// Unblocks the refresh after a shutdown, for a fresh start in the same
// process (tests). The list must be empty.
void DmxResetRefresh();
