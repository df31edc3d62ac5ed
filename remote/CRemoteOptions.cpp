/*
 * Turns the remote options on the command line into a CRemoteOptions, and moves them to and from
 * the application settings. TakeArguments uses TakeValued to pull the three options out of the
 * argument list and checks each value, leaving every other argument in place. FromSettings and the
 * two Save methods read and write the same keys, with OSC and MIDI saved apart so either can be
 * stored alone. Only TakeArguments sets the given flags, so a caller can tell command-line values
 * from stored ones.
 */
#include "remote/CRemoteOptions.h"

#include "remote/COscServer.h"
#include "remote/CRemoteAllowList.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

// Each settings method below opens the store under this one pair of names, so they all see the
// same keys.
QSettings appSettings() { return QSettings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF")); }

}  // namespace

QList<std::pair<QString, QString>> CRemoteOptions::TakeValued(QStringList& arrArgs,
                                                             std::initializer_list<const char*> names,
                                                             QStringList* pErrors)
{
    QList<std::pair<QString, QString>> taken;
    QStringList arrRest;
    for (int i = 0; i < arrArgs.size(); ++i) {
        const QString& strArg = arrArgs.at(i);
        // Example: {"--midi", "a", "x", "--osc=9000", "--", "--midi", "b"} gives (--midi, a) and
        // (--osc, 9000) and leaves {"x", "--", "--midi", "b"}, with the "--" and everything after
        // it copied unchanged.
        if (strArg == QLatin1String("--")) {
            arrRest += arrArgs.mid(i);
            break;
        }
        QString strName;
        QString strValue;
        bool bHasValue = false;
        for (const char* pszName : names) {
            const QString strOpt = QLatin1String(pszName);
            if (strArg == strOpt) {
                strName = strOpt;
                // The exact form takes the next argument as its value whatever it looks like, even
                // another option; at the end of the list there is no value.
                bHasValue = i + 1 < arrArgs.size();
                if (bHasValue)
                    strValue = arrArgs.at(++i);
            } else if (strArg.startsWith(strOpt + QLatin1Char('='))) {
                strName = strOpt;
                strValue = strArg.mid(strOpt.size() + 1);
                bHasValue = true;
            }
        }
        if (strName.isEmpty()) {
            arrRest.append(strArg);
            continue;
        }
        // A missing value and an empty one after "=" are both reported, and the option is still
        // removed from the arguments.
        if (!bHasValue || strValue.isEmpty()) {
            if (pErrors)
                *pErrors << QCoreApplication::translate("CRemoteOptions", "%1 には値が必要です").arg(strName);
            continue;
        }
        taken.append({strName, strValue});
    }
    arrArgs = arrRest;
    return taken;
}

CRemoteOptions CRemoteOptions::TakeArguments(QStringList& arrArgs, QStringList* pErrors)
{
    CRemoteOptions options;
    for (const auto& [strName, strValue] : TakeValued(arrArgs, {"--osc", "--osc-allow", "--midi"}, pErrors)) {
        if (strName == QLatin1String("--osc")) {
            QString strHost;
            int nPort = 0;
            // An --osc that does not parse is reported and skipped; a later valid one still sets
            // the options, and of several valid ones the last wins.
            if (!COscServer::ParseWhere(strValue, strHost, nPort)) {
                if (pErrors)
                    *pErrors << QCoreApplication::translate("CRemoteOptions",
                                                            "--osc %1: ポート番号 (0-65535) か 数字のアドレス:ポート で指定してください")
                                    .arg(strValue);
                continue;
            }
            options.m_bOscGiven = true;
            options.m_strOsc = strValue;
        } else if (strName == QLatin1String("--osc-allow")) {
            QStringList arrBad;
            const CRemoteAllowList list = CRemoteAllowList::Parse(strValue, &arrBad);
            if (pErrors)
                for (const QString& strBad : arrBad)
                    *pErrors << QStringLiteral("--osc-allow: ") + strBad;
            // What could be read is kept: a typo narrows the list, it never opens the desk to everyone.
            options.m_bOscAllowGiven = true;
            // When nothing could be read and something was bad, a fixed one-entry list is stored
            // instead of empty text, which would mean every host.
            options.m_strOscAllow = list.IsEmpty() && !arrBad.isEmpty() ? QStringLiteral("0.0.0.0/32") : list.ToText();
        } else {
            options.m_bMidiGiven = true;
            // A repeated --midi value is kept once, in the order first seen.
            if (!options.m_arrMidi.contains(strValue))
                options.m_arrMidi.append(strValue);
        }
    }
    return options;
}

CRemoteOptions CRemoteOptions::FromSettings()
{
    QSettings settings = appSettings();
    CRemoteOptions options;
    // Absent keys read as empty: OSC off, every host allowed, no devices.
    options.m_strOsc = settings.value(QStringLiteral("OSC/listen")).toString();
    options.m_strOscAllow = settings.value(QStringLiteral("OSC/allow")).toString();
    options.m_arrMidi = settings.value(QStringLiteral("MIDI/devices")).toStringList();
    return options;
}

void CRemoteOptions::SaveOsc() const
{
    QSettings settings = appSettings();
    settings.setValue(QStringLiteral("OSC/listen"), m_strOsc);
    settings.setValue(QStringLiteral("OSC/allow"), m_strOscAllow);
}

void CRemoteOptions::SaveMidi() const
{
    QSettings settings = appSettings();
    settings.setValue(QStringLiteral("MIDI/devices"), m_arrMidi);
}

QString CRemoteOptions::HelpText()
{
    return QCoreApplication::translate(
        "CRemoteOptions",
        "  --osc PORT            OSC を UDP の PORT で受信する (すべてのアドレス)\n"
        "  --osc ADDRESS:PORT    OSC を ADDRESS の PORT だけで受信する\n"
        "  --osc-allow LIST      OSC を受け付けるホスト (192.168.1.20,10.0.0.0/24 など)。\n"
        "                        指定しないと、ネットワーク上の誰でもステージを操作できます\n"
        "  --midi DEVICE         MIDI 機器 (/dev/snd/midiC1D0, /dev/midi1 など) を使う (繰り返し可)\n"
        "  --midi seq:CLIENT:PORT  ALSA シーケンサのポート (seq:20:0 など) を使う\n");
}
