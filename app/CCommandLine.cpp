#include "app/CCommandLine.h"

#include "app/CLanguage.h"
#include "control/CDeskKeys.h"
#include "drmx/CDrMXConfig.h"

namespace {

// Qt's options that take a value (as the next argument or after '='), and
// those that take none; each may be written with one dash or two.
const char* const kQtValued[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                 "qwindowicon", "qwindowtitle", "style", "stylesheet", "session", "display",
                                 "geometry", "title", "name", "visual", "qmljsdebugger"};
const char* const kQtFlags[] = {"reverse", "nograb", "dograb", "sync", "widgetcount", "testability"};

QString optionName(const QString& strArg)
{
    QString s = strArg.mid(strArg.startsWith(QLatin1String("--")) ? 2 : 1);
    const int eq = s.indexOf(QLatin1Char('='));
    return eq < 0 ? s : s.left(eq);
}

// How many arguments a Qt option at i takes up (0: not one of Qt's).
int qtOptionLength(const QStringList& arrArgs, int i)
{
    const QString& strArg = arrArgs[i];
    const QString strName = optionName(strArg);
    for (const char* pszFlag : kQtFlags)
        if (strName == QLatin1String(pszFlag) && !strArg.contains(QLatin1Char('=')))
            return 1;
    for (const char* pszValued : kQtValued) {
        if (strName != QLatin1String(pszValued))
            continue;
        if (strArg.contains(QLatin1Char('=')))
            return 1;
        return i + 1 < arrArgs.size() ? 2 : 0;  // without its value it is no option of Qt's either
    }
    return 0;
}

}  // namespace

CCommandLine CCommandLine::Parse(const QStringList& arrArgs)
{
    CCommandLine line;
    QStringList arrRest = arrArgs;
    line.m_arrDevices = CDrMXConfig::TakeDeviceArguments(arrRest, &line.m_arrErrors);
    line.m_remote = CRemoteOptions::TakeArguments(arrRest, &line.m_arrRemoteErrors);
    line.m_web = CWebOptions::TakeArguments(arrRest, &line.m_arrRemoteErrors);
    for (int i = 1; i < arrRest.size();) {
        const QString& strArg = arrRest[i];
        if (strArg == QLatin1String("--")) {
            line.m_arrFiles += arrRest.mid(i + 1);
            break;
        }
        if (!strArg.startsWith(QLatin1Char('-')) || strArg == QLatin1String("-")) {
            line.m_arrFiles << strArg;
            ++i;
            continue;
        }
        if (strArg == QLatin1String("--help") || strArg == QLatin1String("-h")) {
            line.m_action = Action::Help;
            return line;
        }
        if (strArg == QLatin1String("--register-file-type")) {
            line.m_action = Action::RegisterFileType;
            return line;
        }
        if (strArg == QLatin1String("--keep-running")) {
            line.m_bKeepRunning = true;
            ++i;
            continue;
        }
        if (strArg == QLatin1String("--version")) {
            line.m_action = Action::Version;
            return line;
        }
        const int nQt = qtOptionLength(arrRest, i);
        if (nQt == 0) {
            line.m_action = Action::BadOption;
            line.m_strBadOption = strArg;
            return line;
        }
        i += nQt;
    }
    return line;
}

QString CCommandLine::Usage(bool bDevices)
{
    QString strUsage = tr("使い方: kalvo-cf [--dmx DEVICE ...] [--osc [ADDRESS:]PORT] [--osc-allow LIST] [--midi DEVICE ...] [--web [ADDRESS:]PORT] [--lang ja|en] [--keep-running] [--] [SHOW.kalvo]\n\n"
                          "  --help, -h     この説明を表示して終了します\n"
                          "  --keep-running 卓が異常終了したら自動で再起動し、ステージを元に戻します\n"
                          "  --version      バージョンを表示して終了します\n"
                          "  --             これより後はすべてファイル名です (\"-\" で始まる名前も)\n") +
                       tr("  --register-file-type  .kalvo ファイルをこのプログラムで開くよう、このユーザーに登録して終了します\n") +
                       CLanguage::HelpText() + CRemoteOptions::HelpText() + CWebOptions::HelpText();
    if (bDevices) {
        strUsage += CDrMXConfig::HelpText();
        // The desk's keys, indented like the options.
        strUsage += QStringLiteral("\n") + tr("キー（デスク操作中）:") + QStringLiteral("\n  ") +
                    CDeskKeys::HelpText().replace(QStringLiteral("\n"), QStringLiteral("\n  ")) +
                    QStringLiteral("\n");
    } else {
        strUsage += QStringLiteral("  --dmx DEVICE   ") + tr("DMX出力機器 (形式は kalvo-cf --help)\n");
    }
    return strUsage;
}

QString CCommandLine::Version()
{
    return QStringLiteral("Kalvo CF " KALVO_VERSION "\n");
}
