#pragma once
// One open DMX interface, as a backend drives it. The library serialises
// calls per device, so an implementation needs no lock of its own for them.
#include <cstdint>

class CDrMXDevice
{
public:
    virtual ~CDrMXDevice();  // closes the interface
    // frame: nLength bytes, byte 0 the start code. true when sent in time.
    virtual bool Write(const std::uint8_t* frame, int nLength, int nTimeoutMs) = 0;
    // Fills frame with the latest input; false when nothing could be read
    // (frame is then left as it was).
    virtual bool Read(std::uint8_t* frame, int nLength, int nTimeoutMs) = 0;
};
