// Kalvo CF: start-up. A show given on the command line is opened before the
// window appears; one that cannot be opened ends the program with status 1.
#include "app/CCommandLine.h"
#include "app/CDeskApplication.h"
#include "app/CKalvoCF4App.h"
#include "drmx/CDrMXConfig.h"
#include "res/KalvoResources.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // Help, version and a wrong option answer before the window system is
    // touched: they need no display.
    QStringList arrArgs;
    for (int i = 0; i < argc; ++i)
        arrArgs << QString::fromLocal8Bit(argv[i]);
    const CCommandLine line = CCommandLine::Parse(arrArgs);
    switch (line.m_action) {
    case CCommandLine::Action::Help:
        std::fputs(CCommandLine::Usage(true).toLocal8Bit().constData(), stdout);
        return 0;
    case CCommandLine::Action::Version:
        std::fputs(CCommandLine::Version().toLocal8Bit().constData(), stdout);
        return 0;
    case CCommandLine::Action::BadOption:
        std::fprintf(stderr, "kalvo-cf: %s\n\n%s",
                     CCommandLine::tr("不明なオプションです: %1").arg(line.m_strBadOption).toLocal8Bit().constData(),
                     CCommandLine::Usage(false).toLocal8Bit().constData());
        return 2;
    case CCommandLine::Action::Run:
        break;
    }

    CDeskApplication app(argc, argv);
    KalvoInitResources();

    QStringList arrErrors = line.m_arrErrors;
    arrErrors += CDrMXConfig::Apply(line.m_arrDevices);
    for (const QString& strError : arrErrors)
        std::fprintf(stderr, "kalvo-cf: %s\n", strError.toLocal8Bit().constData());

    CKalvoCF4App theApp;
    theApp.SetRemoteOptions(line.m_remote);
    if (!theApp.InitInstance(line.m_arrFiles))
        return 1;
    return CDeskApplication::exec();
}
