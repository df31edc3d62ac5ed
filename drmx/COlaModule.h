#pragma once
// OLA's client library, loaded when it is first needed: an "ola://" device
// being opened, or the universes of a running olad being listed. The library
// and those it brings in (protocol buffers among them) take megabytes that a
// desk sending Art-Net, sACN or to a USB interface would hold for nothing.
// The part that calls the library is a module of its own, kalvo-cf-ola.so,
// installed beside the program in lib/<multiarch>/kalvo-cf/.
#include "drmx/COlaBackend.h"

#include <memory>
#include <string>
#include <vector>

class CDrMXDevice;

// The module's two entry points.
#define KALVO_OLA_ENTRY extern "C" __attribute__((visibility("default")))
// A device connected to olad, or nullptr when olad does not answer.
KALVO_OLA_ENTRY CDrMXDevice* kalvo_ola_open(unsigned outputUniverse, long long inputUniverse);
KALVO_OLA_ENTRY void kalvo_ola_list_universes(int nTimeoutMs, std::vector<COlaBackend::Universe>* pList);

class COlaModule
{
public:
    static constexpr const char* FileName = "kalvo-cf-ola.so";

    // The module, loaded on the first call (from any thread); nullptr when it
    // cannot be loaded, and then Error() says why. A module once loaded stays.
    static const COlaModule* Get();
    static std::string Error();
    // Whether it has been loaded (the desk holds OLA's libraries).
    static bool IsLoaded();

    std::unique_ptr<CDrMXDevice> Open(unsigned outputUniverse, long long inputUniverse) const;
    std::vector<COlaBackend::Universe> ListUniverses(int nTimeoutMs) const;

private:
    COlaModule() = default;
    // Where the module is looked for, in order: beside an installed program
    // (its folder's ../lib/<multiarch>/kalvo-cf), then where this build made it.
    static std::vector<std::string> Places();

    decltype(&kalvo_ola_open) m_fnOpen = nullptr;
    decltype(&kalvo_ola_list_universes) m_fnList = nullptr;
};
