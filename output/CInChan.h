#pragma once
#include "output/CChannel.h"

// An input channel: carries a level, drives nothing.
class CInChan : public CChannel
{
};
