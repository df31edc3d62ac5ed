#pragma once
// Devices the operator may pick in the settings, as device strings: the
// Art-Net nodes that answered our polls (one string per Port-Address they
// take), serial ports that look like DMX USB Pro widgets, and the universes
// of an olad that already runs (none is ever started). Finding them may wait
// for the daemon, so it belongs on a thread of its own.
#include "drmx/CUsbProBackend.h"

#include <string>
#include <vector>

class CDrMXCandidates
{
public:
    struct Candidate
    {
        std::string strDevice;  // a device string the configuration accepts
        std::string strWhat;    // what it is: the node's name, the port's name, the universe's name
    };
    static std::vector<Candidate> Find(const CUsbProScanRoots& roots = {}, int nOlaTimeoutMs = 1000);
};
