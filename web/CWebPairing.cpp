/*
 * Keeps the pairing code and the paired devices. NewCode makes a one-time random code; Redeem
 * spends it and returns a fresh random token whose SHA-256 hex digest is stored as the device's
 * id; Check maps a presented token back to that id. Seen, Revoke, Load and Save update or persist
 * the list, which Redeem and Load keep within kMaxDevices.
 */
#include "web/CWebPairing.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSettings>

#include <algorithm>
#include <vector>

namespace {

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    // Only the length check returns early; inputs of equal length take the same time whatever they
    // hold.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

}  // namespace

QByteArray CWebPairing::RandomText(int nBytes)
{
    // Rounded up to whole 32-bit words: 16 bytes take 4 words, 32 bytes take 8, and only the first
    // nBytes bytes are used.
    std::vector<quint32> words(static_cast<std::size_t>((nBytes + 3) / 4));
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    const QByteArray raw(reinterpret_cast<const char*>(words.data()), nBytes);
    // Without padding, 16 bytes become 22 characters and 32 bytes become 43.
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray CWebPairing::Digest(const QByteArray& token)
{
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex();
}

QByteArray CWebPairing::NewCode(Clock::time_point now)
{
    m_code = RandomText(16);
    m_tCodeMade = now;
    return m_code;
}

bool CWebPairing::IsCodeLive(Clock::time_point now) const
{
    // A time before the code was made counts as expired, and an empty code, before any NewCode or
    // after a redemption, is never live.
    return !m_code.isEmpty() && now >= m_tCodeMade && now - m_tCodeMade < kLinkLife;
}

QByteArray CWebPairing::Redeem(const QByteArray& code, Clock::time_point now, const QString& strAddress,
                               const QString& strBrowser, const QDateTime& wallNow)
{
    // A wrong or late code does not spend the current one; only a success clears it.
    if (!IsCodeLive(now) || !sameBytes(code, m_code))
        return {};
    m_code.clear();  // once only
    const QByteArray token = RandomText(32);
    // The device with the oldest m_lastSeen is evicted to keep the list at kMaxDevices; its token
    // then stops passing Check.
    if (m_devices.size() >= kMaxDevices) {
        // The one not seen for the longest time makes room.
        auto oldest = std::min_element(m_devices.begin(), m_devices.end(),
                                       [](const CDevice& a, const CDevice& b) { return a.m_lastSeen < b.m_lastSeen; });
        m_devices.erase(oldest);
    }
    // The paired and last-seen times both start at wallNow; the browser text is cut to 200
    // characters, as Load does.
    m_devices.append({Digest(token), strAddress, strBrowser.left(200), wallNow, wallNow});
    return token;
}

QByteArray CWebPairing::Check(const QByteArray& token) const
{
    if (token.isEmpty())
        return {};
    // The token itself is never stored or compared, only its digest.
    const QByteArray digest = Digest(token);
    for (const CDevice& device : m_devices)
        if (sameBytes(device.m_digest, digest))
            return device.m_digest;
    return {};
}

void CWebPairing::Seen(const QByteArray& digest, const QString& strAddress, const QDateTime& wallNow)
{
    for (CDevice& device : m_devices) {
        if (device.m_digest == digest) {
            device.m_strAddress = strAddress;
            device.m_lastSeen = wallNow;
            return;
        }
    }
}

bool CWebPairing::Revoke(const QByteArray& digest)
{
    // True when at least one entry had this digest.
    return m_devices.removeIf([&](const CDevice& device) { return device.m_digest == digest; }) > 0;
}

void CWebPairing::Load(QSettings& settings)
{
    m_devices.clear();
    const int n = settings.beginReadArray(QStringLiteral("Web/devices"));
    for (int i = 0; i < n && m_devices.size() < kMaxDevices; ++i) {
        settings.setArrayIndex(i);
        CDevice device;
        device.m_digest = settings.value(QStringLiteral("digest")).toByteArray();
        // A digest that is not one (a hand-edited file) pairs nothing.
        if (device.m_digest.size() != 64 || QByteArray::fromHex(device.m_digest).size() != 32)
            continue;
        device.m_strAddress = settings.value(QStringLiteral("address")).toString();
        device.m_strBrowser = settings.value(QStringLiteral("browser")).toString().left(200);
        device.m_paired = settings.value(QStringLiteral("paired")).toDateTime();
        device.m_lastSeen = settings.value(QStringLiteral("seen")).toDateTime();
        m_devices.append(device);
    }
    settings.endArray();
}

void CWebPairing::Save(QSettings& settings) const
{
    // Removing the group first drops entries left over from a longer earlier list.
    settings.remove(QStringLiteral("Web/devices"));
    settings.beginWriteArray(QStringLiteral("Web/devices"), static_cast<int>(m_devices.size()));
    for (int i = 0; i < m_devices.size(); ++i) {
        settings.setArrayIndex(i);
        const CDevice& device = m_devices.at(i);
        settings.setValue(QStringLiteral("digest"), device.m_digest);
        settings.setValue(QStringLiteral("address"), device.m_strAddress);
        settings.setValue(QStringLiteral("browser"), device.m_strBrowser);
        settings.setValue(QStringLiteral("paired"), device.m_paired);
        settings.setValue(QStringLiteral("seen"), device.m_lastSeen);
    }
    settings.endArray();
}
