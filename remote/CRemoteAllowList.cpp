/*
 * Turns a text of addresses and subnets into entries of raw address bytes plus a prefix length,
 * tests a peer's bytes against them, and writes them back in normal form. Parse splits on commas,
 * semicolons and whitespace, tries IPv4 then IPv6 with inet_pton, and takes an optional "/bits"
 * suffix. Allows asks the peer for its bytes and compares prefixes with Match; ToText prints each
 * entry with inet_ntop.
 */
#include "remote/CRemoteAllowList.h"

#include "remote/COscPeer.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

CRemoteAllowList CRemoteAllowList::Parse(const QString& strText, QStringList* pErrors)
{
    CRemoteAllowList list;
    static const QRegularExpression reSeparator(QStringLiteral("[,;\\s]+"));
    for (const QString& strPart : strText.split(reSeparator, Qt::SkipEmptyParts)) {
        const qsizetype nSlash = strPart.indexOf(QLatin1Char('/'));
        const QByteArray host = (nSlash < 0 ? strPart : strPart.left(nSlash)).toLatin1();
        CEntry e;
        bool bOk = false;
        // Parts over 64 characters or holding a NUL are refused before inet_pton sees them; a NUL
        // would cut the C string short.
        if (strPart.size() <= 64 && !strPart.contains(QChar(0))) {
            if (::inet_pton(AF_INET, host.constData(), e.m_addr.data()) == 1) {
                e.m_nPrefix = 32;
                bOk = true;
            } else if (::inet_pton(AF_INET6, host.constData(), e.m_addr.data()) == 1) {
                e.m_bV6 = true;
                e.m_nPrefix = 128;
                bOk = true;
            }
        }
        if (bOk && nSlash >= 0) {
            const QString strBits = strPart.mid(nSlash + 1);
            int nBits = -1;
            // Digits only: no sign, no spaces, no "0x".
            if (!strBits.isEmpty() && strBits.size() <= 3 &&
                std::all_of(strBits.begin(), strBits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
                nBits = strBits.toInt();
            bOk = nBits >= 0 && nBits <= e.m_nPrefix;
            e.m_nPrefix = nBits;
        }
        // A bad part is named and skipped; the rest of the text is still read.
        if (!bOk) {
            if (pErrors)
                *pErrors << QCoreApplication::translate("CRemoteAllowList", "アドレスでもサブネットでもありません: %1")
                                .arg(strPart);
            continue;
        }
        list.m_entries.push_back(e);
    }
    return list;
}

bool CRemoteAllowList::Match(const CEntry& e, bool bV6, const std::uint8_t* pAddr)
{
    // The family must agree: an IPv4 entry never matches bytes reported as IPv6.
    if (e.m_bV6 != bV6)
        return false;
    const int nFull = e.m_nPrefix / 8;
    if (std::memcmp(e.m_addr.data(), pAddr, static_cast<std::size_t>(nFull)) != 0)
        return false;
    const int nRest = e.m_nPrefix % 8;
    if (nRest == 0)
        return true;
    // The shift is done in int and cut to 8 bits: nRest 4 gives 0xFF0, kept as 0xF0.
    const auto nMask = static_cast<std::uint8_t>(0xFF << (8 - nRest));
    return (e.m_addr[static_cast<std::size_t>(nFull)] & nMask) == (pAddr[nFull] & nMask);
}

bool CRemoteAllowList::Allows(const COscPeer& peer) const
{
    // An empty list allows every peer; a non-empty one refuses a peer whose address bytes cannot
    // be read.
    if (m_entries.empty())
        return true;
    std::uint8_t addr[16] = {};
    bool bV6 = false;
    if (!peer.AddressBytes(bV6, addr))
        return false;
    for (const CEntry& e : m_entries)
        if (Match(e, bV6, addr))
            return true;
    return false;
}

QString CRemoteAllowList::ToText() const
{
    QStringList arr;
    for (const CEntry& e : m_entries) {
        char sz[INET6_ADDRSTRLEN] = {};
        ::inet_ntop(e.m_bV6 ? AF_INET6 : AF_INET, e.m_addr.data(), sz, sizeof(sz));
        QString str = QString::fromLatin1(sz);
        if (e.m_nPrefix != (e.m_bV6 ? 128 : 32))
            str += QStringLiteral("/%1").arg(e.m_nPrefix);
        arr << str;
    }
    return arr.join(QStringLiteral(", "));
}
