#pragma once
// The DMX device library: enumerate interfaces, open one by its identifier,
// and move one 513-byte frame (start code + 512 slots) per call.
//
// Frames are arrays of atomic bytes: the user-interface thread writes single
// slots of an output frame while the refresh thread sends it, and the monitor
// reads an input frame while the refresh thread fills it. The library copies
// a frame into a plain buffer before it sends it.
#include <atomic>
#include <cstddef>
#include <cstdint>

using DrMXSlot = std::atomic<std::uint8_t>;
using HDRMXENUM = void*;
using HDRMX = std::uint32_t;  // 0 is never a valid handle

constexpr int DRMX_ID_CHARS = 16;  // identifier buffer, zero terminator included
constexpr std::size_t DRMX_ID_LIMIT = 16;
constexpr int DRMX_FRAME_SIZE = 513;

// Starts an enumeration of the configured interfaces; never null.
HDRMXENUM DrMXEnum_New();
// Copies the next identifier (at most 15 UTF-16 units, zero-terminated) into
// a caller's buffer of 16 units and returns nonzero; returns 0 when no device is left.
int DrMXEnum_NextW(HDRMXENUM hEnum, char16_t* pszId);
void DrMXEnum_Delete(HDRMXENUM hEnum);

// Opens the device with that identifier; 0 when it cannot be opened.
HDRMX DrMX_OpenIDW(const char16_t* pszId);
// Reads the device's latest input frame into pFrame; nonzero on success.
int DrMX_Read(HDRMX hDevice, DrMXSlot* pFrame, int nLength, int nTimeoutMs);
// Sends pFrame; nonzero when it was written, 0 when it failed or could not
// complete within nTimeoutMs.
int DrMX_Write(HDRMX hDevice, const DrMXSlot* pFrame, int nLength, int nTimeoutMs);
// Closes the device and frees its handle. Unknown handles are ignored.
void DrMX_Close(HDRMX hDevice);
