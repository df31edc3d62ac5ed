#pragma once
// Whether a request was meant for this desk: its Host must be one of the
// desk's own addresses with the port it listens on (a name that only
// resolves here, as in DNS rebinding, is refused), and an Origin, where a
// browser sends one, must be the desk itself (a page from another site
// cannot drive it). A WebSocket upgrade must carry an Origin.
#include <QByteArray>
#include <QStringList>

class CWebHostCheck
{
public:
    enum EResult { OK, BAD_HOST, BAD_ORIGIN };

    // The hosts the desk answers to ("192.168.1.10", "::1", "localhost"),
    // the port and whether it speaks HTTPS.
    void Set(const QStringList& arrHosts, int nPort, bool bHttps);
    EResult Check(const QByteArray& host, const QByteArray& origin, bool bUpgrade) const;

private:
    QByteArrayList m_arrAuthorities;  // "192.168.1.10:8080", "[::1]:8080", ...
    QByteArray m_scheme;              // "http://" or "https://"
};
