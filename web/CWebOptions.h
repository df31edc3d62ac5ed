#pragma once
// The web remote as asked for on the command line and kept in the settings:
// where it listens (empty = off) and, for HTTPS, a certificate and its key.
#include <QString>
#include <QStringList>

class CWebOptions
{
public:
    // Takes --web [ADDRESS:]PORT, --web-cert FILE and --web-key FILE (each
    // also as --name=VALUE) out of arrArgs; a malformed one is reported in
    // *pErrors and not used.
    static CWebOptions TakeArguments(QStringList& arrArgs, QStringList* pErrors);
    static CWebOptions FromSettings();
    void Save() const;
    static QString HelpText();

    bool m_bGiven = false;  // --web was on the command line
    QString m_strWhere;
    QString m_strCert;
    QString m_strKey;
};
