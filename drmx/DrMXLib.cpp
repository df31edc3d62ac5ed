/*
 * Wraps the CDrMXRegistry singleton in a C-style API. An enumeration takes one snapshot of the
 * identifiers and hands them out one per call. Read and Write copy frames between the caller's
 * atomic slots and plain byte buffers, so the registry and devices never see atomics.
 */
#include "drmx/DrMXLib.h"

#include "drmx/CDrMXRegistry.h"

#include <string>
#include <vector>

namespace {
struct Enumeration
{
    std::vector<std::u16string> ids;
    size_t next = 0;
};
}  // namespace

HDRMXENUM DrMXEnum_New()
{
    // The list is taken once here, so devices attached later show up only in a new enumeration.
    auto* e = new Enumeration;
    e->ids = CDrMXRegistry::Instance().Enumerate();
    return e;
}

int DrMXEnum_NextW(HDRMXENUM hEnum, char16_t* pszId)
{
    auto* e = static_cast<Enumeration*>(hEnum);
    if (!e || !pszId || e->next >= e->ids.size())
        return 0;
    const std::u16string& id = e->ids[e->next++];
    // Longer identifiers are cut to 15 units so that the terminator still fits: a 20-unit
    // identifier yields its first 15 units.
    size_t n = id.size() < DRMX_ID_LIMIT - 1 ? id.size() : DRMX_ID_LIMIT - 1;
    id.copy(pszId, n);
    pszId[n] = u'\0';
    return 1;
}

void DrMXEnum_Delete(HDRMXENUM hEnum)
{
    delete static_cast<Enumeration*>(hEnum);
}

HDRMX DrMX_OpenIDW(const char16_t* pszId)
{
    // A null identifier gives 0, which is never a valid handle.
    if (!pszId)
        return 0;
    return CDrMXRegistry::Instance().Open(std::u16string(pszId));
}

int DrMX_Read(HDRMX hDevice, DrMXSlot* pFrame, int nLength, int nTimeoutMs)
{
    if (!pFrame || nLength <= 0)
        return 0;
    // The buffer starts as a copy of the caller's frame. pFrame is changed only when the registry
    // read succeeds.
    std::vector<std::uint8_t> buffer(static_cast<size_t>(nLength));
    for (int i = 0; i < nLength; ++i)
        buffer[static_cast<size_t>(i)] = pFrame[i].load(std::memory_order_relaxed);
    if (!CDrMXRegistry::Instance().Read(hDevice, buffer.data(), nLength, nTimeoutMs))
        return 0;
    for (int i = 0; i < nLength; ++i)
        pFrame[i].store(buffer[static_cast<size_t>(i)], std::memory_order_relaxed);
    return 1;
}

int DrMX_Write(HDRMX hDevice, const DrMXSlot* pFrame, int nLength, int nTimeoutMs)
{
    if (!pFrame || nLength <= 0)
        return 0;
    // Frames of up to 513 bytes use the stack buffer, and longer ones use the heap.
    std::uint8_t buffer[DRMX_FRAME_SIZE];
    std::vector<std::uint8_t> large;
    std::uint8_t* p = buffer;
    if (nLength > DRMX_FRAME_SIZE) {
        large.resize(static_cast<size_t>(nLength));
        p = large.data();
    }
    for (int i = 0; i < nLength; ++i)
        p[i] = pFrame[i].load(std::memory_order_relaxed);
    return CDrMXRegistry::Instance().Write(hDevice, p, nLength, nTimeoutMs) ? 1 : 0;
}

void DrMX_Close(HDRMX hDevice)
{
    CDrMXRegistry::Instance().Close(hDevice);
}
