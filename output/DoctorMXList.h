#pragma once
// The process-wide list of open DMX interfaces, shared by the user-interface
// thread and the refresh thread.
//
// Rules: only the refresh thread (and the shutdown, once the refresh is
// blocked for good) changes the list, and it does so under g_mtxDoctorMX.
// The user-interface thread reads the list only under g_mtxDoctorMX, never
// across a device transfer. Records are deleted only after they have left
// the list.
#include "output/CDoctorMX.h"
#include "platform/CArray.h"

#include <atomic>
#include <mutex>

extern CArray<CDoctorMX*> g_arrDoctorMX;
extern std::mutex g_mtxDoctorMX;
extern int g_nWriteFailCount;            // refresh thread only
extern std::atomic<int> g_nRefreshBusy;  // > 0 while a tick runs, and from shutdown on

// Dimmer addresses whose current level is recorded (four devices' worth).
constexpr int DMX_RECORDED_ADDRESSES = 4 * 512;

// Writes level b into the slot of each address of the list on the device
// that carries it, and into the level record. One lock for the whole list.
void DmxWriteSlots(const CArray<int>& arrAddresses, BYTE b);
void DmxWriteSlot(int nAddress, BYTE b);
// Rewrites every slot of every device from the level record (the grand
// master or blackout changed).
void DmxRewriteAllSlots();
// The level last written to an address (0 when never written or out of range).
BYTE DmxRecordedLevel(int nAddress);
// Device k and slot s of a dimmer address (1-based): k counts from 0.
void DmxAddressToSlot(int nAddress, int& k, int& slot);

// User-interface thread: the device count, and a consistent copy of one
// device's frames (false when that device does not exist).
int DmxDeviceCount();
bool DmxCopyFrames(int nDevice, BYTE* pOut513, BYTE* pIn513);

// Asks the refresh to drop every device on its next tick (closing them), so
// that the tick after enumerates the interfaces anew.
void DmxRequestDrop();
bool DmxDropRequested();
bool DmxTakeDropRequest();

// Clears the level record and puts the master to full with blackout off
// (a fresh start, for instance between tests).
void DmxClearLevels();
