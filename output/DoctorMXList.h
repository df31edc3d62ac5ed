#pragma once
// The process-wide output state, shared by the user-interface thread and the
// refresh thread: one place per universe (the n-th configured device carries
// universe n), and the list of open records by universe, with a gap
// (nullptr) where a place's device is not open.
//
// Rules: only the refresh thread (and the shutdown, once the refresh is
// blocked for good) changes the places or the list, and it does so under
// g_mtxDoctorMX. The user-interface thread reads them only under
// g_mtxDoctorMX, never across a device transfer. Records are deleted only
// after they have left the list.
#include "output/CDmxDeviceStatus.h"
#include "output/CDmxPlace.h"
#include "output/CDoctorMX.h"
#include "platform/CArray.h"

#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

extern CArray<CDoctorMX*> g_arrDoctorMX;                     // index: universe; nullptr: not open
extern std::vector<std::unique_ptr<CDmxPlace>> g_arrPlaces;  // index: universe; nullptr: none configured
extern std::mutex g_mtxDoctorMX;
extern std::atomic<int> g_nRefreshBusy;  // > 0 while a tick runs, and from shutdown on

// Universes that carry levels, and so the most devices that can be configured.
constexpr int DMX_UNIVERSES = 4;
// Dimmer addresses whose current level is recorded (four devices' worth).
constexpr int DMX_RECORDED_ADDRESSES = DMX_UNIVERSES * 512;

// Writes level b into the level record of each address of the list and into
// the slot of the device that carries it. One lock for the whole list.
void DmxWriteSlots(const CArray<int>& arrAddresses, BYTE b);
void DmxWriteSlot(int nAddress, BYTE b);
// Rewrites every slot of every device from the level record (the grand
// master or blackout changed).
void DmxRewriteAllSlots();
// The level last written to an address (0 when never written or out of range).
BYTE DmxRecordedLevel(int nAddress);
// Device k and slot s of a dimmer address (1-based): k counts from 0.
void DmxAddressToSlot(int nAddress, int& k, int& slot);

// User-interface thread: the number of open devices, and a consistent copy
// of the frames of the device carrying universe nDevice (false when it is
// not open).
int DmxDeviceCount();
bool DmxCopyFrames(int nDevice, BYTE* pOut513, BYTE* pIn513);
// User-interface thread: one record per configured device, by universe
// (a refused string has none; its universe is a gap).
QVector<CDmxDeviceStatus> DmxStatusSnapshot();

// Asks the refresh to drop every device on its next tick (closing them), so
// that the ticks after look for them anew.
void DmxRequestDrop();
bool DmxDropRequested();
bool DmxTakeDropRequest();

// Clears the level record and puts the master to full with blackout off
// (a fresh start, for instance between tests).
void DmxClearLevels();
