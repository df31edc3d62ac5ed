/*
 * Gathers the web remote's listen address and HTTPS files from the command line or from the
 * application's settings, and writes them back to the settings. TakeArguments removes the three
 * options from the argument list and validates only the listen address; FromSettings and Save read
 * and write the Web/listen, Web/cert and Web/key keys.
 */
#include "web/CWebOptions.h"

#include "remote/COscServer.h"
#include "remote/CRemoteOptions.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

QSettings appSettings() { return QSettings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF")); }

}  // namespace

CWebOptions CWebOptions::TakeArguments(QStringList& arrArgs, QStringList* pErrors)
{
    CWebOptions options;
    // A later pair overwrites an earlier one of the same name; the certificate and key paths are
    // stored as given and not read here.
    for (const auto& [strName, strValue] : CRemoteOptions::TakeValued(arrArgs, {"--web", "--web-cert", "--web-key"}, pErrors)) {
        if (strName == QLatin1String("--web")) {
            QString strHost;
            int nPort = 0;
            if (!COscServer::ParseWhere(strValue, strHost, nPort)) {
                if (pErrors)
                    *pErrors << QCoreApplication::translate(
                                    "CWebOptions", "--web %1: ポート番号 (0-65535) か 数字のアドレス:ポート で指定してください")
                                    .arg(strValue);
                // A malformed --web leaves m_bGiven and m_strWhere as they were, so an earlier
                // valid --web still stands.
                continue;
            }
            options.m_bGiven = true;
            options.m_strWhere = strValue;
        } else if (strName == QLatin1String("--web-cert")) {
            options.m_strCert = strValue;
        } else {
            options.m_strKey = strValue;
        }
    }
    return options;
}

CWebOptions CWebOptions::FromSettings()
{
    QSettings settings = appSettings();
    // m_bGiven stays false here: only the command line sets it.
    CWebOptions options;
    options.m_strWhere = settings.value(QStringLiteral("Web/listen")).toString();
    options.m_strCert = settings.value(QStringLiteral("Web/cert")).toString();
    options.m_strKey = settings.value(QStringLiteral("Web/key")).toString();
    return options;
}

void CWebOptions::Save() const
{
    QSettings settings = appSettings();
    // All three keys are written even when empty, so an emptied address clears a saved one.
    settings.setValue(QStringLiteral("Web/listen"), m_strWhere);
    settings.setValue(QStringLiteral("Web/cert"), m_strCert);
    settings.setValue(QStringLiteral("Web/key"), m_strKey);
}

QString CWebOptions::HelpText()
{
    return QCoreApplication::translate(
        "CWebOptions",
        "  --web PORT            Webリモート (ブラウザから卓を操作するページ) を TCP の PORT で開く (すべてのアドレス)\n"
        "  --web ADDRESS:PORT    Webリモートを ADDRESS の PORT だけで開く\n"
        "  --web-cert FILE, --web-key FILE  HTTPS にする証明書と鍵 (PEM)\n");
}
