/*
 * Checks that a request's Host and Origin name this desk, using the authority list and scheme that
 * Set builds, so Set must run before Check.
 */
#include "web/CWebHostCheck.h"

void CWebHostCheck::Set(const QStringList& arrHosts, int nPort, bool bHttps)
{
    m_scheme = bHttps ? "https://" : "http://";
    m_arrAuthorities.clear();
    // On the scheme's default port the bare host is accepted too: "localhost" with port 80 over
    // HTTP allows "localhost:80" and "localhost".
    const bool bDefaultPort = nPort == (bHttps ? 443 : 80);
    for (const QString& strHost : arrHosts) {
        // A host containing a colon is an IPv6 address and gets brackets, so "::1" becomes
        // "[::1]".
        const QByteArray host = (strHost.contains(QLatin1Char(':')) ? QLatin1Char('[') + strHost + QLatin1Char(']') : strHost)
                                    .toLower()
                                    .toLatin1();
        m_arrAuthorities << host + ':' + QByteArray::number(nPort);
        if (bDefaultPort)
            m_arrAuthorities << host;
    }
}

CWebHostCheck::EResult CWebHostCheck::Check(const QByteArray& host, const QByteArray& origin, bool bUpgrade) const
{
    const QByteArray hostLower = host.trimmed().toLower();
    if (!m_arrAuthorities.contains(hostLower))
        return BAD_HOST;
    if (origin.isEmpty())
        return bUpgrade ? BAD_ORIGIN : OK;
    // The page the browser shows came from this very host.
    if (origin.trimmed().toLower() != m_scheme + hostLower)
        return BAD_ORIGIN;
    return OK;
}
