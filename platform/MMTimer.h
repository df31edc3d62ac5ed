#pragma once
// Periodic and one-shot timers with the multimedia-timer calling convention,
// and a millisecond sleep.
#include "platform/KalvoTypes.h"

using LPTIMECALLBACK = void (*)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

enum : UINT { TIME_ONESHOT = 0x0, TIME_PERIODIC = 0x1 };
enum : UINT { TIMERR_NOERROR = 0, TIMERR_NOCANDO = 97 };

// Starts a timer; returns its id, or 0 when it could not be started.
// uResolution is accepted for form: ticks land on absolute deadlines.
UINT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent);
// Stops the timer and waits for a running callback to end: after it returns
// the callback is never entered again. Unknown ids give TIMERR_NOCANDO.
UINT timeKillEvent(UINT uTimerID);
// Any thread: a periodic timer whose callback let it rest (CPeriodicTimer::
// RestUntil) serves its next deadline again. Unknown ids are left alone.
void timeWakeEvent(UINT uTimerID);
void Sleep(DWORD dwMilliseconds);
