#include "drmx/CDrMXCandidates.h"

#include "drmx/CArtNetNodes.h"
#include "drmx/COlaBackend.h"

std::vector<CDrMXCandidates::Candidate> CDrMXCandidates::Find(const CUsbProScanRoots& roots, int nOlaTimeoutMs)
{
    std::vector<Candidate> found;
    for (const CArtNetNodes::Node& node : CArtNetNodes::Instance().List()) {
        const std::string what = node.strShortName.empty() ? node.strLongName : node.strShortName;
        for (int out : node.outputs)
            found.push_back({"artnet://" + node.strAddress + "/" + std::to_string(out), what});
    }
    for (const std::string& port : CUsbProBackend::Candidates(roots))
        found.push_back({"usbpro://" + port, port.substr(port.find_last_of('/') + 1)});
    for (const COlaBackend::Universe& u : COlaBackend::ListUniverses(nOlaTimeoutMs))
        found.push_back({"ola://" + std::to_string(u.nId), u.strName});
    return found;
}
