// Kalvo CF: start-up. A show given on the command line is opened before the
// window appears; one that cannot be opened ends the program with status 1.
#include "app/CCommandLine.h"
#include "app/CDeskApplication.h"
#include "app/CKalvoCF4App.h"
#include "app/CKalvoCFView.h"
#include "app/CKeepRunning.h"
#include "app/CLanguage.h"
#include "app/CMainFrame.h"
#include "app/CStageJournal.h"
#include "app/CStartupWarnings.h"
#include "app/CXdgFileType.h"
#include "drmx/CDrMXConfig.h"
#include "res/KalvoResources.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {
// The language: --lang, else the menu's stored choice, else the system's.
void installLanguage(const QString& strOption)
{
    CLanguage::Install(CLanguage::Choose(strOption, CLanguage::Stored(), QLocale::system()));
}
}  // namespace

int main(int argc, char** argv)
{
    // Help, version and a wrong option answer before the window system is
    // touched: they need no display.
    QStringList arrArgs;
    for (int i = 0; i < argc; ++i)
        arrArgs << QString::fromLocal8Bit(argv[i]);
    // The language comes first: every answer below is given in it.
    QStringList arrRest = arrArgs;
    const QString strLanguage = CLanguage::TakeArgument(arrRest, nullptr);
    CCommandLine line = CCommandLine::Parse(arrRest);
    std::unique_ptr<QCoreApplication> pCore;
    if (line.m_action != CCommandLine::Action::Run) {
        pCore = std::make_unique<QCoreApplication>(argc, argv);
        installLanguage(strLanguage);
    }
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
    case CCommandLine::Action::RegisterFileType: {
        // For a program run from a build tree: an installed one brings its own.
        const QString strProgram = QCoreApplication::applicationFilePath();
        if (!CXdgFileType::Register(strProgram)) {
            std::fprintf(stderr, "kalvo-cf: %s\n",
                         CCommandLine::tr("ファイルの種類を登録できませんでした。").toLocal8Bit().constData());
            return 1;
        }
        std::fputs((CCommandLine::tr(".kalvo ファイルは %1 で開きます（インストールされた Kalvo CF があればそちら）。")
                        .arg(strProgram) +
                    QLatin1Char('\n'))
                       .toLocal8Bit()
                       .constData(),
                   stdout);
        return 0;
    }
    case CCommandLine::Action::Run:
        break;
    }

    // A supervisor that restarts the desk after a crash forks it here, before
    // any window or thread exists; the desk goes on below.
    if ((line.m_bKeepRunning || CKalvoCF4App::IsKeepRunningStored()) && !CKeepRunning::IsSupervised())
        CKeepRunning::Supervise(CStageJournal::DefaultDir() + QStringLiteral("/kalvo-cf.log"),
                                CLanguage::Choose(strLanguage, CLanguage::Stored(), QLocale::system()));

    CDeskApplication app(argc, argv);
    KalvoInitResources();
    installLanguage(strLanguage);
    // Read again, for the messages in that language.
    QStringList arrLanguageErrors;
    arrRest = arrArgs;
    CLanguage::TakeArgument(arrRest, &arrLanguageErrors);
    line = CCommandLine::Parse(arrRest);

    QStringList arrErrors = arrLanguageErrors + line.m_arrErrors;
    arrErrors += CDrMXConfig::Apply(line.m_arrDevices);
    for (const QString& strError : CStartupWarnings::LogLines(arrErrors))
        std::fprintf(stderr, "kalvo-cf: %s\n", strError.toLocal8Bit().constData());

    // The stage journal: one running desk keeps it; what it says at start
    // (a journal set aside, another desk holding it) goes to stderr here and
    // to the status line.
    CStageJournal journal(CStageJournal::DefaultDir());
    journal.Open();
    if (!journal.GetMessage().isEmpty())
        std::fprintf(stderr, "kalvo-cf: %s\n", journal.GetMessage().toLocal8Bit().constData());

    CKalvoCF4App theApp;
    theApp.SetJournal(&journal);
    theApp.SetRemoteOptions(line.m_remote);
    theApp.SetWebOptions(line.m_web);
    if (!theApp.InitInstance(line.m_arrFiles))
        return 1;
    // The remote inputs are said the same way, whether the option was
    // malformed or the place or device could not be used.
    const QStringList arrRemote = line.m_arrRemoteErrors + theApp.RemoteProblems();
    for (const QString& strError : arrRemote)
        std::fprintf(stderr, "kalvo-cf: %s\n", strError.toLocal8Bit().constData());
    // Started from the desktop, stderr is seen by no one: say it on screen too
    // (where there is a screen to see it on).
    if (CDeskApplication::ScreenIsSeen())
        CStartupWarnings::Show(theApp.GetMainFrame(), arrErrors, arrRemote);
    return CDeskApplication::exec();
}
