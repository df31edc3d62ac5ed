#pragma once
// Moving a dimmer from one channel to another, as the patch window and the
// show-file load do.
#include "output/CDimmer.h"
#include "output/COutChan.h"
#include "platform/CArray.h"

enum class ERepatchOrder
{
    AddFirst,     // patch window: the new channel takes the dimmer, then the old one lets go
    RemoveFirst,  // show-file load
};

// Changes the channel lists of one console for dimmer nDimmer going from
// channel nOld to nNew, and rewrites the affected slots. A number outside the
// list's channels patches nothing; a dimmer left without a channel outputs 0.
void RepatchChannels(int nDimmer, int nOld, int nNew, CArray<COutChan*>& aOutChans, ERepatchOrder order);

// SetChannel on the dimmer record, then RepatchChannels from its old number.
void RepatchDimmer(CDimmer* pDimmer, int nDimmer, int nNew, CArray<COutChan*>& aOutChans, ERepatchOrder order);
