#pragma once
// Keeping the desk running through a crash: a small supervising process
// starts the desk and starts it again when it dies by a signal (a crash, an
// abort, a kill), never after it ends by itself, whatever its exit status.
// With the stage journal, the restarted desk puts the stage back before any
// device opens. At most kMaxRestarts within kWindowSeconds: past that the
// supervisor stops and says why.
//
// It must be entered before the window system or any thread is started: the
// desk is a fork of the process as it stands then.
#include <QString>

#include <functional>
#include <vector>

class CKeepRunning
{
public:
    static constexpr int kMaxRestarts = 5;
    static constexpr int kWindowSeconds = 60;
    // Set in the desk's environment while a supervisor watches it.
    static constexpr const char* kEnvironment = "KALVO_CF_SUPERVISED";

    // Forks the desk and returns in it. The supervisor itself never returns:
    // it ends the program with the desk's own exit status, or 128 + the
    // signal that ended the desk the last time. What it has to say goes to
    // stderr and to the log file strLogPath, in the language strLanguage.
    static void Supervise(const QString& strLogPath, const QString& strLanguage);
    // True in a desk that a supervisor watches.
    static bool IsSupervised();

    // What the supervisor does after the desk ended (nWaitStatus as waitpid
    // gives it): restart it or not, and what to say. arrRestarts holds the
    // times (seconds on a steady clock) of the restarts so far; a restart is
    // added to it.
    struct Decision
    {
        enum ESay { NOTHING, STOPPED, RESTARTING, GAVE_UP };
        bool bRestart = false;
        int nExitStatus = 0;  // the supervisor's, when it does not restart
        ESay nSay = NOTHING;
        int nSignal = 0;
        int nRestarts = 0;  // restarts within the window, this one included
    };
    static Decision Decide(int nWaitStatus, bool bStopping, std::vector<double>& arrRestarts, double dNow);
    // What to say of a decision; fnTranslate turns a Japanese text as
    // written into the desk's language.
    static QString Text(const Decision& decision, const std::function<QString(const char*)>& fnTranslate);
};
