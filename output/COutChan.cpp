/*
 * Keeps a console channel's level and its list of patched dimmers, and writes the level into the
 * slot of each patched dimmer whenever the level is set.
 */
#include "output/COutChan.h"

#include "output/DoctorMXList.h"

void COutChan::SetLevel(BYTE nLevel)
{
    m_nLevel = nLevel;
    // With no dimmers patched the level is only stored.
    if (m_arrPatch.IsEmpty())
        return;
    DmxWriteSlots(m_arrPatch, nLevel);
}

int COutChan::AddPatch(int nDimmer)
{
    // Patching a dimmer twice leaves one entry; the count is returned either way.
    if (m_arrPatch.Find(nDimmer) < 0)
        m_arrPatch.Add(nDimmer);
    return static_cast<int>(m_arrPatch.GetSize());
}

int COutChan::RemovePatch(int nDimmer)
{
    // Dimmer 0 is never removed.
    if (nDimmer != 0) {
        const INT_PTR i = m_arrPatch.Find(nDimmer);
        if (i >= 0)
            m_arrPatch.RemoveAt(i);
    }
    return static_cast<int>(m_arrPatch.GetSize());
}

CArray<int>& COutChan::GetPatch(CArray<int>& arrPatch)
{
    arrPatch.Copy(m_arrPatch);
    return arrPatch;
}
