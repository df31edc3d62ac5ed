#include "drmx/CDrMXDevice.h"

CDrMXDevice::~CDrMXDevice() = default;
