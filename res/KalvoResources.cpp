#include "res/KalvoResources.h"

#include <QtCore/qglobal.h>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initKalvoRes()
{
    Q_INIT_RESOURCE(kalvo_res);
}

void KalvoInitResources()
{
    static std::once_flag once;
    std::call_once(once, initKalvoRes);
}
