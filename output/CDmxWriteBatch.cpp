/*
 * Counts the live batches on each thread and remembers a pending change, so the outermost batch's
 * end wakes the refresh once; a change outside any batch wakes it at once.
 */
#include "output/CDmxWriteBatch.h"

#include "output/DmxRefresh.h"

namespace {
thread_local int t_nDepth = 0;
thread_local bool t_bChanged = false;
}  // namespace

CDmxWriteBatch::CDmxWriteBatch()
{
    ++t_nDepth;
}

CDmxWriteBatch::~CDmxWriteBatch()
{
    if (--t_nDepth == 0 && t_bChanged) {
        t_bChanged = false;
        DmxWakeRefresh();
    }
}

void CDmxWriteBatch::Changed()
{
    if (t_nDepth > 0)
        t_bChanged = true;
    else
        DmxWakeRefresh();
}
