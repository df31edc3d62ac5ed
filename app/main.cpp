// Kalvo CF: start-up. A show given on the command line is opened before the
// window appears; one that cannot be opened ends the program with status 1.
#include "app/CDeskApplication.h"
#include "app/CKalvoCF4App.h"
#include "drmx/CDrMXConfig.h"
#include "res/KalvoResources.h"

#include <cstdio>
#include <string_view>

namespace {
// Help needs no display: answer it before the window system is touched.
bool printHelpIfAsked(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h") {
            const QString strHelp = QStringLiteral("Usage: kalvo-cf [SHOW.kalvo] [--dmx DEVICE ...]\n\n") +
                                    CDrMXConfig::HelpText();
            std::fputs(strHelp.toLocal8Bit().constData(), stdout);
            std::fputs("\n", stdout);
            return true;
        }
    }
    return false;
}
}  // namespace

int main(int argc, char** argv)
{
    if (printHelpIfAsked(argc, argv))
        return 0;
    CDeskApplication app(argc, argv);
    KalvoInitResources();

    QStringList arrArgs = CDeskApplication::arguments();
    QStringList arrErrors;
    const QStringList arrDevices = CDrMXConfig::TakeDeviceArguments(arrArgs, &arrErrors);
    arrArgs.removeFirst();
    arrErrors += CDrMXConfig::Apply(arrDevices);
    for (const QString& strError : arrErrors)
        std::fprintf(stderr, "kalvo-cf: %s\n", strError.toLocal8Bit().constData());

    CKalvoCF4App theApp;
    if (!theApp.InitInstance(arrArgs))
        return 1;
    return CDeskApplication::exec();
}
