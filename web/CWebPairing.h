#pragma once
// Which browsers may play the desk. No passwords: the desk shows a pairing
// link (a one-time code, good for kLinkLife and for one use only); a browser
// that opens it gets a long random token, which it shows on every request
// from then on. Only a digest of each token is kept (in the settings, so
// pairings survive a restart); a device can be revoked at any time.
//
// Time is given by the caller; nothing here is thread-safe.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>

class QSettings;

class CWebPairing
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kLinkLife = std::chrono::minutes(5);
    static constexpr int kMaxDevices = 64;

    struct CDevice
    {
        QByteArray m_digest;   // of the token, hex; also the device's id
        QString m_strAddress;  // where it was last seen from
        QString m_strBrowser;  // its User-Agent, shortened
        QDateTime m_paired;
        QDateTime m_lastSeen;
    };

    // A new pairing code; the one before it stops working.
    QByteArray NewCode(Clock::time_point now);
    QByteArray Code() const { return m_code; }
    // True while the current code can still be used.
    bool IsCodeLive(Clock::time_point now) const;
    // Pairs a browser: the code must be the current one, unused and not
    // expired. Returns the token (empty when refused); the code is spent.
    QByteArray Redeem(const QByteArray& code, Clock::time_point now, const QString& strAddress,
                      const QString& strBrowser, const QDateTime& wallNow);
    // The device id (digest) of a paired token, or empty.
    QByteArray Check(const QByteArray& token) const;
    // A paired device was heard from.
    void Seen(const QByteArray& digest, const QString& strAddress, const QDateTime& wallNow);
    bool Revoke(const QByteArray& digest);
    const QList<CDevice>& Devices() const { return m_devices; }

    void Load(QSettings& settings);
    void Save(QSettings& settings) const;

    static QByteArray Digest(const QByteArray& token);
    // Random bytes from the system's generator, as base64url without padding.
    static QByteArray RandomText(int nBytes);

private:
    QByteArray m_code;
    Clock::time_point m_tCodeMade{};
    QList<CDevice> m_devices;
};
