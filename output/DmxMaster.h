#pragma once
// Grand master and blackout of the output stage. The channels keep their
// mixed levels; only the frame slots carry the scaled ones. Both are set on
// the user-interface thread and read wherever a level becomes a slot (a level
// write, a device joining the list); a change rewrites every slot at once.
#include "platform/KalvoTypes.h"

#include <atomic>

// The factor every slot is scaled by: the master, or 0 during a blackout.
extern std::atomic<int> g_nDmxOutputMaster;

// A level as its slot carries it: level * master / 255, truncated; 0 in a blackout.
inline BYTE DmxOutputLevel(BYTE nLevel)
{
    return static_cast<BYTE>(nLevel * g_nDmxOutputMaster.load(std::memory_order_relaxed) / 255);
}

// User-interface thread. Each change rewrites every slot of every device
// from the level record, under the list lock.
void DmxSetMaster(BYTE nMaster);
BYTE DmxGetMaster();
void DmxSetBlackout(bool bBlackout);
bool DmxIsBlackout();
// Full master, blackout off (start-up, and between tests).
void DmxResetMaster();
