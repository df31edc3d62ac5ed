#pragma once
// A kind of DMX interface (a protocol or a driver) configured for one device
// string. Enumeration lists the identifiers of the devices it can reach now;
// Open opens one of them.
#include "drmx/CDrMXDevice.h"

#include <memory>
#include <string>
#include <vector>

class CDrMXBackend
{
public:
    virtual ~CDrMXBackend();
    // Identifiers of at most 15 UTF-16 units, unique among this backend's
    // devices. Reachable devices only: an interface that is not there is not listed.
    virtual std::vector<std::u16string> Enumerate() = 0;
    // nullptr when the device cannot be opened.
    virtual std::unique_ptr<CDrMXDevice> Open(const std::u16string& id) = 0;
};
