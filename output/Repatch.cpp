#include "output/Repatch.h"

#include "output/DoctorMXList.h"

namespace {
COutChan* channelAt(CArray<COutChan*>& aOutChans, int n)
{
    return n >= 0 && n < aOutChans.GetSize() ? aOutChans[n] : nullptr;
}
}  // namespace

void RepatchChannels(int nDimmer, int nOld, int nNew, CArray<COutChan*>& aOutChans, ERepatchOrder order)
{
    COutChan* pNew = channelAt(aOutChans, nNew);
    COutChan* pOld = channelAt(aOutChans, nOld);
    auto add = [&] {
        if (pNew) {
            pNew->AddPatch(nDimmer);
            pNew->SetLevel(pNew->GetLevel());
        }
    };
    auto remove = [&] {
        // The same channel again: taking it away would unpatch the dimmer.
        if (pOld && pOld != pNew) {
            pOld->RemovePatch(nDimmer);
            pOld->SetLevel(pOld->GetLevel());
        }
    };
    if (order == ERepatchOrder::AddFirst) {
        add();
        remove();
    } else {
        remove();
        add();
    }
    // No channel drives the dimmer now: it must not keep its old level.
    if (!pNew)
        DmxWriteSlot(nDimmer, 0);
}

void RepatchDimmer(CDimmer* pDimmer, int nDimmer, int nNew, CArray<COutChan*>& aOutChans, ERepatchOrder order)
{
    if (!pDimmer)
        return;
    const int nOld = pDimmer->GetChannel();
    pDimmer->SetChannel(nNew);
    RepatchChannels(nDimmer, nOld, nNew, aOutChans, order);
}
