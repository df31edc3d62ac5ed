// Fuzz target for the remote inputs' allow-list as typed in the OSC dialog,
// given with --osc-allow or read from the settings: any text becomes a list
// whose normal form reads back as the same list, and asking it about any
// address answers without reading outside it.
#include "remote/COscPeer.h"
#include "remote/CRemoteAllowList.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool bOk)
{
    if (!bOk)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const QString strText = QString::fromUtf8(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(nSize));
    QStringList arrErrors;
    const CRemoteAllowList list = CRemoteAllowList::Parse(strText, &arrErrors);
    const QString strNormal = list.ToText();
    QStringList arrAgain;
    const CRemoteAllowList again = CRemoteAllowList::Parse(strNormal, &arrAgain);
    check(arrAgain.isEmpty());
    check(again.ToText() == strNormal);
    check(list.IsEmpty() == strNormal.isEmpty());

    // The first bytes as an address of each family; both lists answer alike.
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    std::memcpy(&v4.sin_addr, pData, std::min<std::size_t>(nSize, 4));
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    std::memcpy(&v6.sin6_addr, pData, std::min<std::size_t>(nSize, 16));
    for (const COscPeer& peer : {COscPeer(reinterpret_cast<sockaddr*>(&v4), sizeof(v4)),
                                 COscPeer(reinterpret_cast<sockaddr*>(&v6), sizeof(v6))})
        check(list.Allows(peer) == again.Allows(peer));
    return 0;
}
