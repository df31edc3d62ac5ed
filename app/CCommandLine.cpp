#include "app/CCommandLine.h"

#include "app/CLanguage.h"
#include "control/CDeskKeys.h"
#include "drmx/CDrMXConfig.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {

// The desk's own options that ask for something by being there. A new one is
// a line here and its meaning in Parse().
const char* const kDeskFlags[] = {"version", "keep-running", "register-file-type"};

// Qt's own options (the application's, the widgets' and the X11 platform's),
// which Qt takes from the command line when the application starts: declared
// so that the parser knows which of them take a value. Help does not show them.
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

bool isValued(const QString& strName)
{
    for (const char* pszValued : kQtValued)
        if (strName == QLatin1String(pszValued))
            return true;
    return false;
}

// The argument the parser refused, as written: the first unknown option, else
// an option without the value it needs (only the last argument can be one) or
// with a value it does not take.
QString refusedArgument(const QStringList& arrArgs, const QStringList& arrUnknown)
{
    QString strRefused;
    for (int i = 1; i < arrArgs.size(); ++i) {
        const QString& strArg = arrArgs[i];
        if (strArg == QLatin1String("--"))
            break;
        if (!strArg.startsWith(QLatin1Char('-')) || strArg == QLatin1String("-"))
            continue;
        const QString strName = optionName(strArg);
        if (arrUnknown.contains(strName))
            return strArg;
        const bool bValue = strArg.contains(QLatin1Char('='));
        if (strRefused.isEmpty() && (isValued(strName) ? !bValue && i + 1 == arrArgs.size() : bValue))
            strRefused = strArg;
    }
    return strRefused;
}

}  // namespace

CCommandLine CCommandLine::Parse(const QStringList& arrArgs)
{
    CCommandLine line;
    // The devices and the remote inputs are read by their own layers, with
    // their own checks and messages; what stays is for the parser.
    QStringList arrRest = arrArgs;
    line.m_arrDevices = CDrMXConfig::TakeDeviceArguments(arrRest, &line.m_arrErrors);
    line.m_remote = CRemoteOptions::TakeArguments(arrRest, &line.m_arrRemoteErrors);
    line.m_web = CWebOptions::TakeArguments(arrRest, &line.m_arrRemoteErrors);

    QCommandLineParser parser;
    // "-platform" is one option, as Qt reads it, not the letters p, l, a, ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    for (const char* pszFlag : kDeskFlags)
        parser.addOption(QCommandLineOption(QString::fromLatin1(pszFlag)));
    for (const char* pszValued : kQtValued) {
        QCommandLineOption option(QString::fromLatin1(pszValued), QString(), QStringLiteral("VALUE"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* pszFlag : kQtFlags) {
        QCommandLineOption option(QString::fromLatin1(pszFlag));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    const bool bParsed = parser.parse(arrRest);
    line.m_arrFiles = parser.positionalArguments();
    if (!bParsed) {
        line.m_action = Action::BadOption;
        line.m_strBadOption = refusedArgument(arrRest, parser.unknownOptionNames());
    } else if (parser.isSet(QStringLiteral("help"))) {
        line.m_action = Action::Help;
    } else if (parser.isSet(QStringLiteral("version"))) {
        line.m_action = Action::Version;
    } else if (parser.isSet(QStringLiteral("register-file-type"))) {
        line.m_action = Action::RegisterFileType;
    }
    line.m_bKeepRunning = parser.isSet(QStringLiteral("keep-running"));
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
