#include "output/DmxRefresh.h"

#include "drmx/CDrMXRegistry.h"
#include "drmx/DrMXLib.h"
#include "output/CRefreshWaker.h"
#include "output/DoctorMXList.h"
#include "platform/CPeriodicTimer.h"
#include "platform/MMTimer.h"

#include <time.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using PlaceKey = std::pair<std::shared_ptr<CDrMXBackend>, int>;

// The backends the places were laid out for (refresh thread only).
std::vector<std::shared_ptr<CDrMXBackend>> g_arrLaidOut;

// A wake that found a tick running: the tick sends once more when it ends,
// in case the change came after its own write.
std::atomic<bool> g_bWakeRefused{false};

// The refresh timer, for waking its ticks (0 when none runs).
std::atomic<UINT> g_nRefreshTimer{0};
// When something last showed the input (DmxNowMs; far in the past: never).
std::atomic<qint64> g_nInputWantedMs{-DMX_MAX_REST_MS};
std::atomic<std::chrono::milliseconds::rep> g_nLongestRestMs{DMX_MAX_REST_MS};

bool tryEnterBusy()
{
    int expected = 0;
    return g_nRefreshBusy.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
}

void closeAndDelete(CDoctorMX* p)
{
    if (!p)
        return;
    DrMX_Close(p->m_hDevice);
    delete p;
}

// Takes the places from nFirst on out of the lists (every record with
// them), then closes and deletes the records outside the lock (a close may
// wait for the interface).
void removePlacesFrom(size_t nFirst)
{
    std::vector<CDoctorMX*> records;
    std::vector<std::unique_ptr<CDmxPlace>> places;
    {
        std::lock_guard<std::mutex> lock(g_mtxDoctorMX);
        for (size_t k = nFirst; k < g_arrPlaces.size(); ++k) {
            places.push_back(std::move(g_arrPlaces[k]));
            records.push_back(g_arrDoctorMX[static_cast<INT_PTR>(k)]);
        }
        g_arrPlaces.resize(std::min(nFirst, g_arrPlaces.size()));
        g_arrDoctorMX.SetSize(static_cast<INT_PTR>(g_arrPlaces.size()));
    }
    for (auto& place : places)
        if (place)
            place->Abandon();
    for (CDoctorMX* p : records)
        closeAndDelete(p);
}

// Closes the device of place k, keeping the place: it is looked for again.
void dropDevice(size_t k)
{
    CDoctorMX* p = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mtxDoctorMX);
        std::swap(p, g_arrDoctorMX[static_cast<INT_PTR>(k)]);
    }
    closeAndDelete(p);
    g_arrPlaces[k]->Forget();
}

void dropAllDevices()
{
    for (size_t k = 0; k < g_arrPlaces.size(); ++k)
        if (g_arrDoctorMX[static_cast<INT_PTR>(k)])
            dropDevice(k);
}

// Lays the places out as the configuration asks: each device of each
// configured backend at its own universe, at most one a universe, with a
// gap (no place) where a string was refused. Places that stay where they
// were keep their devices; a device that went away keeps its place (it is
// looked for), so later universes never shift.
void syncPlaces()
{
    const auto backends = CDrMXRegistry::Instance().Backends();
    if (backends != g_arrLaidOut) {
        removePlacesFrom(0);
        g_arrLaidOut = backends;
    }
    std::vector<PlaceKey> wanted;
    for (const auto& backend : backends) {
        for (int i = 0; i < backend->Places(); ++i) {
            const int u = backend->FirstUniverse() + i;
            if (u < 0 || u >= DMX_UNIVERSES)
                break;
            if (static_cast<int>(wanted.size()) <= u)
                wanted.resize(static_cast<size_t>(u) + 1);
            wanted[static_cast<size_t>(u)] = {backend, i};
        }
    }
    auto sameAt = [&](size_t k) {
        const CDmxPlace* p = g_arrPlaces[k].get();
        return p ? p->Backend() == wanted[k].first && p->Index() == wanted[k].second : !wanted[k].first;
    };
    size_t same = 0;
    while (same < wanted.size() && same < g_arrPlaces.size() && sameAt(same))
        ++same;
    if (same == wanted.size())
        return;
    if (same < g_arrPlaces.size())
        removePlacesFrom(same);
    std::lock_guard<std::mutex> lock(g_mtxDoctorMX);
    for (size_t k = same; k < wanted.size(); ++k) {
        g_arrPlaces.push_back(wanted[k].first ? std::make_unique<CDmxPlace>(wanted[k].first, wanted[k].second,
                                                                            static_cast<int>(k))
                                              : nullptr);
        g_arrDoctorMX.Add(nullptr);
    }
}

// Each place on its own: a device that is open gets one read and one write;
// one that is not is looked for (it gets its first transfer on the next tick).
void serveAll()
{
    const qint64 nNowMs = DmxNowMs();
    // Only this thread changes the lists, so it reads them without the lock.
    for (size_t k = 0; k < g_arrPlaces.size(); ++k) {
        if (!g_arrPlaces[k])
            continue;  // a refused string's universe
        CDmxPlace& place = *g_arrPlaces[k];
        CDoctorMX* p = g_arrDoctorMX[static_cast<INT_PTR>(k)];
        if (p) {
            if (!place.Transfer(*p, nNowMs))
                dropDevice(k);
            continue;
        }
        p = place.Look();
        if (!p)
            continue;
        // Loading the current levels under the lock that level writes take
        // means no write is lost in between.
        std::lock_guard<std::mutex> lock(g_mtxDoctorMX);
        p->LoadFrameFromLevels(static_cast<int>(k));
        g_arrDoctorMX[static_cast<INT_PTR>(k)] = p;
    }
}

// One write to every open device, between ticks. The busy flag keeps it
// apart from the tick, which is the only other user of the lists without the
// lock; the devices pace themselves (a network device defers a frame that
// comes too soon after its last one).
void sendChanges()
{
    while (!tryEnterBusy()) {
        g_bWakeRefused.store(true, std::memory_order_release);
        // The tick may have ended between the two lines above, too late to
        // see the flag: whoever takes it back sends.
        if (g_nRefreshBusy.load(std::memory_order_acquire) != 0
            || !g_bWakeRefused.exchange(false, std::memory_order_acq_rel))
            return;
    }
    const qint64 nNowMs = DmxNowMs();
    for (size_t k = 0; k < g_arrPlaces.size(); ++k) {
        CDoctorMX* p = g_arrDoctorMX[static_cast<INT_PTR>(k)];
        if (g_arrPlaces[k] && p)
            g_arrPlaces[k]->Send(*p, nNowMs);
    }
    g_nRefreshBusy.store(0, std::memory_order_release);
}

CRefreshWaker& waker()
{
    static CRefreshWaker s_waker(sendChanges);
    return s_waker;
}

}  // namespace

void DmxRefreshProc(UINT uTimerID, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    if (!tryEnterBusy())
        return;
    if (DmxTakeDropRequest()) {
        dropAllDevices();
    } else {
        syncPlaces();
        serveAll();
    }
    // Decided before the busy flag goes: a change from here on wakes the
    // ticks again (or finds the tick running and is sent below).
    std::chrono::steady_clock::time_point restUntil;
    // The tick before the time wanted is served too: a write a little early
    // sends nothing, and the one due then goes out on the same tick as ever.
    if (uTimerID != 0 && DmxMayRest(restUntil))
        CPeriodicTimer::RestUntil(restUntil - std::chrono::milliseconds(20));
    // No pause after the tick: it would hold the timer's thread, and a stall
    // in it would make the next deadline late or skipped.
    g_nRefreshBusy.store(0, std::memory_order_release);
    if (g_bWakeRefused.exchange(false, std::memory_order_acq_rel))
        DmxWakeRefresh();
}

UINT DmxStartRefresh(bool bWakeOnChange)
{
    if (bWakeOnChange && !DmxStartWaker())
        return 0;
    const UINT nTimerID = timeSetEvent(20, 1, DmxRefreshProc, 0, TIME_PERIODIC);
    g_nRefreshTimer.store(nTimerID);
    return nTimerID;
}

bool DmxStartWaker()
{
    return waker().Start();
}

void DmxWakeRefresh()
{
    waker().Wake();
    DmxWakeTicks();
}

void DmxWakeTicks()
{
    if (const UINT nTimerID = g_nRefreshTimer.load())
        timeWakeEvent(nTimerID);
}

void DmxInputWanted()
{
    const qint64 nNowMs = DmxNowMs();
    if (nNowMs - g_nInputWantedMs.exchange(nNowMs) >= DMX_MAX_REST_MS)
        DmxWakeTicks();
}

bool DmxMayRest(std::chrono::steady_clock::time_point& until)
{
    if (DmxDropRequested() || g_bWakeRefused.load(std::memory_order_acquire)
        || DmxNowMs() - g_nInputWantedMs.load() < DMX_MAX_REST_MS)
        return false;
    until = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_nLongestRestMs.load());
    for (size_t k = 0; k < g_arrPlaces.size(); ++k) {
        const CDmxPlace* place = g_arrPlaces[k].get();
        if (!place)
            continue;  // a refused string's universe
        if (!g_arrDoctorMX[static_cast<INT_PTR>(k)] || place->FailCount() > 0)
            return false;  // looked for, or failing: every tick counts
        until = std::min(until, place->QuietUntil());
    }
    return until > std::chrono::steady_clock::now();
}

void DmxShutdown(UINT& nTimerID, const std::function<void()>& deleteDesk)
{
    while (!tryEnterBusy())
        Sleep(1);
    g_nRefreshTimer.store(0);
    // g_nRefreshBusy stays 1 from here on: late ticks return at once.
    if (deleteDesk)
        deleteDesk();
    if (nTimerID != 0) {
        timeKillEvent(nTimerID);
        nTimerID = 0;
    }
    // Joined before the devices close: no write between ticks outlives them.
    waker().Stop();
    g_bWakeRefused.store(false);
    removePlacesFrom(0);
    g_arrLaidOut.clear();
}

void DmxSetLongestRest(std::chrono::milliseconds longest)
{
    g_nLongestRestMs.store(longest.count());
}

void DmxResetRefresh()
{
    DmxTakeDropRequest();
    g_nInputWantedMs.store(-DMX_MAX_REST_MS);
    g_nLongestRestMs.store(DMX_MAX_REST_MS);
    g_nRefreshBusy.store(0, std::memory_order_release);
}

qint64 DmxNowMs()
{
    // The coarse clock: a few milliseconds of resolution are plenty for
    // "when did a frame last go out", and it costs a fraction of the exact one.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int DmxFailCount(int nUniverse)
{
    if (nUniverse < 0 || nUniverse >= static_cast<int>(g_arrPlaces.size()) || !g_arrPlaces[static_cast<size_t>(nUniverse)])
        return 0;
    return g_arrPlaces[static_cast<size_t>(nUniverse)]->FailCount();
}
