/*
 * Keeps the level record and the list of open devices shared with the refresh. Each write stores
 * the level, maps the address to a device and slot, and swaps the converted level into that
 * device's out frame under g_mtxDoctorMX. Only after the lock is released, and only if some slot
 * really changed, does it call CDmxWriteBatch::Changed. Readers copy frames and status under the
 * same lock. A drop request is one atomic flag: set and woken here, then taken once by the
 * refresh.
 */
#include "output/DoctorMXList.h"

#include "output/CDmxWriteBatch.h"
#include "output/DmxMaster.h"
#include "output/DmxRefresh.h"

#include <cstring>

CArray<CDoctorMX*> g_arrDoctorMX;
std::vector<std::unique_ptr<CDmxPlace>> g_arrPlaces;
std::mutex g_mtxDoctorMX;
std::atomic<int> g_nRefreshBusy{0};

namespace {
// One entry more than the address count, so address n indexes directly and entry 0 is never used.
std::atomic<BYTE> g_byLevels[DMX_RECORDED_ADDRESSES + 1];
std::atomic<bool> g_bDropRequested{false};

// Caller holds g_mtxDoctorMX. True when an open device's slot changed.
bool writeSlotLocked(int nAddress, BYTE b)
{
    if (nAddress >= 1 && nAddress <= DMX_RECORDED_ADDRESSES)
        g_byLevels[nAddress].store(b, std::memory_order_relaxed);
    int k = 0;
    int slot = 0;
    DmxAddressToSlot(nAddress, k, slot);
    // Address 0 gives slot 0 and is refused; a device index past the list or at a gap (nullptr)
    // changes nothing, though the level is still recorded when in range.
    if (slot < 1 || k >= g_arrDoctorMX.GetSize() || !g_arrDoctorMX[k])
        return false;
    // Only the writers change a slot, and they hold the lock: a relaxed read is exact.
    return g_arrDoctorMX[k]->m_byOutFrame[slot].exchange(DmxOutputLevel(b), std::memory_order_relaxed)
        != DmxOutputLevel(b);
}
}  // namespace

void DmxAddressToSlot(int nAddress, int& k, int& slot)
{
    k = 0;
    if (nAddress < 1) {
        slot = 0;
        return;
    }
    // Example: address 512 gives k 0 and slot 512; address 513 gives k 1 and slot 1.
    k = (nAddress - 1) / 512;
    slot = nAddress - 512 * k;
}

// A frame that changed goes out now rather than on the next tick; an
// unchanged one wakes nothing, so it cannot take a paced device's next slot.
void DmxWriteSlots(const CArray<int>& arrAddresses, BYTE b)
{
    bool bChanged = false;
    {
        std::lock_guard<std::mutex> lock(g_mtxDoctorMX);
        for (int a : arrAddresses)
            bChanged = writeSlotLocked(a, b) || bChanged;
    }
    // Signalled outside the lock, so the lock is not held during Changed.
    if (bChanged)
        CDmxWriteBatch::Changed();
}

void DmxWriteSlot(int nAddress, BYTE b)
{
    bool bChanged = false;
    {
        std::lock_guard<std::mutex> lock(g_mtxDoctorMX);
        bChanged = writeSlotLocked(nAddress, b);
    }
    if (bChanged)
        CDmxWriteBatch::Changed();
}

void DmxRewriteAllSlots()
{
    bool bAny = false;
    {
        std::lock_guard<std::mutex> lock(g_mtxDoctorMX);
        for (INT_PTR k = 0; k < g_arrDoctorMX.GetSize(); ++k) {
            if (g_arrDoctorMX[k]) {
                // The frame is reloaded from the level record by its universe index. Changed is
                // signalled for any open device, whether or not a slot differs.
                g_arrDoctorMX[k]->LoadFrameFromLevels(static_cast<int>(k));
                bAny = true;
            }
        }
    }
    if (bAny)
        CDmxWriteBatch::Changed();
}

BYTE DmxRecordedLevel(int nAddress)
{
    if (nAddress < 1 || nAddress > DMX_RECORDED_ADDRESSES)
        return 0;
    return g_byLevels[nAddress].load(std::memory_order_relaxed);
}

int DmxDeviceCount()
{
    std::lock_guard<std::mutex> lock(g_mtxDoctorMX);
    int n = 0;
    for (CDoctorMX* p : g_arrDoctorMX)
        n += p ? 1 : 0;
    return n;
}

bool DmxCopyFrames(int nDevice, BYTE* pOut513, BYTE* pIn513)
{
    // Called before taking the lock, and even when the device turns out not to be open.
    if (pIn513)
        DmxInputWanted();  // the ticks read it while it is shown
    std::lock_guard<std::mutex> lock(g_mtxDoctorMX);
    if (nDevice < 0 || nDevice >= g_arrDoctorMX.GetSize() || !g_arrDoctorMX[nDevice])
        return false;
    const CDoctorMX* p = g_arrDoctorMX[nDevice];
    // A null buffer is skipped, so either frame may be copied alone.
    for (int i = 0; i < DRMX_FRAME_SIZE; ++i) {
        if (pOut513)
            pOut513[i] = p->m_byOutFrame[i].load(std::memory_order_relaxed);
        if (pIn513)
            pIn513[i] = p->m_byInFrame[i].load(std::memory_order_relaxed);
    }
    return true;
}

QVector<CDmxDeviceStatus> DmxStatusSnapshot()
{
    QVector<CDmxDeviceStatus> out;
    std::lock_guard<std::mutex> lock(g_mtxDoctorMX);
    // Sized for every place, but empty places are skipped, so fewer records may come back.
    out.reserve(static_cast<qsizetype>(g_arrPlaces.size()));
    for (const auto& place : g_arrPlaces)
        if (place)
            out.push_back(place->Status());
    return out;
}

void DmxRequestDrop()
{
    g_bDropRequested.store(true);
    DmxWakeTicks();
}

bool DmxDropRequested()
{
    return g_bDropRequested.load();
}

bool DmxTakeDropRequest()
{
    // Returns true once per request; several requests before a take count as one.
    return g_bDropRequested.exchange(false);
}

void DmxClearLevels()
{
    {
        std::lock_guard<std::mutex> lock(g_mtxDoctorMX);
        // Cleared under the lock so no concurrent write is half overwritten. The devices' out
        // frames keep their slots.
        for (auto& level : g_byLevels)
            level.store(0, std::memory_order_relaxed);
    }
    DmxResetMaster();
}
