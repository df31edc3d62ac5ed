/*
 * Peer and SetPeer take the same mutex, so the peer and its name are always read and written as
 * one pair.
 */
#include "drmx/CDrMXDevice.h"

CDrMXDevice::~CDrMXDevice() = default;

DrMXPeer CDrMXDevice::Peer(std::string* pName) const
{
    std::lock_guard<std::mutex> lock(m_mtxPeer);
    if (pName)
        *pName = m_strPeerName;
    return m_peer;
}

void CDrMXDevice::SetPeer(DrMXPeer peer, const std::string& strName)
{
    std::lock_guard<std::mutex> lock(m_mtxPeer);
    m_peer = peer;
    m_strPeerName = strName;
}
