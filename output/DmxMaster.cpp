/*
 * Holds the master and the blackout state, publishes their combination as the output factor, and
 * rewrites every slot only when one of them actually changes.
 */
#include "output/DmxMaster.h"

#include "output/DoctorMXList.h"

std::atomic<int> g_nDmxOutputMaster{255};

namespace {
// The master survives a blackout: switching it off brings back the same scale.
std::atomic<int> g_nMaster{255};
std::atomic<bool> g_bBlackout{false};

void publish()
{
    g_nDmxOutputMaster.store(g_bBlackout.load() ? 0 : g_nMaster.load());
    DmxRewriteAllSlots();
}
}  // namespace

void DmxSetMaster(BYTE nMaster)
{
    if (g_nMaster.exchange(nMaster) != nMaster)
        publish();
}

BYTE DmxGetMaster()
{
    return static_cast<BYTE>(g_nMaster.load());
}

void DmxSetBlackout(bool bBlackout)
{
    if (g_bBlackout.exchange(bBlackout) != bBlackout)
        publish();
}

bool DmxIsBlackout()
{
    return g_bBlackout.load();
}

void DmxResetMaster()
{
    // It is computed separately so that both exchanges always run; written inside the ||, the
    // master's exchange would be skipped whenever blackout was on.
    const bool bChanged = g_nMaster.exchange(255) != 255;
    if (g_bBlackout.exchange(false) || bChanged)
        publish();
}
