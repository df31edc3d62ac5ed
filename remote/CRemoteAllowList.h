#pragma once
// The hosts that may use the remote inputs: single addresses and subnets,
// IPv4 ("192.168.1.20", "192.168.1.0/24") and IPv6 ("fd00::/8", "::1"),
// separated by commas or spaces. An IPv4 client reaching an IPv6 socket (as
// ::ffff:a.b.c.d) is matched as the IPv4 address it is. An empty list lets
// every host in.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class COscPeer;

class CRemoteAllowList
{
public:
    // Reads the text; a part that is not an address or subnet is left out and
    // named in *pErrors.
    static CRemoteAllowList Parse(const QString& strText, QStringList* pErrors = nullptr);

    bool IsEmpty() const { return m_entries.empty(); }
    bool Allows(const COscPeer& peer) const;
    // The list in its normal form (what the settings keep), e.g. "10.0.0.0/8, ::1".
    QString ToText() const;

private:
    struct CEntry
    {
        bool m_bV6 = false;
        std::array<std::uint8_t, 16> m_addr{};
        int m_nPrefix = 0;  // bits that must match
    };
    static bool Match(const CEntry& e, bool bV6, const std::uint8_t* pAddr);
    std::vector<CEntry> m_entries;
};
