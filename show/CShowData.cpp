/*
 * Reads and writes a show in fixed order (512 patch integers, 24 strings, then 72 level bytes);
 * Load fills a local copy and assigns it only after every read succeeds.
 */
#include "show/CShowData.h"

#include "show/CArchive.h"

void CShowData::Load(CArchive& ar)
{
    CShowData show;
    for (auto& nChannel : show.m_arrPatch)
        nChannel = ar.ReadInt();
    for (auto& strName : show.m_arrNames)
        strName = ar.ReadString();
    ar.Read(show.m_arrLevels.data(), kLevels);
    // Bytes after the level block are not ours: ignored.
    *this = std::move(show);
}

void CShowData::Store(CArchive& ar) const
{
    for (const auto nChannel : m_arrPatch)
        ar.WriteInt(nChannel);
    for (const auto& strName : m_arrNames)
        ar.WriteString(strName);
    ar.Write(m_arrLevels.data(), kLevels);
}
