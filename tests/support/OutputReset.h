#pragma once
// Puts the process-wide output back to a fresh start between tests: no
// device in the list, the refresh unblocked (no timer runs between tests, so
// a refresh left blocked by a shutdown may be unblocked), all levels 0, and
// loopback interfaces only.
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"

inline void ResetOutputForTest()
{
    DmxResetRefresh();
    UINT none = 0;
    DmxShutdown(none, {});
    DmxResetRefresh();
    DmxClearLevels();
    CLoopbackBus::Instance().Reset();
    CDrMXRegistry::Instance().SetBackends({std::make_shared<CLoopbackBackend>()});
}
