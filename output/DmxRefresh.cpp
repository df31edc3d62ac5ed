#include "output/DmxRefresh.h"

#include "drmx/DrMXLib.h"
#include "output/DoctorMXList.h"
#include "platform/MMTimer.h"

#include <vector>

namespace {

bool tryEnterBusy()
{
    int expected = 0;
    return g_nRefreshBusy.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
}

// Takes every record out of the list, then closes and deletes them outside
// the lock (a close may wait for the interface).
void closeAndDeleteAll()
{
    std::vector<CDoctorMX*> records;
    {
        std::lock_guard<std::mutex> lock(g_mtxDoctorMX);
        for (CDoctorMX* p : g_arrDoctorMX)
            records.push_back(p);
        g_arrDoctorMX.RemoveAll();
    }
    for (CDoctorMX* p : records) {
        if (!p)
            continue;
        DrMX_Close(p->m_hDevice);
        delete p;
    }
}

void enumerateAndOpen()
{
    std::vector<CDoctorMX*> found;
    HDRMXENUM hEnum = DrMXEnum_New();
    char16_t szId[DRMX_ID_CHARS];
    while (DrMXEnum_NextW(hEnum, szId)) {
        auto* p = new CDoctorMX;
        p->SetDeviceId(QString::fromUtf16(szId));
        found.push_back(p);
    }
    DrMXEnum_Delete(hEnum);

    for (CDoctorMX* p : found) {
        const std::u16string id(reinterpret_cast<const char16_t*>(p->m_strDeviceId.utf16()),
                                static_cast<size_t>(p->m_strDeviceId.size()));
        p->SetHandle(DrMX_OpenIDW(id.c_str()));
    }

    // Publish the whole list at once. Loading the current levels under the
    // same lock that level writes take means no write is lost in between.
    std::lock_guard<std::mutex> lock(g_mtxDoctorMX);
    for (CDoctorMX* p : found) {
        p->LoadFrameFromLevels(static_cast<int>(g_arrDoctorMX.GetSize()));
        g_arrDoctorMX.Add(p);
    }
}

void transferAll()
{
    // Only this thread changes the list, so it reads it without the lock.
    for (INT_PTR i = 0; i < g_arrDoctorMX.GetSize(); ++i) {
        CDoctorMX* p = g_arrDoctorMX[i];
        p->ReadFrame();
        if (p->WriteFrame()) {
            g_nWriteFailCount = 0;
            continue;
        }
        if (++g_nWriteFailCount > 10) {
            closeAndDeleteAll();
            g_nWriteFailCount = 0;
            break;
        }
    }
}

}  // namespace

void DmxRefreshProc(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    if (!tryEnterBusy())
        return;
    if (DmxTakeDropRequest()) {
        closeAndDeleteAll();
        g_nWriteFailCount = 0;
    } else if (g_arrDoctorMX.IsEmpty()) {
        enumerateAndOpen();
    } else {
        transferAll();
    }
    g_nRefreshBusy.store(0, std::memory_order_release);
    Sleep(5);
}

UINT DmxStartRefresh()
{
    return timeSetEvent(20, 1, DmxRefreshProc, 0, TIME_PERIODIC);
}

void DmxShutdown(UINT& nTimerID, const std::function<void()>& deleteDesk)
{
    while (!tryEnterBusy())
        Sleep(1);
    // g_nRefreshBusy stays 1 from here on: late ticks return at once.
    if (deleteDesk)
        deleteDesk();
    if (nTimerID != 0) {
        timeKillEvent(nTimerID);
        nTimerID = 0;
    }
    closeAndDeleteAll();
}

void DmxResetRefresh()
{
    g_nWriteFailCount = 0;
    DmxTakeDropRequest();
    g_nRefreshBusy.store(0, std::memory_order_release);
}
