/*
 * Runs the desk as a forked child and decides, each time it ends, whether to start it again.
 * Supervise forks and returns only in the child. The parent waits, passes stop signals on to the
 * child, and hands the wait status to Decide, which keeps a sliding list of restart times. Text
 * turns the decision into a line written to stderr and the log. The two globals are the only state
 * shared with the signal handler.
 */
#include "app/CKeepRunning.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTranslator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Set once by a stop signal and never cleared, so every later decision sees the stop.
volatile sig_atomic_t g_bStopping = 0;
// The running desk's pid for the handler; 0 while no desk is being waited on, so a late signal
// kills nothing.
volatile pid_t g_nDesk = 0;

// The operator or the system ends the supervised desk: pass it on and do
// not start it again.
void onStopSignal(int nSignal)
{
    g_bStopping = 1;
    if (g_nDesk > 0)
        ::kill(g_nDesk, nSignal == SIGINT ? SIGINT : SIGTERM);
}

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QString signalName(int nSignal)
{
    // When glibc knows no abbreviation for the signal the bare number is shown, e.g. 11 gives
    // SIGSEGV but an unknown 99 gives 99.
    const char* psz = ::sigabbrev_np(nSignal);
    return psz ? QStringLiteral("SIG") + QString::fromLatin1(psz) : QString::number(nSignal);
}

}  // namespace

bool CKeepRunning::IsSupervised()
{
    return qEnvironmentVariableIsSet(kEnvironment);
}

CKeepRunning::Decision CKeepRunning::Decide(int nWaitStatus, bool bStopping, std::vector<double>& arrRestarts,
                                            double dNow)
{
    Decision decision;
    // Normal exit leaves nSay at NOTHING, so Text returns empty and nothing is logged.
    if (WIFEXITED(nWaitStatus)) {
        // The desk ended itself (the operator quit, or a show could not be
        // opened): starting it again would undo that.
        decision.nExitStatus = WEXITSTATUS(nWaitStatus);
        return decision;
    }
    // A status that is neither an exit nor a signal is reported as SIGKILL.
    decision.nSignal = WIFSIGNALED(nWaitStatus) ? WTERMSIG(nWaitStatus) : SIGKILL;
    // Shell convention: a desk killed by SIGSEGV (11) makes the supervisor exit with 139.
    decision.nExitStatus = 128 + decision.nSignal;
    if (bStopping) {
        decision.nSay = Decision::STOPPED;
        return decision;
    }
    // Sliding window: with dNow 100, restarts at 30 and 50 are dropped (70 and 50 s old) and one
    // at 45.5 stays.
    std::erase_if(arrRestarts, [dNow](double dWhen) { return dNow - dWhen >= kWindowSeconds; });
    // Five restarts already within the window means giving up; nRestarts then reports those five.
    if (static_cast<int>(arrRestarts.size()) >= kMaxRestarts) {
        decision.nSay = Decision::GAVE_UP;
        decision.nRestarts = static_cast<int>(arrRestarts.size());
        return decision;
    }
    arrRestarts.push_back(dNow);
    decision.bRestart = true;
    decision.nSay = Decision::RESTARTING;
    decision.nRestarts = static_cast<int>(arrRestarts.size());
    return decision;
}

QString CKeepRunning::Text(const Decision& decision, const std::function<QString(const char*)>& fnTranslate)
{
    const QString strSignal = signalName(decision.nSignal);
    switch (decision.nSay) {
    case Decision::STOPPED:
        return fnTranslate(QT_TRANSLATE_NOOP("CKeepRunning", "卓を終了しました（%1）。")).arg(strSignal);
    case Decision::RESTARTING:
        return fnTranslate(QT_TRANSLATE_NOOP("CKeepRunning", "卓が %1 で終了しました。再起動します（%2 秒間に %3 回目）。"))
            .arg(strSignal)
            .arg(kWindowSeconds)
            .arg(decision.nRestarts);
    case Decision::GAVE_UP:
        return fnTranslate(QT_TRANSLATE_NOOP("CKeepRunning",
                                             "卓が %1 で終了しました。%2 秒間に %3 回再起動したため、再起動をやめます。"))
            .arg(strSignal)
            .arg(kWindowSeconds)
            .arg(decision.nRestarts);
    case Decision::NOTHING: break;
    }
    return QString();
}

void CKeepRunning::Supervise(const QString& strLogPath, const QString& strLanguage)
{
    // The supervisor's own words, in the desk's language (there is no
    // application object here: the catalogue is asked directly).
    QTranslator translator;
    // English is used only if asked for and the catalogue loads; otherwise every text stays
    // Japanese.
    const bool bEnglish = strLanguage == QLatin1String("en") &&
                          translator.load(QStringLiteral(":/translations/kalvo-cf_en.qm"));
    const auto translate = [&](const char* pszJapanese) {
        const QString strEnglish = bEnglish ? translator.translate("CKeepRunning", pszJapanese) : QString();
        // An untranslated entry falls back to the Japanese text rather than an empty line.
        return strEnglish.isEmpty() ? QString::fromUtf8(pszJapanese) : strEnglish;
    };
    const auto say = [&](const QString& strText) {
        const QByteArray line = QStringLiteral("kalvo-cf: %1\n").arg(strText).toLocal8Bit();
        std::fputs(line.constData(), stderr);
        // The log's directory is created on demand; if the file still cannot be opened, the line
        // goes to stderr only.
        QDir().mkpath(QFileInfo(strLogPath).absolutePath());
        QFile log(strLogPath);
        if (log.open(QIODevice::Append))
            log.write(QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' ' + line);
    };

    std::vector<double> arrRestarts;
    for (;;) {
        const pid_t nDesk = ::fork();
        // Only the child sees 0: it marks itself supervised and goes on to start the desk.
        if (nDesk == 0) {
            ::setenv(kEnvironment, "1", 1);
            return;
        }
        if (nDesk < 0) {
            // No supervisor, but the desk still runs: the operator asked for a desk.
            std::fprintf(stderr, "kalvo-cf: fork: %s\n", std::strerror(errno));
            return;
        }
        // The handlers are installed after the fork, so the child keeps the default handlers.
        g_nDesk = nDesk;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        for (const int nSignal : {SIGINT, SIGTERM, SIGHUP})
            ::sigaction(nSignal, &action, nullptr);
        int nStatus = 0;
        // A stop signal interrupts waitpid with EINTR; the wait is simply resumed.
        while (::waitpid(nDesk, &nStatus, 0) < 0) {
            if (errno != EINTR) {
                // Any other wait failure is treated as a clean exit with status 0, which ends the
                // supervisor.
                nStatus = 0;
                break;
            }
        }
        g_nDesk = 0;
        const Decision decision = Decide(nStatus, g_bStopping != 0, arrRestarts, steadySeconds());
        const QString strText = Text(decision, translate);
        if (!strText.isEmpty())
            say(strText);
        if (!decision.bRestart)
            std::exit(decision.nExitStatus);
        // The next desk starts with the signals as they were.
        action.sa_handler = SIG_DFL;
        for (const int nSignal : {SIGINT, SIGTERM, SIGHUP})
            ::sigaction(nSignal, &action, nullptr);
    }
}
